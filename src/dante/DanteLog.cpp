/*
 * Defines the Dante logging category, whose name is Viruro.Dante.
 */
#include "dante/DanteLog.h"

namespace viruro {

Q_LOGGING_CATEGORY(danteLog, "Viruro.Dante")

} // namespace viruro
