/*
 * Maps the live input's status, and whether a sound server answers, to the message and action
 * shown in place of the level, or to no notice.
 */
#include "views/meter/AudioNotice.h"

namespace viruro {

std::optional<AudioNotice> AudioNotice::forInput(bool isLive, AudioInput::Status status, bool serverAnswers)
{
    if (!isLive)
        return std::nullopt;
    // The server check applies only to the two statuses meaning capture could not start; a denied
    // permission keeps its own message even when no server answers.
    const bool cannotCapture = status == AudioInput::Status::deviceUnavailable || status == AudioInput::Status::failed;
    if (cannotCapture && !serverAnswers)
        return AudioNotice{QStringLiteral("No sound server answers. The level shows as soon as one does."),
            QStringLiteral("Try Again"), Action::retry};
    switch (status) {
    case AudioInput::Status::stopped:
    case AudioInput::Status::running:
        return std::nullopt;
    case AudioInput::Status::permissionDenied:
        return AudioNotice{QStringLiteral("Viruro Live needs access to your microphone to measure sound level."),
            QStringLiteral("Open Privacy Settings"), Action::openPrivacySettings};
    case AudioInput::Status::deviceUnavailable:
        return AudioNotice{QStringLiteral("Your selected audio input isn't available."),
            QStringLiteral("Choose Input"), Action::chooseInput};
    case AudioInput::Status::failed:
        return AudioNotice{
            QStringLiteral("The audio input couldn't be started."), QStringLiteral("Try Again"), Action::retry};
    }
    // Reached only if status holds a value outside the listed enumerators, in which case no notice
    // is shown.
    return std::nullopt;
}

} // namespace viruro
