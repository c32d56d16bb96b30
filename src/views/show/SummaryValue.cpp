/*
 * Stacks a large value label over a smaller title label in a zero-margin column and uses the title
 * as the widget's accessible name; setValue changes the value that is shown and sets the spoken
 * form as the accessible description.
 */
#include "views/show/SummaryValue.h"

#include <QBoxLayout>

#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"

namespace viruro {

SummaryValue::SummaryValue(const QString& title, QWidget* parent) : QWidget(parent)
{
    value_ = new RoleLabel(QString(), Typography::font(28), ColorRole::primary, this);
    title_ = new RoleLabel(title, Typography::font(TextStyle::subheadline), ColorRole::secondary, this);
    for (auto* label : {value_, title_})
        label->setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(value_);
    column->addWidget(title_);
    setMinimumWidth(140);
    setAccessibleName(title);
}

QString SummaryValue::title() const
{
    return title_->text();
}

QString SummaryValue::value() const
{
    return value_->text();
}

void SummaryValue::setValue(const QString& value, const QString& spoken)
{
    value_->setText(value);
    // An empty spoken text falls back to the shown value, so the description is blank only when
    // the value is blank too.
    setAccessibleDescription(spoken.isEmpty() ? value : spoken);
}

} // namespace viruro
