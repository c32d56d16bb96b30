#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QString>

#include "common/Date.h"

namespace viruro {

// One value of the settings file, with its kind: text, integer, real, Boolean, date or
// data. The as… readers are the read-back rules callers rely on: each gives the value as
// that kind, or nothing when the stored kind does not serve.
class SettingsValue {
public:
    enum class Kind { text, integer, real, boolean, date, data };

    static SettingsValue text(QString value) { return SettingsValue(std::move(value)); }
    static SettingsValue integer(std::int64_t value) { return SettingsValue(value); }
    static SettingsValue real(double value) { return SettingsValue(value); }
    static SettingsValue boolean(bool value) { return SettingsValue(value); }
    static SettingsValue date(Date value) { return SettingsValue(value); }
    static SettingsValue data(QByteArray value) { return SettingsValue(std::move(value)); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }

    // A text as it stands, or a number (integer or real, not a Boolean) as its decimal text.
    std::optional<QString> asText() const;
    // A number that is whole and fits 64 bits.
    std::optional<std::int64_t> asInteger() const;
    // Any number truncated toward zero (a Boolean as 0 or 1), or a text that reads as an
    // integer; a number that is not finite or does not fit gives nothing.
    std::optional<std::int64_t> asLenientInteger() const;
    // Any number a double holds exactly; an integer serves.
    std::optional<double> asReal() const;
    // A Boolean, or a number that is exactly 0 or 1.
    std::optional<bool> asBoolean() const;
    // A Boolean, a number (non-zero is true), or a text reading "yes" or "true" in any case
    // or a non-zero number; everything else is false.
    bool asLenientBoolean() const;
    std::optional<Date> asDate() const;
    std::optional<QByteArray> asData() const;

    bool operator==(const SettingsValue&) const = default;

private:
    // The order of the alternatives is the order of Kind.
    using Storage = std::variant<QString, std::int64_t, double, bool, Date, QByteArray>;

    template <class T> explicit SettingsValue(T value) : storage_(std::move(value)) {}

    Storage storage_;
};

} // namespace viruro
