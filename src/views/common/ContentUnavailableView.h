#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace viruro {

// What a pane shows when it has nothing to show: a title and a sentence saying why, centred.
class ContentUnavailableView final : public QWidget {
public:
    ContentUnavailableView(const QString& title, const QString& description, QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel* title_;
    QLabel* description_;
};

} // namespace viruro
