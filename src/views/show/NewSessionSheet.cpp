/*
 * Shows a fixed-width, window-modal dialog with a heading, a description of what a session
 * records, an optional free-space line, a name field and Cancel and Start buttons. refresh
 * recomputes the description and the free-space line from the settings and the availableSpace
 * callback. It runs at construction, on every show, on locale changes and whenever the
 * recordsSessions setting changes. start emits startRequested once with the field's text and
 * accepts the dialog.
 */
#include "views/show/NewSessionSheet.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "model/AppSettings.h"
#include "sessions/RecordingLibrary.h"
#include "views/common/text/ByteCountText.h"
#include "views/common/text/DurationText.h"
#include "views/common/RoleLabel.h"
#include "views/common/SymbolLine.h"
#include "views/common/Typography.h"

namespace viruro {

NewSessionSheet::NewSessionSheet(AppSettings& settings, bool recordingPossible, AvailableSpace availableSpace,
    const QString& initialName, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      recordingPossible_(recordingPossible),
      availableSpace_(std::move(availableSpace))
{
    setWindowTitle(QStringLiteral("New Session"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(400);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(new RoleLabel(QStringLiteral("New Session"), Typography::font(TextStyle::title2, QFont::DemiBold),
        ColorRole::primary, this));
    description_ = new RoleLabel(QString(), Typography::font(TextStyle::body), ColorRole::secondary, this);
    description_->setWordWrap(true);
    heading->addWidget(description_);
    column->addLayout(heading);

    freeSpace_ = new SymbolLine(this);
    column->addWidget(freeSpace_);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(initialName, this);
    name_->setPlaceholderText(QStringLiteral("Friday Night Performance"));
    name_->setAccessibleName(QStringLiteral("Show"));
    form->addRow(QStringLiteral("Show"), name_);
    column->addLayout(form);

    // Return in the name field reaches the default button, so it starts the session just
    // as a click does; Escape rejects the dialog.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    start_ = new QPushButton(QStringLiteral("Start Session"), this);
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &NewSessionSheet::start);
    buttons->addWidget(cancel_);
    buttons->addWidget(start_);
    column->addLayout(buttons);

    connect(&settings_, &AppSettings::recordsSessionsChanged, this, &NewSessionSheet::refresh);
    refresh();
}

// Both conditions must hold: with recordingPossible false, the setting is ignored, and the sheet
// describes a session without audio.
bool NewSessionSheet::recordsSessions() const
{
    return recordingPossible_ && settings_.recordsSessions();
}

QString NewSessionSheet::name() const
{
    return name_->text();
}

QString NewSessionSheet::description() const
{
    return description_->text();
}

std::optional<QString> NewSessionSheet::freeSpace() const
{
    // A hidden line reads as absent, matching refresh, which hides the line whenever it has no
    // byte count.
    if (freeSpace_->isHidden())
        return std::nullopt;
    return freeSpace_->text();
}

QString NewSessionSheet::recordingDescription(bool recording)
{
    return recording ? QStringLiteral("Viruro Live records the microphone's audio, the level, the spectrum and every "
                                      "cue until you end the session, so you can replay the show afterwards.")
                     : QStringLiteral("Viruro Live records each cue and its sound level until you end the session. "
                                      "No audio is recorded.");
}

QString NewSessionSheet::freeSpaceText(std::int64_t bytes, double hours, const QLocale& locale)
{
    return ByteCountText::file(bytes, locale) + QStringLiteral(" free, enough for about ")
        + NewSessionSheet::hours(hours, locale) + QStringLiteral(" of recording.");
}

// Hours are capped at 999 before being turned into seconds; 1200 hours thus becomes 999 × 3600 =
// 3,596,400 s, shown in its largest unit.
QString NewSessionSheet::hours(double hours, const QLocale& locale)
{
    return DurationText::largestUnit(std::min(hours, 999.0) * 3600, locale);
}

void NewSessionSheet::refresh()
{
    const bool recording = recordsSessions();
    description_->setText(recordingDescription(recording));
    // The file system is asked afresh each time: space runs out during a show.
    const std::optional<std::int64_t> bytes = recording && availableSpace_ ? availableSpace_() : std::nullopt;
    if (!bytes) {
        freeSpace_->hide();
        warnsOfSpace_ = false;
    } else {
        // Hours are the free bytes divided by the library's bytesPerHour, and anything under 4.0
        // warns. For example, three times bytesPerHour gives 3 hours and a warning, while five
        // times gives 5 and none.
        const double hoursLeft = static_cast<double>(*bytes) / static_cast<double>(RecordingLibrary::bytesPerHour);
        warnsOfSpace_ = hoursLeft < 4.0;
        // Only the symbol turns orange; the text stays secondary.
        freeSpace_->set(warnsOfSpace_ ? Symbol::warningFill : Symbol::internalDrive,
            warnsOfSpace_ ? ColorRole::orange : ColorRole::secondary, freeSpaceText(*bytes, hoursLeft, locale()),
            ColorRole::secondary);
        freeSpace_->show();
    }
    // The width is fixed, so the height follows the description's length and whether the
    // free-space line is shown.
    adjustSize();
}

// started_ is never cleared, so a second Return or click after the first emit does nothing.
void NewSessionSheet::start()
{
    // One sheet starts one session, however quickly the keys come.
    if (started_)
        return;
    started_ = true;
    emit startRequested(name_->text());
    accept();
}

void NewSessionSheet::showEvent(QShowEvent* event)
{
    // Refreshing before the base show lets the sheet open with current settings and free space
    // rather than those from construction.
    refresh();
    QDialog::showEvent(event);
}

void NewSessionSheet::changeEvent(QEvent* event)
{
    // A locale change redoes the text, so sizes and hours are formatted with the new locale().
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QDialog::changeEvent(event);
}

} // namespace viruro
