#pragma once

#include <optional>

#include <QDialog>
#include <QLocale>

#include "common/Clock.h"
#include "sessions/ShowSession.h"

class QAction;
class QPushButton;

namespace viruro {

class RoleLabel;
class SummaryValue;
class SymbolLine;

// The sheet shown when a show session ends: its name, cue count, duration, maximum level
// and average Leq, the meter setting it was measured with and any recording warning, with
// the CSV exports and the way to its replay. Window-modal over the main window; "Done",
// "Replay" and Escape close it.
class SessionSummaryView final : public QDialog {
    Q_OBJECT

public:
    // `clock` gives the end of a session that has none.
    SessionSummaryView(ShowSession session, const Clock& clock, QWidget* parent = nullptr);

    const ShowSession& session() const { return session_; }

    // The warning of the session that ended last (a failed part of the recording), or none.
    void setRecordingWarning(const std::optional<QString>& warning);

    // "94.4 dB"; the em dash without a level.
    static QString decibels(const std::optional<double>& level, const QLocale& locale = QLocale());
    // "Measured with A / Fast weighting.", or nothing without a setting.
    static QString measurementNote(const std::string& meterSetting);

    // What the sheet shows, for its owner and for tests.
    const SummaryValue& cues() const { return *cues_; }
    const SummaryValue& duration() const { return *duration_; }
    const SummaryValue& maximumLevel() const { return *maximumLevel_; }
    const SummaryValue& averageLeq() const { return *averageLeq_; }
    QString note() const;
    std::optional<QString> shownWarning() const;
    QAction* cueExport() const { return cueExport_; }
    QAction* levelExport() const { return levelExport_; }
    // Absent for a session without a recording.
    QPushButton* replayButton() const { return replay_; }
    QPushButton* doneButton() const { return done_; }

signals:
    // The user asked for a CSV file of the session's cues, or of its levels.
    void exportRequested(const viruro::ShowSession& session, bool levels);
    // The user asked to replay the session's recording: select it in the Recordings
    // window and bring that window up. The sheet closes itself.
    void replayRequested(const viruro::ShowSession& session);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showFigures();

    ShowSession session_;
    const Clock& clock_;
    SummaryValue* cues_;
    SummaryValue* duration_;
    SummaryValue* maximumLevel_;
    SummaryValue* averageLeq_;
    RoleLabel* note_;
    SymbolLine* warning_;
    QAction* cueExport_;
    QAction* levelExport_;
    QPushButton* replay_ = nullptr;
    QPushButton* done_;
};

} // namespace viruro
