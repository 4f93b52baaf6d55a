/*
 * Formats a Guid's sixteen bytes in the braced, upper-case hex form, and parses text back through
 * detail::ParseGuid.
 */
#include "platform/automation/Guid.h"

#include <cstdio>

namespace automation {

std::string Guid::ToString() const {
    // The buffer holds 38 characters (two braces, four hyphens and 32 hex digits) plus the
    // terminating NUL.
    char buf[39];
    const auto& b = bytes;
    std::snprintf(buf, sizeof buf,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return buf;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    return detail::ParseGuid(text);
}

} // namespace automation
