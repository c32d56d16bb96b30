#include "views/settings/PaneScrollArea.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

namespace viruro {

PaneScrollArea::PaneScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("paneScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own for the keyboard: it scrolls to the control the focus moves to,
    // also from outside the pane, where its own scrolling on Tab does not reach. Only the
    // control's own focus event says how the focus came (see eventFilter).
    setFocusPolicy(Qt::NoFocus);
    qApp->installEventFilter(this);
    // Not expanding: a window sized to its contents would stop at two thirds of the screen.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Placed here rather than by the scroll area, which would give a pane with wrapped texts
    // all the height it likes and leave it nothing to give up before scrolling.
    setWidgetResizable(false);
    content_ = new QWidget;
    panes_ = new QVBoxLayout(content_);
    panes_->setContentsMargins(0, 0, 0, 0);
    setWidget(content_);
    // The window's own background shows through.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
}

void PaneScrollArea::addPane(QWidget* pane)
{
    pane->hide();
    panes_->addWidget(pane);
}

void PaneScrollArea::showPane(QWidget* pane)
{
    for (int i = 0; i < panes_->count(); ++i)
        if (QWidget* other = panes_->itemAt(i)->widget(); other != pane)
            other->hide();
    pane->show();
    verticalScrollBar()->setValue(0);
    // At once, so the window takes the pane's height as it shows it.
    askForHeight();
}

QSize PaneScrollArea::sizeHint() const
{
    // As tall as the pane at the width it has when nothing scrolls.
    const int width = maximumViewportSize().width();
    const int height
        = panes_->hasHeightForWidth() ? panes_->totalHeightForWidth(width) : panes_->totalSizeHint().height();
    return QSize(panes_->totalSizeHint().width(), height + frameWidth() * 2);
}

bool PaneScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // Taken where it reaches the window: further on, the control under the pointer has
    // already taken the focus from it.
    if (event->type() == QEvent::Wheel && watched == window()->windowHandle()
        && scrollInsteadOfChanging(*static_cast<QWheelEvent*>(event)))
        return true;
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto* control = static_cast<QWidget*>(watched);
        if (content_->isAncestorOf(control) && scrollsToFocus(static_cast<QFocusEvent*>(event)->reason()))
            ensureWidgetVisible(control);
    }
    // A pane that grows or shrinks: another tab shown, a receiver added.
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        placePane();
    return QScrollArea::eventFilter(watched, event);
}

bool PaneScrollArea::viewportEvent(QEvent* event)
{
    // The window resized, or the scroll bar came or went.
    if (event->type() == QEvent::Resize)
        placePane();
    return QScrollArea::viewportEvent(event);
}

void PaneScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Wrapped texts take more or fewer lines at another width.
    if (event->size().width() != event->oldSize().width())
        askForHeight();
}

bool PaneScrollArea::scrollsToFocus(Qt::FocusReason reason)
{
    switch (reason) {
    // The mouse gives the focus as it presses, before the control sees the press: a pane
    // moved then would have the release land beside the control, and the click be lost.
    case Qt::MouseFocusReason:
    // The window's focus coming back, which on a click into the window comes before the
    // press; the control had it before, where the hand may since have scrolled away from it.
    case Qt::ActiveWindowFocusReason:
    // Back from a picker's list, to the picker that opened it where it stands.
    case Qt::PopupFocusReason:
        return false;
    default:
        return true;
    }
}

bool PaneScrollArea::scrollInsteadOfChanging(QWheelEvent& wheel)
{
    // An open list takes the wheel itself.
    if (QApplication::activePopupWidget() != nullptr)
        return false;
    QWidget* under = window()->childAt(wheel.position().toPoint());
    if (under == nullptr || !content_->isAncestorOf(under))
        return false;
    for (QWidget* control = under; control != content_; control = control->parentWidget()) {
        const bool changesWithWheel = qobject_cast<QComboBox*>(control) != nullptr
            || qobject_cast<QAbstractSpinBox*>(control) != nullptr
            || (qobject_cast<QAbstractSlider*>(control) != nullptr && qobject_cast<QScrollBar*>(control) == nullptr);
        if (!changesWithWheel)
            continue;
        const QWidget* focused = QApplication::focusWidget();
        if (focused == control || control->isAncestorOf(focused))
            return false;
        QScrollArea::wheelEvent(&wheel);
        return true;
    }
    return false;
}

bool PaneScrollArea::askForHeight()
{
    const int height = sizeHint().height();
    if (height == askedHeight_)
        return false;
    askedHeight_ = height;
    updateGeometry();
    return true;
}

void PaneScrollArea::placePane()
{
    // A pane that asks for another height is placed once the window has taken it (the
    // requests are handled in turn), never in the height it had. One that only wraps anew as
    // the scroll bar comes or goes, in a window shorter than it, asks for nothing.
    if (askForHeight()) {
        QMetaObject::invokeMethod(this, &PaneScrollArea::placePane, Qt::QueuedConnection);
        return;
    }
    // The whole width, and the height it is shown in, but never less than its fields and its
    // wrapped texts need at that width: the rest scrolls.
    const int width = viewport()->width();
    const int least
        = panes_->hasHeightForWidth() ? panes_->totalMinimumHeightForWidth(width) : panes_->totalMinimumSize().height();
    content_->resize(width, std::max(viewport()->height(), least));
}

} // namespace viruro
