#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QString>

#include "crew/ChatMessage.h"
#include "views/common/Symbol.h"

class QPalette;

namespace viruro {

// What one chat message shows in the chat list: who wrote it and when, under which cue,
// its text in a bubble (red when urgent, tinted when this station wrote it) with the quick
// alert's symbol, and under an urgent message who has seen it, or "Got It" for this station
// to acknowledge it. Texts from the crew are used as they are.
namespace ChatBubble {

// What stands under the bubble.
enum class Footer { none, seenBy, gotIt };

// "You" for this station's own message, else the sender's name.
QString speaker(const ChatMessage& message, bool isMine);
// "· Cue 12", or nothing without a cue.
QString cueText(const ChatMessage& message);
// The alert's own symbol; the warning triangle for an urgent message without one; else none.
std::optional<Symbol> icon(const ChatMessage& message);
// Red for urgent; the accent at 22 % for this station's own; else the secondary at 14 %.
QColor background(const ChatMessage& message, bool isMine, const QPalette& palette);
// The names of those who acknowledged it, the sender left out, in the order they did.
QStringList seenBy(const ChatMessage& message);
// "Seen by A, B" once someone other than the sender has seen an urgent message; else
// "Got It" for an urgent message of another station that this one has not acknowledged.
Footer footer(const ChatMessage& message, bool isMine, const std::string& stationName);
QString seenByText(const ChatMessage& message);
// "Urgent, Stage left: Mic dead: Anna".
QString spokenText(const ChatMessage& message, bool isMine);

} // namespace ChatBubble
} // namespace viruro
