#pragma once

#include <QWidget>

namespace viruro {

// The program's header picture, painted at whatever size it is given: a night-blue field
// with a row of level bars and the program's name. Clipped to a rounded rectangle.
class ViruroLogo final : public QWidget {
public:
    explicit ViruroLogo(QWidget* parent = nullptr);

    static constexpr double cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace viruro
