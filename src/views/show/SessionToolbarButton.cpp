/*
 * Implements a toolbar button that follows the SessionStore's active session. On each
 * activeSessionChanged, refresh switches between the start look and the ending look. A click emits
 * startRequested or endRequested, depending on whether a session is active at that moment. While a
 * session runs, refreshElapsed sets the elapsed text and rearms a single-shot timer for the next
 * whole second, so the label turns over near each second boundary rather than drifting as a
 * repeating timer could.
 */
#include "views/show/SessionToolbarButton.h"

#include <cmath>

#include "sessions/SessionStore.h"
#include "views/common/text/DurationText.h"
#include "views/common/Symbol.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

constexpr int toolbarSymbolSize = 16;
// The dot is drawn at 7 of the 16-pixel icon size, so Symbols::icon gets a scale of 0.4375.
constexpr double recordingDotSize = 7;

} // namespace

SessionToolbarButton::SessionToolbarButton(SessionStore& sessions, const Clock& clock, QWidget* parent)
    : QToolButton(parent), sessions_(sessions), clock_(clock)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(toolbarSymbolSize, toolbarSymbolSize));
    // Single-shot, because each tick schedules the next one from the actual elapsed time.
    ticker_.setSingleShot(true);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &SessionToolbarButton::refreshElapsed);
    connect(this, &QToolButton::clicked, this, [this] {
        // The store is asked at click time, so a click always acts on the current state.
        if (sessions_.activeSession())
            emit endRequested();
        else
            emit startRequested();
    });
    connect(&sessions_, &SessionStore::activeSessionChanged, this, &SessionToolbarButton::refresh);
    refresh();
}

QString SessionToolbarButton::elapsedText(double seconds)
{
    // Non-finite input counts as zero, and the cap keeps the later int64 cast in range; negatives
    // become zero on the next line. For example, 3723.9 floors to 3723, which is 1:02:03.
    const double whole = std::isfinite(seconds) ? std::floor(std::min(seconds, 9.0e15)) : 0;
    return DurationText::hoursMinutesSeconds(static_cast<std::int64_t>(std::max(whole, 0.0)));
}

std::chrono::milliseconds SessionToolbarButton::untilNextSecond(double seconds)
{
    // Negative or non-finite input falls back to a full second.
    if (!std::isfinite(seconds) || seconds < 0)
        return std::chrono::milliseconds(1000);
    // For example, 12.25 s leaves 0.75 s, which gives 750 ms; ceil rounds up so the shot lands on
    // or just after the boundary, never before the floored text would change.
    const double remainder = 1.0 - std::fmod(seconds, 1.0);
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(std::ceil(remainder * 1000))));
}

QString SessionToolbarButton::endToolTip(const QString& name)
{
    return QStringLiteral("End \u201C") + name + QStringLiteral("\u201D");
}

QString SessionToolbarButton::endSpokenText(const QString& name)
{
    return OutsideText::withoutBidiControls(QStringLiteral("End session ") + name);
}

void SessionToolbarButton::refresh()
{
    const auto& session = sessions_.activeSession();
    if (!session) {
        ticker_.stop();
        setText(QStringLiteral("Start Session"));
        setIcon(Symbols::icon(Symbol::recordCircle, ColorRole::primary));
        setToolTip(QStringLiteral("Start a new show session (Ctrl+N)"));
        setAccessibleName(QStringLiteral("Start Session"));
        setAccessibleDescription(QString());
        return;
    }
    const QString name = fromOutside(session->name);
    // The ticker is not stopped here, because refreshElapsed restarts it.
    setIcon(Symbols::icon(Symbol::circleFill, ColorRole::red, recordingDotSize / toolbarSymbolSize));
    setToolTip(endToolTip(name));
    setAccessibleName(endSpokenText(name));
    refreshElapsed();
}

void SessionToolbarButton::refreshElapsed()
{
    const auto& session = sessions_.activeSession();
    if (!session)
        return;
    // The difference's count is taken as seconds, the unit elapsedText and untilNextSecond expect.
    const double elapsed = (clock_.now() - session->start).count();
    setText(elapsedText(elapsed));
    // The description repeats the time, so the screen reader gives it after the "End session"
    // name.
    setAccessibleDescription(elapsedText(elapsed));
    // Starting again replaces any pending shot, so a refresh in between never leaves two ticks
    // queued.
    ticker_.start(untilNextSecond(elapsed));
}

} // namespace viruro
