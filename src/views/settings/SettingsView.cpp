#include "views/settings/SettingsView.h"

#include <QIcon>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "views/settings/AudioSettings.h"
#include "views/settings/CalibrationAssistant.h"
#include "views/settings/DisplaySettings.h"
#include "views/settings/MeterSettings.h"
#include "views/settings/QLabSettings.h"
#include "views/common/WindowRegistry.h"

namespace viruro {

const std::array<SettingsView::Tab, 6> SettingsView::tabs{{
    {"Audio", "audio-input-microphone"},
    {"Calibration", "preferences-desktop-sound"},
    {"Meter", "utilities-system-monitor"},
    {"QLab", "media-playback-start"},
    {"Display", "video-display"},
    {"Data", "drive-harddisk"},
}};

SettingsView::SettingsView(Parts parts, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout->setContentsMargins(padding, padding, padding, padding);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->setDocumentMode(true);
    layout->addWidget(tabs_);

    QWidget* panes[] = {
        new AudioSettings(parts.settings, parts.audio),
        new CalibrationSettings(
            parts.settings, parts.audio, parts.calibrationNeedsRunningAudio, parts.makeCalibrationAssistant),
        new MeterSettings(parts.settings),
        new QLabSettings(parts.settings, parts.qlab),
        new DisplaySettings(parts.settings),
        data_ = new DataSettings(parts.settings, parts.updater, std::move(parts.exporter)),
    };
    for (std::size_t i = 0; i < tabs.size(); ++i)
        tabs_->addTab(panes[i], QIcon::fromTheme(QString::fromLatin1(tabs[i].symbol)),
            QString::fromLatin1(tabs[i].label));

    setFixedWidth(fixedWidth);
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsView::fitHeight);
    fitHeight();
}

SettingsView::SettingsView(AppModel& model, QWidget* parent) : SettingsView(parts(model), parent)
{
    connect(&model, &AppModel::canExportChanged, data_, &DataSettings::exportChanged);
}

SettingsView::Parts SettingsView::parts(AppModel& model)
{
    CalibrationAssistant::Calibration calibration{
        [&model](bool calibrating) { model.setCalibrating(calibrating); },
        [&model](double duration, std::function<void(double)> progress,
            std::function<void(const CalibrationResult&)> finished) {
            model.measureCalibration(duration, std::move(progress), std::move(finished));
            return std::function<void()>([&model] { model.cancelCalibration(); });
        },
        [&model](double offset) { model.applyCalibration(offset); },
    };
    return {model.settings(), model.audio(), model.qlab(), model.updater(), model.mode() == AppModel::Mode::live,
        [&model, calibration](QWidget* parent) {
            return new CalibrationAssistant(model.settings(), model.audio(), calibration, parent);
        },
        DataSettings::Export{[&model] { return model.canExport(); }, [&model] { model.exportSession(); }}};
}

void SettingsView::fitHeight()
{
    // Only the pane shown counts, so a short pane does not keep the height of a tall one.
    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget* pane = tabs_->widget(i);
        pane->setSizePolicy(QSizePolicy::Preferred, i == tabs_->currentIndex() ? QSizePolicy::Preferred
                                                                                 : QSizePolicy::Ignored);
    }
    tabs_->adjustSize();
    adjustSize();
    if (QWidget* window = this->window(); window != this && window->isVisible())
        window->adjustSize();
}

void SettingsView::registerWindow(WindowRegistry& registry, AppModel& model)
{
    registry.add({.identifier = WindowIdentifier::settings,
        .title = QStringLiteral("Settings"),
        .defaultSize = {},
        .shortcut = QKeySequence(QKeySequence::Preferences),
        .listedInWindowMenu = false,
        .makeContent = [&model] { return new SettingsView(model); }});
}

} // namespace viruro
