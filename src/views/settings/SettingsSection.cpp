/*
 * Stacks a header, a framed box holding a form of rows, and a footer stack that ends in the footer
 * label. A collapsible section puts a disclosure button above them in place of the header, and
 * that button shows or hides only the box; the footer stays.
 */
#include "views/settings/SettingsSection.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "views/common/RoleLabel.h"

namespace viruro {

SettingsSection::SettingsSection(const QString& header, QWidget* parent) : QWidget(parent)
{
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(4);

    header_ = new QLabel(header, this);
    header_->setTextFormat(Qt::PlainText);
    QFont headerFont = header_->font();
    headerFont.setWeight(QFont::DemiBold);
    header_->setFont(headerFont);
    // A hidden header takes no room, so a section without one starts at its box.
    header_->setVisible(!header.isEmpty());
    outer_->addWidget(header_);

    box_ = new QFrame(this);
    box_->setFrameShape(QFrame::StyledPanel);
    rows_ = new QFormLayout(box_);
    rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Titles stay beside their controls however narrow the form.
    rows_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    outer_->addWidget(box_);

    footerStack_ = new QVBoxLayout;
    footerStack_->setContentsMargins(0, 0, 0, 0);
    footerStack_->setSpacing(8);
    footer_ = new RoleLabel(QString(), font(), ColorRole::secondary, this);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setWordWrap(true);
    footer_->setVisible(false);
    footerStack_->addWidget(footer_);
    outer_->addLayout(footerStack_);
}

QLabel* SettingsSection::addRow(const QString& title, QWidget* content)
{
    auto* label = new QLabel(title, box_);
    label->setTextFormat(Qt::PlainText);
    // The title's mnemonic, if it has one, sends the focus to its control.
    label->setBuddy(content);
    rows_->addRow(label, content);
    return label;
}

void SettingsSection::addRow(QWidget* content)
{
    rows_->addRow(content);
}

void SettingsSection::setRowVisible(QWidget* content, bool visible)
{
    rows_->setRowVisible(content, visible);
}

void SettingsSection::setFooter(const QString& text)
{
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

QString SettingsSection::footer() const
{
    return footer_->text();
}

void SettingsSection::addFooterWidget(QWidget* widget)
{
    // Before the footer label, the stack's last item, so added widgets keep the order they came
    // in, all above the text.
    footerStack_->insertWidget(footerStack_->count() - 1, widget);
}

void SettingsSection::setCollapsible()
{
    if (disclosure_)
        return;
    disclosure_ = new QToolButton(this);
    disclosure_->setObjectName(QStringLiteral("disclosure"));
    // Copies the header's text and font, so the button reads like the header it hides.
    disclosure_->setText(header_->text());
    disclosure_->setFont(header_->font());
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setAutoRaise(true);
    disclosure_->setCheckable(true);
    header_->hide();
    outer_->insertWidget(0, disclosure_);
    // setExpanded's setChecked then matches the state already toggled, so it emits no second
    // toggled.
    connect(disclosure_, &QToolButton::toggled, this, &SettingsSection::setExpanded);
    setExpanded(false);
}

void SettingsSection::setExpanded(bool expanded)
{
    box_->setVisible(expanded);
    if (disclosure_) {
        disclosure_->setChecked(expanded);
        disclosure_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    }
}

} // namespace viruro
