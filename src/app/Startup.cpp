#include "app/Startup.h"

#include <cstdio>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "app/SingleInstance.h"
#include "app/ViruroApp.h"
#include "common/Clock.h"
#include "model/AppModel.h"
#include "platform/SettingsFile.h"
#include "platform/TerminationSignals.h"

namespace viruro::Startup {

namespace {

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Without a display server or a chosen platform Qt can only abort; say why instead.
bool hasPlatform(const QStringList& arguments)
{
    for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    return arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform"));
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int run(int argc, char* argv[], const Prepare& prepare)
{
    QApplication::setApplicationName(QStringLiteral("viruro-live"));
    QApplication::setApplicationDisplayName(QStringLiteral("Viruro Live"));
    QApplication::setApplicationVersion(QStringLiteral(VIRURO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VIRURO_APP_ID));
    // The program's own information lines stay off the terminal unless QT_LOGGING_RULES
    // asks for them; warnings still show.
    QLoggingCategory::setFilterRules(QStringLiteral("Viruro.*.debug=false\nViruro.*.info=false"));

    // Spelled with one dash, as "-demo" is.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Shows how loud the show is in the room, follows QLab and records show sessions."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Runs on simulated audio, cues and devices."));
    parser.addOption(demo);

    // Help and the version need no window, so they are answered before a platform is
    // needed; Qt's own options are known only once the application exists.
    const QStringList arguments = argumentList(argc, argv);
    parser.parse(arguments);
    if (parser.isSet(help)) {
        print(stdout, parser.helpText()
                          .replace(QStringLiteral("<executable_name>"), QApplication::applicationName())
                          .replace(QStringLiteral("--demo"), QStringLiteral("-demo ")));
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("%1 %2\n")
                          .arg(QApplication::applicationDisplayName(), QApplication::applicationVersion()));
        return 0;
    }
    if (!hasPlatform(arguments)) {
        print(stderr, QStringLiteral("%1: no display to open a window on; set DISPLAY or WAYLAND_DISPLAY, "
                                     "or QT_QPA_PLATFORM=offscreen to run without one\n")
                          .arg(QApplication::applicationName()));
        return 1;
    }

    QApplication application(argc, argv);
    // Rejects what neither Qt nor the program understands.
    parser.process(application);
    TerminationSignals::install();

    QStringList modeArguments = QApplication::arguments();
    if (parser.isSet(demo) && !modeArguments.contains(QStringLiteral("-demo")))
        modeArguments << QStringLiteral("-demo");
    const AppModel::Mode mode = AppModel::currentMode(modeArguments);

    // A second start with the same settings and recordings brings the first one forward.
    std::optional<SingleInstance> instance;
    if (mode != AppModel::Mode::inert) {
        instance.emplace(SingleInstance::socketPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        if (!instance->claim()) {
            print(stdout, QStringLiteral("%1 is already running; its window is brought to the front.\n")
                              .arg(QApplication::applicationDisplayName()));
            return 0;
        }
    }

    // The one settings file goes with the model, before the application its saving timer
    // needs; an inert model keeps nothing, so none is opened for it.
    AppModelEnvironment environment;
    environment.clock = &AppClock::shared();
    if (mode != AppModel::Mode::inert)
        environment.settingsFile = std::make_shared<SettingsFile>(SettingsFile::standardPath());
    ViruroApp app(application, std::make_unique<AppModel>(mode, nullptr, std::move(environment)));
    if (instance)
        QObject::connect(&*instance, &SingleInstance::activationRequested, &app, &ViruroApp::bringToFront);
    if (prepare)
        prepare(app);
    app.show();
    return application.exec();
}

} // namespace viruro::Startup
