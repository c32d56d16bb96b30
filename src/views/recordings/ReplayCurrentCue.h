#pragma once

#include <QWidget>

namespace viruro {

class FittedText;
class RoleLabel;
class SessionPlayer;

// The cue running at the playhead: its number and name, the last of several with how many
// more run, or "No cue running". Read as one element by the screen reader.
class ReplayCurrentCue final : public QWidget {
public:
    explicit ReplayCurrentCue(SessionPlayer& player, QWidget* parent = nullptr);

    // "and 2 more running".
    static QString moreRunning(qsizetype count);

    // What is shown, one text a line; the screen reader reads them together.
    QStringList texts() const;

private:
    void refresh();

    SessionPlayer& player_;
    FittedText* none_;
    RoleLabel* number_;
    FittedText* name_;
    RoleLabel* more_;
};

} // namespace viruro
