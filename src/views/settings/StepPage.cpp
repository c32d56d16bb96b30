/*
 * Builds one calibration page as a vertical stack of a tinted symbol, a title, a message and an
 * optional accessory, with a trailing stretch that holds the stack at the top. The symbol's name
 * picks an icon from a fixed table of theme names, with a standard style icon as the fallback.
 */
#include "views/settings/StepPage.h"

#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"

namespace viruro {

namespace {

// The icon theme's picture for a symbol, or the style's own where the theme has none.
QIcon symbolIcon(const QString& symbol, const QStyle& style)
{
    struct Entry {
        const char* symbol;
        const char* themeName;
        QStyle::StandardPixmap fallback;
    };
    static constexpr Entry entries[] = {
        {"mic", "audio-input-microphone", QStyle::SP_MediaVolume},
        {"tuningfork", "audio-x-generic", QStyle::SP_MediaVolume},
        {"speaker.wave.2", "audio-volume-high", QStyle::SP_MediaVolume},
        {"waveform", "audio-x-generic", QStyle::SP_MediaVolume},
        {"checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton},
        {"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    };
    // The match is an exact string comparison, so an unlisted symbol falls through to an empty
    // icon, and the page then shows an empty pixmap.
    for (const Entry& entry : entries)
        if (symbol == QLatin1String(entry.symbol))
            return QIcon::fromTheme(QString::fromLatin1(entry.themeName), style.standardIcon(entry.fallback));
    return {};
}

} // namespace

StepPage::StepPage(const QString& symbol, ColorRole symbolColor, const QString& title, const QString& message,
    QWidget* accessory, QWidget* parent)
    : QWidget(parent), symbol_(symbol)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout has no margins because the page sits in a holder that brings its own.
    layout->setSpacing(14);

    // The symbol is decoration: the title says the same.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("symbol"));
    picture->setFixedHeight(56);
    picture->setAlignment(Qt::AlignCenter);
    // The icon is drawn at 44 by 44 inside a label 56 high, which leaves room above and below it.
    QIcon icon = symbolIcon(symbol, *style());
    picture->setPixmap(icon.pixmap(44, 44));
    // Only WindowText is tinted, from the role resolved against the label's own palette, so the
    // rest of the palette is unchanged.
    QPalette tinted = picture->palette();
    tinted.setColor(QPalette::WindowText, DisplayColors::color(symbolColor, tinted));
    picture->setPalette(tinted);
    // Both accessible texts are emptied so that a screen reader skips the picture and reads only
    // the title.
    picture->setAccessibleName(QString());
    picture->setAccessibleDescription(QString());
    layout->addWidget(picture);

    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(Typography::font(22, QFont::DemiBold));
    layout->addWidget(title_);

    message_ = new RoleLabel(message, font(), ColorRole::secondary, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // An empty message hides its label, so the spacing of 14 is not spent on an empty row.
    message_->setVisible(!message.isEmpty());
    layout->addWidget(message_);

    if (accessory) {
        layout->addSpacing(8);
        // Only a non-null accessory gets the extra 8 of spacing; it is centred and keeps its own
        // width.
        layout->addWidget(accessory, 0, Qt::AlignHCenter);
    }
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
