#pragma once

#include <QWidget>

namespace viruro {

class RoleLabel;

// One titled figure of a summary: the value large on top, its title small below, read by
// the screen reader as one element ("Average Leq", "94.4 decibels").
class SummaryValue final : public QWidget {
public:
    SummaryValue(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    // `spoken` is what the screen reader says for the value; the value itself when empty.
    void setValue(const QString& value, const QString& spoken = QString());

private:
    RoleLabel* value_;
    RoleLabel* title_;
};

} // namespace viruro
