#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QStringList>

namespace viruro::test {

// The sound server of the test run, driven through pactl, which SpawnedProgram starts.
class SoundServer {
public:
    // How long a test lets the server answer a request. The program's own deadline is
    // shorter; a loaded test machine, or one under ThreadSanitizer, may need longer.
    static constexpr std::chrono::milliseconds patience{20000};

    static bool isAvailable();
    // pactl's standard output, or nothing when it failed.
    static std::optional<QString> pactl(const QStringList& arguments);
    static QString defaultSource();

    // A module loaded for one test and unloaded when it ends.
    class Module {
    public:
        Module(const QString& name, const QStringList& arguments);
        ~Module();
        Module(const Module&) = delete;
        Module& operator=(const Module&) = delete;
        bool isLoaded() const { return index_.has_value(); }
        // Unloads it now.
        void unload();

    private:
        std::optional<QString> index_;
    };

    // Restores the default source when the test ends.
    class DefaultSourceGuard {
    public:
        DefaultSourceGuard() : saved_(defaultSource()) {}
        ~DefaultSourceGuard() { pactl({"set-default-source", saved_}); }

    private:
        QString saved_;
    };
};

} // namespace viruro::test
