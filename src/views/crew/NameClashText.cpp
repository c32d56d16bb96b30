/*
 * Builds the name-clash messages from one another: status wraps the other station's name, title
 * adds a full stop, and text swaps the general advice for words pointing at the name field.
 */
#include "views/crew/NameClashText.h"

#include "platform/OutsideText.h"

namespace viruro::NameClashText {

QString status(const std::string& name)
{
    return QStringLiteral("Another station is called %1").arg(OutsideText::isolated(QString::fromStdString(name)));
}

QString title(const std::string& name)
{
    return status(name) + QLatin1Char('.');
}

QString advice()
{
    return QStringLiteral("Give this computer its own name in Settings \u203a Crew.");
}

QString text(const std::string& name)
{
    return title(name) + QStringLiteral(" Give this computer its own name in the Station Name field above.");
}

} // namespace viruro::NameClashText
