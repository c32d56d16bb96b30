#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QString>
#include <QWidget>

#include "measurement/filters/MicrophoneCorrection.h"

class QLabel;
class QPushButton;

namespace viruro {

class AppSettings;
class ElidedLabel;
class ResponseChart;
class RoleLabel;
class SettingsSection;

// The calibration pane's section for the microphone's correction file: which file is
// loaded, what it covers and a chart of its response, with buttons to load, replace or
// remove it. The loaded correction is always the setting's; the section keeps only the
// text of the last failed load.
class MicrophoneCorrectionSection final : public QWidget {
    Q_OBJECT

public:
    // Asks the user for a file; nothing when they cancel.
    using FileChooser = std::function<std::optional<QString>(QWidget* parent)>;

    explicit MicrophoneCorrectionSection(AppSettings& settings, QWidget* parent = nullptr);

    // The open panel stands in for tests.
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // Asks for a file and loads it.
    void load();
    // Reads, parses and stores the file at `path`; a failure keeps the correction in force
    // and shows why.
    void loadFile(const QString& path);
    void remove();

    const std::optional<QString>& loadError() const { return loadError_; }

    // The correction in the file, named after the file, or the sentence that says why not.
    static std::variant<MicrophoneCorrection, QString> read(const QString& path);
    static QString errorText(MicrophoneCorrection::ParseError error);
    static const QString unreadableText;
    // "20.0 Hz – 20.0 kHz, 512 points".
    static QString coverage(const MicrophoneCorrection& correction);
    static const QString helpText;
    static std::optional<QString> chooseWithOpenPanel(QWidget* parent);

private:
    void refresh();

    AppSettings& settings_;
    std::optional<QString> loadError_;
    FileChooser chooseFile_ = &MicrophoneCorrectionSection::chooseWithOpenPanel;

    SettingsSection* section_;
    RoleLabel* noFile_;
    ElidedLabel* fileName_;
    QLabel* covers_;
    ResponseChart* chart_;
    QWidget* warning_;
    RoleLabel* warningText_;
    QPushButton* remove_;
    QPushButton* load_;
};

} // namespace viruro
