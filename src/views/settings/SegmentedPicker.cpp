/*
 * Holds its segments as checkable buttons in an exclusive button group whose ids are the values,
 * laid out in a row without spacing. A user's click leaves as chosen; any check or uncheck, by
 * click or by setSelectedValue, and any change of the picker's palette recolour all segments.
 */
#include "views/settings/SegmentedPicker.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace viruro {

SegmentedPicker::SegmentedPicker(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
    connect(group_, &QButtonGroup::idToggled, this, &SegmentedPicker::showChoice);
}

void SegmentedPicker::showChoice()
{
    // The chosen segment stands out in the accent colour; a sunken button alone hardly
    // shows in the dark appearance.
    for (QAbstractButton* button : group_->buttons()) {
        // A default palette returns an unchecked segment to the application's colours.
        QPalette colors;
        if (button->isChecked())
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                // Set for all three colour groups, so the chosen segment keeps its accent in an
                // inactive window too.
                colors.setColor(group, QPalette::Button, palette().color(group, QPalette::Highlight));
                colors.setColor(group, QPalette::ButtonText, palette().color(group, QPalette::HighlightedText));
            }
        button->setPalette(colors);
    }
}

void SegmentedPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        showChoice();
    QWidget::changeEvent(event);
}

void SegmentedPicker::addSegment(const QString& title, int value)
{
    auto* button = new QPushButton(title, this);
    button->setCheckable(true);
    button->setAutoDefault(false);
    group_->addButton(button, value);
    layout()->addWidget(button);
}

void SegmentedPicker::setSelectedValue(std::optional<int> value)
{
    // A value with no segment clears the choice as nothing does: with segments 0 and 1, a 5 leaves
    // none chosen.
    QAbstractButton* button = value ? group_->button(*value) : nullptr;
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked unless exclusivity is lifted meanwhile.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton())
        checked->setChecked(false);
    group_->setExclusive(true);
}

std::optional<int> SegmentedPicker::selectedValue() const
{
    if (!group_->checkedButton())
        return std::nullopt;
    // checkedId alone gives -1 when nothing is chosen, which is also a possible value; the check
    // above keeps the two apart.
    return group_->checkedId();
}

QAbstractButton* SegmentedPicker::segment(int value) const
{
    return group_->button(value);
}

} // namespace viruro
