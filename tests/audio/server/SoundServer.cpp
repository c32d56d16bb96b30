#include "SoundServer.h"

#include <QProcess>

namespace viruro::test {

bool SoundServer::isAvailable()
{
    return pactl({"info"}).has_value();
}

std::optional<QString> SoundServer::pactl(const QStringList& arguments)
{
    QProcess process;
    process.start("pactl", arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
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
    if (index_)
        pactl({"unload-module", *index_});
    index_.reset();
}

} // namespace viruro::test
