#pragma once

#include <QAbstractSpinBox>

#include "views/common/chart/ClosedRange.h"

namespace viruro {

// Up and down arrows that step a real value within a range, beside a text its owner
// writes. Stepping moves the value by the step and into the range; a value that is not a
// number steps onto the range's lower bound. The stepper holds no setting: it reports a
// step and shows what its owner gives it back.
class ValueStepper final : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit ValueStepper(QWidget* parent = nullptr);

    double value() const { return value_; }
    const ClosedRange<double>& range() const { return range_; }
    void setValue(double value, const QString& text);
    void setRange(ClosedRange<double> range);
    void setStep(double step) { step_ = step; }

    void stepBy(int steps) override;

signals:
    void stepped(double value);

protected:
    StepEnabled stepEnabled() const override;

private:
    double value_ = 0;
    ClosedRange<double> range_{0, 0};
    double step_ = 1;
};

} // namespace viruro
