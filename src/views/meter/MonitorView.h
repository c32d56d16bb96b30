#pragma once

#include <optional>

#include <QWidget>

#include "common/Clock.h"
#include "qlab/TimecodeRate.h"
#include "views/meter/AudioNotice.h"

class QBoxLayout;
class QSpacerItem;
class QVariantAnimation;

namespace viruro {

class AppSettings;
class CurrentCueView;
class DanteMonitor;
class DanteStatusView;
class DanteWidget;
class DropoutFlash;
class MicAlertsView;
class MicMonitor;
class DominantFrequencyLabel;
class FeedbackWarningView;
class LevelGraph;
class LevelReadout;
class MeterModel;
class NoticeView;
class QLabClient;
class QLabStatusView;
class RoleLabel;
class SpectrumOptionsMenu;
class SpectrumView;
class StatisticsFooter;
class TextLine;
class TimecodeReadout;

// The show-mode monitor of the main window: the current cue with the timecode beside it,
// the big level with the feedback banner (or an audio-input notice in their place), the
// level graph and spectrum, and the statistics footer, with the QLab status in the top
// trailing corner. With the monitors added: the microphone banners under the header; the
// Dante panel beside the current cue when no timecode takes that place (else the Dante pill
// in the top leading corner), and the red flash behind everything on a Dante dropout.
// Everything is sized by the window scale worked out from its own size. It shows the live
// (or mirrored) meter, never a replay.
class MonitorView final : public QWidget {
    Q_OBJECT

public:
    MonitorView(MeterModel& meter, AppSettings& settings, QLabClient& qlab, const Clock& clock,
        QWidget* parent = nullptr);

    double scale() const { return scale_; }

    // The notice that replaces the level readout while present.
    void setAudioNotice(const std::optional<AudioNotice>& notice);
    // False while a crew secondary receives nothing from its primary: the column greys out
    // (and back) over greyOutDuration milliseconds.
    static constexpr int greyOutDuration = 400;
    void setMirrorLive(bool live);
    bool isMirrorLive() const { return mirrorLive_; }
    // How far the column is greyed out now: 0 in full colour, 1 grey at 30 %.
    double greyness() const;
    void setTimecodeFallbackRate(TimecodeRate rate);
    // Adds the microphone banners under the header; once.
    void addMicAlerts(MicMonitor& mics);
    // Adds the Dante panel and pill and the dropout flash; once.
    void addDante(DanteMonitor& dante);
    // Whether the Dante panel or pill and the microphone banners may show at all.
    void setShowsDante(bool shows);
    void setShowsMicAlerts(bool shows);
    // Shorter, gentler transitions for users who ask for less motion.
    void setReducesMotion(bool reduces);

    QSize minimumSizeHint() const override;

    // Whether the timecode panel stands beside the current cue.
    bool showsTimecode() const;
    enum class SideColumn { none, timecode, dante };
    SideColumn sideColumn() const;

    LevelReadout& readout() const { return *readout_; }
    CurrentCueView& currentCue() const { return *currentCue_; }
    TimecodeReadout& timecode() const { return *timecode_; }
    QLabStatusView& qlabStatus() const { return *qlabStatus_; }
    NoticeView& noticeView() const { return *noticeView_; }
    QWidget& graphRow() const { return *graphRow_; }
    StatisticsFooter& footer() const { return *footer_; }
    // Present once added.
    MicAlertsView* micAlerts() const { return micAlerts_; }
    DanteWidget* danteWidget() const { return danteWidget_; }
    DanteStatusView* danteStatus() const { return danteStatus_; }
    DropoutFlash* dropoutFlash() const { return flash_; }
    // The Dante panel's coming and going; it follows Qt's animation clock, and tests move it.
    QVariantAnimation& sideTransition() const { return *sideTransition_; }

signals:
    // A link asked for the settings window (QLab settings, calibration).
    void settingsRequested();
    void noticeActionTriggered(viruro::AudioNotice::Action action);
    // The Dante panel or pill was clicked.
    void danteDevicesRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyScale();
    void fitGraphRow();
    // Sizes everything again, also what was just added.
    void rescale();
    void placeOverlays();
    void refreshSideColumn();
    void refreshCentre();
    void refreshGraphRow();

    MeterModel& meter_;
    AppSettings& settings_;
    QLabClient& qlab_;
    double scale_ = 0;
    std::optional<AudioNotice> notice_;
    bool mirrorLive_ = true;
    bool showsDante_ = true;
    bool showsMicAlerts_ = true;
    bool reducesMotion_ = false;
    DanteMonitor* dante_ = nullptr;
    SideColumn shownSide_ = SideColumn::none;

    QWidget* column_;
    QBoxLayout* columnLayout_;
    QBoxLayout* headerRow_;
    QBoxLayout* cueColumn_;
    TextLine* cueCaption_;
    CurrentCueView* currentCue_;
    TimecodeReadout* timecode_;
    QSpacerItem* spaceAbove_;
    QWidget* readoutColumn_;
    QBoxLayout* readoutLayout_;
    LevelReadout* readout_;
    FeedbackWarningView* feedback_;
    RoleLabel* noSignal_;
    NoticeView* noticeView_;
    QSpacerItem* spaceBelow_;
    QWidget* graphRow_;
    QBoxLayout* graphRowLayout_;
    QBoxLayout* levelColumn_;
    QBoxLayout* spectrumColumn_;
    TextLine* levelCaption_;
    LevelGraph* graph_;
    TextLine* spectrumCaption_;
    SpectrumOptionsMenu* spectrumOptions_;
    DominantFrequencyLabel* dominant_;
    SpectrumView* spectrum_;
    StatisticsFooter* footer_;
    QLabStatusView* qlabStatus_;
    MicAlertsView* micAlerts_ = nullptr;
    DanteWidget* danteWidget_ = nullptr;
    DanteStatusView* danteStatus_ = nullptr;
    DropoutFlash* flash_ = nullptr;
    // The Dante panel's fade and move, 0 (gone) to 1.
    QVariantAnimation* sideTransition_;
    QVariantAnimation* greyOut_;
};

} // namespace viruro
