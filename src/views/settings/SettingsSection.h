#pragma once

#include <QString>
#include <QWidget>

class QFormLayout;
class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace viruro {

class RoleLabel;

// One section of a settings form in the grouped style: an optional header, a box of rows,
// each a title at the leading edge with its control, or a control of its own, and an
// optional footer in the secondary style under the box. A collapsible section's header
// is a disclosure button that shows and hides the box.
class SettingsSection final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSection(const QString& header = {}, QWidget* parent = nullptr);

    // A row with `title` at the leading edge and `content` beside it.
    QLabel* addRow(const QString& title, QWidget* content);
    // A row of its own.
    void addRow(QWidget* content);
    // Shows or hides the row that holds `content`, its title with it.
    void setRowVisible(QWidget* content, bool visible);

    // Empty text hides the footer.
    void setFooter(const QString& text);
    QString footer() const;
    // Places `widget` in the footer above its text.
    void addFooterWidget(QWidget* widget);

    // Collapsed at first; the header becomes the button that expands it.
    void setCollapsible();
    void setExpanded(bool expanded);

private:
    QVBoxLayout* outer_;
    QLabel* header_;
    QToolButton* disclosure_ = nullptr;
    QFrame* box_;
    QFormLayout* rows_;
    QVBoxLayout* footerStack_;
    RoleLabel* footer_;
};

} // namespace viruro
