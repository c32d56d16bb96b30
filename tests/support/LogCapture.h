/*
 * Installs a Qt message handler that keeps the messages of one category under a mutex, so any
 * thread may log, and puts the previous handler back on destruction.
 */
#pragma once

#include <algorithm>
#include <mutex>

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace viruro::test {

// Collects the messages of one logging category while it exists, from any thread.
class LogCapture {
public:
    explicit LogCapture(QByteArray category)
        : category_(std::move(category))
    {
        // Set before the handler goes in, so its first message finds this capture; the handler has
        // no captures, being a plain function pointer, and reaches it only through current().
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            LogCapture* capture = current();
            // Messages of other categories are dropped, not passed on to the previous handler.
            if (capture != nullptr && QByteArrayView(context.category) == capture->category_) {
                std::lock_guard lock(capture->mutex_);
                capture->messages_.push_back(message);
            }
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        // One capture works at a time: a newer one replaces the current one, and destroying either
        // clears it.
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    // How many messages contain `text`.
    qsizetype count(const QString& text) const
    {
        std::lock_guard lock(mutex_);
        return std::count_if(messages_.begin(), messages_.end(), [&](const QString& m) { return m.contains(text); });
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }

    QByteArray category_;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList messages_;
};

} // namespace viruro::test
