#pragma once

namespace viruro::MenuRules {

// Brighter stops at full brightness, Dimmer at the darkest level the setting allows. The
// brightness is summed in steps of 0.1, so the ends are reached exactly only by the clamp.
bool canBrighten(double brightness);
bool canDim(double brightness);

// Exactly one of "New Session…" and "End Session" is enabled at any time.
bool canStartSession(bool sessionIsActive);
bool canEndSession(bool sessionIsActive);

} // namespace viruro::MenuRules
