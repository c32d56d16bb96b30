/*
 * Keeps the settings as one JSON object in memory and mirrors it to a file. The constructor loads
 * the file once, and fromJson turns a member into a SettingsValue on each read. Each change edits
 * document_ and starts the single-shot timer. When the timer fires, save hands a copy of the whole
 * document to writer_, and flush forces that step early and then waits for writer_. A file that is
 * too large or cannot be parsed goes to setAside; when the file cannot be read or moved, writable_
 * turns off every later save.
 */
#include "platform/SettingsFile.h"

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/AtomicFile.h"
#include "platform/SettingsLog.h"

namespace viruro {

namespace {

// Each tag is the only member of its object, in the file that toJson writes and that fromJson
// reads back.
constexpr const char* kDateTag = "$date";
constexpr const char* kDataTag = "$data";

std::string keyText(const QString& key)
{
    return key.toStdString();
}

// The tagged member of a one-member object, or null.
const Json* tagged(const Json& json, const char* tag)
{
    // With exactly one member required, {"$date": 1, "note": "x"} is no date; fromJson then gives
    // nothing for it.
    if (!json.is_object() || json.size() != 1)
        return nullptr;
    auto it = json.find(tag);
    return it == json.end() ? nullptr : &*it;
}

// Array and null members, and tagged objects whose payload is malformed, give nothing, yet they
// stay in document_ and are written back unchanged.
std::optional<SettingsValue> fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::string:
        return SettingsValue::text(QString::fromStdString(json.get<std::string>()));
    case Json::value_t::boolean:
        return SettingsValue::boolean(json.get<bool>());
    case Json::value_t::number_integer:
        return SettingsValue::integer(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        auto value = json.get<std::uint64_t>();
        // An unsigned number above INT64_MAX, such as 18446744073709551615, cannot be an integer
        // and comes back as the nearest real instead.
        if (value <= static_cast<std::uint64_t>(INT64_MAX))
            return SettingsValue::integer(static_cast<std::int64_t>(value));
        return SettingsValue::real(static_cast<double>(value));
    }
    case Json::value_t::number_float:
        return SettingsValue::real(json.get<double>());
    case Json::value_t::object:
        // A "$date" holding a string, or a "$data" holding a number, falls through to nullopt, as
        // does any other one-member object.
        if (auto date = tagged(json, kDateTag); date && date->is_number())
            return SettingsValue::date(DateText::fromReferenceSeconds(date->get<double>()));
        if (auto data = tagged(json, kDataTag); data && data->is_string()) {
            // Decoding is strict, so a payload that is not valid Base64 reads as absent rather
            // than as partial bytes.
            auto decoded = QByteArray::fromBase64Encoding(
                QByteArray::fromStdString(data->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return SettingsValue::data(*decoded);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The JSON form of a value, or null for a number the file cannot hold.
Json toJson(const SettingsValue& value)
{
    switch (value.kind()) {
    case SettingsValue::Kind::text:
        return value.asText()->toStdString();
    case SettingsValue::Kind::integer:
        return *value.asInteger();
    case SettingsValue::Kind::real: {
        double real = *value.asReal();
        // The null returned here for NaN or an infinity is the signal that setValue uses to erase
        // the key.
        return std::isfinite(real) ? Json(real) : Json();
    }
    case SettingsValue::Kind::boolean:
        return *value.asBoolean();
    case SettingsValue::Kind::date: {
        double seconds = DateText::referenceSeconds(*value.asDate());
        return std::isfinite(seconds) ? Json{{kDateTag, seconds}} : Json();
    }
    case SettingsValue::Kind::data:
        return Json{{kDataTag, value.asData()->toBase64().toStdString()}};
    }
    // Reached only by a Kind value outside the enumerators, which also yields null.
    return Json();
}

} // namespace

// load runs before the timer is set up, so that any later save writes what was read.
SettingsFile::SettingsFile(QString path, std::chrono::milliseconds saveDelay) : path_(std::move(path))
{
    load();
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelay);
    // The timer is the connection's context, so neither connection can fire after the timer, and
    // the store with it, is gone.
    QObject::connect(&saveTimer_, &QTimer::timeout, &saveTimer_, [this] { save(); });
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &saveTimer_, [this] { flush(); });
}

SettingsFile::~SettingsFile()
{
    // Waits for any queued write before the members, writer_ first, are destroyed.
    flush();
}

QString SettingsFile::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.json");
}

std::optional<SettingsValue> SettingsFile::value(const QString& key) const
{
    // Keys are matched as UTF-8 text against the raw JSON members.
    auto it = document_.find(keyText(key));
    if (it == document_.end())
        return std::nullopt;
    return fromJson(*it);
}

bool SettingsFile::contains(const QString& key) const
{
    // True even for a member that value() reads as absent, such as an array.
    return document_.contains(keyText(key));
}

void SettingsFile::setValue(const QString& key, const SettingsValue& value)
{
    Json json = toJson(value);
    // Erasing rather than keeping the old member means a failed assignment never leaves a stale
    // value behind.
    if (json.is_null()) {
        qCWarning(viruroSettingsLog) << "A value that is not finite cannot be stored; removing the key" << key;
        document_.erase(keyText(key));
    } else {
        document_[keyText(key)] = std::move(json);
    }
    // Removals are saved the same way as assignments.
    scheduleSave();
}

void SettingsFile::remove(const QString& key)
{
    document_.erase(keyText(key));
    scheduleSave();
}

void SettingsFile::flush()
{
    // A pending save runs now instead of waiting out the delay; with nothing pending, flush only
    // waits for the writes already queued.
    if (saveTimer_.isActive()) {
        saveTimer_.stop();
        save();
    }
    // Returns only after writer_ has finished, so flush blocks the main thread while the file is
    // written.
    writer_.flush();
}

void SettingsFile::load()
{
    QFileInfo info(path_);
    // A missing file means a first run, and the store starts empty and writable; a dangling
    // symlink does not exist but is a link, so it goes on to the unreadable branch.
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(path_);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        // Unreadable but present: keep away from it rather than replace what we cannot see.
        writable_ = false;
        qCWarning(viruroSettingsLog) << "Cannot read the settings file" << path_
                                     << (info.isFile() ? file.errorString() : QStringLiteral("not a regular file"))
                                     << "- using the defaults without saving";
        return;
    }
    // Never more than the limit is read: a file grown past it (a name of megabytes pasted
    // in) would cost its reading and every later write, and quitting waits for the last.
    QByteArray bytes = file.read(maxSize + 1);
    file.close();
    if (bytes.size() > maxSize) {
        setAside(QStringLiteral("it is larger than %1 bytes").arg(maxSize));
        return;
    }
    try {
        // A parse failure reaches the catch below, and document_ stays the empty object it started
        // as.
        Json document = json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!document.is_object()) {
            // Valid JSON such as an array or a bare number is treated as a corrupt file.
            setAside(QStringLiteral("it is not a JSON object"));
            return;
        }
        document_ = std::move(document);
    } catch (const JsonDecodingError& error) {
        setAside(QString::fromUtf8(error.what()));
    }
}

void SettingsFile::setAside(const QString& reason)
{
    QString target = path_ + QStringLiteral(".corrupt");
    // Tries .corrupt, then .corrupt-2 up to .corrupt-999; past that it keeps the last name even if
    // it is taken, and the rename decides.
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = path_ + QStringLiteral(".corrupt-%1").arg(n);
    // After a successful move, writable_ stays true, so the next save creates a fresh file at
    // path_.
    if (QFile::rename(path_, target)) {
        setAsidePath_ = target;
        qCWarning(viruroSettingsLog) << "The settings file could not be read (" << reason << ") and was moved to"
                                     << target << "- using the defaults";
    } else {
        // With the unreadable file still in place, turning saves off keeps it from being
        // overwritten by the defaults.
        writable_ = false;
        qCWarning(viruroSettingsLog) << "The settings file could not be read (" << reason
                                     << ") nor moved aside - using the defaults without saving";
    }
}

// The timer is started only when idle and never restarted, so the first change opens the window
// and the save takes everything in it: with a 500 ms delay, changes at 0, 100 and 400 ms share one
// write at 500 ms, and a change at 600 ms opens a new window.
void SettingsFile::scheduleSave()
{
    // Changes that follow each other within the delay share its one write.
    if (writable_ && !saveTimer_.isActive())
        saveTimer_.start();
}

void SettingsFile::save()
{
    // This check also covers a flush after load turned saving off.
    if (!writable_)
        return;
    // The document is captured by value, so later main-thread edits cannot touch the copy being
    // written.
    writer_.write(path_, [this, document = document_] {
        std::optional<QString> failure;
        try {
            // Creates the settings folder on first use; a failure here shows up as the write's
            // failure.
            QDir().mkpath(QFileInfo(path_).absolutePath());
            failure = AtomicFile::write(path_, QByteArray::fromStdString(json::dumpIndented(document) + "\n"));
        } catch (const std::exception& error) { // text that is not UTF-8
            failure = QString::fromUtf8(error.what());
        }
        // A slider dragged over a full disk would otherwise log every write.
        if (failure && !saveFailing_)
            qCWarning(viruroSettingsLog) << "The settings could not be saved to" << path_ << *failure;
        // The flag is set by every write, so a success re-arms the warning for the next failure.
        saveFailing_ = failure.has_value();
    });
}

} // namespace viruro
