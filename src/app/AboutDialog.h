#pragma once

#include <QDialog>

namespace viruro {

// The About panel: the program's picture, name and version, and the credits line.
class AboutDialog final : public QDialog {
    Q_OBJECT

public:
    static inline const QString credits = QStringLiteral("For Hollowmere the Musical");

    explicit AboutDialog(QWidget* parent = nullptr);

    // Shows the panel and brings it to the front, every time it is asked for.
    void present();
};

} // namespace viruro
