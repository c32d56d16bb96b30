#include "crew/CrewLog.h"

namespace viruro {

Q_LOGGING_CATEGORY(crewLog, "Viruro.Crew")

} // namespace viruro
