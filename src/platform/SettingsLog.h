#pragma once

#include <QLoggingCategory>

// "Viruro.Settings": the settings file and the secret store.
Q_DECLARE_LOGGING_CATEGORY(viruroSettingsLog)
