#pragma once

#include <QWidget>

#include "views/meter/AudioNotice.h"

class QPushButton;

namespace viruro {

class RoleLabel;

// The explanation of an audio-input problem in the centre of the monitor: a crossed-out
// microphone, the message and a button for the notice's action. The owner carries the
// action out (opening the settings, retrying the input).
class NoticeView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 320;

    explicit NoticeView(QWidget* parent = nullptr);

    const AudioNotice& notice() const { return notice_; }
    void setNotice(const AudioNotice& notice);

    QPushButton& actionButton() const { return *button_; }
    RoleLabel& messageLabel() const { return *message_; }

    // As wide as it may be, and as tall as its message needs at the width it gets, so the
    // message wraps at that width and no line is cut.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void actionTriggered(viruro::AudioNotice::Action action);

private:
    AudioNotice notice_;
    RoleLabel* message_;
    QPushButton* button_;
};

} // namespace viruro
