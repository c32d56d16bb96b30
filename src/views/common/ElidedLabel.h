#pragma once

#include <QString>
#include <QWidget>

namespace viruro {

// One line of plain text that is shortened where it does not fit, in the middle by
// default, so both the start and the end of a file name stay readable. The screen reader
// hears the whole text.
class ElidedLabel final : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
    Qt::Alignment alignment_ = Qt::AlignRight | Qt::AlignVCenter;
};

} // namespace viruro
