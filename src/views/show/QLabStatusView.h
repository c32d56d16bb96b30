#pragma once

#include <QString>
#include <QWidget>

#include "qlab/QLabClient.h"
#include "views/common/DisplayColors.h"

namespace viruro {

// One line about the QLab link: a coloured dot and the connection state, with the chosen
// workspace as its tooltip. Read by the screen reader as "QLab" and the state.
class QLabStatusView final : public QWidget {
    Q_OBJECT

public:
    struct DotColor {
        ColorRole role;
        double opacity = 1;
        bool operator==(const DotColor&) const = default;
    };

    explicit QLabStatusView(QLabClient& qlab, QWidget* parent = nullptr);

    // Grey when off, yellow while connecting, green when connected, orange otherwise.
    static DotColor dotColor(QLabClient::State state);
    // "Workspace: " and the name, or nothing without a workspace.
    static QString toolTipText(const OptionalString& workspace);
    static QString spokenText(QLabClient::State state);

    const QString& text() const { return text_; }
    DotColor dot() const { return dot_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QLabClient& qlab_;
    QString text_;
    DotColor dot_{ColorRole::secondary, 0.5};
};

} // namespace viruro
