/*
 * Shows the stored calibration offset, last calibration date and calibrator reference level in one
 * section, followed by the microphone correction section and a collapsible Advanced section with a
 * typed offset and a reset. The widgets only mirror AppSettings, and refresh re-reads everything
 * whenever the calibration settings or the audio status change. The Calibrate button opens at most
 * one assistant at a time from the injected factory.
 */
#include "views/settings/calibration/CalibrationSettings.h"

#include <cmath>

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "audio/AudioInput.h"
#include "common/NumberText.h"
#include "model/AppSettings.h"
#include "views/settings/DestructiveButton.h"
#include "views/meter/LevelText.h"
#include "views/settings/calibration/MicrophoneCorrectionSection.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

namespace {

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The locale's long date without the weekday and with the month abbreviated: "MMM d, yyyy",
// "d. MMM yyyy".
QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Example: "dddd, MMMM d, yyyy" has the weekday at 0; the loop skips ", " to reach 6, so
    // removing that span leaves "MMMM d, yyyy", which then becomes "MMM d, yyyy".
    const qsizetype weekday = format.indexOf(QStringLiteral("dddd"));
    if (weekday >= 0) {
        // The weekday with the separator that follows it.
        qsizetype end = weekday + 4;
        // The loop stops at a quote so that a quoted literal following the weekday is not cut.
        while (end < format.size() && !format[end].isLetter() && format[end] != QLatin1Char('\''))
            ++end;
        format.remove(weekday, end - weekday);
    }
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The result is trimmed because removing the weekday can leave blanks at either end.
    return format.trimmed();
}

// "+120.0 decibels" for the screen reader.
QString spoken(QString text)
{
    return text.replace(QStringLiteral(" dB"), QStringLiteral(" decibels"));
}

} // namespace

CalibrationSettings::CalibrationSettings(AppSettings& settings, AudioInput& audio, bool needsRunningAudio,
    AssistantFactory makeAssistant, QWidget* parent)
    : SettingsForm(parent), settings_(settings), audio_(audio), needsRunningAudio_(needsRunningAudio),
      makeAssistant_(std::move(makeAssistant))
{
    SettingsSection* stored = addSection();
    offset_ = valueLabel("calibrationOffset", this);
    offset_->setAccessibleName(QStringLiteral("Calibration Offset"));
    stored->addRow(QStringLiteral("Calibration Offset"), offset_);
    date_ = valueLabel("lastCalibrated", this);
    stored->addRow(QStringLiteral("Last Calibrated"), date_);
    referenceLevel_ = valueLabel("referenceLevel", this);
    referenceLevel_->setAccessibleName(QStringLiteral("Reference Level"));
    stored->addRow(QStringLiteral("Reference Level"), referenceLevel_);
    auto* calibrateRow = new QWidget(this);
    auto* calibrateLayout = new QHBoxLayout(calibrateRow);
    calibrateLayout->setContentsMargins(0, 0, 0, 0);
    calibrateLayout->addStretch(1);
    calibrate_ = new QPushButton(QStringLiteral("Calibrate Microphone\u2026"), calibrateRow);
    calibrate_->setObjectName(QStringLiteral("calibrate"));
    calibrate_->setAutoDefault(false);
    calibrateLayout->addWidget(calibrate_);
    stored->addRow(calibrateRow);
    connect(calibrate_, &QPushButton::clicked, this, &CalibrationSettings::calibrate);

    correction_ = new MicrophoneCorrectionSection(settings_, this);
    addSectionWidget(correction_);

    advanced_ = addSection(QStringLiteral("Advanced"));
    advanced_->setCollapsible();
    offsetField_ = new QLineEdit(this);
    offsetField_->setObjectName(QStringLiteral("offsetField"));
    offsetField_->setAccessibleName(QStringLiteral("Calibration Offset"));
    advanced_->addRow(QStringLiteral("Calibration Offset"), offsetField_);
    connect(offsetField_, &QLineEdit::editingFinished, this, &CalibrationSettings::commitOffset);
    reset_ = new QPushButton(QStringLiteral("Reset Calibration"), this);
    reset_->setObjectName(QStringLiteral("resetCalibration"));
    reset_->setAutoDefault(false);
    markDestructive(*reset_);
    advanced_->addRow(reset_);
    connect(reset_, &QPushButton::clicked, &settings_, &AppSettings::resetCalibration);

    // All three calibration signals lead to the same refresh.
    for (auto changed : {&AppSettings::calibrationOffsetChanged, &AppSettings::calibrationDateChanged,
             &AppSettings::calibratorReferenceLevelChanged})
        connect(&settings_, changed, this, &CalibrationSettings::refresh);
    connect(&audio_, &AudioInput::statusChanged, this, &CalibrationSettings::refresh);
    refresh();
}

QString CalibrationSettings::signedOffset(double offset)
{
    const QLocale locale;
    const QString number = LevelText::oneDecimal(offset, locale);
    // The sign is checked on the printed text, so "+" is added only when the text does not already
    // begin with the locale's minus; 1.5 becomes "+1.5 dB".
    const bool negative = number.startsWith(locale.negativeSign());
    return (negative ? number : locale.positiveSign() + number) + QStringLiteral(" dB");
}

QString CalibrationSettings::referenceLevelText(double level)
{
    return LevelText::oneDecimal(level) + QStringLiteral(" dB SPL");
}

QString CalibrationSettings::lastCalibratedText(const std::optional<Date>& date)
{
    if (!date)
        return QStringLiteral("Never");
    const auto milliseconds = NumberText::roundedInteger(DateText::unixSeconds(*date) * 1000);
    // No integer from the rounding is also shown as "Never".
    if (!milliseconds)
        return QStringLiteral("Never");
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::LocalTime);
    const QLocale locale;
    return locale.toString(time.date(), abbreviatedDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(time.time(), QLocale::ShortFormat);
}

std::optional<double> CalibrationSettings::parseDecibels(const QString& text)
{
    bool ok = false;
    // The parse uses the locale's number format, so under a German locale "1,5" reads as 1.5.
    // Infinite and NaN values are rejected along with unparsable text.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void CalibrationSettings::calibrate()
{
    // A second click while an assistant is open does nothing, and so does a missing factory or one
    // that returns null.
    if (assistant_ || !makeAssistant_)
        return;
    assistant_ = makeAssistant_(this);
    if (!assistant_)
        return;
    // With WA_DeleteOnClose the dialog deletes itself. The finished handler clears the pointer so
    // that a new assistant can be opened afterwards.
    assistant_->setAttribute(Qt::WA_DeleteOnClose);
    assistant_->setWindowModality(Qt::WindowModal);
    connect(assistant_, &QDialog::finished, this, [this] {
        assistant_ = nullptr;
        refresh();
    });
    // open() shows the dialog window-modal and returns at once instead of blocking.
    assistant_->open();
    refresh();
}

void CalibrationSettings::commitOffset()
{
    if (const std::optional<double> offset = parseDecibels(offsetField_->text()))
        settings_.setCalibrationOffset(*offset);
    // Text that is no number gives way to the stored offset.
    offsetField_->setText(LevelText::oneDecimal(settings_.calibrationOffset()));
}

void CalibrationSettings::refresh()
{
    const double offset = settings_.calibrationOffset();
    offset_->setText(signedOffset(offset));
    offset_->setAccessibleDescription(spoken(offset_->text()));
    date_->setText(lastCalibratedText(settings_.calibrationDate()));
    referenceLevel_->setText(referenceLevelText(settings_.calibratorReferenceLevel()));
    referenceLevel_->setAccessibleDescription(spoken(referenceLevel_->text()));
    const bool audioRuns = audio_.status() == AudioInput::Status::running;
    // The button needs running audio only when needsRunningAudio_ is set; otherwise it stays
    // enabled.
    calibrate_->setEnabled(!needsRunningAudio_ || audioRuns);
    // The field is left alone while it has focus, so a change arriving from elsewhere does not
    // overwrite what the user is typing.
    if (!offsetField_->hasFocus())
        offsetField_->setText(LevelText::oneDecimal(offset));
    // Reset is enabled only while AppSettings reports a calibration.
    reset_->setEnabled(settings_.isCalibrated());
}

} // namespace viruro
