#pragma once

#include <QString>

#include "measurement/filters/TimeWeighting.h"
#include "views/settings/SettingsForm.h"

class QCheckBox;

namespace viruro {

class AppSettings;
class SegmentedPicker;
class SettingsSection;

// The Meter tab: frequency weighting, time weighting and the feedback warning, each with
// a footer that explains the current choice.
class MeterSettings final : public SettingsForm {
    Q_OBJECT

public:
    explicit MeterSettings(AppSettings& settings, QWidget* parent = nullptr);

    static QString responseFooter(TimeWeighting response);
    static const QString feedbackFooter;

private:
    void refresh();

    AppSettings& settings_;
    SegmentedPicker* weighting_;
    SettingsSection* weightingSection_;
    SegmentedPicker* response_;
    SettingsSection* responseSection_;
    QCheckBox* feedbackWarning_;
};

} // namespace viruro
