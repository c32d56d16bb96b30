#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace viruro::test {

// Whether an Avahi daemon answers on the system bus of this process (scripts/test starts
// a private one and points DBUS_SYSTEM_BUS_ADDRESS at it).
inline bool avahiDaemonAnswers()
{
    if (QStandardPaths::findExecutable(QStringLiteral("avahi-browse")).isEmpty())
        return false;
    QProcess browse;
    browse.start(QStringLiteral("avahi-browse"),
        {QStringLiteral("--terminate"), QStringLiteral("--parsable"), QStringLiteral("_viruro-probe._tcp")});
    if (!browse.waitForFinished(10000)) {
        browse.kill();
        browse.waitForFinished();
        return false;
    }
    return browse.exitStatus() == QProcess::NormalExit && browse.exitCode() == 0;
}

// A service advertised by the avahi-publish tool while this object lives, as another host's
// device would be; kill() withdraws it the way a device that loses power does.
class PublishedService {
public:
    // `txt` entries are "key=value". `environment` chooses the daemon (its system bus). A
    // `host` ("ghost.local") that has no address record makes a service whose address never
    // resolves; by default the service is on this host.
    PublishedService(const QString& name, const QString& type, int port, const QStringList& txt,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(), const QString& host = {})
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral("--service")};
        if (!host.isEmpty())
            arguments << QStringLiteral("--host=") + host;
        process_.start(QStringLiteral("avahi-publish"),
            arguments + QStringList{name, type, QString::number(port)} + txt);
        process_.waitForStarted();
    }
    ~PublishedService() { kill(); }
    PublishedService(const PublishedService&) = delete;
    PublishedService& operator=(const PublishedService&) = delete;

    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

} // namespace viruro::test
