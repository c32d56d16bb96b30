/*
 * Turns the crew link's status, whether the primary is sending, and any name clash into one line
 * of text and a colour role for a status label. presentation depends only on those three values.
 * refresh reads all three from the link again on any of the three signals, so the words shown
 * match the link's current state.
 */
#include "views/crew/CrewStatusLabel.h"

#include <QHBoxLayout>

#include "crew/CrewLink.h"
#include "views/common/StatusLabel.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/crew/NameClashText.h"

namespace viruro {

CrewStatusLabel::CrewStatusLabel(const CrewLink& crew, QWidget* parent) : QWidget(parent), crew_(crew)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new StatusLabel(this);
    label_->setFont(Typography::font(TextStyle::caption));
    layout->addWidget(label_);
    // A fixed size makes the width equal to the size hint, which the header measures to decide
    // whether the label fits beside the names.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&crew, &CrewLink::statusChanged, this, &CrewStatusLabel::refresh);
    connect(&crew, &CrewLink::isReceivingChanged, this, &CrewStatusLabel::refresh);
    connect(&crew, &CrewLink::nameClashChanged, this, &CrewStatusLabel::refresh);
    refresh();
}

CrewStatusLabel::Presentation CrewStatusLabel::presentation(
    const CrewLinkStatus& status, bool isReceiving, const std::optional<std::string>& nameClash)
{
    const QString name = fromOutside(status.name);
    // A secondary that another station's name keeps out waits for a new name, not for the link.
    const bool linking = status.kind == CrewLinkStatus::Kind::connecting || status.kind == CrewLinkStatus::Kind::connected;
    // The clash takes over only while connecting or connected; a sharing, searching or off station
    // ignores it.
    if (linking && nameClash)
        return {NameClashText::status(*nameClash), ColorRole::red};
    switch (status.kind) {
    case CrewLinkStatus::Kind::sharing:
        // Zero, or any negative count, reads as waiting; a count of 3 gives "Sharing with 3" in
        // green.
        if (status.secondaries <= 0)
            return {QStringLiteral("Waiting for secondaries"), ColorRole::orange};
        return {QStringLiteral("Sharing with ") + QString::number(status.secondaries), ColorRole::green};
    case CrewLinkStatus::Kind::connecting:
        return {QStringLiteral("Connecting to ") + name, ColorRole::orange};
    case CrewLinkStatus::Kind::connected:
        if (isReceiving)
            return {QStringLiteral("Connected to ") + name, ColorRole::green};
        // Connected but not receiving: the primary's name comes first, in red.
        return {name + QStringLiteral(" not responding"), ColorRole::red};
    case CrewLinkStatus::Kind::searching:
        return {QStringLiteral("Looking for primary"), ColorRole::orange};
    case CrewLinkStatus::Kind::off:
        break;
    }
    // Off, and any kind the switch does not name, ends here.
    return {QStringLiteral("Off"), ColorRole::secondary};
}

void CrewStatusLabel::refresh()
{
    const Presentation shown = presentation(crew_.status(), crew_.isReceiving(), crew_.nameClash());
    label_->set(shown.text, shown.color);
}

} // namespace viruro
