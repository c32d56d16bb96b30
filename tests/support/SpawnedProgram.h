#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

extern char** environ;

namespace viruro::test {

// A program a test starts, started with posix_spawn rather than QProcess. Qt 6.4 starts a
// QProcess through a clone that shares the test's memory until the program runs (a vfork),
// and ThreadSanitizer's interceptor of clone then does its after-fork work twice in that
// memory: once for the child, while the test's other threads run, and once for the parent.
// The sanitizer's locks are released twice, the second time under whichever thread took
// them meanwhile (one writing a report then fails a check, and the test dies); the test's
// other threads are forgotten; and the starting thread's counts of what to ignore go wrong,
// so its locks and atomics stop ordering anything and the accesses they order are reported
// as races, or its own accesses stop being checked at all. posix_spawn's child runs none of
// the sanitizer's code.
class SpawnedProgram {
public:
    SpawnedProgram() = default;
    // A program still running is killed.
    ~SpawnedProgram()
    {
        if (isRunning()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // Runs `program` to its end, waiting at most `timeout`; its standard output when it
    // exited with 0.
    static std::optional<QString> output(const QString& program, const QStringList& arguments,
        std::chrono::milliseconds timeout)
    {
        const QTemporaryDir folder;
        const QString file = folder.filePath("output");
        SpawnedProgram spawned;
        if (!spawned.start(program, arguments, file) || !spawned.waitForEnd(timeout) || spawned.exitCode() != 0)
            return std::nullopt;
        QFile output(file);
        if (!output.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(output.readAll()).trimmed();
    }

    // The whole environment of the programs started from now on, "NAME=value" each; without
    // it they get the test's own.
    void setEnvironment(const QStringList& environment) { environment_ = environment; }

    // Starts `program`, found on the PATH, with its standard output and error appended to the
    // files named, or dropped where none is named. False when it could not be started;
    // error() says why.
    bool start(const QString& program, const QStringList& arguments, const QString& outputFile = {},
        const QString& errorFile = {})
    {
        error_.clear();
        status_.reset();
        std::vector<QByteArray> argumentBytes{QFile::encodeName(program)};
        argumentBytes.reserve(1 + static_cast<std::size_t>(arguments.size()));
        for (const QString& argument : arguments)
            argumentBytes.push_back(argument.toLocal8Bit());
        const QStringList variables = environment_.value_or(QStringList());
        std::vector<QByteArray> environmentBytes;
        environmentBytes.reserve(static_cast<std::size_t>(variables.size()));
        for (const QString& variable : variables)
            environmentBytes.push_back(variable.toLocal8Bit());
        std::vector<char*> environment = pointers(environmentBytes);
        const QByteArray output = QFile::encodeName(outputFile.isEmpty() ? QStringLiteral("/dev/null") : outputFile);
        const QByteArray errors = QFile::encodeName(errorFile.isEmpty() ? QStringLiteral("/dev/null") : errorFile);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        constexpr int appending = O_WRONLY | O_CREAT | O_APPEND;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), appending, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(), appending, 0600);
        // Every signal at its default and none blocked, whatever the test's thread set up.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t set;
        sigemptyset(&set);
        posix_spawnattr_setsigmask(&attributes, &set);
        sigfillset(&set);
        posix_spawnattr_setsigdefault(&attributes, &set);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int result = posix_spawnp(&pid_, argumentBytes.front().constData(), &actions, &attributes,
            pointers(argumentBytes).data(), environment_ ? environment.data() : environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) {
            pid_ = 0;
            error_ = QString::fromLocal8Bit(std::strerror(result));
            return false;
        }
        return true;
    }

    const QString& error() const { return error_; }

    // Whether it was started and has not ended.
    bool isRunning()
    {
        if (pid_ <= 0 || status_)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return !status_;
    }

    // Sends `number` to it while it runs.
    void signal(int number)
    {
        if (isRunning())
            ::kill(pid_, number);
    }

    // Waits at most `timeout` for it to end; true once it has.
    bool waitForEnd(std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (isRunning()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Its exit code once it has ended by itself; nothing while it runs or when a signal
    // ended it.
    std::optional<int> exitCode()
    {
        if (isRunning() || !status_ || !WIFEXITED(*status_))
            return std::nullopt;
        return WEXITSTATUS(*status_);
    }

private:
    // The strings as the array of pointers that posix_spawn takes, ending with a null.
    static std::vector<char*> pointers(std::vector<QByteArray>& strings)
    {
        std::vector<char*> result;
        result.reserve(strings.size() + 1);
        for (QByteArray& string : strings)
            result.push_back(string.data());
        result.push_back(nullptr);
        return result;
    }

    std::optional<QStringList> environment_;
    pid_t pid_ = 0;
    std::optional<int> status_; // as waitpid gave it, once it has ended
    QString error_;
};

} // namespace viruro::test
