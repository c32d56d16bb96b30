/*
 * Shows one audio notice as a fixed column: symbol, wrapped message and action button. setNotice
 * copies the notice into the labels and raises the minimum height to fit the whole message. The
 * button's click re-emits the action of whichever notice is stored at that moment.
 */
#include "views/meter/NoticeView.h"

#include <algorithm>

#include <QBoxLayout>
#include <QPushButton>

#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"

namespace viruro {

NoticeView::NoticeView(QWidget* parent) : QWidget(parent)
{
    setMaximumWidth(maximumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(14);
    auto* symbol = new SymbolView(Symbol::micSlash, ColorRole::secondary, 34, this);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    message_ = new RoleLabel(ColorRole::secondary, this);
    message_->setFont(Typography::font(TextStyle::title3));
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    button_ = new QPushButton(this);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    // The lambda reads notice_ when the button is clicked, so a later setNotice changes which
    // action is emitted.
    connect(button_, &QPushButton::clicked, this, [this] { emit actionTriggered(notice_.action); });
    // This fills the labels and the minimum height from the default notice before any real notice
    // arrives.
    setNotice(notice_);
}

QSize NoticeView::sizeHint() const
{
    return QSize(maximumWidth, heightForWidth(maximumWidth));
}

int NoticeView::heightForWidth(int width) const
{
    // The widget never grows past maximumWidth, so wider widths are measured as maximumWidth.
    return layout()->totalHeightForWidth(std::min(width, maximumWidth));
}

void NoticeView::setNotice(const AudioNotice& notice)
{
    notice_ = notice;
    message_->setText(notice.message);
    button_->setText(notice.actionTitle);
    // Every line of the message stays shown, also where the column is short of room: the
    // notice is never shorter than its message needs at its full width.
    layout()->invalidate();
    setMinimumHeight(std::max(heightForWidth(maximumWidth), 0));
    updateGeometry();
}

} // namespace viruro
