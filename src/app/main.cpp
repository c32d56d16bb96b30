#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/ViruroApp.h"
#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "model/AppModel.h"
#include "platform/OutsideText.h"
#include "platform/SettingsFile.h"
#include "platform/TerminationSignals.h"
#include "views/common/raster/TextLine.h"
#include "views/crew/ChatBubble.h"
#include "views/crew/ChatComposer.h"
#include "views/crew/CrewChatPanel.h"
#include "views/crew/CrewChatToolbarButton.h"
#include "views/crew/CrewOverlays.h"
#include "views/crew/LostConnectionBanner.h"
#include "views/crew/QuickAlertBar.h"
#include "views/crew/UrgentBanner.h"
#include "views/crew/UrgentMessageBanners.h"

namespace {

// For the end-to-end test: with VIRURO_TRACE_READOUT set, the text of the big level number
// is printed on standard output twice a second.
void traceReadout(viruro::ViruroApp& app)
{
    if (qEnvironmentVariableIsEmpty("VIRURO_TRACE_READOUT"))
        return;
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, &app, [&app] {
        if (auto* number = app.mainWindow().findChild<viruro::TextLine*>(QStringLiteral("levelNumber"))) {
            std::printf("readout: %s\n", number->text().toUtf8().constData());
            std::fflush(stdout);
        }
    });
    timer->start(500);
}

// For the end-to-end test of a crew: with VIRURO_TRACE_CREW set, the crew link's state, the
// name clash it reports, the lost-connection banner's title while it is shown and the current
// cue label are printed on standard output twice a second.
void traceCrew(viruro::ViruroApp& app)
{
    if (qEnvironmentVariableIsEmpty("VIRURO_TRACE_CREW"))
        return;
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, &app, [&app] {
        const viruro::AppModel& model = app.model();
        const viruro::CrewLink& crew = model.crew();
        const viruro::CrewLinkStatus& status = crew.status();
        std::string line = "crew: ";
        switch (status.kind) {
        case viruro::CrewLinkStatus::Kind::off: line += "off"; break;
        case viruro::CrewLinkStatus::Kind::searching: line += "searching"; break;
        case viruro::CrewLinkStatus::Kind::sharing: line += "sharing " + std::to_string(status.secondaries); break;
        case viruro::CrewLinkStatus::Kind::connecting: line += "connecting to " + status.name; break;
        case viruro::CrewLinkStatus::Kind::connected: line += "connected to " + status.name; break;
        }
        line += " | stations:";
        for (const std::string& station : crew.stations())
            line += " [" + station + "]";
        line += std::string(" | receiving: ") + (crew.isReceiving() ? "yes" : "no");
        line += " | clash: " + crew.nameClash().value_or(std::string());
        const viruro::CrewOverlays& overlays = app.mainWindow().crewOverlays();
        if (overlays.showsLostConnection())
            line += " | banner: " + overlays.lostConnection().shown().title.toStdString();
        line += " | cue: " + model.display().currentCueLabel().value_or(QString()).toStdString();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    timer->start(500);
}

// For the end-to-end test of the crew chat: with VIRURO_TRACE_CREW set, the chat as the
// window shows it is printed twice a second (the newest message, the urgent banners, who saw
// this station's urgent messages), and lines on standard input act on it as the user would:
// "say <text>" sends from the composer, "alert <raw name>" presses a quick alert, "gotit"
// acknowledges the newest urgent banner as Ctrl+Return does, "name <text>" types a new
// station name in the Crew settings.
void traceChat(viruro::ViruroApp& app)
{
    if (qEnvironmentVariableIsEmpty("VIRURO_TRACE_CREW"))
        return;
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, &app, [&app] {
        const viruro::CrewLink& crew = app.model().crew();
        const viruro::ChatMessages& messages = crew.chat().messages();
        QString line = QStringLiteral("chat: %1 |").arg(messages.size());
        if (!messages.empty())
            line += QStringLiteral(" last: %1: %2 |").arg(QString::fromStdString(messages.back().sender),
                QString::fromStdString(messages.back().text));
        line += QStringLiteral(" banners:");
        viruro::UrgentMessageBanners& banners = app.mainWindow().crewOverlays().urgent();
        for (int i = 0; i < banners.bannerCount(); ++i)
            line += QStringLiteral(" [%1]").arg(banners.banner(i).text());
        line += QStringLiteral(" | seen:");
        for (const viruro::ChatMessage& message : messages)
            if (crew.chat().isOwn(message)
                && viruro::ChatBubble::footer(message, true, crew.stationName()) == viruro::ChatBubble::Footer::seenBy)
                // A terminal draws no isolates.
                line += QStringLiteral(" [%1]").arg(
                    viruro::OutsideText::withoutBidiControls(viruro::ChatBubble::seenByText(message)));
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    timer->start(500);

    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    auto* pending = new QByteArray();
    QObject::connect(input, &QObject::destroyed, [pending] { delete pending; });
    QObject::connect(input, &QSocketNotifier::activated, &app, [&app, input, pending] {
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, static_cast<qsizetype>(count));
        for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
            const QString command = QString::fromUtf8(pending->left(end)).trimmed();
            pending->remove(0, end + 1);
            viruro::MainWindow& window = app.mainWindow();
            window.setShowsChat(true);
            viruro::CrewChatPanel& panel = window.chatPanel();
            if (command.startsWith(QLatin1String("say "))) {
                panel.composer().field().setPlainText(command.mid(4));
                panel.composer().send();
            } else if (command.startsWith(QLatin1String("alert "))) {
                if (const auto alert = viruro::quickAlertFromRawValue(command.mid(6).toStdString()))
                    panel.alerts().button(*alert).click();
            } else if (command == QLatin1String("gotit")) {
                window.crewOverlays().urgent().acknowledgeNewest();
            } else if (command.startsWith(QLatin1String("name "))) {
                app.model().settings().setStationName(command.mid(5));
            }
        }
    });
}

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

int main(int argc, char* argv[])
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
    viruro::TerminationSignals::install();

    QStringList modeArguments = QApplication::arguments();
    if (parser.isSet(demo) && !modeArguments.contains(QStringLiteral("-demo")))
        modeArguments << QStringLiteral("-demo");
    const viruro::AppModel::Mode mode = viruro::AppModel::currentMode(modeArguments);

    // A second start with the same settings and recordings brings the first one forward.
    std::optional<viruro::SingleInstance> instance;
    if (mode != viruro::AppModel::Mode::inert) {
        instance.emplace(viruro::SingleInstance::socketPath(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        if (!instance->claim()) {
            print(stdout, QStringLiteral("%1 is already running; its window is brought to the front.\n")
                              .arg(QApplication::applicationDisplayName()));
            return 0;
        }
    }

    // The one settings file goes with the model, before the application its saving timer
    // needs; an inert model keeps nothing, so none is opened for it.
    viruro::AppModelEnvironment environment;
    environment.clock = &viruro::AppClock::shared();
    if (mode != viruro::AppModel::Mode::inert)
        environment.settingsFile = std::make_shared<viruro::SettingsFile>(viruro::SettingsFile::standardPath());
    viruro::ViruroApp app(application, std::make_unique<viruro::AppModel>(mode, nullptr, std::move(environment)));
    if (instance)
        QObject::connect(
            &*instance, &viruro::SingleInstance::activationRequested, &app, &viruro::ViruroApp::bringToFront);
    traceReadout(app);
    traceCrew(app);
    traceChat(app);
    app.show();
    return application.exec();
}
