/*
 * Defines the "Viruro.Mics" Qt logging category that the header declares.
 */
#include "mics/MicsLog.h"

Q_LOGGING_CATEGORY(micsLog, "Viruro.Mics")
