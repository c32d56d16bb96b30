/*
 * Runs pactl through SpawnedProgram under programPatience; Module keeps what load-module prints as
 * its index and passes it back to unload-module.
 */
#include "SoundServer.h"

#include "EventLoopWait.h"
#include "SpawnedProgram.h"

namespace viruro::test {

bool SoundServer::isAvailable()
{
    return pactl({"info"}).has_value();
}

std::optional<QString> SoundServer::pactl(const QStringList& arguments)
{
    return SpawnedProgram::output("pactl", arguments, programPatience);
}

QString SoundServer::defaultSource()
{
    return pactl({"get-default-source"}).value_or(QString());
}

SoundServer::Module::Module(const QString& name, const QStringList& arguments)
{
    index_ = pactl(QStringList{"load-module", name} + arguments);
}

SoundServer::Module::~Module()
{
    unload();
}

void SoundServer::Module::unload()
{
    // index_ is empty after a failed load, and the reset below makes a repeated unload, such as
    // the destructor's after an explicit one, do nothing.
    if (index_)
        pactl({"unload-module", *index_});
    index_.reset();
}

} // namespace viruro::test
