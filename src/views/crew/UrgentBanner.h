#pragma once

#include <QString>
#include <QWidget>

#include "crew/ChatMessage.h"
#include "views/common/Symbol.h"
#include "views/crew/PanelShadow.h"

class QLabel;
class QPushButton;

namespace viruro {

// One red banner of an urgent crew message that waits for this station: the alert's
// symbol, the text, who sent it when and under which cue, and "Got It".
class UrgentBanner final : public QWidget {
    Q_OBJECT

public:
    explicit UrgentBanner(QWidget* parent = nullptr);

    // "From Stage at 8:42:07 PM · Cue 12".
    static QString detailText(const ChatMessage& message);
    // "Urgent from Stage: Mic dead: Anna".
    static QString spokenText(const ChatMessage& message);
    static Symbol symbol(const ChatMessage& message);

    void present(const ChatMessage& message);
    void setScale(double scale);

    const Uuid& messageID() const { return id_; }
    QString text() const;
    QString detail() const;
    Symbol shownSymbol() const { return symbol_; }
    QPushButton& gotIt() const { return *gotIt_; }

signals:
    // By value: acknowledging refreshes the banners, which gives this one another message.
    void acknowledged(viruro::Uuid id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF panel() const;

    PanelShadow shadow_;
    Uuid id_;
    Symbol symbol_ = Symbol::warningFill;
    double scale_ = 1;
    QWidget* symbolBox_;
    QLabel* text_;
    QLabel* detail_;
    QPushButton* gotIt_;
};

} // namespace viruro
