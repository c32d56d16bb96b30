#include "views/crew/ChatComposer.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "views/common/Symbol.h"

namespace viruro {

MessageField::MessageField(QWidget* parent) : QPlainTextEdit(parent)
{
    setPlaceholderText(QStringLiteral("Message the crew"));
    setAccessibleName(QStringLiteral("Message the crew"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGeometry(); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

int MessageField::heightForLines(int lines) const
{
    const int frame = 2 * static_cast<int>(std::ceil(document()->documentMargin())) + 2 * frameWidth();
    return fontMetrics().lineSpacing() * lines + frame + 1;
}

QSize MessageField::sizeHint() const
{
    // Wrapped lines count: the document of a plain text edit measures its height in lines.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
    return QSize(QPlainTextEdit::sizeHint().width(), heightForLines(std::clamp(lines, 1, maximumLines)));
}

QSize MessageField::minimumSizeHint() const
{
    return QSize(60, heightForLines(1));
}

void MessageField::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit submitted();
        return;
    }
    if (isReturn && event->modifiers() == Qt::ShiftModifier) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

ChatComposer::ChatComposer(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    urgent_ = new QToolButton(this);
    urgent_->setCheckable(true);
    urgent_->setAutoRaise(true);
    urgent_->setAccessibleName(QStringLiteral("Urgent"));
    row->addWidget(urgent_, 0, Qt::AlignVCenter);

    field_ = new MessageField(this);
    row->addWidget(field_, 1, Qt::AlignVCenter);

    send_ = new QToolButton(this);
    send_->setIcon(Symbols::icon(Symbol::paperplaneFill, ColorRole::accent));
    send_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    send_->setText(QStringLiteral("Send"));
    send_->setAccessibleName(QStringLiteral("Send"));
    send_->setToolTip(QStringLiteral("Send (Return)"));
    send_->setAutoRaise(true);
    row->addWidget(send_, 0, Qt::AlignVCenter);

    connect(urgent_, &QToolButton::toggled, this, &ChatComposer::refreshUrgent);
    connect(field_, &MessageField::submitted, this, &ChatComposer::send);
    connect(field_, &QPlainTextEdit::textChanged, this, &ChatComposer::refreshSendButton);
    connect(send_, &QToolButton::clicked, this, &ChatComposer::send);
    refreshUrgent();
    refreshSendButton();
}

QString ChatComposer::draft() const
{
    return field_->toPlainText();
}

bool ChatComposer::sendsUrgent() const
{
    return urgent_->isChecked();
}

QString ChatComposer::trimmed(const QString& draft)
{
    return draft.trimmed();
}

void ChatComposer::send()
{
    emit sendRequested(draft(), sendsUrgent());
    field_->clear();
    urgent_->setChecked(false);
}

void ChatComposer::refreshUrgent()
{
    const bool on = urgent_->isChecked();
    // Red while on, where a checked button's icon would otherwise take the accent colour.
    const double size = urgent_->iconSize().width();
    const double ratio = devicePixelRatioF();
    QIcon icon;
    icon.addPixmap(Symbols::pixmap(Symbol::warningFill, DisplayColors::color(ColorRole::red, palette()), size, ratio),
        QIcon::Normal, QIcon::On);
    icon.addPixmap(
        Symbols::pixmap(Symbol::warningFill, DisplayColors::color(ColorRole::secondary, palette()), size, ratio),
        QIcon::Normal, QIcon::Off);
    urgent_->setIcon(icon);
    urgent_->setToolTip(on ? QStringLiteral("Sending as urgent: flashes every screen") : QStringLiteral("Send as urgent"));
}

void ChatComposer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshUrgent();
}

void ChatComposer::refreshSendButton()
{
    send_->setEnabled(!trimmed(draft()).isEmpty());
}

} // namespace viruro
