#pragma once

#include <chrono>

#include <QString>
#include <QTimer>
#include <QToolButton>

#include "common/Clock.h"

namespace viruro {

class SessionStore;

// The toolbar's session button: "Start Session" while no show session runs; while one
// runs, a red dot and the time since its start, counting on whole seconds from the start,
// and a click ends it. The owner acts on the two requests.
class SessionToolbarButton final : public QToolButton {
    Q_OBJECT

public:
    SessionToolbarButton(SessionStore& sessions, const Clock& clock, QWidget* parent = nullptr);

    // "1:02:03" for the whole seconds since the start; nothing negative.
    static QString elapsedText(double seconds);
    // How long until the elapsed time next reaches a whole second.
    static std::chrono::milliseconds untilNextSecond(double seconds);
    // "End “name”" for the tooltip, "End session name" for the screen reader.
    static QString endToolTip(const QString& name);
    static QString endSpokenText(const QString& name);

signals:
    void startRequested();
    void endRequested();

private:
    void refresh();
    void refreshElapsed();

    SessionStore& sessions_;
    const Clock& clock_;
    QTimer ticker_;
};

} // namespace viruro
