/*
 * Builds a row of a "Reference level" label, a narrow right-aligned line edit and a "dB SPL" unit,
 * bound to the calibrator reference level in AppSettings. When editing finishes, commit parses the
 * text and stores any number. refresh writes the stored level back into the field after each
 * commit and whenever the settings report a change.
 */
#include "views/settings/calibration/ReferenceLevelField.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "model/AppSettings.h"
#include "views/settings/calibration/CalibrationSettings.h"
#include "views/meter/LevelText.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"

namespace viruro {

ReferenceLevelField::ReferenceLevelField(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    // Set before the labels are built, because each RoleLabel takes font() when it is created.
    setFont(Typography::font(20));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new RoleLabel(QStringLiteral("Reference level"), font(), ColorRole::secondary, this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("referenceLevel"));
    field_->setAccessibleName(QStringLiteral("Reference level"));
    field_->setAlignment(Qt::AlignRight);
    field_->setFixedWidth(64);
    layout->addWidget(field_);
    layout->addWidget(new RoleLabel(QStringLiteral("dB SPL"), font(), ColorRole::primary, this));

    connect(field_, &QLineEdit::editingFinished, this, &ReferenceLevelField::commit);
    connect(&settings_, &AppSettings::calibratorReferenceLevelChanged, this, &ReferenceLevelField::refresh);
    refresh();
}

void ReferenceLevelField::commit()
{
    // Text that does not parse is not stored, and the refresh that follows restores the stored
    // level, so the field never keeps text that was not accepted.
    if (const std::optional<double> level = CalibrationSettings::parseDecibels(field_->text()))
        settings_.setCalibratorReferenceLevel(*level);
    refresh();
}

void ReferenceLevelField::refresh()
{
    field_->setText(LevelText::oneDecimal(settings_.calibratorReferenceLevel()));
    // The spoken description repeats the shown number with the unit written out, since the "dB
    // SPL" label is a separate widget.
    field_->setAccessibleDescription(field_->text() + QStringLiteral(" decibels SPL"));
}

} // namespace viruro
