#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

namespace viruro {

// A coloured dot and a status word in the secondary colour, in the font of the view
// around it, a space apart. The screen reader hears the spoken form when there is one, else the word.
class StatusLabel final : public QWidget {
public:
    explicit StatusLabel(QWidget* parent = nullptr);
    StatusLabel(const QString& text, ColorRole color, std::optional<QString> spokenText = std::nullopt,
        QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    ColorRole color() const { return color_; }
    const std::optional<QString>& spokenText() const { return spokenText_; }

    void set(const QString& text, ColorRole color, std::optional<QString> spokenText = std::nullopt);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr double dotSize = 6;
    // The least room between the dot and the word.
    static constexpr double spacing = 5;

    // The room between the dot and the word in the present font.
    double gap() const;

    QString text_;
    ColorRole color_ = ColorRole::secondary;
    std::optional<QString> spokenText_;
};

} // namespace viruro
