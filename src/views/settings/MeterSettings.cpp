/*
 * Builds the Meter settings pane: two segmented pickers and a checkbox that write straight to
 * AppSettings, each in its own section with a footer. Each segment carries its enum's int value,
 * which the chosen handler casts back. refresh runs once at construction and on each of the three
 * change signals. It reselects both pickers, resets the checkbox and rewrites both weighting
 * footers to describe the current choice.
 */
#include "views/settings/MeterSettings.h"

#include <QCheckBox>

#include "model/AppSettings.h"
#include "views/settings/SegmentedPicker.h"
#include "views/settings/SettingsSection.h"
#include "views/common/text/ViewText.h"

namespace viruro {

// The feedback footer never changes, so it is set only at construction; refresh rewrites only the
// two weighting footers.
const QString MeterSettings::feedbackFooter = QStringLiteral(
    "Viruro Live looks for a single tone that rings out above everything around it and holds its pitch. "
    "It pauses while you calibrate.");

MeterSettings::MeterSettings(AppSettings& settings, QWidget* parent) : SettingsForm(parent), settings_(settings)
{
    weightingSection_ = addSection();
    weighting_ = new SegmentedPicker(this);
    weighting_->setObjectName(QStringLiteral("weighting"));
    for (FrequencyWeighting weighting : allFrequencyWeightings)
        weighting_->addSegment(fromView(symbol(weighting)), static_cast<int>(weighting));
    weightingSection_->addRow(QStringLiteral("Weighting"), weighting_);
    // chosen passes the int stored with the segment, which is cast back to FrequencyWeighting.
    connect(weighting_, &SegmentedPicker::chosen, this,
        [this](int value) { settings_.setWeighting(static_cast<FrequencyWeighting>(value)); });

    responseSection_ = addSection();
    response_ = new SegmentedPicker(this);
    response_->setObjectName(QStringLiteral("response"));
    for (TimeWeighting response : allTimeWeightings)
        response_->addSegment(fromView(title(response)), static_cast<int>(response));
    responseSection_->addRow(QStringLiteral("Response"), response_);
    // The response picker works the same way, with TimeWeighting values and titles instead of
    // symbols.
    connect(response_, &SegmentedPicker::chosen, this,
        [this](int value) { settings_.setResponse(static_cast<TimeWeighting>(value)); });

    SettingsSection* feedback = addSection();
    feedbackWarning_ = new QCheckBox(QStringLiteral("Warn about possible feedback"), this);
    feedbackWarning_->setObjectName(QStringLiteral("feedbackWarning"));
    feedback->addRow(feedbackWarning_);
    feedback->setFooter(feedbackFooter);
    connect(feedbackWarning_, &QCheckBox::clicked, &settings_, &AppSettings::setFeedbackWarningEnabled);

    connect(&settings_, &AppSettings::weightingChanged, this, &MeterSettings::refresh);
    connect(&settings_, &AppSettings::responseChanged, this, &MeterSettings::refresh);
    connect(&settings_, &AppSettings::feedbackWarningEnabledChanged, this, &MeterSettings::refresh);
    refresh();
}

QString MeterSettings::responseFooter(TimeWeighting response)
{
    // Any response other than fast gets the slow text.
    return response == TimeWeighting::fast ? QStringLiteral("Fast follows changes within an eighth of a second.")
                                           : QStringLiteral("Slow averages over one second for a steadier reading.");
}

void MeterSettings::refresh()
{
    weighting_->setSelectedValue(static_cast<int>(settings_.weighting()));
    // The weighting footer is the summary of the current weighting, passed through fromView, and
    // it is rewritten each time the weighting changes.
    weightingSection_->setFooter(fromView(summary(settings_.weighting())));
    response_->setSelectedValue(static_cast<int>(settings_.response()));
    responseSection_->setFooter(responseFooter(settings_.response()));
    // setChecked does not emit clicked, so this does not write the setting back.
    feedbackWarning_->setChecked(settings_.feedbackWarningEnabled());
}

} // namespace viruro
