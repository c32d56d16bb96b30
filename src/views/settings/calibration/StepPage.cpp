/*
 * Lays out one page of the calibration assistant as a vertical stack: a 44-unit symbol centred
 * between 6-pixel margins, a bold 22-point title, a wrapped message in the secondary colour and,
 * when one is given, an accessory widget. The symbol kind is kept in symbol_, while title and
 * message are read back from their labels.
 */
#include "views/settings/calibration/StepPage.h"

#include <QLabel>
#include <QBoxLayout>

#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"

namespace viruro {

StepPage::StepPage(Symbol symbol, ColorRole symbolColor, const QString& title, const QString& message,
    QWidget* accessory, QWidget* parent)
    : QWidget(parent), symbol_(symbol)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // The symbol is decoration: the title says the same.
    auto* picture = new SymbolView(symbol, symbolColor, 44, this);
    picture->setObjectName(QStringLiteral("symbol"));
    auto* pictureFrame = new QHBoxLayout;
    pictureFrame->setContentsMargins(0, 6, 0, 6);
    pictureFrame->addWidget(picture, 0, Qt::AlignCenter);
    layout->addLayout(pictureFrame);

    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(Typography::font(22, QFont::DemiBold));
    layout->addWidget(title_);

    // The message takes the page's font at construction; only the title gets its own larger font.
    message_ = new RoleLabel(message, font(), ColorRole::secondary, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // An empty message is hidden so that it takes no space in the stack.
    message_->setVisible(!message.isEmpty());
    layout->addWidget(message_);

    if (accessory) {
        layout->addSpacing(8);
        // Adding the accessory to the layout makes it a child of this page, and it is centred
        // horizontally at its own width.
        layout->addWidget(accessory, 0, Qt::AlignHCenter);
    }
    // The stretch takes all spare height, so the stack stays at the top however tall the page is.
    layout->addStretch(1);
}

QString StepPage::title() const
{
    return title_->text();
}

QString StepPage::message() const
{
    return message_->text();
}

} // namespace viruro
