#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "mics/MicIssue.h"

namespace viruro {

// The last capsule of the microphone banners when they do not all fit: "+N more", red when
// any issue it counts is a dropout or a receiver that doesn't respond, else orange. Its
// tooltip lists the issues it counts, one title a line, and the screen reader hears them.
class MicAlertMore final : public QWidget {
    Q_OBJECT

public:
    explicit MicAlertMore(QWidget* parent = nullptr);

    static QString text(std::size_t count);

    // The issues counted, with the titles their banners have.
    void setIssues(const std::vector<MicIssue>& issues, const std::vector<QString>& titles);
    void setScale(double scale);

    const QString& text() const { return text_; }
    bool isRed() const { return red_; }
    // The width the capsule takes for a count at the present scale.
    int widthFor(std::size_t count) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::size_t count_ = 0;
    QString text_;
    bool red_ = false;
    double scale_ = 1;
};

} // namespace viruro
