/*
 * Defines the logging category that SettingsLog.h declares.
 */
#include "platform/SettingsLog.h"

Q_LOGGING_CATEGORY(viruroSettingsLog, "Viruro.Settings")
