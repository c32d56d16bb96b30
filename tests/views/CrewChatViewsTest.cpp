/*
 * Tests for the crew chat views, run against a real CrewLink on loopback that uses a fake DNS-SD
 * discovery and a manual clock. Pure presenters such as the status label, the toolbar badge and
 * the bubble footers are checked against case tables. Widget tests drive the composer, list and
 * alert bar with key and mouse events sent straight to the widget, then compare what the chat
 * holds. Buttons are grabbed to images and sampled through AlertButtonPicture to check the label's
 * contrast and where the label sits, in both appearances and both layout directions.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "EventLoopWait.h"
#include "TestAppearances.h"
#include "TestDates.h"
#include "common/Clock.h"
#include "crew/CrewLink.h"
#include "fakes/FakeDnsSd.h"
#include "mics/MicMonitor.h"
#include "views/common/DisplayColors.h"
#include "views/common/RoleLabel.h"
#include "views/common/StatusLabel.h"
#include "views/crew/ChatBubble.h"
#include "views/crew/ChatBubbleDelegate.h"
#include "views/crew/ChatComposer.h"
#include "views/crew/ChatListModel.h"
#include "views/crew/ChatListView.h"
#include "views/crew/CrewChatPanel.h"
#include "views/crew/CrewChatToolbarButton.h"
#include "views/crew/CrewHeader.h"
#include "views/crew/CrewStatusLabel.h"
#include "views/crew/QuickAlertBar.h"

using namespace viruro;
using namespace std::chrono_literals;

namespace {

// Builds a ChatMessage stamped at test::at(at). By default it is an ordinary message with no quick
// alert and no cue, so each case passes only the fields it tests.
ChatMessage message(std::string sender, std::string text, double at, bool urgent = false,
    std::optional<QuickAlert> alert = std::nullopt, std::optional<std::string> cue = std::nullopt)
{
    return ChatMessage::make(std::move(sender), std::move(text), test::at(at), urgent, alert, std::move(cue));
}

// A crew link on loopback with a discovery the test holds; a station named "FOH".
struct CrewViewsTest : ::testing::Test {
    // Fixes the locale to US English so the words and counts the views format match the expected
    // strings on any machine.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Puts the default back to the C locale so later tests do not inherit US English.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    CrewLinkOptions options() const
    {
        CrewLinkOptions result;
        // Listening on LocalHost keeps the link on loopback.
        result.listenAddress = QHostAddress::LocalHost;
        return result;
    }

    // The manual clock starts at test::at(100) and moves only when a test moves it.
    ManualClock clock{test::at(100)};
    test::FakeDnsSd dnsSd;
    // Declared after dnsSd and clock, so both are already built when crew is constructed from
    // them.
    CrewLink crew{dnsSd, clock, options()};
    // The first two arguments are null; the tests give it mic names only through simulate.
    MicMonitor mics{nullptr, nullptr, AppClock::shared()};
    // The cue that panels and bars read through the lambda they are given; sent messages are
    // expected to carry "12".
    std::optional<std::string> cue = std::string("12");
};

// A picture of a quick alert's button. Its face is shaded from top to bottom only, and the
// side the label does not lead from is bare, so each row's face is read there.
struct AlertButtonPicture {
    static constexpr int inset = 4;   // rows past the outline and its inner line
    static constexpr int outline = 2; // columns of the outline and its inner line

    // The picture is grabbed once, so it shows the palette and layout in force at construction and
    // nothing later.
    explicit AlertButtonPicture(QPushButton& button)
        : image(button.grab().toImage()), rightToLeft(button.isRightToLeft())
    {
    }

    // Samples the trailing side just inside the outline, where the label never reaches. A
    // left-to-right label leads from the left, so the face is read at width - 1 - outline; a
    // right-to-left label leads from the right, so it is read at column outline.
    QColor face(int y) const { return image.pixelColor(rightToLeft ? outline : image.width() - 1 - outline, y); }

    // The least contrast of `text` against the face, lightest and darkest rows included.
    double weakestContrast(const QColor& text) const
    {
        // Starts at 21 so that any row whose contrast is lower replaces it.
        double weakest = 21;
        // Skips inset rows at the top and bottom so the outline and its inner line are not taken
        // as face.
        for (int y = inset; y < image.height() - inset; ++y)
            weakest = std::min(weakest, DisplayColors::contrast(text, face(y)));
        return weakest;
    }

    // The first and last columns inside the outline where the label's symbol and title stand
    // out from the face.
    std::pair<int, int> inkColumns() const
    {
        // first starts past the last column and last before the first, so if no pixel counts as
        // ink, first ends greater than last; the label test asserts first <= last to catch that.
        int first = image.width();
        int last = -1;
        for (int y = inset; y < image.height() - inset; ++y) {
            const QColor bare = face(y);
            for (int x = outline; x < image.width() - outline; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Sum of the absolute channel differences from that row's face. For example, a
                // pixel of (200,200,200) on a face of (180,180,180) gives 60, which does not pass
                // the strict > 60 test, so shading that close to the face is not counted as ink.
                const int difference = std::abs(pixel.red() - bare.red()) + std::abs(pixel.green() - bare.green())
                    + std::abs(pixel.blue() - bare.blue());
                if (difference > 60) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return {first, last};
    }

    // Columns between the button's leading edge and the label's first ink.
    int leadingGap() const
    {
        const auto [first, last] = inkColumns();
        // In right to left the leading edge is the right one. For example, with width 100 and last
        // ink at column 80, the gap is 100 - 1 - 80 = 19.
        return rightToLeft ? image.width() - 1 - last : first;
    }

    QImage image;
    bool rightToLeft;
};

} // namespace

TEST(CrewStatusLabelTest, EveryStateHasItsWordsAndColour)
{
    struct Case {
        CrewLinkStatus status;
        bool receiving;
        QString text;
        ColorRole color;
        std::optional<std::string> clash = std::nullopt;
    };
    // Each case gives a status, whether data is arriving, and an optional clashing name. The
    // expected text shows markup in station names passed through as plain words.
    const Case cases[] = {
        {CrewLinkStatus::sharing(0), false, "Waiting for secondaries", ColorRole::orange},
        {CrewLinkStatus::sharing(1), false, "Sharing with 1", ColorRole::green},
        {CrewLinkStatus::sharing(12), true, "Sharing with 12", ColorRole::green},
        {CrewLinkStatus::connecting("FOH"), false, "Connecting to FOH", ColorRole::orange},
        {CrewLinkStatus::connected("FOH <b>1</b>"), true, "Connected to FOH <b>1</b>", ColorRole::green},
        {CrewLinkStatus::connected("FOH"), false, "FOH not responding", ColorRole::red},
        {CrewLinkStatus::off(), false, "Off", ColorRole::secondary},
        {CrewLinkStatus::searching(), false, "Looking for primary", ColorRole::orange},
        // A secondary kept out by the clash says so; a primary's clash is the Crew tab's.
        {CrewLinkStatus::connecting("FOH"), false, "Another station is called Stage", ColorRole::red, "Stage"},
        {CrewLinkStatus::connected("FOH"), false, "Another station is called FOH", ColorRole::red, "FOH"},
        {CrewLinkStatus::sharing(1), false, "Sharing with 1", ColorRole::green, "FOH"},
    };
    // Presentation is a pure function of its three inputs, so no widget is built here.
    for (const Case& c : cases) {
        const CrewStatusLabel::Presentation shown = CrewStatusLabel::presentation(c.status, c.receiving, c.clash);
        EXPECT_EQ(test::words(shown.text), c.text);
        EXPECT_EQ(shown.color, c.color) << c.text.toStdString();
    }
    // An empty station list has its own sentence and no separator.
    EXPECT_EQ(CrewHeader::stationsText({}), "Just you so far");
    EXPECT_EQ(test::words(CrewHeader::stationsText({"FOH", "Stage <i>L</i>"})),
        QString::fromUtf8("FOH \u00B7 Stage <i>L</i>"));
}

TEST(CrewChatToolbarButtonTest, TheBadgeCountsToNinetyNineAndTheScreenReaderHearsTheCount)
{
    struct Case {
        int unread;
        QString badge;
        QString spoken;
    };
    // 99 is the last count shown in full and 100 is the first shown as "99+", while the spoken
    // value always carries the exact count.
    for (const Case& c : {Case{0, "", ""}, Case{1, "1", "1 unread"}, Case{99, "99", "99 unread"},
             Case{100, "99+", "100 unread"}, Case{1234, "99+", "1234 unread"}}) {
        EXPECT_EQ(CrewChatToolbarButton::badgeText(c.unread), c.badge) << c.unread;
        EXPECT_EQ(CrewChatToolbarButton::spokenValue(c.unread), c.spoken) << c.unread;
    }

    CrewChat chat;
    chat.setStationName("FOH");
    CrewChatToolbarButton button(chat);
    EXPECT_EQ(button.toolTip(), "Crew chat (Ctrl+Shift+T)");
    EXPECT_EQ(button.toggleAction().shortcut(), QKeySequence("Ctrl+Shift+T"));
    // Each message is received with true, and the expected 100 unread shows each one counts.
    for (int i = 0; i < 100; ++i)
        chat.receive(message("Stage", "hi", i), true);
    EXPECT_EQ(button.accessibleDescription(), "100 unread");
    // Two clicks toggle the panel on and then off; each toggle emits presentedChanged with the new
    // state.
    QSignalSpy flips(&button, &CrewChatToolbarButton::presentedChanged);
    button.click();
    button.click();
    ASSERT_EQ(flips.size(), 2);
    EXPECT_TRUE(flips.at(0).at(0).toBool());
    EXPECT_FALSE(flips.at(1).at(0).toBool());
    EXPECT_EQ(chat.unreadCount(), 100) << "the panel clears the count, not the button";
}

TEST(ChatBubbleTest, UnderAnUrgentMessageStandsWhoSawItOrGotIt)
{
    using Footer = ChatBubble::Footer;
    struct Case {
        const char* what;
        std::string sender;
        bool urgent;
        std::vector<std::string> acknowledged;
        Footer footer;
        QString seenBy;
    };
    // Cases pair who sent the message with who is listed as acknowledging it. The sender's own
    // name never counts as a sighting, so a list holding only the sender gives the same footer as
    // an empty list.
    const Case cases[] = {
        {"own urgent, unseen", "FOH", true, {}, Footer::none, ""},
        {"own urgent, seen", "FOH", true, {"Stage"}, Footer::seenBy, "Seen by Stage"},
        {"own urgent, only the sender listed", "FOH", true, {"FOH"}, Footer::none, ""},
        {"theirs, unseen", "Stage", true, {}, Footer::gotIt, ""},
        {"theirs, only its sender listed", "Stage", true, {"Stage"}, Footer::gotIt, ""},
        {"theirs, seen here", "Stage", true, {"FOH"}, Footer::seenBy, "Seen by FOH"},
        {"theirs, seen by a third", "Stage", true, {"Stage", "Mon", "Amp"}, Footer::seenBy, "Seen by Mon, Amp"},
        {"not urgent", "Stage", false, {"Mon"}, Footer::none, ""},
    };
    for (const Case& c : cases) {
        ChatMessage shown = message(c.sender, "Mic dead: Anna", 0, c.urgent);
        shown.acknowledgedBy = c.acknowledged;
        // The second argument says whether this station sent the message, and "FOH" is this
        // station's name.
        EXPECT_EQ(ChatBubble::footer(shown, c.sender == "FOH", "FOH"), c.footer) << c.what;
        if (c.footer == Footer::seenBy) {
            EXPECT_EQ(test::words(ChatBubble::seenByText(shown)), c.seenBy) << c.what;
        }
    }

    // An urgent message without an alert gets the generic warning symbol; a quick alert's own
    // symbol wins, whether or not the message is urgent.
    EXPECT_EQ(ChatBubble::icon(message("A", "x", 0, true)), Symbol::warningFill);
    EXPECT_EQ(ChatBubble::icon(message("A", "x", 0, true, QuickAlert::micDead)), Symbol::micSlashFill);
    EXPECT_EQ(ChatBubble::icon(message("A", "x", 0, false, QuickAlert::standBy)), Symbol::handRaisedFill);
    EXPECT_EQ(ChatBubble::icon(message("A", "x", 0)), std::nullopt);
    // Every quick alert's system image name must resolve to a known symbol, so no alert is drawn
    // without its icon.
    for (QuickAlert alert : allQuickAlerts)
        EXPECT_TRUE(Symbols::named(QString::fromLatin1(systemImage(alert)))) << systemImage(alert);

    EXPECT_EQ(ChatBubble::spokenText(message("Stage left", "Mic dead: Anna", 0, true), false),
        "Urgent, Stage left: Mic dead: Anna");
    // With the second argument true, the sender's name is replaced by "You".
    EXPECT_EQ(ChatBubble::spokenText(message("FOH", "Go", 0), true), "You: Go");
    EXPECT_EQ(test::words(ChatBubble::cueText(message("A", "x", 0, false, std::nullopt, "12"))),
        QString::fromUtf8("\u00B7 Cue 12"));
    EXPECT_EQ(ChatBubble::cueText(message("A", "x", 0)), "");
}

// The list follows every kind of change the chat makes, row by row.
TEST_F(CrewViewsTest, TheListModelFollowsTheChatRowByRow)
{
    crew.configure(CrewRole::primary, "FOH", "");
    CrewChat& chat = crew.chat();
    ChatListModel model(crew);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy newest(&model, &ChatListModel::lastMessageChanged);
    // True only when the model has the same number of rows as the chat and every row holds the
    // same message in the same order.
    const auto matches = [&] {
        if (model.rowCount() != static_cast<int>(chat.messages().size()))
            return false;
        for (int row = 0; row < model.rowCount(); ++row)
            if (!(model.message(row) == chat.messages()[static_cast<std::size_t>(row)]))
                return false;
        return true;
    };

    // Messages at times 10, 11 and 12 each land at the bottom, so each one emits
    // lastMessageChanged.
    for (int i = 0; i < 3; ++i)
        chat.receive(message("Stage", "m" + std::to_string(i), 10 + i), true);
    EXPECT_TRUE(matches());
    EXPECT_EQ(newest.size(), 3);

    // An older message goes in between and moves nothing to the bottom.
    ChatMessage older = message("Stage", "late", 10.5, true);
    chat.receive(older, true);
    EXPECT_TRUE(matches());
    EXPECT_EQ(inserted.size(), 4);
    EXPECT_EQ(inserted.last().at(1).toInt(), 1);
    EXPECT_EQ(newest.size(), 3);

    // An acknowledgement changes one message in place, so only row 1 reports dataChanged and no
    // rows move.
    chat.applyAcknowledgement(older.id, "FOH");
    EXPECT_TRUE(matches());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), Qt::AccessibleTextRole).toString(), "Urgent, Stage: late");

    // The 501st message pushes the oldest out.
    for (int i = 0; i < 497; ++i)
        chat.receive(message("Stage", "fill", 20 + i), false);
    // The spy is cleared so it counts only the removal caused by the next post, which must take
    // row 0, the oldest.
    removed.clear();
    chat.post(message("FOH", "last", 1000));
    EXPECT_TRUE(matches());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.last().at(1).toInt(), 0);
    // The posted message is this station's own and the newest, so the last row is mine.
    EXPECT_TRUE(model.isMine(model.rowCount() - 1));

    chat.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // lastMessageChanged keeps counting across a clear; the first message afterwards adds exactly
    // one.
    const int before = newest.size();
    chat.receive(message("Stage", "again", 2000), true);
    EXPECT_TRUE(matches());
    EXPECT_EQ(newest.size(), before + 1);
}

TEST_F(CrewViewsTest, ThePanelSendsTrimmedDraftsAndResetsTheComposerEveryTime)
{
    crew.configure(CrewRole::primary, "FOH", "");
    // The panel reads the cue through this lambda each time it sends, so a change to the fixture's
    // cue would reach the next message.
    CrewChatPanel panel(crew, mics, [this] { return cue; });
    ChatComposer& composer = panel.composer();
    EXPECT_TRUE(composer.isEnabled()) << "a primary waiting for secondaries can send";
    EXPECT_TRUE(panel.list().placeholder().isVisibleTo(&panel.list()));

    // Sends the key straight to the composer's text field, without needing focus or a shown
    // window.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&composer.field(), &event);
    };

    // A draft of blanks only: Send stays disabled, and Return sends nothing, yet still empties the
    // field and turns urgent off.
    composer.field().setPlainText(" \n\t ");
    composer.urgentToggle().setChecked(true);
    EXPECT_FALSE(composer.sendButton().isEnabled());
    press(Qt::Key_Return);
    EXPECT_TRUE(crew.chat().messages().empty());
    EXPECT_EQ(composer.draft(), "");
    EXPECT_FALSE(composer.sendsUrgent());

    // Leading blanks and the trailing newline are trimmed on send; the markup in the text is kept
    // as typed.
    composer.field().setPlainText("  Places <b>please</b>\n");
    composer.urgentToggle().setChecked(true);
    EXPECT_EQ(composer.urgentToggle().toolTip(), "Sending as urgent: flashes every screen");
    EXPECT_TRUE(composer.sendButton().isEnabled());
    composer.sendButton().click();
    ASSERT_EQ(crew.chat().messages().size(), 1u);
    const ChatMessage& sent = crew.chat().messages().back();
    EXPECT_EQ(sent.text, "Places <b>please</b>");
    EXPECT_TRUE(sent.isUrgent);
    EXPECT_EQ(sent.cue, std::optional<std::string>("12"));
    EXPECT_EQ(sent.alert, std::nullopt);
    EXPECT_FALSE(composer.sendsUrgent()) << "the next message is ordinary again";
    EXPECT_EQ(composer.urgentToggle().toolTip(), "Send as urgent");
    EXPECT_FALSE(panel.list().placeholder().isVisibleTo(&panel.list()));

    // Shift+Return starts a new line; the field grows to four lines and no further.
    const int oneLine = composer.field().sizeHint().height();
    composer.field().setPlainText("a");
    composer.field().moveCursor(QTextCursor::End);
    // Six Shift+Return presses add six newlines and send nothing.
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(composer.field().toPlainText(), "a\n\n\n\n\n\n");
    EXPECT_GT(composer.field().sizeHint().height(), oneLine);
    // Four lines of spacing plus the one-line padding. For example, with a line spacing of 17 and
    // a one-line height of 25, the cap is 4 * 17 + 8 = 76.
    EXPECT_EQ(composer.field().sizeHint().height(), 4 * composer.field().fontMetrics().lineSpacing()
            + (oneLine - composer.field().fontMetrics().lineSpacing()));
}

// The composer takes no more than a message holds, counted as the limit counts (characters
// as the reader sees them, the blanks around the text left out), rather than cutting a
// longer message when it is sent.
TEST(ChatComposerTest, StopsTakingTextAtTheLimitAndCountsWhatIsLeftNearIt)
{
    ChatComposer composer;
    MessageField& field = composer.field();
    const auto type = [&](const QString& text) {
        field.moveCursor(QTextCursor::End);
        field.insertPlainText(text);
    };
    const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD"); // one character of two code points

    // Two leading blanks plus 1799 letters count as 1799, still below the point where the count
    // appears.
    field.setPlainText(QStringLiteral("  ") + QString(1799, QLatin1Char('a')));
    EXPECT_FALSE(composer.count().isVisibleTo(&composer)) << "the blanks before it do not count";
    // At 1800 counted characters the count appears, reading 200 left, so the limit is 2000.
    type(QStringLiteral("b"));
    EXPECT_TRUE(composer.count().isVisibleTo(&composer));
    EXPECT_EQ(composer.count().text(), "200 left");

    // A long paste keeps what fits, and a character goes whole.
    type(QString(198, QLatin1Char('c')) + thumb + QStringLiteral("d") + thumb);
    EXPECT_EQ(field.length(), 2000u);
    EXPECT_TRUE(composer.draft().endsWith(QLatin1Char('c') + thumb + QLatin1Char('d')));
    EXPECT_EQ(composer.count().text(), "0 left");
    EXPECT_EQ(composer.count().role(), ColorRole::red);
    // At the limit the letter is refused, so the draft still ends in thumb and "d".
    type(QStringLiteral("e"));
    EXPECT_TRUE(composer.draft().endsWith(thumb + QLatin1Char('d')));
    // Blanks after the text are not counted, so they are taken even at the limit.
    type(QStringLiteral(" \n "));
    EXPECT_TRUE(composer.draft().endsWith(thumb + QStringLiteral("d \n ")));

    // Room again once something goes.
    QTextCursor cursor = field.textCursor();
    // Position 2 is the first letter after the two blanks; deleting it brings the counted length
    // down to 1999.
    cursor.setPosition(2);
    cursor.deleteChar();
    EXPECT_EQ(composer.count().text(), "1 left");
    // Sending empties the field, so the count hides again.
    composer.send();
    EXPECT_FALSE(composer.count().isVisibleTo(&composer));
}

TEST_F(CrewViewsTest, OnScreenThePanelCountsNothingUnreadAndASecondaryWithoutALinkCannotSend)
{
    // A secondary with no primary found is searching, so neither the composer nor the quick alerts
    // can send.
    crew.configure(CrewRole::secondary, "Stage", "FOH");
    CrewChatPanel panel(crew, mics, [this] { return cue; });
    EXPECT_FALSE(panel.composer().isEnabled()) << "searching";
    EXPECT_FALSE(panel.alerts().isEnabled());
    EXPECT_EQ(static_cast<const StatusLabel&>(panel.header().status().label()).text(), "Looking for primary");
    EXPECT_EQ(test::words(panel.header().stations().text()), "Stage");

    crew.chat().receive(message("FOH", "one", 1), true);
    crew.chat().receive(message("FOH", "two", 2), true);
    EXPECT_EQ(crew.chat().unreadCount(), 2);
    // Showing the panel makes the chat visible, which clears the unread count, and messages
    // received while it is shown are not counted.
    panel.resize(320, 600);
    panel.show();
    EXPECT_TRUE(crew.chat().isChatVisible());
    EXPECT_EQ(crew.chat().unreadCount(), 0);
    crew.chat().receive(message("FOH", "three", 3), true);
    EXPECT_EQ(crew.chat().unreadCount(), 0);
    // Once the panel is hidden, counting resumes from zero.
    panel.hide();
    EXPECT_FALSE(crew.chat().isChatVisible());
    crew.chat().receive(message("FOH", "four", 4), true);
    EXPECT_EQ(crew.chat().unreadCount(), 1);
}

TEST_F(CrewViewsTest, QuickAlertsNameThePickedMicAndKeepIt)
{
    crew.configure(CrewRole::primary, "FOH", "");
    QuickAlertBar bar(crew, mics, [this] { return cue; });
    QComboBox& picker = bar.picker();
    // Before any mic names arrive, the picker holds only "No mic".
    ASSERT_EQ(picker.count(), 1);
    EXPECT_EQ(picker.itemText(0), "No mic");
    EXPECT_EQ(picker.toolTip(), "Mic names appear once Viruro Live is watching your Sennheiser receivers");
    EXPECT_EQ(bar.button(QuickAlert::micDead).toolTip(), "Urgent: flashes every screen until acknowledged");
    EXPECT_EQ(bar.button(QuickAlert::done).toolTip(), "Done");
    // With no mic picked, the alert's text is its title alone.
    bar.button(QuickAlert::micDead).click();
    ASSERT_EQ(crew.chat().messages().size(), 1u);
    EXPECT_EQ(crew.chat().messages().back().text, "Mic dead");
    EXPECT_TRUE(crew.chat().messages().back().isUrgent);
    EXPECT_EQ(crew.chat().messages().back().alert, QuickAlert::micDead);

    // Names arriving fill the picker with "No mic", a divider and one item per name; each name
    // item's data is the name, which findData relies on.
    mics.simulate({}, MicChannelNames{"Anna", "Ben"});
    ASSERT_EQ(picker.count(), 4) << "No mic, a divider, two names";
    EXPECT_EQ(picker.toolTip(), "The radio mic for Mic dead and Swapping pack");
    picker.setCurrentIndex(picker.findData("Anna"));
    EXPECT_EQ(bar.micName(), "Anna");
    bar.button(QuickAlert::micDead).click();
    bar.button(QuickAlert::standBy).click();
    const ChatMessages& sent = crew.chat().messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].text, "Mic dead: Anna");
    EXPECT_EQ(sent[2].text, "Stand by");
    EXPECT_FALSE(sent[2].isUrgent);
    EXPECT_EQ(sent[2].cue, std::optional<std::string>("12"));

    // Anna leaves the list, yet stays the mic the alerts name until another is picked.
    mics.simulate({}, MicChannelNames{"Ben"});
    EXPECT_EQ(bar.micName(), "Anna");
    bar.button(QuickAlert::swappingPack).click();
    EXPECT_EQ(crew.chat().messages().back().text, "Swapping pack: Anna");
    picker.setCurrentIndex(0);
    EXPECT_EQ(bar.micName(), "");

    // Column counts for given widths: 100 gives 1, 250 gives 2 and 380 gives 3.
    EXPECT_EQ(QuickAlertBar::columns(250), 2);
    EXPECT_EQ(QuickAlertBar::columns(100), 1);
    EXPECT_EQ(QuickAlertBar::columns(380), 3);
}

// The urgent alerts' red reads on the face their buttons are painted with, in either
// appearance and after a change of it; while the link cannot send, every label greys out
// like any disabled button's.
TEST_F(CrewViewsTest, UrgentQuickAlertsReadInEitherAppearanceAndGreyOutWhileTheLinkCannotSend)
{
    crew.configure(CrewRole::primary, "FOH", "");
    QuickAlertBar bar(crew, mics, [this] { return cue; });
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    // The enabled pass runs first; switching to a secondary with no link then disables the whole
    // bar.
    for (const bool canSend : {true, false}) {
        if (!canSend)
            crew.configure(CrewRole::secondary, "Stage", "FOH");
        ASSERT_EQ(bar.isEnabled(), canSend);
        for (const auto& [appearance, palette] : test::appearances()) {
            // Applies this appearance's palette only for this loop pass.
            const test::AppearanceScope scope(palette);
            // Keeps a picture of each appearance and state under its own file name.
            test::keepRender(bar.grab().toImage(),
                QStringLiteral("quick-alerts-%1-%2.png")
                    .arg(appearance, canSend ? QStringLiteral("enabled") : QStringLiteral("disabled")));
            for (QuickAlert alert : allQuickAlerts) {
                QPushButton& button = bar.button(alert);
                const std::string shown = std::string(title(alert)) + " in " + appearance.toStdString();
                // While disabled, every label uses the palette's own disabled text colour, and
                // neither contrast nor hue is checked.
                if (!canSend) {
                    EXPECT_EQ(button.palette().color(QPalette::Disabled, QPalette::ButtonText),
                        palette.color(QPalette::Disabled, QPalette::ButtonText))
                        << shown;
                    continue;
                }
                if (!isUrgent(alert))
                    continue;
                const QColor text = button.palette().color(QPalette::Active, QPalette::ButtonText);
                // The urgent text's hue must be within 2 degrees of the red role in this palette.
                EXPECT_NEAR(text.hsvHue(), DisplayColors::color(ColorRole::red, palette).hsvHue(), 2) << shown;
                // The contrast is checked on every face row, so a gradient that is darker at the
                // top or bottom cannot hide a row that is hard to read.
                EXPECT_GE(AlertButtonPicture(button).weakestContrast(text), DisplayColors::textContrast) << shown;
            }
        }
    }
}

// Each alert's symbol and title stand at the leading edge of a button as wide as its cell, as
// far inside its outline as the style keeps any push button's label: as in a button of the
// same symbol as wide as its label asks, where the style centres it. In either direction and
// appearance.
TEST_F(CrewViewsTest, QuickAlertLabelsLeadInTheirButtons)
{
    crew.configure(CrewRole::primary, "FOH", "");
    QuickAlertBar bar(crew, mics, [this] { return cue; });
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        bar.setLayoutDirection(direction);
        // Flushes pending layout requests so the buttons are placed for the new direction before
        // they are grabbed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString directionName = direction == Qt::LeftToRight ? QStringLiteral("ltr") : QStringLiteral("rtl");
        for (const auto& [appearance, palette] : test::appearances()) {
            const test::AppearanceScope scope(palette);
            test::keepRender(bar.grab().toImage(),
                QStringLiteral("quick-alerts-%1-%2.png").arg(appearance, directionName));
            for (QuickAlert alert : allQuickAlerts) {
                QPushButton& button = bar.button(alert);
                const std::string shown
                    = std::string(title(alert)) + " " + directionName.toStdString() + " in " + appearance.toStdString();
                // Every button is at least the bar's minimum column width.
                EXPECT_GE(button.width(), QuickAlertBar::minimumColumnWidth) << shown;
                // A longer title keeps it wider than the least width the style gives a button.
                QPushButton centred(button.icon(), button.text() + QStringLiteral(" and the rest"));
                centred.setLayoutDirection(direction);
                // Sized to its own hint, the style centres the label, so its leading gap is the
                // padding the style keeps inside any push button.
                centred.resize(centred.sizeHint());
                const AlertButtonPicture picture(button);
                const auto [first, last] = picture.inkColumns();
                // The label must leave ink, or the gap would be measured from nothing.
                ASSERT_LE(first, last) << shown;
                // The alert button's gap must match the centred button's to within one pixel.
                EXPECT_NEAR(picture.leadingGap(), AlertButtonPicture(centred).leadingGap(), 1) << shown;
            }
        }
    }
}

// "Got It" under a bubble, by mouse and by Space, acknowledges for this station, and the
// bubble then says who saw it.
TEST_F(CrewViewsTest, GotItUnderABubbleAcknowledgesTheMessage)
{
    crew.configure(CrewRole::primary, "FOH", "");
    // A plain message, an urgent mic alert from Stage, and an urgent feedback alert from Mon, in
    // rows 0, 1 and 2.
    crew.chat().receive(message("Stage", "plain", 1), true);
    crew.chat().receive(message("Stage", "Mic dead: Anna", 2, true, QuickAlert::micDead, "12"), true);
    crew.chat().receive(message("Mon", "Feedback", 3, true, QuickAlert::feedback), true);
    ChatListView list(crew);
    list.resize(320, 500);
    list.show();
    ASSERT_TRUE(test::waitUntil([&] { return list.isVisible(); }, test::patience));
    // Forces layout now so visualRect returns real rows before any event is sent.
    list.doItemsLayout();

    const QModelIndex second = list.model()->index(1, 0);
    // Row 1 is urgent and unacknowledged, so it has a Got It area; the plain row 0 has none.
    const std::optional<QRectF> button = list.bubbles().gotItArea(list.visualRect(second), 1);
    ASSERT_TRUE(button);
    EXPECT_FALSE(list.bubbles().gotItArea(list.visualRect(list.model()->index(0, 0)), 0));
    const QPointF inside = button->center();
    // A full press and release at the centre of the button, sent to the viewport, where the list
    // takes mouse input.
    QMouseEvent press(QEvent::MouseButtonPress, inside, list.viewport()->mapToGlobal(inside), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, list.viewport()->mapToGlobal(inside), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &press);
    QCoreApplication::sendEvent(list.viewport(), &release);
    EXPECT_EQ(crew.chat().messages()[1].acknowledgedBy, std::vector<std::string>{"FOH"});
    EXPECT_EQ(ChatBubble::footer(crew.chat().messages()[1], false, "FOH"), ChatBubble::Footer::seenBy);
    // Once this station has acknowledged the message, the Got It area is gone and the footer says
    // who saw it.
    EXPECT_FALSE(list.bubbles().gotItArea(list.visualRect(second), 1));

    // Space acknowledges the current row, so row 2 is made current first.
    list.setCurrentIndex(list.model()->index(2, 0));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &space);
    EXPECT_EQ(crew.chat().messages()[2].acknowledgedBy, std::vector<std::string>{"FOH"});

    // Rows are as tall as their text; a long message wraps instead of being cut.
    crew.chat().receive(message("Stage", std::string(600, 'w'), 4), true);
    list.doItemsLayout();
    const QRect longRow = list.visualRect(list.model()->index(3, 0));
    const QRect shortRow = list.visualRect(list.model()->index(0, 0));
    // The long row must be more than three line spacings taller than a one-line row.
    EXPECT_GT(longRow.height(), shortRow.height() + 3 * list.fontMetrics().lineSpacing());
    // A new message scrolls the list to the bottom over time, so the test waits for the scroll bar
    // to reach its maximum.
    EXPECT_TRUE(test::waitUntil(
        [&] { return list.verticalScrollBar()->value() == list.verticalScrollBar()->maximum(); }, test::patience))
        << "the newest message glides into view";
}
