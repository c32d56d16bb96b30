#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace viruro {

// A row of joined buttons of which one is chosen, each standing for an integer value.
class SegmentedPicker final : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(QWidget* parent = nullptr);

    void addSegment(const QString& title, int value);
    // Nothing clears the choice.
    void setSelectedValue(std::optional<int> value);
    std::optional<int> selectedValue() const;
    QAbstractButton* segment(int value) const;

signals:
    // The user chose a segment.
    void chosen(int value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showChoice();

    QButtonGroup* group_;
};

} // namespace viruro
