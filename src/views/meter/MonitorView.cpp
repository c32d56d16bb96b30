#include "views/meter/MonitorView.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVariantAnimation>

#include "dante/DanteMonitor.h"
#include "mics/MicMonitor.h"
#include "model/AppSettings.h"
#include "meter/MeterModel.h"
#include "qlab/QLabClient.h"
#include "views/show/CurrentCueView.h"
#include "views/meter/DominantFrequencyLabel.h"
#include "views/meter/FeedbackWarningView.h"
#include "views/meter/LevelGraph.h"
#include "views/meter/LevelReadout.h"
#include "views/meter/NoticeView.h"
#include "views/show/QLabStatusView.h"
#include "views/common/RoleLabel.h"
#include "views/meter/spectrum/SpectrumOptionsMenu.h"
#include "views/meter/spectrum/SpectrumView.h"
#include "views/meter/StatisticsFooter.h"
#include "views/common/raster/TextLine.h"
#include "views/show/TimecodeReadout.h"
#include "views/common/Typography.h"
#include "views/common/WindowScale.h"
#include "views/monitors/DanteStatusView.h"
#include "views/monitors/DanteWidget.h"
#include "views/monitors/DropoutFlash.h"
#include "views/monitors/MicAlertsView.h"

namespace viruro {

namespace {

// How far the overlays in the top corners stand from the top.
constexpr int overlayTop = 12;

// The monitor of a station that lost its primary: its colours drained and its opacity down
// to 30 %, by `amount` (0: as it is, 1: fully grey), so the change can be eased in and out.
// Only the part that must be painted now is drawn and drained, so a spinner turning over it
// or a clock ticking in it costs what it covers, not the whole column.
class GreyedOutEffect final : public QGraphicsEffect {
public:
    explicit GreyedOutEffect(QWidget& source) : QGraphicsEffect(&source), source_(source) {}

    double amount() const { return amount_; }
    void setAmount(double amount)
    {
        amount_ = std::clamp(amount, 0.0, 1.0);
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        if (amount_ <= 0) {
            drawSource(painter);
            return;
        }
        // What is painted now, in device pixels (nothing set: all of it), back in the
        // column's own coordinates, a rectangle at a time: a digit ticking at one end and a
        // spinner at the other are two small pieces, not the span between them.
        const QRegion dirty = painter->paintEngine() != nullptr ? painter->paintEngine()->systemClip() : QRegion();
        if (dirty.isEmpty()) {
            drawGreyed(painter, QRectF(source_.rect()));
            return;
        }
        const QTransform toSource = painter->deviceTransform().inverted();
        for (const QRect& rect : dirty)
            drawGreyed(painter, toSource.mapRect(QRectF(rect)));
    }

private:
    // Pieces that meet at a fraction of a pixel overlap once rounded out: each is drawn within
    // its own bounds, so nothing is blended twice.
    void drawGreyed(QPainter* painter, const QRectF& bounds)
    {
        const QRect area = bounds.toAlignedRect() & source_.rect();
        if (area.isEmpty())
            return;
        const qreal ratio = painter->device()->devicePixelRatio();
        QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        source_.render(&image, QPoint(), QRegion(area), QWidget::DrawChildren);
        const int keep = static_cast<int>(std::lround((1 - amount_) * 256));
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                const int grey = std::min(qGray(line[x]), alpha);
                const auto mix = [&](int channel) { return grey + (((channel - grey) * keep) >> 8); };
                line[x] = qRgba(mix(qRed(line[x])), mix(qGreen(line[x])), mix(qBlue(line[x])), alpha);
            }
        }
        painter->save();
        painter->setClipRect(bounds, Qt::IntersectClip);
        painter->setOpacity(1 - 0.7 * amount_);
        painter->drawImage(area.topLeft(), image);
        painter->restore();
    }

    QWidget& source_;
    double amount_ = 1;
};

// An upper-case caption over a display: semibold, tracked out, tertiary.
TextLine* makeCaption(const QString& title, QWidget* parent)
{
    auto* caption = new TextLine(parent);
    caption->setText(title);
    caption->setColor(ColorRole::tertiary);
    caption->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    caption->setAccessibleName(title);
    return caption;
}

void sizeCaption(TextLine& caption, double size, double scale)
{
    QFont font = Typography::font(size * scale, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, scale * 1.4);
    caption.setFont(font);
}

} // namespace

MonitorView::MonitorView(MeterModel& meter, AppSettings& settings, QLabClient& qlab, const Clock& clock,
    QWidget* parent)
    : QWidget(parent), meter_(meter), settings_(settings), qlab_(qlab)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The contents shrink with the scale, which follows the size: what they need at the
    // present scale must never keep the window from getting smaller.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    column_ = new QWidget(this);
    outer->addWidget(column_);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setSpacing(0);

    // Header row: the current cue, and beside it the timecode while a Timecode cue runs, or
    // else the Dante panel.
    headerRow_ = new QHBoxLayout();
    headerRow_->setAlignment(Qt::AlignTop);
    cueColumn_ = new QVBoxLayout();
    cueColumn_->setSpacing(0);
    cueCaption_ = makeCaption(QStringLiteral("CURRENT CUE"), column_);
    currentCue_ = new CurrentCueView(qlab_, clock, CurrentCueView::Style::showMode(1), column_);
    cueColumn_->addWidget(cueCaption_);
    cueColumn_->addWidget(currentCue_);
    cueColumn_->addStretch(1);
    headerRow_->addLayout(cueColumn_, 1);
    timecode_ = new TimecodeReadout(qlab_, clock, column_);
    timecode_->setFallbackRate(settings_.timecodeFallbackRate());
    headerRow_->addWidget(timecode_, 1);
    columnLayout_->addLayout(headerRow_);

    // (The microphone banners go under the header row once the monitors are added.)
    spaceAbove_ = new QSpacerItem(0, 16, QSizePolicy::Minimum, QSizePolicy::Expanding);
    columnLayout_->addItem(spaceAbove_);

    readoutColumn_ = new QWidget(column_);
    readoutLayout_ = new QVBoxLayout(readoutColumn_);
    readoutLayout_->setContentsMargins(0, 0, 0, 0);
    readoutLayout_->setAlignment(Qt::AlignHCenter);
    readout_ = new LevelReadout(meter_, settings_, readoutColumn_);
    feedback_ = new FeedbackWarningView(meter_, settings_, readoutColumn_);
    noSignal_ = new RoleLabel(QStringLiteral("No audio signal detected."), ColorRole::secondary, readoutColumn_);
    noSignal_->setAlignment(Qt::AlignHCenter);
    readoutLayout_->addWidget(readout_, 0, Qt::AlignHCenter);
    readoutLayout_->addWidget(feedback_, 0, Qt::AlignHCenter);
    readoutLayout_->addWidget(noSignal_, 0, Qt::AlignHCenter);
    columnLayout_->addWidget(readoutColumn_);
    noticeView_ = new NoticeView(column_);
    noticeView_->setVisible(false);
    columnLayout_->addWidget(noticeView_, 0, Qt::AlignHCenter);

    spaceBelow_ = new QSpacerItem(0, 16, QSizePolicy::Minimum, QSizePolicy::Expanding);
    columnLayout_->addItem(spaceBelow_);

    graphRow_ = new QWidget(column_);
    graphRowLayout_ = new QHBoxLayout(graphRow_);
    graphRowLayout_->setContentsMargins(0, 0, 0, 0);
    levelColumn_ = new QVBoxLayout();
    levelCaption_ = makeCaption(QStringLiteral("LEVEL"), graphRow_);
    graph_ = new LevelGraph(meter_, clock, graphRow_);
    graph_->setLineWidth(2);
    levelColumn_->addWidget(levelCaption_);
    levelColumn_->addWidget(graph_, 1);
    spectrumColumn_ = new QVBoxLayout();
    auto* spectrumHeader = new QHBoxLayout();
    spectrumCaption_ = makeCaption(QStringLiteral("SPECTRUM"), graphRow_);
    spectrumOptions_ = new SpectrumOptionsMenu(settings_, graphRow_);
    dominant_ = new DominantFrequencyLabel(meter_, graphRow_);
    spectrumHeader->addWidget(spectrumCaption_, 0, Qt::AlignBaseline);
    spectrumHeader->addWidget(spectrumOptions_, 0, Qt::AlignBaseline);
    spectrumHeader->addStretch(1);
    spectrumHeader->addWidget(dominant_, 0, Qt::AlignBaseline);
    spectrum_ = new SpectrumView(meter_, settings_, graphRow_);
    spectrumColumn_->addLayout(spectrumHeader);
    spectrumColumn_->addWidget(spectrum_, 1);
    graphRowLayout_->addLayout(levelColumn_, 1);
    graphRowLayout_->addLayout(spectrumColumn_, 1);
    columnLayout_->addWidget(graphRow_);

    footer_ = new StatisticsFooter(meter_, column_);
    columnLayout_->addWidget(footer_);

    // Over the column, in the top trailing corner. (The Dante pill takes the top leading
    // corner once the monitors are added.)
    qlabStatus_ = new QLabStatusView(qlab_, this);

    greyOut_ = new QVariantAnimation(this);
    greyOut_->setDuration(greyOutDuration);
    greyOut_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(greyOut_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* effect = dynamic_cast<GreyedOutEffect*>(column_->graphicsEffect()))
            effect->setAmount(value.toDouble());
    });
    connect(greyOut_, &QVariantAnimation::finished, this, [this] {
        if (mirrorLive_)
            column_->setGraphicsEffect(nullptr); // deletes the effect
    });

    sideTransition_ = new QVariantAnimation(this);
    sideTransition_->setStartValue(0.0);
    sideTransition_->setEndValue(1.0);
    sideTransition_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(sideTransition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (danteWidget_ != nullptr)
            danteWidget_->setPresence(value.toDouble());
    });
    connect(sideTransition_, &QVariantAnimation::finished, this, [this] {
        if (danteWidget_ != nullptr && shownSide_ != SideColumn::dante)
            danteWidget_->hide();
    });
    setReducesMotion(false);

    connect(&qlab_, &QLabClient::timecodeCueChanged, this, &MonitorView::refreshSideColumn);
    connect(&meter_, &MeterModel::hasSignalChanged, this, &MonitorView::refreshCentre);
    connect(&settings_, &AppSettings::showModeShowsGraphChanged, this, &MonitorView::refreshGraphRow);
    connect(currentCue_, &CurrentCueView::settingsRequested, this, &MonitorView::settingsRequested);
    connect(readout_, &LevelReadout::calibrationLinkActivated, this, &MonitorView::settingsRequested);
    connect(noticeView_, &NoticeView::actionTriggered, this, &MonitorView::noticeActionTriggered);

    refreshSideColumn();
    refreshCentre();
    refreshGraphRow();
    applyScale();
}

void MonitorView::setAudioNotice(const std::optional<AudioNotice>& notice)
{
    if (notice == notice_)
        return;
    notice_ = notice;
    refreshCentre();
}

void MonitorView::setMirrorLive(bool live)
{
    if (live == mirrorLive_)
        return;
    mirrorLive_ = live;
    // Eased over 0.4 s either way; the effect goes once the column is back in full colour.
    auto* effect = dynamic_cast<GreyedOutEffect*>(column_->graphicsEffect());
    if (effect == nullptr) {
        effect = new GreyedOutEffect(*column_);
        effect->setAmount(0);
        column_->setGraphicsEffect(effect);
    }
    greyOut_->stop();
    greyOut_->setStartValue(effect->amount());
    greyOut_->setEndValue(live ? 0.0 : 1.0);
    greyOut_->start();
}

double MonitorView::greyness() const
{
    const auto* effect = dynamic_cast<const GreyedOutEffect*>(column_->graphicsEffect());
    return effect != nullptr ? effect->amount() : 0.0;
}

void MonitorView::setTimecodeFallbackRate(TimecodeRate rate)
{
    timecode_->setFallbackRate(rate);
}

void MonitorView::addMicAlerts(MicMonitor& mics)
{
    if (micAlerts_ != nullptr)
        return;
    micAlerts_ = new MicAlertsView(mics, settings_, column_);
    connect(micAlerts_, &MicAlertsView::rowsChanged, this, &MonitorView::fitGraphRow);
    micAlerts_->setShowsAlerts(showsMicAlerts_);
    micAlerts_->setReducesMotion(reducesMotion_);
    columnLayout_->insertWidget(columnLayout_->indexOf(headerRow_) + 1, micAlerts_);
    rescale();
}

void MonitorView::fitGraphRow()
{
    // Microphone banners that wrap onto further rows take their height from the graphs, so
    // the level between them is never squeezed; so does the gap that keeps the last row off
    // the level, which a squeezed column would otherwise close.
    const auto px = [this](double points) { return WindowScale::scaled(points, scale_); };
    int banners = 0;
    if (micAlerts_ != nullptr && !micAlerts_->rows().rows.empty())
        banners = micAlerts_->furtherRowsHeight() + micAlerts_->contentsMargins().bottom();
    graphRow_->setFixedHeight(std::max(px(150) - banners, px(60)));
}

void MonitorView::addDante(DanteMonitor& dante)
{
    if (dante_ != nullptr)
        return;
    dante_ = &dante;
    danteWidget_ = new DanteWidget(dante, 8, column_);
    danteWidget_->setVisible(false);
    headerRow_->addWidget(danteWidget_, 1);
    danteStatus_ = new DanteStatusView(dante, this);
    danteStatus_->setShowsDante(showsDante_);
    flash_ = new DropoutFlash(dante, settings_, *this);
    setReducesMotion(reducesMotion_);

    connect(&dante, &DanteMonitor::rosterChanged, this, &MonitorView::refreshSideColumn);
    connect(danteWidget_, &DanteWidget::openRequested, this, &MonitorView::danteDevicesRequested);
    connect(danteStatus_, &DanteStatusView::openRequested, this, &MonitorView::danteDevicesRequested);
    refreshSideColumn();
    rescale();
}

void MonitorView::rescale()
{
    scale_ = 0;
    applyScale();
}

void MonitorView::setShowsDante(bool shows)
{
    if (shows == showsDante_)
        return;
    showsDante_ = shows;
    if (danteStatus_ != nullptr)
        danteStatus_->setShowsDante(shows);
    refreshSideColumn();
}

void MonitorView::setShowsMicAlerts(bool shows)
{
    showsMicAlerts_ = shows;
    if (micAlerts_ != nullptr)
        micAlerts_->setShowsAlerts(shows);
}

void MonitorView::setReducesMotion(bool reduces)
{
    reducesMotion_ = reduces;
    feedback_->setReducesMotion(reduces);
    sideTransition_->setDuration(reduces ? 300 : 800);
    if (micAlerts_ != nullptr)
        micAlerts_->setReducesMotion(reduces);
    if (danteStatus_ != nullptr)
        danteStatus_->setReducesMotion(reduces);
    if (danteWidget_ != nullptr)
        danteWidget_->setReducesMotion(reduces);
    if (flash_ != nullptr)
        flash_->setReducesMotion(reduces);
}

QSize MonitorView::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool MonitorView::showsTimecode() const
{
    return qlab_.timecodeCue().has_value();
}

MonitorView::SideColumn MonitorView::sideColumn() const
{
    if (showsTimecode())
        return SideColumn::timecode;
    if (dante_ != nullptr && showsDante_ && !dante_->roster().devices().empty())
        return SideColumn::dante;
    return SideColumn::none;
}

void MonitorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScale();
    placeOverlays();
}

bool MonitorView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The overlays stand outside the layout; one whose text changed asks for a new size.
    if (event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return handled;
}

void MonitorView::applyScale()
{
    const double scale = WindowScale::forSize(QSizeF(size()));
    if (scale == scale_)
        return;
    scale_ = scale;
    const auto px = [scale](double points) { return WindowScale::scaled(points, scale); };
    const double capped = std::min(scale, 1.6);

    // The QLab status and the Dante pill stand over the top corners: in a small window the
    // column starts below them rather than under them.
    int overlays = qlabStatus_->sizeHint().height();
    if (danteStatus_ != nullptr)
        overlays = std::max(overlays, danteStatus_->sizeHint().height());
    columnLayout_->setContentsMargins(px(36), std::max(px(28), overlayTop + overlays + 4), px(36), px(28));
    headerRow_->setSpacing(px(48));
    sizeCaption(*cueCaption_, 12, scale);
    cueColumn_->setSpacing(px(10));
    currentCue_->setScale(scale);
    timecode_->setScale(scale);
    spaceAbove_->changeSize(0, px(16), QSizePolicy::Minimum, QSizePolicy::Expanding);
    spaceBelow_->changeSize(0, px(16), QSizePolicy::Minimum, QSizePolicy::Expanding);

    readoutLayout_->setSpacing(px(10));
    readout_->setNumberSize(132 * scale);
    feedback_->setScale(scale);
    // The banner's line is kept while no warning shows, so the readout stays put as a
    // warning comes and goes.
    feedback_->setMinimumHeight(feedback_->shownHeight());
    noSignal_->setFont(Typography::font(14 * scale));

    graphRowLayout_->setSpacing(px(36));
    levelColumn_->setSpacing(px(8));
    spectrumColumn_->setSpacing(px(8));
    sizeCaption(*levelCaption_, 11, scale);
    sizeCaption(*spectrumCaption_, 11, scale);
    spectrumOptions_->setSize(11 * scale);
    dominant_->setSize(15 * scale);

    footer_->setFont(Typography::font(capped * 14));
    footer_->setContentsMargins(0, px(14), 0, 0);
    if (micAlerts_ != nullptr) {
        micAlerts_->setScale(scale);
        micAlerts_->setContentsMargins(0, px(16), 0, px(16));
    }
    // After the banners, whose rows it makes room for at this scale.
    fitGraphRow();
    if (danteWidget_ != nullptr)
        danteWidget_->setScale(scale);
    columnLayout_->invalidate();
    placeOverlays();
}

void MonitorView::placeOverlays()
{
    const double capped = std::min(scale_, 1.6);
    const QSize hint = qlabStatus_->sizeHint();
    const int trailing = WindowScale::scaled(20, capped);
    const int x = layoutDirection() == Qt::RightToLeft ? trailing : width() - trailing - hint.width();
    qlabStatus_->setGeometry(x, overlayTop, hint.width(), hint.height());
    qlabStatus_->raise();
    if (danteStatus_ != nullptr) {
        const QSize pill = danteStatus_->sizeHint();
        const int px = layoutDirection() == Qt::RightToLeft ? width() - trailing - pill.width() : trailing;
        danteStatus_->setGeometry(px, overlayTop, pill.width(), pill.height());
        danteStatus_->raise();
    }
}

void MonitorView::refreshSideColumn()
{
    const SideColumn side = sideColumn();
    timecode_->setVisible(side == SideColumn::timecode);
    if (danteStatus_ != nullptr)
        danteStatus_->setAllowed(side == SideColumn::timecode);
    if (danteWidget_ == nullptr || side == shownSide_)
        return;
    const bool entering = side == SideColumn::dante;
    const bool leaving = shownSide_ == SideColumn::dante;
    shownSide_ = side;
    if (!entering && !leaving)
        return;
    if (!isVisible()) {
        sideTransition_->stop();
        danteWidget_->setVisible(entering);
        danteWidget_->setPresence(entering ? 1 : 0);
        return;
    }
    // The panel keeps its place while it leaves, unless the timecode takes it at once.
    if (entering)
        danteWidget_->show();
    else if (side == SideColumn::timecode)
        danteWidget_->hide();
    const int at = sideTransition_->state() == QAbstractAnimation::Running ? sideTransition_->currentTime()
                                                                           : (entering ? 0 : sideTransition_->duration());
    sideTransition_->stop();
    sideTransition_->setDirection(entering ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    sideTransition_->start();
    sideTransition_->setCurrentTime(at);
}

void MonitorView::refreshCentre()
{
    if (notice_)
        noticeView_->setNotice(*notice_);
    noticeView_->setVisible(notice_.has_value());
    readoutColumn_->setVisible(!notice_.has_value());
    noSignal_->setVisible(!meter_.hasSignal());
}

void MonitorView::refreshGraphRow()
{
    graphRow_->setVisible(settings_.showModeShowsGraph());
}

} // namespace viruro
