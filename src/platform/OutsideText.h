#pragma once

#include <string>

#include <QString>

namespace viruro::OutsideText {

// A text from a peer or a file (a device, channel, station or cue name, a chat sender) that is
// shown among the program's own words. Each paragraph of it is wrapped in a first-strong
// isolate, with its own isolates balanced, so that nothing inside it (a right-to-left
// override, an unclosed embedding) can turn the words around it, while a right-to-left name
// still reads right to left.
QString isolated(const QString& outside);
std::string isolated(const std::string& outsideUtf8);

// For places that cannot draw an isolate (a window title, a log line, an accessible name read
// by a screen reader): the text with every bidirectional formatting character removed.
QString withoutBidiControls(const QString& outside);
std::string withoutBidiControls(const std::string& outsideUtf8);

} // namespace viruro::OutsideText
