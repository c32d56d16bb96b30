#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace viruro {

class SettingsSection;

// A settings pane: a form of sections in the grouped style, laid out from the top. Its
// controls bind straight to settings, so there is nothing to apply or save.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

protected:
    SettingsSection* addSection(const QString& header = {});
    // A section built elsewhere, placed after those already added.
    void addSectionWidget(QWidget* section);

private:
    QVBoxLayout* sections_;
};

} // namespace viruro
