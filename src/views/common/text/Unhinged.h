#pragma once

#include <QString>

#include "measurement/LevelRange.h"

namespace viruro {

// The wording of unhinged mode. Every unhinged text of the program is here: the feedback
// banner's label, the level range and microphone issue titles, and the texts the level
// readout switches inline. Screen-reader wording never takes these.
namespace Unhinged {

// One of four labels, chosen by the frequency rounded to whole hertz, so one ringing
// frequency always reads the same and neighbouring hertz read differently.
QString feedback(double frequency);

QString title(LevelRange range);

// The caption of a microphone issue kind by its raw value (dropout 0, receiver offline 1,
// low signal 2, low battery 3); empty for any other value.
QString micIssueTitle(int kindRawValue);

// Texts the level readout switches inline, beside their plain forms.
inline const QString noSignal = QStringLiteral("Is this shit even plugged in?");
inline const QString inputOverload = QStringLiteral("Clipping like a bastard");
inline const QString uncalibrated = QStringLiteral("Uncalibrated (it's lying to you)");
inline const QString peakCaption = QStringLiteral("LOUDEST SHIT");

} // namespace Unhinged
} // namespace viruro
