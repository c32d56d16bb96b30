#pragma once

#include <QLocale>
#include <QWidget>

namespace viruro {

class ElidedLabel;
class RoleLabel;
class SessionPlayer;
class SymbolView;
struct ShowSession;

// The replayed show's name over its start, meter setting and microphone correction, and
// at the right whatever the player could not replay.
class ReplayHeader final : public QWidget {
public:
    explicit ReplayHeader(SessionPlayer& player, QWidget* parent = nullptr);

    // "Monday, December 14, 2026, 7:30 PM · C / Slow weighting · corrected with Mic 7".
    static QString details(const ShowSession& session, const QLocale& locale = QLocale());

    QString name() const;
    // The name as drawn: a name wider than the header ends in an ellipsis.
    QString shownName() const;
    QString detailsText() const;
    // Empty while the player reports no problem.
    QString problemText() const;

private:
    void showProblem();

    SessionPlayer& player_;
    ElidedLabel* name_;
    ElidedLabel* details_;
    SymbolView* problemSymbol_;
    RoleLabel* problem_;
};

} // namespace viruro
