#pragma once

#include <QAbstractButton>
#include <QLocale>

#include "sessions/CueRecord.h"

namespace viruro {

// One cue of a replayed show as a button across the whole row: a play mark while the cue
// runs at the playhead, its number, its name and, under the name, when it started and its
// Leq. Bold, and selected for the screen reader, while it runs.
class ReplayCueRow final : public QAbstractButton {
public:
    explicit ReplayCueRow(CueRecord cue, QWidget* parent = nullptr);

    const CueRecord& cue() const { return cue_; }
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);

    // "7:32:05 PM · Leq 84.3 dB", "7:32:05 PM · Leq — dB".
    static QString detail(const CueRecord& cue, const QLocale& locale = QLocale());

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont rowFont(double size, bool digits = false) const;

    CueRecord cue_;
    QString detail_;
    bool current_ = false;
};

} // namespace viruro
