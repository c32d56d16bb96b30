/*
 * Builds the launcher's trace lines by reading the running application's model and widgets, never
 * changing them. readoutLine finds the level number by its object name. crewLine joins the link
 * status, stations, clash, the Crew tab's name warning, the lost-connection banner and the cue
 * into one line. chatLine reports the newest message, only the urgent banners that fit wholly
 * inside both the stack and the window, and this station's messages whose footer reads seen-by.
 * Each call reads the current state, so the lines change as the window does.
 */
#include "TraceLines.h"

#include <string>

#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "crew/CrewLink.h"
#include "model/AppModel.h"
#include "platform/OutsideText.h"
#include "views/common/raster/TextLine.h"
#include "views/crew/ChatBubble.h"
#include "views/crew/CrewOverlays.h"
#include "views/crew/LostConnectionBanner.h"
#include "views/crew/UrgentBanner.h"
#include "views/crew/UrgentMessageBanners.h"
#include "views/settings/CrewSettings.h"

namespace viruro::launcher {

std::optional<QString> readoutLine(const ViruroApp& app)
{
    // findChild searches every descendant of the window. Until the meter creates the widget this
    // gives nullptr, and the caller prints nothing.
    const auto* number = app.mainWindow().findChild<TextLine*>(QStringLiteral("levelNumber"));
    if (number == nullptr)
        return std::nullopt;
    return QStringLiteral("readout: ") + number->text();
}

QString crewLine(const ViruroApp& app)
{
    const AppModel& model = app.model();
    const CrewLink& crew = model.crew();
    const CrewLinkStatus& status = crew.status();
    std::string line = "crew: ";
    // For example, sharing with two secondaries prints "crew: sharing 2".
    switch (status.kind) {
    case CrewLinkStatus::Kind::off: line += "off"; break;
    case CrewLinkStatus::Kind::searching: line += "searching"; break;
    case CrewLinkStatus::Kind::sharing: line += "sharing " + std::to_string(status.secondaries); break;
    case CrewLinkStatus::Kind::connecting: line += "connecting to " + status.name; break;
    case CrewLinkStatus::Kind::connected: line += "connected to " + status.name; break;
    }
    line += " | stations:";
    for (const std::string& station : crew.stations())
        line += " [" + station + "]";
    line += std::string(" | receiving: ") + (crew.isReceiving() ? "yes" : "no");
    // With no clash the field stays empty, "clash: ", so the line keeps the same shape.
    line += " | clash: " + crew.nameClash().value_or(std::string());
    // The warning comes from the same function the Crew tab uses, given the stored name and the
    // computer name read through the default options. Bidirectional controls are removed so that a
    // terminal shows the text as it is.
    line += " | warning: "
        + OutsideText::withoutBidiControls(CrewSettings::nameWarning(model.settings().stationName(),
                                               QString::fromStdString(CrewLink::computerName(CrewLinkOptions().machineInfoPath)), crew))
              .toStdString();
    const CrewOverlays& overlays = app.mainWindow().crewOverlays();
    // The banner field is added only while the lost-connection banner shows, so its absence is
    // itself a signal.
    if (overlays.showsLostConnection())
        line += " | banner: " + overlays.lostConnection().shown().title.toStdString();
    // With no current cue the field is empty.
    line += " | cue: " + model.display().currentCueLabel().value_or(QString()).toStdString();
    return QString::fromStdString(line);
}

QString chatLine(const ViruroApp& app)
{
    const CrewLink& crew = app.model().crew();
    const ChatMessages& messages = crew.chat().messages();
    QString line = QStringLiteral("chat: %1 |").arg(messages.size());
    if (!messages.empty())
        line += QStringLiteral(" last: %1: %2 |").arg(
            QString::fromStdString(messages.back().sender), QString::fromStdString(messages.back().text));
    // The banners that can be seen: shown, whole, within the stack and the window.
    line += QStringLiteral(" banners:");
    const UrgentMessageBanners& banners = app.mainWindow().crewOverlays().urgent();
    const QWidget& window = app.mainWindow();
    for (int i = 0; i < banners.bannerCount(); ++i) {
        const UrgentBanner& banner = banners.banner(i);
        // The banner's rectangle in window coordinates, so it can be tested against the window's
        // own rectangle.
        const QRect area(banner.mapTo(&window, QPoint()), banner.size());
        // A banner counts only if it is visible, not squeezed below its minimum height, placed
        // within the stack's rectangle, and inside the window. A banner cut off by the bottom of
        // the window is left out.
        if (banner.isVisible() && banner.height() >= banner.minimumSizeHint().height()
            && banners.rect().contains(banner.geometry()) && window.rect().contains(area))
            line += QStringLiteral(" [%1]").arg(banner.text());
    }
    // This station's messages that other stations saw, each with its text.
    line += QStringLiteral(" | seen:");
    // Only this station's own messages whose bubble footer would be the seen-by kind are listed,
    // each with its seen-by text.
    for (const ChatMessage& message : messages)
        if (crew.chat().isOwn(message)
            && ChatBubble::footer(message, true, crew.stationName()) == ChatBubble::Footer::seenBy)
            // A terminal draws no isolates.
            line += QStringLiteral(" [%1: %2]").arg(QString::fromStdString(message.text),
                OutsideText::withoutBidiControls(ChatBubble::seenByText(message)));
    return line;
}

} // namespace viruro::launcher
