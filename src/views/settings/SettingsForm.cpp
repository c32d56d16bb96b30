/*
 * Stacks sections from the top: the layout ends in a stretch, and each section is inserted before
 * it at count() - 1, so with two sections the third goes in at index 2.
 */
#include "views/settings/SettingsForm.h"

#include <QVBoxLayout>

#include "views/settings/SettingsSection.h"

namespace viruro {

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent)
{
    sections_ = new QVBoxLayout(this);
    sections_->setSpacing(18);
    sections_->addStretch(1);
}

SettingsSection* SettingsForm::addSection(const QString& header)
{
    auto* section = new SettingsSection(header, this);
    addSectionWidget(section);
    return section;
}

void SettingsForm::addSectionWidget(QWidget* section)
{
    sections_->insertWidget(sections_->count() - 1, section);
}

} // namespace viruro
