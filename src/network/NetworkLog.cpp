/*
 * Defines the networkLog logging category, named "Viruro.Network".
 */
#include "network/NetworkLog.h"

namespace viruro {

Q_LOGGING_CATEGORY(networkLog, "Viruro.Network")

} // namespace viruro
