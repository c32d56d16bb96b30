#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace viruro {

// The receivers' rows of the Mics tab. It is as tall as its rows up to about eight of them
// (as tall as those are at the present width) and scrolls beyond, so a long list neither
// squeezes its rows nor pushes "Add Receiver…" and the window off the screen. It can give
// up height down to about three rows when the window must be smaller.
class MicSettingsList final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int shownRows = 8;
    static constexpr int leastRows = 3;

    explicit MicSettingsList(QWidget* parent = nullptr);

    // Where the rows go; the list takes the height they need after they change.
    QVBoxLayout& rows() const { return *rows_; }
    void rowsChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of the first `count` rows at the present width, spaces and frame included.
    int heightOfRows(int count) const;

    QWidget* content_;
    QVBoxLayout* rows_;
    int hintedHeight_ = -1;
};

} // namespace viruro
