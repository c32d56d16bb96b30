/*
 * Walks the user through a fixed sequence of steps (connect, insert, calibrate, measuring,
 * finished), driven by the primary button. Each change of step rebuilds the whole page through
 * showPage. A measurement is started through the injected Calibration functions. Its callbacks are
 * matched to the current run by measurementNumber_, so that results from a cancelled run are
 * ignored. Feedback detection is suspended from the first show until the dialog is hidden on
 * purpose or destroyed.
 */
#include "views/settings/calibration/CalibrationAssistant.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/AppSettings.h"
#include "views/settings/calibration/CalibrationInputPicker.h"
#include "views/settings/calibration/CalibrationSettings.h"
#include "views/meter/LevelText.h"
#include "views/settings/calibration/ReferenceLevelField.h"
#include "views/common/RoleLabel.h"
#include "views/settings/calibration/StepPage.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// This is the progress bar's resolution; an elapsed fraction of 0.37 shows as 370 of 1000.
constexpr int progressSteps = 1000;

} // namespace

CalibrationAssistant::CalibrationAssistant(
    AppSettings& settings, AudioInput& audio, Calibration calibration, QWidget* parent)
    : QDialog(parent), settings_(settings), audio_(audio), calibration_(std::move(calibration))
{
    setWindowTitle(QStringLiteral("Calibrate Microphone"));
    setFixedSize(460, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The page holder is the only part rebuilt per step. The divider and the button row stay in
    // place.
    pageHolder_ = new QVBoxLayout;
    pageHolder_->setContentsMargins(36, 32, 36, 0);
    layout->addLayout(pageHolder_, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Cancel never becomes the default button, so Return never cancels; showPage makes the primary
    // button the default instead.
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    primary_ = new QPushButton(this);
    primary_->setObjectName(QStringLiteral("primary"));
    buttons->addWidget(primary_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &CalibrationAssistant::reject);
    connect(primary_, &QPushButton::clicked, this, &CalibrationAssistant::primaryAction);

    // This must come last, because showPage sets up cancel_ and primary_ and so needs both to
    // exist.
    showPage();
}

CalibrationAssistant::~CalibrationAssistant()
{
    // Cancels any running measurement and resumes feedback detection even if the dialog is
    // destroyed while still shown.
    leaveScreen();
}

QString CalibrationAssistant::measuredText(double measuredDBFS, double referenceLevel)
{
    return QStringLiteral("Measured %1 dBFS at %2 dB SPL")
        .arg(LevelText::oneDecimal(measuredDBFS), LevelText::oneDecimal(referenceLevel));
}

// The Cancel button and the Escape key both lead here.
void CalibrationAssistant::reject()
{
    // On the result page of a success, Done is the only way out.
    if (isFinishedSuccessfully())
        return;
    cancelMeasurement();
    QDialog::reject();
}

void CalibrationAssistant::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // onScreen_ keeps a repeated show from suspending detection twice. It becomes true only when
    // setCalibrating exists, which lets leaveScreen call setCalibrating without checking it.
    if (!onScreen_ && calibration_.setCalibrating) {
        onScreen_ = true;
        calibration_.setCalibrating(true);
    }
}

void CalibrationAssistant::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A window minimised with its parent is still on screen for this purpose.
    if (!event->spontaneous())
        leaveScreen();
}

void CalibrationAssistant::keyPressEvent(QKeyEvent* event)
{
    // Return does nothing while the measurement runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && step_ == Step::measuring) {
        // The key is accepted here so that QDialog's own Return handling never sees it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CalibrationAssistant::leaveScreen()
{
    cancelMeasurement();
    if (onScreen_) {
        onScreen_ = false;
        calibration_.setCalibrating(false);
    }
}

void CalibrationAssistant::cancelMeasurement()
{
    // The number is bumped before calling cancel, so a result delivered during or after the
    // cancellation fails the number check and is dropped.
    ++measurementNumber_;
    if (cancelMeasurement_)
        std::exchange(cancelMeasurement_, nullptr)();
}

void CalibrationAssistant::setStep(Step step)
{
    step_ = step;
    showPage();
}

void CalibrationAssistant::primaryAction()
{
    switch (step_) {
    case Step::connect:
        // The steps only move forward; no branch leads back to an earlier one.
        setStep(Step::insert);
        break;
    case Step::insert:
        setStep(Step::calibrate);
        break;
    case Step::calibrate:
        measure();
        break;
    case Step::measuring:
        break;
    case Step::finished:
        if (isFinishedSuccessfully()) {
            // The offset is applied before accept, and only after a successful result.
            calibration_.apply(result_->offset);
            accept();
        } else {
            // After a failure, Try Again measures again without going back through the earlier
            // pages.
            measure();
        }
        break;
    }
}

void CalibrationAssistant::measure()
{
    // progress_ is reset before setStep so that the new progress bar starts empty rather than at
    // the last run's fraction.
    progress_ = 0;
    setStep(Step::measuring);
    const int number = ++measurementNumber_;
    // The callbacks hold a QPointer and the run's number, so they do nothing if the dialog is gone
    // or a newer run or a cancellation has bumped the number.
    QPointer<CalibrationAssistant> self(this);
    std::function<void()> cancel = calibration_.measure(
        measurementDuration,
        [self, number](double fraction) {
            if (!self || self->measurementNumber_ != number)
                return;
            self->progress_ = fraction;
            // progressBar_ is null whenever the page is not the measuring page.
            if (self->progressBar_)
                self->progressBar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * progressSteps));
        },
        [self, number](const CalibrationResult& result) {
            if (!self || self->measurementNumber_ != number)
                return;
            // The cancel function is dropped first, because a finished run has nothing to cancel.
            self->cancelMeasurement_ = nullptr;
            self->result_ = result;
            self->setStep(Step::finished);
        });
    // A measurement that already finished has nothing left to cancel.
    if (measurementNumber_ == number && step_ == Step::measuring)
        cancelMeasurement_ = std::move(cancel);
}

QWidget* CalibrationAssistant::resultBlock(const CalibrationResult& result)
{
    // The block is created without a parent; it becomes the page's accessory and is reparented
    // when the page adds it to its layout.
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new RoleLabel(QStringLiteral("Calibration offset"), font(), ColorRole::secondary, block);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    auto* offset = new QLabel(CalibrationSettings::signedOffset(result.offset), block);
    offset->setObjectName(QStringLiteral("resultOffset"));
    offset->setTextFormat(Qt::PlainText);
    offset->setAlignment(Qt::AlignCenter);
    offset->setFont(Typography::font(34));
    offset->setAccessibleName(QStringLiteral("Calibration offset"));
    // The screen reader gets the word spelled out, so "+1.5 dB" is announced as "+1.5 decibels".
    offset->setAccessibleDescription(offset->text().replace(QStringLiteral(" dB"), QStringLiteral(" decibels")));
    layout->addWidget(offset);
    auto* measured = new RoleLabel(measuredText(result.measuredDBFS, settings_.calibratorReferenceLevel()),
        Typography::font(TextStyle::caption), ColorRole::secondary, block);
    measured->setObjectName(QStringLiteral("measured"));
    measured->setAlignment(Qt::AlignCenter);
    layout->addWidget(measured);
    return block;
}

void CalibrationAssistant::showPage()
{
    if (page_) {
        pageHolder_->removeWidget(page_);
        // deleteLater postpones destroying the old page and its accessory until control returns to
        // the event loop.
        page_->deleteLater();
    }
    // The old bar belonged to the old page, so the pointer is cleared before that page goes.
    progressBar_ = nullptr;
    QString title;
    Symbol symbol = Symbol::mic;
    QString message;
    ColorRole color = ColorRole::accent;
    QWidget* accessory = nullptr;
    switch (step_) {
    case Step::connect:
        symbol = Symbol::mic;
        title = QStringLiteral("Connect Your Microphone");
        message = QStringLiteral(
            "Connect your measurement microphone to your audio interface and turn on phantom power.");
        accessory = new CalibrationInputPicker(settings_, audio_);
        break;
    case Step::insert:
        symbol = Symbol::tuningfork;
        title = QStringLiteral("Insert the Microphone");
        message = QStringLiteral("Place the microphone fully inside the acoustic calibrator so it seals snugly.");
        break;
    case Step::calibrate:
        symbol = Symbol::speakerWave2;
        title = QStringLiteral("Turn On the Calibrator");
        message = QStringLiteral("Switch on the calibrator, then enter the level printed on it.");
        accessory = new ReferenceLevelField(settings_);
        break;
    case Step::measuring:
        symbol = Symbol::waveform;
        title = QStringLiteral("Listening\u2026");
        message = QStringLiteral("Keep the calibrator steady and the room quiet.");
        progressBar_ = new QProgressBar;
        progressBar_->setObjectName(QStringLiteral("progress"));
        progressBar_->setRange(0, progressSteps);
        // The bar takes the current progress_, which measure has already set to 0 before this page
        // is built.
        progressBar_->setValue(static_cast<int>(progress_ * progressSteps));
        progressBar_->setTextVisible(false);
        progressBar_->setFixedWidth(240);
        progressBar_->setAccessibleName(QStringLiteral("Progress"));
        accessory = progressBar_;
        break;
    case Step::finished:
        if (result_ && result_->isSuccess()) {
            symbol = Symbol::checkmarkCircle;
            color = ColorRole::green;
            title = QStringLiteral("Calibration Complete");
            accessory = resultBlock(*result_);
        } else {
            symbol = Symbol::warning;
            color = ColorRole::orange;
            title = QStringLiteral("Calibration Didn't Finish");
            if (result_)
                message = fromView(result_->failureMessage().value_or(std::string_view()));
        }
        break;
    }
    page_ = new StepPage(symbol, color, title, message, accessory, this);
    pageHolder_->addWidget(page_);

    const bool succeeded = isFinishedSuccessfully();
    cancel_->setEnabled(!succeeded);
    // Kept in the layout while invisible, so the primary button stays where it is.
    QSizePolicy keepsPlace = cancel_->sizePolicy();
    // setRetainSizeWhenHidden keeps the space Cancel occupies after success hides it.
    keepsPlace.setRetainSizeWhenHidden(true);
    cancel_->setSizePolicy(keepsPlace);
    cancel_->setVisible(!succeeded);

    switch (step_) {
    case Step::connect:
    case Step::insert:
        primary_->setText(QStringLiteral("Continue"));
        break;
    case Step::calibrate:
    case Step::measuring:
        // The measuring page keeps the label "Calibrate"; the button is disabled below instead.
        primary_->setText(QStringLiteral("Calibrate"));
        break;
    case Step::finished:
        primary_->setText(succeeded ? QStringLiteral("Done") : QStringLiteral("Try Again"));
        break;
    }
    const bool measuring = step_ == Step::measuring;
    primary_->setEnabled(!measuring);
    // While measuring, the primary button is neither enabled nor the default, which matches
    // keyPressEvent's swallowing of Return.
    primary_->setDefault(!measuring);
}

} // namespace viruro
