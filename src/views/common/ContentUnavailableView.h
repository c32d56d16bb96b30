#pragma once

#include <QString>
#include <QWidget>

#include "views/common/Symbol.h"

class QLabel;

namespace viruro {

class SymbolView;

// What a pane shows when it has nothing to show: a symbol, a title and a sentence saying
// why, centred.
class ContentUnavailableView final : public QWidget {
public:
    ContentUnavailableView(
        Symbol symbol, const QString& title, const QString& description, QWidget* parent = nullptr);

    Symbol symbol() const;
    QString title() const;
    QString description() const;

private:
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* description_;
};

} // namespace viruro
