/*
 * Keeps show-session documents in a library folder: it claims unique names for recording folders
 * and standalone documents, writes documents atomically and reads them back. claimName tries the
 * start-based base name and then numbered suffixes, each with a creation call that fails when the
 * name exists, so checking a name and claiming it is a single step. save either rewrites
 * session.json in the session's recording folder or claims a new ".json" file and writes into it.
 * A failed write removes that new file again. Failures are logged to the recording category.
 */
#include "sessions/SessionArchive.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "measurement/RecordingFormat.h"
#include "sessions/RecordingLog.h"
#include "platform/AtomicFile.h"

namespace viruro::SessionArchive {

namespace {

// More sessions than this within one second means something else is wrong.
constexpr int kMaxNameAttempts = 1000;

using Create = bool (*)(const QByteArray& path);

bool makeFolder(const QByteArray& path)
{
    // mkdir fails with EEXIST when the name is taken, which claimName treats as "try the next
    // suffix".
    return ::mkdir(path.constData(), 0755) == 0;
}

bool makeEmptyFile(const QByteArray& path)
{
    // O_EXCL makes creation fail with EEXIST on an existing file, so this empty placeholder both
    // tests and reserves the name. It is closed at once and filled later by the atomic write.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Claims "<base><extension>", else "<base>-2<extension>", … with a creation that fails
// when the name exists, so two sessions never share a name. Returns the name claimed.
std::optional<QString> claimName(Date start, const QString& library, const QString& extension, Create create)
{
    QString base = QString::fromStdString(baseName(start));
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        // Attempt 1 is the bare base name. Later attempts add "-2", "-3" and so on, so a second
        // session in the same second gets "2026-12-14T19-30-05-2.json".
        QString name = attempt == 1 ? base : base + "-" + QString::number(attempt);
        name += extension;
        if (create(QFile::encodeName(QDir(library).filePath(name))))
            return name;
        // errno is read straight after the failed creation. Only EEXIST moves on to the next
        // suffix; any other error ends the search.
        if (errno != EEXIST) {
            qCCritical(recordingLog).noquote() << "Couldn't create" << QDir(library).filePath(name) << ":"
                                               << std::strerror(errno);
            return std::nullopt;
        }
    }
    qCCritical(recordingLog).noquote() << "Couldn't find a free name for" << base << "in" << library;
    return std::nullopt;
}

bool makeLibrary(const QString& library)
{
    // mkpath also returns true when the folder already exists.
    if (QDir().mkpath(library))
        return true;
    qCCritical(recordingLog).noquote() << "Couldn't create the session library" << library;
    return false;
}

bool writeAtomically(const QString& path, const std::string& text)
{
    const std::optional<QString> failure = AtomicFile::write(path, QByteArrayView(text.data(), qsizetype(text.size())));
    if (failure)
        qCCritical(recordingLog).noquote() << "Couldn't save the session document" << path << ":" << *failure;
    return !failure;
}

} // namespace

QString folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("Sessions");
}

std::string baseName(Date date)
{
    // iso8601 truncates to the millisecond, so its first 19 characters are the whole second.
    std::string name = DateText::iso8601(date).substr(0, 19);
    // For example, "2026-12-14T19:30:05" becomes "2026-12-14T19-30-05".
    for (char& c : name)
        if (c == ':')
            c = '-';
    return name;
}

std::optional<QString> recordingFolder(const QString& name, const QString& library)
{
    // Refuses names that would resolve to the library itself or reach outside it. ".." is refused
    // anywhere in the name, including inside a longer name such as "a..b".
    if (name.isEmpty() || name == "." || name.contains('/') || name.contains(".."))
        return std::nullopt;
    return QDir(library).filePath(name);
}

std::optional<QString> createRecordingFolder(Date start, const QString& library)
{
    if (!makeLibrary(library))
        return std::nullopt;
    return claimName(start, library, QString(), makeFolder);
}

bool save(const ShowSession& session, const QString& library)
{
    std::string text;
    try {
        // Serialising first means a document that cannot be encoded claims no name and creates no
        // file.
        text = json::dump(session.toJson());
    } catch (const std::exception& error) { // a non-finite number, or text that is not UTF-8
        qCCritical(recordingLog) << "Couldn't save the session" << session.name.c_str() << ":" << error.what();
        return false;
    }
    if (!makeLibrary(library))
        return false;

    if (session.recordingFolderName) {
        auto folder = recordingFolder(QString::fromStdString(*session.recordingFolderName), library);
        if (!folder) {
            qCCritical(recordingLog) << "Couldn't save the session: its recording folder name"
                                     << session.recordingFolderName->c_str() << "is not a folder name";
            return false;
        }
        // A recorded session always rewrites its own session.json, never a new name.
        return writeAtomically(QDir(*folder).filePath(QString::fromUtf8(RecordingFormat::sessionFileName)), text);
    }

    auto name = claimName(session.start, library, ".json", makeEmptyFile);
    if (!name)
        return false;
    QString path = QDir(library).filePath(*name);
    if (writeAtomically(path, text))
        return true;
    // Removes the empty placeholder, so a failed save leaves no empty document behind and frees
    // the name.
    QFile::remove(path);
    return false;
}

ShowSession load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Couldn't read " + path.toStdString() + ": " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // readAll reports read errors only through error(), so the error is checked after reading.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Couldn't read " + path.toStdString() + ": " + file.errorString().toStdString());
    // Parse and decoding errors from the JSON layer pass through to the caller.
    return ShowSession::fromJson(json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

} // namespace viruro::SessionArchive
