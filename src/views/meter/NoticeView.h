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

signals:
    void actionTriggered(viruro::AudioNotice::Action action);

private:
    AudioNotice notice_;
    RoleLabel* message_;
    QPushButton* button_;
};

} // namespace viruro
