#include "views/meter/DimmingOverlay.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "views/common/raster/RowBands.h"

namespace viruro {

namespace {

// The layer draws no content of its own, so assistive technology is told it is not there.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* hiddenLayerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("viruro::DimmingOverlay") && object != nullptr && object->isWidgetType())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

DimmingOverlay::DimmingOverlay(QWidget& target) : QWidget(&target), target_(target)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(hiddenLayerFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target_.installEventFilter(this);
    cover();
    setVisible(false);
}

double DimmingOverlay::opacity(double brightness)
{
    if (!std::isfinite(brightness))
        return 0;
    return 1 - std::clamp(brightness, 0.2, 1.0);
}

void DimmingOverlay::setBrightness(double brightness)
{
    brightness_ = std::isfinite(brightness) ? std::clamp(brightness, 0.2, 1.0) : 1.0;
    setVisible(opacity(brightness_) > 0);
    cover();
    update();
}

bool DimmingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &target_) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ChildAdded:
        case QEvent::LayoutRequest:
            cover();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DimmingOverlay::cover()
{
    setGeometry(target_.rect());
    raise();
}

void DimmingOverlay::paintEvent(QPaintEvent* event)
{
    // The layer lies over the whole window, so it is drawn again with every repaint under it:
    // a band at a time, which keeps the fill on the window's thread.
    QPainter painter(this);
    QColor black(Qt::black);
    black.setAlphaF(static_cast<float>(opacity(brightness_)));
    for (const QRect& area : event->region())
        RowBands::paint(painter, area, [&] { painter.fillRect(area, black); });
}

} // namespace viruro
