#pragma once

#include <QLoggingCategory>

// "Viruro.Mics": the receiver clients and the microphone monitor.
Q_DECLARE_LOGGING_CATEGORY(micsLog)
