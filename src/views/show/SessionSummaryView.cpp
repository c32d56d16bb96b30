/*
 * Builds the end-of-session sheet from a ShowSession it holds by value: a centred heading, a
 * two-by-two grid of SummaryValue figures, a note on the meter setting, a hidden warning line and
 * a row of buttons. The constructor lays everything out and then calls showFigures, which fills
 * the four figures in the widget's locale and runs again on every locale change. The export
 * actions and Replay only emit signals that carry the held session, so the owner does the actual
 * work. setRecordingWarning can show or hide the warning line at any later time and resizes the
 * sheet to fit.
 */
#include "views/show/SessionSummaryView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

#include "views/common/text/DurationText.h"
#include "views/meter/LevelText.h"
#include "views/common/MenuButton.h"
#include "views/common/RoleLabel.h"
#include "views/show/SummaryValue.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolLine.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

// The session is moved into session_ before anything reads it, so every later read, and every
// signal sent from the lambdas that capture this, uses that member.
SessionSummaryView::SessionSummaryView(ShowSession session, const Clock& clock, QWidget* parent)
    : QDialog(parent), session_(std::move(session)), clock_(clock)
{
    setWindowTitle(QStringLiteral("Session Summary"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(22);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto* title = new RoleLabel(QStringLiteral("Session Summary"), Typography::font(TextStyle::title2, QFont::DemiBold),
        ColorRole::primary, this);
    auto* name = new RoleLabel(fromOutside(session_.name), Typography::font(TextStyle::body),
        ColorRole::secondary, this);
    name->setObjectName(QStringLiteral("name"));
    // Word wrap lets a long session name break over several lines within the fixed 420 width.
    name->setWordWrap(true);
    for (auto* label : {title, name}) {
        label->setAlignment(Qt::AlignHCenter);
        heading->addWidget(label);
    }
    column->addLayout(heading);

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(40);
    figures->setVerticalSpacing(20);
    cues_ = new SummaryValue(QStringLiteral("Cues"), this);
    duration_ = new SummaryValue(QStringLiteral("Duration"), this);
    maximumLevel_ = new SummaryValue(QStringLiteral("Maximum SPL"), this);
    averageLeq_ = new SummaryValue(QStringLiteral("Average Leq"), this);
    // Cues and Duration form the first row, and the two level figures form the second.
    figures->addWidget(cues_, 0, 0, Qt::AlignHCenter);
    figures->addWidget(duration_, 0, 1, Qt::AlignHCenter);
    figures->addWidget(maximumLevel_, 1, 0, Qt::AlignHCenter);
    figures->addWidget(averageLeq_, 1, 1, Qt::AlignHCenter);
    column->addLayout(figures);
    column->setAlignment(figures, Qt::AlignHCenter);

    // An empty note keeps its line, so sheets with and without a setting stand alike.
    note_ = new RoleLabel(measurementNote(session_.meterSetting), Typography::font(TextStyle::caption),
        ColorRole::secondary, this);
    note_->setAlignment(Qt::AlignHCenter);
    note_->setMinimumHeight(QFontMetrics(note_->font()).height());
    column->addWidget(note_);

    warning_ = new SymbolLine(this);
    // The line starts hidden, and only setRecordingWarning shows it.
    warning_->hide();
    column->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    auto* exportButton = new MenuButton(this);
    exportButton->setText(QStringLiteral("Export"));
    auto* exportMenu = new QMenu(exportButton);
    cueExport_ = exportMenu->addAction(QStringLiteral("Cue History\u2026"));
    levelExport_ = exportMenu->addAction(QStringLiteral("Level History\u2026"));
    // Level History is greyed out when the session holds no levels, so a level export is never
    // requested for an empty list; Cue History stays enabled even when there are no cues.
    levelExport_->setEnabled(!session_.levels.empty());
    exportButton->setMenu(exportMenu);
    // The bool tells the owner which file is wanted: false asks for cues, true asks for levels.
    connect(cueExport_, &QAction::triggered, this, [this] { emit exportRequested(session_, false); });
    connect(levelExport_, &QAction::triggered, this, [this] { emit exportRequested(session_, true); });
    buttons->addWidget(exportButton);

    // Replay is created only for a session with a recording folder name; otherwise replay_ stays
    // null, and replayButton() returns that null.
    if (session_.recordingFolderName) {
        replay_ = new QPushButton(QStringLiteral("Replay"), this);
        replay_->setIcon(Symbols::icon(Symbol::playFill));
        // With auto-default off, Enter keeps going to Done, the one default button, even while
        // Replay has focus.
        replay_->setAutoDefault(false);
        connect(replay_, &QPushButton::clicked, this, [this] {
            emit replayRequested(session_);
            // The request goes out first, and then the sheet closes itself.
            accept();
        });
        buttons->addWidget(replay_);
    }
    buttons->addStretch();
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done_);
    column->addLayout(buttons);

    showFigures();
}

void SessionSummaryView::setRecordingWarning(const std::optional<QString>& warning)
{
    if (!warning) {
        warning_->hide();
        // adjustSize lets the sheet shrink back once the line is hidden; without it, the sheet
        // would keep the height it had with the warning shown.
        adjustSize();
        return;
    }
    warning_->set(Symbol::warningFill, ColorRole::orange, *warning, ColorRole::orange);
    warning_->show();
    adjustSize();
}

QString SessionSummaryView::decibels(const std::optional<double>& level, const QLocale& locale)
{
    return LevelText::decibels(level, locale);
}

QString SessionSummaryView::measurementNote(const std::string& meterSetting)
{
    // With an empty setting the note is empty, not a sentence with a blank where the setting would
    // be.
    if (meterSetting.empty())
        return {};
    return QStringLiteral("Measured with ") + fromOutside(meterSetting) + QStringLiteral(" weighting.");
}

QString SessionSummaryView::note() const
{
    return note_->text();
}

std::optional<QString> SessionSummaryView::shownWarning() const
{
    // This reads isHidden rather than isVisible, so the answer is right even before the sheet
    // itself has been shown.
    if (warning_->isHidden())
        return std::nullopt;
    return warning_->text();
}

void SessionSummaryView::showFigures()
{
    // The widget's own locale sets the digit grouping and decimal mark, so 1234 cues read "1.234"
    // in a German locale.
    const QLocale shown = locale();
    const QString count = shown.toString(static_cast<qulonglong>(session_.cues.size()));
    cues_->setValue(count);
    // The clock is read only here, at construction and on each locale change, so an open-ended
    // session's duration does not advance while the sheet stays open.
    const double seconds = session_.duration(clock_.now());
    // Each figure gets a text to show and a separate one for the screen reader.
    duration_->setValue(DurationText::hoursAndMinutes(seconds, shown), DurationText::spokenHoursAndMinutes(seconds, shown));
    maximumLevel_->setValue(decibels(session_.maximumLevel(), shown), LevelText::spokenDecibels(session_.maximumLevel(), shown));
    averageLeq_->setValue(decibels(session_.averageLeq(), shown), LevelText::spokenDecibels(session_.averageLeq(), shown));
}

void SessionSummaryView::changeEvent(QEvent* event)
{
    // Only a locale change redraws the figures; every event, this one included, still goes on to
    // QDialog.
    if (event->type() == QEvent::LocaleChange)
        showFigures();
    QDialog::changeEvent(event);
}

} // namespace viruro
