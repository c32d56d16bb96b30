#include <cstdio>

#include <QTimer>

#include "ChatCommands.h"
#include "PaintTrace.h"
#include "TraceLines.h"
#include "app/Startup.h"
#include "app/ViruroApp.h"

// The program as the end-to-end tests run it: started exactly as users start it, and, as
// the environment asks, printing what its window shows twice a second and taking chat
// commands on standard input. VIRURO_TRACE_READOUT prints the big level number;
// VIRURO_TRACE_CREW prints the crew link and the chat and reads the commands;
// VIRURO_TRACE_PAINTS prints what the window repainted (see PaintTrace).
namespace {

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void trace(viruro::ViruroApp& app)
{
    if (!qEnvironmentVariableIsEmpty("VIRURO_TRACE_PAINTS"))
        new viruro::launcher::PaintTrace(&app);
    const bool readout = !qEnvironmentVariableIsEmpty("VIRURO_TRACE_READOUT");
    const bool crew = !qEnvironmentVariableIsEmpty("VIRURO_TRACE_CREW");
    if (!readout && !crew)
        return;
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, &app, [&app, readout, crew] {
        if (readout)
            if (const auto line = viruro::launcher::readoutLine(app))
                print(*line);
        if (crew) {
            print(viruro::launcher::crewLine(app));
            print(viruro::launcher::chatLine(app));
        }
    });
    timer->start(500);
    if (crew)
        new viruro::launcher::ChatCommands(app);
}

} // namespace

int main(int argc, char* argv[])
{
    return viruro::Startup::run(argc, argv, trace);
}
