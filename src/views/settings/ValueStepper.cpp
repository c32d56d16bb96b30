/*
 * Shows a value the user cannot type into and turns each arrow press into a `stepped` signal. The
 * owner writes both the value and its text through setValue. stepEnabled greys out an arrow once
 * the value reaches that bound.
 */
#include "views/settings/ValueStepper.h"

#include <cmath>

#include <QLineEdit>

namespace viruro {

ValueStepper::ValueStepper(QWidget* parent) : QAbstractSpinBox(parent)
{
    // Read-only, so the arrows are the only way to change the value.
    lineEdit()->setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

void ValueStepper::setValue(double value, const QString& text)
{
    value_ = value;
    lineEdit()->setText(text);
    update();
}

void ValueStepper::setRange(ClosedRange<double> range)
{
    range_ = range;
    update();
}

void ValueStepper::stepBy(int steps)
{
    if (steps == 0)
        return;
    const StepEnabled enabled = stepEnabled();
    if ((steps > 0 && !(enabled & StepUpEnabled)) || (steps < 0 && !(enabled & StepDownEnabled)))
        return;
    // The sum is passed through range_.clamp and only reported. value_ stays as it was until the
    // owner calls setValue. Example: value 5, step 0.5 and 3 steps give 6.5, which then goes to
    // clamp.
    emit stepped(range_.clamp(value_ + steps * step_));
}

QAbstractSpinBox::StepEnabled ValueStepper::stepEnabled() const
{
    // A value that is not a number compares false against both bounds, so both arrows are enabled
    // here outright.
    if (std::isnan(value_))
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (value_ < range_.upper)
        enabled |= StepUpEnabled;
    if (value_ > range_.lower)
        enabled |= StepDownEnabled;
    return enabled;
}

} // namespace viruro
