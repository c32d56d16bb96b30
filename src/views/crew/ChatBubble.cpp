/*
 * Derives what one chat message shows, from the ChatMessage alone plus whether it is this
 * station's own: speaker, cue line, symbol, bubble colour, acknowledgers and which footer stands
 * under it. Names from the crew pass through fromOutside to be isolated for the screen, while the
 * spoken text strips bidi controls from the whole string instead.
 */
#include "views/crew/ChatBubble.h"

#include <algorithm>

#include <QPalette>
#include <QStringList>

#include "crew/QuickAlert.h"
#include "views/common/DisplayColors.h"
#include "views/common/text/ViewText.h"

namespace viruro::ChatBubble {

QString speaker(const ChatMessage& message, bool isMine)
{
    return isMine ? QStringLiteral("You") : fromOutside(message.sender);
}

QString cueText(const ChatMessage& message)
{
    if (!message.cue)
        return {};
    return QStringLiteral("\u00B7 Cue ") + fromOutside(*message.cue);
}

std::optional<Symbol> icon(const ChatMessage& message)
{
    // The alert's system image name is looked up as a Symbol; a name with no matching Symbol falls
    // back to the warning triangle.
    if (message.alert)
        return Symbols::named(QString::fromLatin1(systemImage(*message.alert))).value_or(Symbol::warningFill);
    if (message.isUrgent)
        return Symbol::warningFill;
    return std::nullopt;
}

QColor background(const ChatMessage& message, bool isMine, const QPalette& palette)
{
    if (message.isUrgent)
        return DisplayColors::color(ColorRole::red, palette);
    if (isMine)
        return DisplayColors::color(ColorRole::accent, palette, 0.22);
    return DisplayColors::color(ColorRole::secondary, palette, 0.14);
}

QStringList seenBy(const ChatMessage& message)
{
    QStringList names;
    // The sender is skipped and the order of acknowledgement kept.
    for (const std::string& station : message.acknowledgedBy)
        if (station != message.sender)
            names << fromOutside(station);
    return names;
}

Footer footer(const ChatMessage& message, bool isMine, const std::string& stationName)
{
    if (!message.isUrgent)
        return Footer::none;
    const auto& acknowledged = message.acknowledgedBy;
    // Seen-by wins as soon as anyone but the sender has acknowledged, even on this station's own
    // message; "Got It" is offered only on another station's message this one has not yet
    // acknowledged. For an urgent message from A acknowledged by A alone, station B gets "Got It";
    // once B acknowledges, it reads "Seen by B".
    if (std::any_of(acknowledged.begin(), acknowledged.end(),
            [&](const std::string& station) { return station != message.sender; }))
        return Footer::seenBy;
    if (!isMine && std::find(acknowledged.begin(), acknowledged.end(), stationName) == acknowledged.end())
        return Footer::gotIt;
    return Footer::none;
}

QString seenByText(const ChatMessage& message)
{
    return QStringLiteral("Seen by ") + seenBy(message).join(QStringLiteral(", "));
}

QString spokenText(const ChatMessage& message, bool isMine)
{
    // The message text goes in without isolation, since the whole string loses its bidi controls.
    return OutsideText::withoutBidiControls((message.isUrgent ? QStringLiteral("Urgent, ") : QString())
        + speaker(message, isMine) + QStringLiteral(": ") + QString::fromStdString(message.text));
}

} // namespace viruro::ChatBubble
