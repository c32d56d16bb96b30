#pragma once

#include <string>

#include <QString>

namespace viruro::NameClashText {

// What a station says while another one of the crew has its name: which name, then how to
// mend it. The name comes from the other station and is isolated from the words around it.
QString title(const std::string& name);
// Where to mend it, from anywhere in the program.
QString advice();
// The title as a status, without its full stop.
QString status(const std::string& name);
// The warning under the station name's field: the title, then the advice pointing at the
// field itself rather than at the pane it stands in.
QString text(const std::string& name);

} // namespace viruro::NameClashText
