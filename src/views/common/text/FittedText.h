#pragma once

#include <optional>

#include <QFont>
#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

class QTextLayout;

namespace viruro {

// Text wrapped between words over at most a number of lines, its font shrinking down to a
// minimum scale to fit them; what still does not fit ends in an ellipsis, as does a word
// too long for a line of its own. Drawn as plain text.
class FittedText final : public QWidget {
public:
    explicit FittedText(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColor(ColorRole role, double opacity = 1);
    void setAlignment(Qt::Alignment alignment);
    void setMaximumLines(int lines);
    void setMinimumScaleFactor(double factor);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Lines {
        int count = 0;
        // The first line on which a word is wider than the line.
        std::optional<int> overflowing;
    };
    // Lays the text out at `width`, breaking only between words.
    static Lines layOut(QTextLayout& layout, double width);
    // Up to the maximum, and none after a line a word runs past: that one ends the text.
    int shownLines(const Lines& lines) const;
    QFont fittedFont(double width) const;

    QString text_;
    ColorRole role_ = ColorRole::primary;
    double opacity_ = 1;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    int maximumLines_ = 1;
    double minimumScaleFactor_ = 1;
};

} // namespace viruro
