/*
 * Builds the settings section that shows, loads, replaces and removes the microphone correction
 * kept in AppSettings. A click on the load button asks the file chooser for a path, and loadFile
 * passes it to read, which opens, size-checks, UTF-8-decodes and parses the file into either a
 * MicrophoneCorrection or a sentence saying why not. A success is stored in the settings and a
 * failure only in loadError_. refresh alone maps the stored correction and loadError_ onto row
 * visibility, texts and button labels; it runs after each user action and whenever the settings
 * report a changed correction.
 */
#include "views/settings/calibration/MicrophoneCorrectionSection.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "measurement/spectrum/Spectrum.h"
#include "model/AppSettings.h"
#include "views/common/ElidedLabel.h"
#include "views/settings/DestructiveButton.h"
#include "views/settings/calibration/ResponseChart.h"
#include "views/common/RoleLabel.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

namespace {

// A filled warning triangle with an exclamation mark.
QPixmap warningSymbol(const QColor& color, int size, qreal ratio)
{
    // The pixmap is sized in device pixels but carries the ratio, so the drawing below works in
    // logical units: size 16 at ratio 2 gives a 32×32 image that is laid out as 16×16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap's contents are uninitialised, so it is cleared to transparent before the
    // triangle is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    // The apex sits at the top centre and the base 1.5 units above the bottom, inset by 1 unit, so
    // the antialiased edges stay inside the pixmap.
    triangle.moveTo(size / 2.0, 1);
    triangle.lineTo(size - 1, size - 1.5);
    triangle.lineTo(1, size - 1.5);
    triangle.closeSubpath();
    painter.fillPath(triangle, color);
    // The stroke width follows the size (2 units at size 16), and the round cap makes drawPoint
    // below a round dot.
    painter.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size / 2.0, size * 0.38), QPointF(size / 2.0, size * 0.62));
    painter.drawPoint(QPointF(size / 2.0, size * 0.78));
    return pixmap;
}

} // namespace

const QString MicrophoneCorrectionSection::unreadableText = QStringLiteral("That file couldn't be read as text.");

const QString MicrophoneCorrectionSection::helpText = QStringLiteral(
    "Corrects the spectrum and dB SPL for your microphone's frequency response. Use the on-axis (0\u00B0) file if "
    "the microphone points at the stage. The correction is zero at 1 kHz, so your calibrator reading still holds. "
    "Microphones such as the Behringer ECM8000 don't come with a file of their own; calibration labs can measure "
    "yours and supply one.");

MicrophoneCorrectionSection::MicrophoneCorrectionSection(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    section_ = new SettingsSection(QStringLiteral("Microphone Correction"), this);
    layout->addWidget(section_);

    // This row and the next share the "Correction File" label; refresh shows only one of them:
    // this "None" placeholder without a correction, the file name with one.
    noFile_ = new RoleLabel(QStringLiteral("None"), font(), ColorRole::secondary, this);
    noFile_->setObjectName(QStringLiteral("noCorrectionFile"));
    noFile_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    section_->addRow(QStringLiteral("Correction File"), noFile_);
    fileName_ = new ElidedLabel(this);
    fileName_->setObjectName(QStringLiteral("correctionFile"));
    section_->addRow(QStringLiteral("Correction File"), fileName_);
    covers_ = new QLabel(this);
    covers_->setObjectName(QStringLiteral("covers"));
    covers_->setTextFormat(Qt::PlainText);
    covers_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    section_->addRow(QStringLiteral("Covers"), covers_);
    // The chart starts from an empty correction and stays hidden until refresh hands it the stored
    // one.
    chart_ = new ResponseChart(MicrophoneCorrection({}, {}), this);
    chart_->setObjectName(QStringLiteral("responseChart"));
    section_->addRow(chart_);

    warning_ = new QWidget(this);
    warning_->setObjectName(QStringLiteral("loadWarning"));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(warning_);
    warningText_ = new RoleLabel(QString(), font(), ColorRole::orange, warning_);
    warningText_->setWordWrap(true);
    // The triangle is as tall as one line of the warning text, and it is drawn once with the
    // palette and pixel ratio in force at construction.
    const int symbolSize = QFontMetrics(warningText_->font()).height();
    symbol->setPixmap(warningSymbol(DisplayColors::color(ColorRole::orange, palette()), symbolSize, devicePixelRatioF()));
    symbol->setAccessibleName(QStringLiteral("Warning"));
    warningRow->addWidget(symbol, 0, Qt::AlignTop);
    warningRow->addWidget(warningText_, 1);
    section_->addRow(warning_);

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    remove_ = new QPushButton(QStringLiteral("Remove"), buttons);
    remove_->setObjectName(QStringLiteral("removeCorrection"));
    // Neither button may become the dialog's default, so pressing Return elsewhere in the pane
    // never removes or loads a file.
    remove_->setAutoDefault(false);
    markDestructive(*remove_);
    load_ = new QPushButton(buttons);
    load_->setObjectName(QStringLiteral("loadCorrection"));
    load_->setAutoDefault(false);
    buttonRow->addWidget(remove_);
    buttonRow->addWidget(load_);
    section_->addFooterWidget(buttons);
    section_->setFooter(helpText);
    connect(remove_, &QPushButton::clicked, this, &MicrophoneCorrectionSection::remove);
    connect(load_, &QPushButton::clicked, this, &MicrophoneCorrectionSection::load);

    // Following the setting keeps the section in step when the correction changes elsewhere; the
    // call after it fills the widgets for the current value.
    connect(&settings_, &AppSettings::microphoneCorrectionChanged, this, &MicrophoneCorrectionSection::refresh);
    refresh();
}

void MicrophoneCorrectionSection::load()
{
    // A null or an empty path both count as a cancel, and nothing changes, not even a warning left
    // from an earlier failed load.
    const std::optional<QString> path = chooseFile_(this);
    if (!path || path->isEmpty())
        return;
    loadFile(*path);
}

void MicrophoneCorrectionSection::loadFile(const QString& path)
{
    auto result = read(path);
    if (auto* correction = std::get_if<MicrophoneCorrection>(&result)) {
        settings_.setMicrophoneCorrection(std::move(*correction));
        loadError_.reset();
    } else {
        loadError_ = std::get<QString>(result);
    }
    // Called directly because a failed load changes no setting, and because loadError_ is cleared
    // only after the new correction has been stored.
    refresh();
}

void MicrophoneCorrectionSection::remove()
{
    // Removing also clears the warning from any earlier failed load.
    settings_.setMicrophoneCorrection(std::nullopt);
    loadError_.reset();
    refresh();
}

std::variant<MicrophoneCorrection, QString> MicrophoneCorrectionSection::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadableText;
    // One byte more than a correction may hold tells a file too large without reading it
    // all (it may be a device that never ends).
    const auto limit = static_cast<qint64>(MicrophoneCorrection::maximumFileSize);
    // One byte beyond the limit is enough to tell: with a limit of N bytes, at most N + 1 are
    // read, and N + 1 means the file is too large.
    const QByteArray bytes = file.read(limit + 1);
    // A read error after a successful open is reported with the same sentence as a failed open.
    if (file.error() != QFileDevice::NoError)
        return unreadableText;
    if (bytes.size() > limit)
        return errorText(MicrophoneCorrection::ParseError::fileTooLarge);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // hasError reports an invalid UTF-8 sequence anywhere in the bytes, so text that is not UTF-8
    // is refused before parsing.
    if (utf8.hasError())
        return unreadableText;
    try {
        // The parser receives the bare file name, without its directory; it becomes the
        // correction's name, which refresh shows in fileName_.
        return MicrophoneCorrection::parsing(text.toStdString(), QFileInfo(path).fileName().toStdString());
    } catch (const MicrophoneCorrection::ParseFailure& failure) {
        return errorText(failure.error());
    } catch (const std::exception&) {
        return unreadableText;
    }
}

QString MicrophoneCorrectionSection::errorText(MicrophoneCorrection::ParseError error)
{
    switch (error) {
    case MicrophoneCorrection::ParseError::noData:
        return QStringLiteral("That file doesn't contain frequency and level columns.");
    case MicrophoneCorrection::ParseError::tooFewPoints:
        return QStringLiteral("That file has too few frequencies to describe a microphone.");
    case MicrophoneCorrection::ParseError::implausibleValues:
        return QStringLiteral("That file's levels are outside the range of a measurement microphone.");
    case MicrophoneCorrection::ParseError::fileTooLarge:
        return QStringLiteral("That file is too large to be a microphone correction.");
    case MicrophoneCorrection::ParseError::tooManyPoints:
        return QStringLiteral("That file has too many frequencies to describe a microphone.");
    }
    // A value outside the listed enumerators falls through the switch to the generic sentence.
    return unreadableText;
}

QString MicrophoneCorrectionSection::coverage(const MicrophoneCorrection& correction)
{
    const auto range = correction.frequencyRange();
    // The point count is formatted in the user's locale, so 1024 points read "1,024" in English.
    return QStringLiteral("%1 \u2013 %2, %3 points")
        .arg(QString::fromStdString(Spectrum::format(range.lowerBound)),
            QString::fromStdString(Spectrum::format(range.upperBound)),
            QLocale().toString(static_cast<qlonglong>(correction.points.size())));
}

std::optional<QString> MicrophoneCorrectionSection::chooseWithOpenPanel(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a Microphone Calibration File"),
        QString(),
        QStringLiteral("Text and Calibration Files (*.txt *.text *.csv *.cal *.frd);;All Files (*)"));
    // getOpenFileName returns an empty string on cancel, and that becomes the nullopt a
    // FileChooser uses for a cancel.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void MicrophoneCorrectionSection::refresh()
{
    const std::optional<MicrophoneCorrection>& correction = settings_.microphoneCorrection();
    // The placeholder and the three correction rows are always shown opposite to each other; while
    // no correction is stored, the hidden rows keep their old texts.
    section_->setRowVisible(noFile_, !correction);
    section_->setRowVisible(fileName_, correction.has_value());
    section_->setRowVisible(covers_, correction.has_value());
    section_->setRowVisible(chart_, correction.has_value());
    if (correction) {
        fileName_->setText(QString::fromStdString(correction->name));
        covers_->setText(coverage(*correction));
        chart_->setCorrection(*correction);
    }
    section_->setRowVisible(warning_, loadError_.has_value());
    // The warning text and its accessible name both become the error, or empty when there is none.
    warningText_->setText(loadError_.value_or(QString()));
    warning_->setAccessibleName(loadError_.value_or(QString()));

    remove_->setVisible(correction.has_value());
    // With a correction stored, the same button replaces it, and Remove appears beside it.
    load_->setText(correction ? QStringLiteral("Replace\u2026") : QStringLiteral("Load Correction File\u2026"));
}

} // namespace viruro
