/*
 * Reads standard input on the main thread through a socket notifier, splits it into newline-ended
 * commands, and acts on each one through the chat panel's own widgets, as a user would. readInput
 * keeps raw bytes in pending_ until their newline arrives, so a command split across two reads
 * runs only once it is whole. perform then shows the chat and picks a branch by the command's
 * prefix. The notifier is owned by this object, and the object is owned by the application.
 */
#include "ChatCommands.h"

#include <unistd.h>

#include <QPushButton>
#include <QToolButton>
#include <QSocketNotifier>

#include "app/MainWindow.h"
#include "app/ViruroApp.h"
#include "model/AppModel.h"
#include "views/crew/ChatComposer.h"
#include "views/crew/CrewChatPanel.h"
#include "views/crew/CrewOverlays.h"
#include "views/crew/QuickAlertBar.h"
#include "views/crew/UrgentBanner.h"
#include "views/crew/UrgentMessageBanners.h"

namespace viruro::launcher {

ChatCommands::ChatCommands(ViruroApp& app)
    : QObject(&app), app_(app), input_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    // Each time standard input becomes readable, the notifier calls readInput once.
    connect(input_, &QSocketNotifier::activated, this, &ChatCommands::readInput);
}

void ChatCommands::readInput()
{
    char buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // read returns 0 at end of input and -1 on error. At end of input the descriptor stays
    // readable, so leaving the notifier on would keep calling readInput to no purpose.
    if (count <= 0) {
        input_->setEnabled(false);
        return;
    }
    pending_.append(buffer, static_cast<qsizetype>(count));
    // For example, pending "say hi\nna" performs "say hi" and keeps "na" for the next read.
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        // trimmed drops a trailing carriage return and spaces, so "gotit " becomes "gotit". An
        // empty line matches no branch and only opens the chat.
        const QString command = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        perform(command);
    }
}

void ChatCommands::perform(const QString& command)
{
    MainWindow& window = app_.mainWindow();
    window.setShowsChat(true);
    CrewChatPanel& panel = window.chatPanel();
    if (command.startsWith(QLatin1String("say ")) || command.startsWith(QLatin1String("urgent "))) {
        const bool urgent = command.startsWith(QLatin1String("urgent "));
        // The toggle is set before send, so each message takes the state its own command asked
        // for, not the previous one's.
        panel.composer().urgentToggle().setChecked(urgent);
        panel.composer().field().setPlainText(command.mid(urgent ? 7 : 4));
        panel.composer().send();
    } else if (command.startsWith(QLatin1String("alert "))) {
        // A raw name that names no quick alert gives no value, and nothing is pressed.
        if (const auto alert = quickAlertFromRawValue(command.mid(6).toStdString()))
            panel.alerts().button(*alert).click();
    } else if (command == QLatin1String("gotit")) {
        window.crewOverlays().urgent().acknowledgeNewest();
    } else if (command.startsWith(QLatin1String("gotit "))) {
        UrgentMessageBanners& banners = window.crewOverlays().urgent();
        // toInt gives 0 for text that is not a number, so "gotit x" presses the top banner if
        // there is one.
        const int index = command.mid(6).toInt();
        if (index >= 0 && index < banners.bannerCount())
            banners.banner(index).gotIt().click();
    } else if (command.startsWith(QLatin1String("name "))) {
        app_.model().settings().setStationName(command.mid(5));
    }
}

} // namespace viruro::launcher
