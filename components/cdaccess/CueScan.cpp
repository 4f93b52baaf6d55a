/*
 * Collects the names on a cue sheet's FILE lines, one entry per such line and in order, cutting
 * quoted names at the closing quote and bare names at a blank, tab or carriage return.
 */
#include "components/cdaccess/CueScan.h"

#include <sstream>

namespace cdaccess {

std::vector<std::string> CueFileNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line.compare(p, 5, "FILE ") != 0)
            continue;
        p = line.find_first_not_of(" \t", p + 5);
        if (p == std::string::npos) {
            names.emplace_back();
        } else if (line[p] == '"') {
            size_t q = line.find('"', p + 1);
            // An unclosed quote gives an empty name.
            names.push_back(q == std::string::npos ? std::string() : line.substr(p + 1, q - p - 1));
        } else {
            // Stopping at a carriage return keeps the CR of CRLF line endings out of a bare name.
            size_t q = line.find_first_of(" \t\r", p);
            names.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
        }
    }
    return names;
}

} // namespace cdaccess
