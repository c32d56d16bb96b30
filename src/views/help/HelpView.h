#pragma once

#include <array>

#include <QScrollArea>
#include <QString>

namespace viruro {

// The program's own user guide: the header picture and twelve titled sections of fixed
// text in a scrolling column. Needs no model. The section texts can be selected and copied.
class HelpView final : public QScrollArea {
    Q_OBJECT

public:
    struct Section {
        const char* title;
        const char* text;
    };

    static constexpr double columnMaximumWidth = 620;
    static constexpr int padding = 32;

    explicit HelpView(QWidget* parent = nullptr);

    static const std::array<Section, 12>& sections();

    // The column that holds the header and the sections.
    QWidget* column() const { return column_; }

private:
    QWidget* column_;
};

} // namespace viruro
