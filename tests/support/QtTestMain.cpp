#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Tests that use Qt objects (timers, sockets, widgets) need an application object;
// QStandardPaths' test mode keeps them away from the user's own folders.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName("viruro-live-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
