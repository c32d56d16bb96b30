#pragma once

#include <optional>

#include <QString>

#include "common/Json.h"
#include "platform/SettingsValue.h"

namespace viruro {

// The persistent key-value store of the user's settings: one JSON document whose members
// are the keys. Integers and reals keep their JSON kinds; dates and data are tagged objects
// ({"$date": seconds since 2001-01-01Z} and {"$data": Base64}). Every assignment rewrites
// the whole file atomically, so a crash never leaves half a file behind. Members of any
// other shape are kept as they are and read as absent.
//
// A file that cannot be parsed is renamed aside (settings.json.corrupt, .corrupt-2, …) and
// the store starts empty; if it cannot be moved, nothing is written this run, so it is never
// overwritten. Write failures are logged, never thrown: the values stay in memory.
// Keep one instance per file and share it (the settings store and the microphone monitor
// both keep keys here): each instance rewrites the whole file from what it holds.
// Main thread only.
class SettingsFile {
public:
    // `path` is the JSON file; its folder is created on the first write.
    explicit SettingsFile(QString path);

    // settings.json in the application's configuration folder.
    static QString standardPath();

    const QString& path() const { return path_; }

    std::optional<SettingsValue> value(const QString& key) const;
    bool contains(const QString& key) const;

    // Stores the value and rewrites the file. A real or date that is not finite cannot be
    // written, and removes the key instead.
    void setValue(const QString& key, const SettingsValue& value);
    // Removes the key (writing nothing to it) and rewrites the file.
    void remove(const QString& key);

    // Where an unparseable file was moved at load, if one was.
    const std::optional<QString>& setAsidePath() const { return setAsidePath_; }

private:
    void load();
    void setAside(const QString& reason);
    void save();

    QString path_;
    Json document_ = Json::object();
    bool writable_ = true;
    bool saveFailing_ = false;
    std::optional<QString> setAsidePath_;
};

} // namespace viruro
