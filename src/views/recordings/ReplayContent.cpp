#include "views/recordings/ReplayContent.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>

#include "sessions/SessionPlayer.h"
#include "views/meter/DominantFrequencyLabel.h"
#include "views/meter/FeedbackWarningView.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/LevelReadout.h"
#include "views/common/PanelCaption.h"
#include "views/recordings/ReplayCueList.h"
#include "views/recordings/ReplayCurrentCue.h"
#include "views/recordings/ReplayHeader.h"
#include "views/common/RoleLabel.h"
#include "views/common/text/ViewText.h"
#include "views/recordings/SessionOverviewStrip.h"
#include "views/meter/spectrum/SpectrumOptionsMenu.h"
#include "views/meter/spectrum/SpectrumView.h"
#include "views/meter/StatisticsFooterColumn.h"
#include "views/recordings/TransportBar.h"

namespace viruro {

ReplayContent::ReplayContent(std::shared_ptr<SessionPlayer> player, MeterModel& liveMeter, AppSettings& settings,
    const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , player_(std::move(player))
    // The displays share the player's ownership through its meter, so a display never
    // outlives the meter it shows.
    , replay_{std::shared_ptr<MeterModel>(player_, &player_->meter()),
          QString::fromStdString(player_->session().meterSetting)}
{
    // The window manager draws the title, with the program's name after it, and may draw no isolate.
    setWindowTitle(OutsideText::withoutBidiControls(QString::fromStdString(player_->session().name)));

    header_ = new ReplayHeader(*player_, this);
    currentCue_ = new ReplayCurrentCue(*player_, this);

    // Nothing beside or below the readout moves while the replay plays, so the cue's name
    // keeps its lines: the row is shared by the size of the window, not by what the parts
    // show (the readout takes no more than its widest level needs, and its number shrinks in
    // a narrow window), and the feedback banner has a line of its own under the row, kept
    // while no warning shows; it may be wider than the readout.
    readout_ = new LevelReadout(liveMeter, settings, this);
    readout_->setNumberSize(76);
    readout_->setReplay(replay_);
    readout_->setSizePolicy(QSizePolicy::Ignored, readout_->sizePolicy().verticalPolicy());
    readout_->installEventFilter(this);
    boundReadout();
    currentCue_->setSizePolicy(QSizePolicy::Ignored, currentCue_->sizePolicy().verticalPolicy());
    auto* feedback = new FeedbackWarningView(liveMeter, settings, this);
    feedback->setScale(0.85);
    feedback->setReplay(replay_);
    feedback->setMinimumHeight(feedback->shownHeight());

    statistics_ = new StatisticsFooterColumn(liveMeter, this);
    statistics_->setReplay(replay_);

    auto* readoutRow = new QHBoxLayout;
    readoutRow->setSpacing(32);
    readoutRow->addWidget(currentCue_, 2);
    readoutRow->addWidget(readout_, 3);
    readoutRow->addWidget(statistics_, 2);
    auto* readoutBlock = new QVBoxLayout;
    readoutBlock->setSpacing(8);
    readoutBlock->addLayout(readoutRow);
    readoutBlock->addWidget(feedback, 0, Qt::AlignHCenter);

    auto* graph = new LevelGraph(liveMeter, clock, this);
    graph->setReplay(replay_);
    auto* levelPanel = new QVBoxLayout;
    levelPanel->setSpacing(6);
    levelPanel->addWidget(PanelCaption::make(QStringLiteral("LEVEL"), this));
    levelPanel->addWidget(graph, 1);

    auto* options = new SpectrumOptionsMenu(settings, this);
    options->setSize(11);
    auto* dominant = new DominantFrequencyLabel(liveMeter, this);
    dominant->setReplay(replay_);
    auto* spectrumHeader = new QHBoxLayout;
    spectrumHeader->addWidget(PanelCaption::make(QStringLiteral("SPECTRUM"), this));
    spectrumHeader->addWidget(options);
    spectrumHeader->addStretch();
    spectrumHeader->addWidget(dominant);
    auto* spectrum = new SpectrumView(liveMeter, settings, this);
    spectrum->setReplay(replay_);
    auto* spectrumPanel = new QVBoxLayout;
    spectrumPanel->setSpacing(6);
    spectrumPanel->addLayout(spectrumHeader);
    spectrumPanel->addWidget(spectrum, 1);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(28);
    panels->addLayout(levelPanel, 1);
    panels->addLayout(spectrumPanel, 1);
    auto* panelsFrame = new QWidget(this);
    panelsFrame->setLayout(panels);
    panels->setContentsMargins(0, 0, 0, 0);
    panelsFrame->setMinimumHeight(170);

    strip_ = new SessionOverviewStrip(this);
    strip_->setFixedHeight(96);
    transport_ = new TransportBar(*player_, this);

    auto* main = new QVBoxLayout;
    main->setContentsMargins(22, 22, 22, 22);
    main->setSpacing(18);
    main->addWidget(header_);
    main->addLayout(readoutBlock);
    main->addWidget(panelsFrame, 1);
    main->addWidget(strip_);
    main->addWidget(transport_);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    divider_ = line;
    cueList_ = new ReplayCueList(*player_, this);
    cueList_->setFixedWidth(300);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(main, 1);
    row->addWidget(divider_);
    row->addWidget(cueList_);

    connect(transport_, &TransportBar::showsCuesToggled, this, &ReplayContent::setShowsCues);
    transport_->setShowsCues(showsCues_);

    SessionPlayer* replayed = player_.get();
    connect(replayed, &SessionPlayer::positionChanged, this, &ReplayContent::showPlayhead);
    connect(replayed, &SessionPlayer::durationChanged, this, &ReplayContent::showPlayhead);
    connect(replayed, &SessionPlayer::cuePositionsChanged, this, &ReplayContent::showCueMarks);
    connect(replayed, &SessionPlayer::overviewChanged, this, [this] { strip_->setOverview(player_->overview()); });
    connect(strip_, &SessionOverviewStrip::seekRequested, replayed, &SessionPlayer::seek);
    connect(strip_, &SessionOverviewStrip::skipRequested, replayed, &SessionPlayer::skip);
    strip_->setOverview(player_->overview());
    showPlayhead();
    showCueMarks();
}

ReplayContent::~ReplayContent()
{
    // The displays keep the player until the last of them goes; by then nothing here may
    // hear from it.
    player_->disconnect();
}

bool ReplayContent::eventFilter(QObject* watched, QEvent* event)
{
    // A text of the readout changed its size.
    if (watched == readout_ && event->type() == QEvent::LayoutRequest)
        boundReadout();
    return QWidget::eventFilter(watched, event);
}

void ReplayContent::boundReadout()
{
    readout_->setMinimumWidth(readout_->layout()->minimumSize().width());
    readout_->setMaximumWidth(readout_->widestWidth());
}

void ReplayContent::setShowsCues(bool shows)
{
    if (shows == showsCues_)
        return;
    showsCues_ = shows;
    divider_->setVisible(shows);
    cueList_->setVisible(shows);
    transport_->setShowsCues(shows);
}

void ReplayContent::showPlayhead()
{
    strip_->setPlayhead(player_->position(), player_->duration());
}

void ReplayContent::showCueMarks()
{
    const CuePositions& positions = player_->cuePositions();
    std::vector<double> marks;
    for (const CueRecord& cue : player_->session().cues) {
        if (const auto found = positions.find(cue.id); found != positions.end())
            marks.push_back(found->second);
    }
    strip_->setCueMarks(std::move(marks));
}

} // namespace viruro
