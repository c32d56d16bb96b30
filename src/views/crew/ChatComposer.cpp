#include "views/crew/ChatComposer.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "crew/ChatMessage.h"
#include "views/common/RoleLabel.h"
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
    connect(document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { keepWithinLimit(position, added); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

std::size_t MessageField::length() const
{
    return ChatMessage::textLength(toPlainText().trimmed());
}

void MessageField::keepWithinLimit(int position, int added)
{
    if (added <= 0 || limiting_)
        return;
    const std::size_t length = this->length();
    if (length <= ChatMessage::maximumTextLength)
        return;
    // What came in last goes, from its end, whole characters at a time: the draft held no
    // more than the limit before.
    const QString text = toPlainText();
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    const int end = std::min<int>(position + added, static_cast<int>(text.size()));
    boundaries.setPosition(end);
    int cut = end;
    for (std::size_t excess = length - ChatMessage::maximumTextLength; excess > 0 && cut > position; --excess)
        cut = std::max<int>(position, static_cast<int>(boundaries.toPreviousBoundary()));
    limiting_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    limiting_ = false;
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

    count_ = new RoleLabel(ColorRole::secondary, this);
    count_->setObjectName(QStringLiteral("charactersLeft"));
    count_->hide();
    row->addWidget(count_, 0, Qt::AlignVCenter);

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
    connect(field_, &QPlainTextEdit::textChanged, this, &ChatComposer::refreshDraft);
    connect(send_, &QToolButton::clicked, this, &ChatComposer::send);
    refreshUrgent();
    refreshDraft();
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

QString ChatComposer::countText(std::size_t left)
{
    return QStringLiteral("%1 left").arg(QLocale().toString(static_cast<qulonglong>(left)));
}

void ChatComposer::refreshDraft()
{
    send_->setEnabled(!trimmed(draft()).isEmpty());
    const std::size_t length = std::min(field_->length(), ChatMessage::maximumTextLength);
    const std::size_t left = ChatMessage::maximumTextLength - length;
    count_->setVisible(left <= countFrom);
    count_->setText(countText(left));
    count_->setRole(left == 0 ? ColorRole::red : ColorRole::secondary);
    count_->setAccessibleName(count_->text());
}

} // namespace viruro
