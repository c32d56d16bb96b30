#pragma once

#include <optional>

#include <QString>

#include "audio/AudioInput.h"

namespace viruro {

// What the centre of the main window explains in place of the level when the audio input
// cannot measure, with the one action that fixes it.
struct AudioNotice {
    enum class Action { openPrivacySettings, chooseInput, retry };

    QString message;
    QString actionTitle;
    Action action = Action::retry;

    // Only a live station explains its input: demo and inert mode never capture, and a
    // stopped or running input has nothing to explain. An input that cannot start because no
    // sound server answers says so, rather than blaming the device.
    static std::optional<AudioNotice> forInput(bool isLive, AudioInput::Status status, bool serverAnswers = true);

    bool operator==(const AudioNotice&) const = default;
};

} // namespace viruro
