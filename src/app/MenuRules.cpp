/*
 * Menu enablement: brightness can rise below 1.0 and fall above 0.2, and sessions toggle between
 * start and end.
 */
#include "app/MenuRules.h"

namespace viruro::MenuRules {

bool canBrighten(double brightness)
{
    return brightness < 1.0;
}

bool canDim(double brightness)
{
    return brightness > 0.2;
}

bool canStartSession(bool sessionIsActive)
{
    return !sessionIsActive;
}

bool canEndSession(bool sessionIsActive)
{
    return sessionIsActive;
}

} // namespace viruro::MenuRules
