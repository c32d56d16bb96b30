#include <cstdio>
#include <memory>

#include <QApplication>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "model/AppModel.h"
#include "platform/TerminationSignals.h"
#include "views/common/TextLine.h"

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

} // namespace

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("viruro-live"));
    QApplication::setApplicationDisplayName(QStringLiteral("Viruro Live"));
    QApplication::setApplicationVersion(QStringLiteral(VIRURO_VERSION));
    QApplication application(argc, argv);
    viruro::TerminationSignals::install();

    const viruro::AppModel::Mode mode = viruro::AppModel::currentMode(QApplication::arguments());
    viruro::ViruroApp app(application, std::make_unique<viruro::AppModel>(mode));
    traceReadout(app);
    app.show();
    return application.exec();
}
