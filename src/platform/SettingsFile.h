#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QTimer>

#include "common/Json.h"
#include "platform/FileWriteQueue.h"
#include "platform/SettingsValue.h"

namespace viruro {

// The persistent key-value store of the user's settings: one JSON document whose members
// are the keys. Integers and reals keep their JSON kinds; dates and data are tagged objects
// ({"$date": seconds since 2001-01-01Z} and {"$data": Base64}). Members of any other shape
// are kept as they are and read as absent.
//
// Assignments take effect in memory at once. The file is rewritten whole and atomically, so
// a crash never leaves half a file behind, on a thread of its own, once the changes have
// rested for the save delay: a slider dragged or a name typed costs at most one write per
// delay, never one per step. flush() writes at once; the store flushes when the
// application is about to quit and when it is destroyed.
//
// A file that cannot be parsed, or is larger than maxSize, is renamed aside (settings.json.corrupt, .corrupt-2, …) and
// the store starts empty; if it cannot be moved, nothing is written this run, so it is never
// overwritten. Write failures are logged, never thrown: the values stay in memory.
// Keep one instance per file and share it (the settings store and the microphone monitor
// both keep keys here): each instance rewrites the whole file from what it holds.
// Main thread only.
class SettingsFile {
public:
    // A settings file larger than this is not read.
    static constexpr qint64 maxSize = 1 << 20;

    // Changes are written at most this often.
    static constexpr std::chrono::milliseconds defaultSaveDelay{500};

    // `path` is the JSON file; its folder is created on the first write.
    explicit SettingsFile(QString path, std::chrono::milliseconds saveDelay = defaultSaveDelay);
    // Writes what is not written yet.
    ~SettingsFile();

    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // settings.json in the application's configuration folder.
    static QString standardPath();

    const QString& path() const { return path_; }

    std::optional<SettingsValue> value(const QString& key) const;
    bool contains(const QString& key) const;

    // Stores the value, to be written with the next save. A real or date that is not
    // finite cannot be written, and removes the key instead.
    void setValue(const QString& key, const SettingsValue& value);
    // Removes the key (writing nothing to it), to be written with the next save.
    void remove(const QString& key);

    // Writes the changes not written yet and waits until they are on disk.
    void flush();

    // Where an unparseable file was moved at load, if one was.
    const std::optional<QString>& setAsidePath() const { return setAsidePath_; }

private:
    void load();
    void setAside(const QString& reason);
    void scheduleSave();
    void save();

    QString path_;
    Json document_ = Json::object();
    bool writable_ = true;
    std::optional<QString> setAsidePath_;
    QTimer saveTimer_;
    bool saveFailing_ = false; // the writer's thread only
    FileWriteQueue writer_;    // last: finishes its writes before the rest goes
};

} // namespace viruro
