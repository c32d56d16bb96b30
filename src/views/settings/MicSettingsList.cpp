#include "views/settings/MicSettingsList.h"

#include <algorithm>

#include <QBoxLayout>
#include <QResizeEvent>

namespace viruro {

MicSettingsList::MicSettingsList(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("receiverList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    content_ = new QWidget;
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(0, 0, 0, 0);
    setWidget(content_);
    // The form's own background shows through.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
}

int MicSettingsList::heightOfRows(int count) const
{
    const int width = viewport()->width() > 0 ? viewport()->width() : content_->sizeHint().width();
    int height = 0;
    int counted = 0;
    for (int i = 0; i < rows_->count() && counted < count; ++i) {
        // (New rows are shown only once the event loop is back, and count already.)
        const QWidget* row = rows_->itemAt(i)->widget();
        if (row == nullptr)
            continue;
        height += (counted > 0 ? rows_->spacing() : 0)
            + (row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height());
        ++counted;
    }
    return height + frameWidth() * 2;
}

QSize MicSettingsList::sizeHint() const
{
    return QSize(content_->sizeHint().width(), heightOfRows(shownRows));
}

QSize MicSettingsList::minimumSizeHint() const
{
    return QSize(0, heightOfRows(leastRows));
}

void MicSettingsList::rowsChanged()
{
    // The rows were made anew: their sizes are known once their layout has run.
    content_->layout()->activate();
    hintedHeight_ = sizeHint().height();
    updateGeometry();
}

void MicSettingsList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Wrapped problem texts take more or fewer lines at another width.
    if (event->size().width() != event->oldSize().width() && sizeHint().height() != hintedHeight_) {
        hintedHeight_ = sizeHint().height();
        updateGeometry();
    }
}

} // namespace viruro
