/*
 * Builds the crew pane's role, primary and messages sections and keeps them in step with the
 * settings and the crew link through a single refresh. User actions write only to the settings, or
 * to the link for Clear Chat; each relevant settings, link or chat signal then calls refresh,
 * which re-checks the role button, copies the stored station name, recomputes the name warning and
 * shows or hides rows and sections by role. The static helpers build picker entries, footers, the
 * placeholder and the warning from what they are passed. showPrimaryChoices keeps the last built
 * list in choices_ so that the picker is rebuilt only when its entries differ.
 */
#include "views/settings/CrewSettings.h"

#include <algorithm>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "model/AppSettings.h"
#include "views/common/RoleLabel.h"
#include "views/common/text/ViewText.h"
#include "views/crew/CrewStatusLabel.h"
#include "views/crew/NameClashText.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

namespace {

// The stretch after the widget keeps the button at its natural width at the row's leading edge
// instead of filling the field column.
QWidget* trailingRow(QWidget* content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(content);
    line->addStretch(1);
    return row;
}

} // namespace

CrewSettings::CrewSettings(AppSettings& settings, CrewLink& crew, const QString& computerName, QWidget* parent)
    : SettingsForm(parent), settings_(settings), crew_(crew), computerName_(computerName)
{
    role_ = addSection();
    auto* roleChoices = new QWidget(this);
    roleChoices->setObjectName(QStringLiteral("crewRole"));
    auto* roleColumn = new QVBoxLayout(roleChoices);
    roleColumn->setContentsMargins(0, 0, 0, 0);
    roles_ = new QButtonGroup(this);
    // Each radio's id is its role's int, which idClicked passes back and refresh uses to find the
    // button to check.
    for (CrewRole role : allCrewRoles) {
        auto* choice = new QRadioButton(fromView(title(role)), roleChoices);
        roleColumn->addWidget(choice);
        roles_->addButton(choice, static_cast<int>(role));
    }
    role_->addRow(QStringLiteral("This Computer Is"), roleChoices);
    connect(roles_, &QButtonGroup::idClicked, this,
        [this](int role) { settings_.setCrewRole(static_cast<CrewRole>(role)); });

    stationName_ = new QLineEdit(this);
    stationName_->setObjectName(QStringLiteral("stationName"));
    stationName_->setAccessibleName(QStringLiteral("Station Name"));
    // Shown as the system gives it.
    stationName_->setPlaceholderText(namePrompt(computerName));
    role_->addRow(QStringLiteral("Station Name"), stationName_);
    // textEdited fires only on typing, not on the setText in refresh, so a refresh never echoes
    // the name back into the settings.
    connect(stationName_, &QLineEdit::textEdited, &settings_, &AppSettings::setStationName);

    nameWarning_ = new RoleLabel(ColorRole::red, this);
    nameWarning_->setObjectName(QStringLiteral("nameWarning"));
    // Plain text keeps a station name received from the crew from being read as markup.
    nameWarning_->setTextFormat(Qt::PlainText);
    nameWarning_->setWordWrap(true);
    role_->addRow(nameWarning_);

    status_ = new CrewStatusLabel(crew_, this);
    status_->setObjectName(QStringLiteral("crewStatus"));
    role_->addRow(QStringLiteral("Status"), status_);

    primary_ = addSection(QStringLiteral("Primary"));
    connectTo_ = new QComboBox(this);
    connectTo_->setObjectName(QStringLiteral("connectTo"));
    primary_->addRow(QStringLiteral("Connect To"), connectTo_);
    connect(connectTo_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = connectTo_->itemData(index);
        // Dividers carry no data and are ignored; "First one found" carries an empty string, which
        // stores the empty preference.
        if (value.isValid())
            settings_.setCrewPrimary(value.toString());
    });

    messages_ = addSection();
    clearChat_ = new QPushButton(QStringLiteral("Clear Chat"), this);
    clearChat_->setObjectName(QStringLiteral("clearChat"));
    clearChat_->setAutoDefault(false);
    messages_->addRow(QStringLiteral("Messages"), trailingRow(clearChat_, this));
    connect(clearChat_, &QPushButton::clicked, &crew_, &CrewLink::clearMessages);
    messages_->setFooter(QStringLiteral("Clears this computer's copy only. The chat isn't saved when Viruro Live quits."));

    // All three settings signals, the three link signals and the chat's message changes lead to
    // the same refresh.
    for (auto changed : {&AppSettings::crewRoleChanged, &AppSettings::stationNameChanged,
             &AppSettings::crewPrimaryChanged})
        connect(&settings_, changed, this, &CrewSettings::refresh);
    for (auto changed : {&CrewLink::availablePrimariesChanged, &CrewLink::otherStationsChanged,
             &CrewLink::nameClashChanged})
        connect(&crew_, changed, this, &CrewSettings::refresh);
    connect(&crew_.chat(), &CrewChat::messagesChanged, this, &CrewSettings::refresh);
    refresh();
}

std::vector<CrewSettings::Choice> CrewSettings::primaryChoices(const StationNames& available, const QString& preferred)
{
    // With available {"FOH", "Mon"} and preference "Booth", the result is: First one found, a
    // divider, FOH, Mon, and Booth (not found).
    std::vector<Choice> choices{{QStringLiteral("First one found"), QString()}};
    if (!available.empty())
        choices.push_back({QString(), QString(), true});
    for (const std::string& name : available)
        choices.push_back({fromOutside(name), QString::fromStdString(name)});
    const bool found = std::find(available.begin(), available.end(), preferred.toStdString()) != available.end();
    // The stored preference stays chosen and in sight while its primary is away.
    if (!preferred.isEmpty() && !found)
        choices.push_back({OutsideText::isolated(preferred) + QStringLiteral(" (not found)"), preferred});
    return choices;
}

QString CrewSettings::roleFooter(CrewRole role)
{
    QString footer = fromView(summary(role));
    // A standalone computer shows only the role summary.
    if (role != CrewRole::standalone)
        footer += QStringLiteral(" Every computer running Viruro Live on this network can join and read the chat. "
                                 "Stations don't sign in, so keep the crew on a network you trust.");
    return footer;
}

QString CrewSettings::namePrompt(const QString& computerName)
{
    // "FOH" stands in when the system gives no computer name.
    return computerName.isEmpty() ? QStringLiteral("FOH") : computerName;
}

QString CrewSettings::nameWarning(const QString& typedName, const QString& computerName, const CrewLink& crew)
{
    // Outside a crew there is no warning, whatever name is typed.
    if (!crew.isInCrew())
        return {};
    // A clash the link reports takes precedence over the comparison with the other stations below.
    if (const std::optional<std::string>& clash = crew.nameClash())
        return NameClashText::text(*clash);
    // A name that CrewLink treats as blank is replaced by the computer's name before comparing, so
    // typing only spaces checks the computer's name.
    const std::string name
        = (CrewLink::isBlankName(typedName.toStdString()) ? computerName : typedName).toStdString();
    const StationNames& others = crew.otherStations();
    if (std::find(others.begin(), others.end(), name) != others.end())
        return NameClashText::text(name);
    return {};
}

void CrewSettings::refresh()
{
    const CrewRole role = settings_.crewRole();
    roles_->button(static_cast<int>(role))->setChecked(true);
    // Setting the text only when it differs stops each keystroke's round trip through the settings
    // from resetting the cursor.
    if (stationName_->text() != settings_.stationName())
        stationName_->setText(settings_.stationName());
    stationName_->setEnabled(role != CrewRole::standalone);
    const QString warning = nameWarning(stationName_->text(), computerName_, crew_);
    nameWarning_->setText(warning);
    role_->setRowVisible(nameWarning_, !warning.isEmpty());
    role_->setRowVisible(status_, role != CrewRole::standalone);
    role_->setFooter(roleFooter(role));

    // The primary picker matters only to a secondary, which follows a primary.
    primary_->setVisible(role == CrewRole::secondary);
    showPrimaryChoices();

    messages_->setVisible(role != CrewRole::standalone);
    // With no messages there is nothing to clear.
    clearChat_->setEnabled(!crew_.chat().messages().empty());
}

void CrewSettings::showPrimaryChoices()
{
    std::vector<Choice> choices = primaryChoices(crew_.availablePrimaries(), settings_.crewPrimary());
    // Rebuilt only when the entries change, so an open list is not pulled from under the user.
    if (choices != choices_) {
        choices_ = std::move(choices);
        connectTo_->clear();
        for (const Choice& choice : choices_) {
            if (choice.isDivider)
                connectTo_->insertSeparator(connectTo_->count());
            else
                connectTo_->addItem(choice.title, choice.value);
        }
    }
    // The preference is always among the entries, as the empty "First one found", a found primary
    // or the "(not found)" entry, so this always selects an item.
    connectTo_->setCurrentIndex(connectTo_->findData(settings_.crewPrimary()));
}

} // namespace viruro
