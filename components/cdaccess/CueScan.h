#pragma once
// The FILE lines of a cue sheet's text: what the image's data is called,
// read before libcdio sees the sheet.

#include <string>
#include <vector>

namespace cdaccess {

// The names on the FILE lines, quoted or not (an empty name for a line
// without one).
std::vector<std::string> CueFileNames(const std::string& text);

} // namespace cdaccess
