/*
 * Builds, trims and serializes the chat messages that stations exchange. make and fromJson both
 * pass the text through limitedText, so a message stored here never exceeds maximumTextLength
 * grapheme clusters, whichever station wrote it. Lengths are counted with QTextBoundaryFinder over
 * a QString copy, so a character made of several code points counts once.
 */
#include "crew/ChatMessage.h"

#include <QString>
#include <QTextBoundaryFinder>

#include "crew/CrewJson.h"

namespace viruro {

ChatMessage ChatMessage::make(std::string sender, std::string text, Date date, bool isUrgent,
    std::optional<QuickAlert> alert, std::optional<std::string> cue)
{
    ChatMessage message;
    message.id = Uuid::random();
    message.sender = std::move(sender);
    message.text = limitedText(std::move(text));
    message.date = date;
    message.isUrgent = isUrgent;
    message.alert = alert;
    message.cue = std::move(cue);
    return message;
}

std::string ChatMessage::limitedText(std::string text)
{
    // Every character takes at least one byte.
    if (text.size() <= maximumTextLength)
        return text;
    QString wide = QString::fromStdString(text);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, wide);
    std::size_t characters = 0;
    // Each boundary found marks the end of one grapheme cluster; after the 2000th, position() is
    // its end as a UTF-16 index into wide.
    while (boundaries.toNextBoundary() != -1) {
        if (++characters == maximumTextLength) {
            qsizetype end = boundaries.position();
            // When the 2000th character ends the text exactly, nothing is cut and the original
            // bytes are returned unchanged.
            if (end < wide.size())
                return wide.first(end).toStdString();
            break;
        }
    }
    return text;
}

std::size_t ChatMessage::textLength(const QString& text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    std::size_t characters = 0;
    while (boundaries.toNextBoundary() != -1)
        ++characters;
    return characters;
}

Json ChatMessage::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toString();
    json["sender"] = sender;
    json["text"] = text;
    json["date"] = CrewJson::date(date);
    json["isUrgent"] = isUrgent;
    // The alert is written as its raw string value, and fromJson maps it back through
    // quickAlertFromRawValue.
    if (alert)
        json["alert"] = std::string(rawValue(*alert));
    json::putOptional(json, "cue", cue);
    Json stations = Json::array();
    for (const std::string& station : acknowledgedBy)
        stations.push_back(station);
    json["acknowledgedBy"] = std::move(stations);
    return json;
}

ChatMessage ChatMessage::fromJson(const Json& json)
{
    ChatMessage message;
    message.id = json::asUuid(json::member(json, "id"));
    message.sender = json::read<std::string>(json, "sender");
    message.text = limitedText(json::read<std::string>(json, "text"));
    message.date = CrewJson::asDate(json::member(json, "date"));
    message.isUrgent = json::read<bool>(json, "isUrgent");
    if (auto raw = json::readOptional<std::string>(json, "alert")) {
        // An alert string this build does not know throws, instead of silently dropping the alert.
        message.alert = quickAlertFromRawValue(*raw);
        if (!message.alert)
            throw JsonDecodingError("not a quick alert: " + *raw);
    }
    message.cue = json::readOptional<std::string>(json, "cue");
    for (const Json& station : json::requireArray(json::member(json, "acknowledgedBy")))
        message.acknowledgedBy.push_back(json::as<std::string>(station));
    return message;
}

} // namespace viruro
