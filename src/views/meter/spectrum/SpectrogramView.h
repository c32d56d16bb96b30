#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPointF>
#include <QWidget>

#include "views/common/text/LabelTexts.h"
#include "views/common/raster/LayerImage.h"
#include "views/meter/DisplayedMeter.h"
#include "views/meter/spectrum/SpectrogramRaster.h"

namespace viruro {

// The recent twenty-fourth-octave spectra as an image: time left to right with the newest
// column at the right edge, frequency bottom to top, one sharp cell per band and spectrum.
// Frequency grid lines lie over it; under the pointer a cursor reads out frequency and level.
class SpectrogramView final : public QWidget {
    Q_OBJECT

public:
    explicit SpectrogramView(MeterModel& liveMeter, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);

    // The level of the cell under `point` in a view of `size`, or nothing over an empty
    // column, outside the history or in a view without area.
    static std::optional<double> levelAt(const SpectrogramHistory& history, QPointF point, QSizeF size);
    // The cursor's text: "1.00 kHz · 72.0 dB", or the frequency alone without a level.
    static QString cursorText(double frequency, std::optional<double> level, const QLocale& locale = QLocale());

    // The image of the shown history as last drawn or asked for, on its side in the ring's
    // order (see SpectrogramRaster); null without one.
    const QImage& image();
    void setHover(std::optional<QPointF> point);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void historyChanged();
    void durationChanged();
    void paintGrid(QPainter& painter);
    void paintCursor(QPainter& painter) const;

    DisplayedMeter meter_;
    std::optional<QPointF> hover_;
    SpectrogramRaster raster_;
    bool imageIsCurrent_ = false;

    // What the grid lines and the labels' backgrounds depend on.
    struct GridKey {
        QSize size;
        QColor line;
        QColor labelBackground;
        QFont labelFont;
        bool operator==(const GridKey&) const = default;
    };
    CachedLayer<GridKey> grid_;
    LabelTexts labels_;
};

} // namespace viruro
