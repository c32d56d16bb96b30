#pragma once

#include <QString>
#include <QWidget>

#include "views/common/DisplayColors.h"

namespace viruro {

// A caption and a value on one baseline, in the widget's font: the caption in the
// secondary colour, the value in a colour role. Its owner gives it one accessible name
// and description, so the pair is read as one element.
class CaptionedValue final : public QWidget {
public:
    explicit CaptionedValue(const QString& caption, double spacing, QWidget* parent = nullptr);

    const QString& caption() const { return caption_; }
    const QString& value() const { return value_; }
    ColorRole valueColor() const { return valueColor_; }

    void setCaption(const QString& caption);
    void setValue(const QString& value, ColorRole color = ColorRole::primary);
    void setSpacing(double spacing);
    // Extra space between the caption's letters.
    void setCaptionTracking(double tracking);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont captionFont() const;

    QString caption_;
    QString value_;
    ColorRole valueColor_ = ColorRole::primary;
    double spacing_;
    double captionTracking_ = 0;
};

} // namespace viruro
