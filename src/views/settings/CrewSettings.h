#pragma once

#include <vector>

#include <QString>

#include "crew/CrewLink.h"
#include "views/settings/SettingsForm.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace viruro {

class AppSettings;
class SettingsSection;

// The Crew tab: whether this computer stands alone, is the crew's primary or a secondary,
// the name the crew knows it by, which primary a secondary follows, and clearing this
// computer's copy of the chat. It only writes the crew settings; the application
// reconfigures the crew link when they change.
class CrewSettings final : public SettingsForm {
    Q_OBJECT

public:
    // One entry of the "Connect To" picker; a divider has neither title nor value.
    struct Choice {
        QString title;
        QString value;
        bool isDivider = false;
        bool operator==(const Choice&) const = default;
    };

    // `computerName` is the station-name field's placeholder: the name the crew link takes
    // for a blank station name.
    CrewSettings(AppSettings& settings, CrewLink& crew, const QString& computerName, QWidget* parent = nullptr);

    // "First one found" (the empty preference), a divider and the primaries found, and the
    // stored preference with " (not found)" while no primary of that name is found.
    static std::vector<Choice> primaryChoices(const StationNames& available, const QString& preferred);
    // The role's summary, and in a crew the word that the crew is open to the network.
    static QString roleFooter(CrewRole role);
    // The placeholder of the station-name field.
    static QString namePrompt(const QString& computerName);
    // The warning under the station name, empty when there is none: the clash the link
    // reports, or the name this station takes (`typedName`, blank for the computer's name)
    // found among the other stations of the crew as the link knows it.
    static QString nameWarning(const QString& typedName, const QString& computerName, const CrewLink& crew);

private:
    void refresh();
    void showPrimaryChoices();

    AppSettings& settings_;
    CrewLink& crew_;
    QString computerName_;
    std::vector<Choice> choices_;

    SettingsSection* role_;
    QButtonGroup* roles_;
    QLineEdit* stationName_;
    QLabel* nameWarning_;
    QWidget* status_;
    SettingsSection* primary_;
    QComboBox* connectTo_;
    SettingsSection* messages_;
    QPushButton* clearChat_;
};

} // namespace viruro
