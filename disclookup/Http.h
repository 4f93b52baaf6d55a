#pragma once
// One HTTP GET through libcurl with a deadline, a size bound and a cancel
// flag: every request of the disc lookup ends, answered or not, within its
// deadline.

#include <atomic>
#include <cstddef>
#include <string>

namespace disclookup {

struct HttpAnswer {
    long status = 0;   // the HTTP status; 0 when no answer came
    std::string body;  // up to the size bound
    std::string error; // why no answer came ("timed out", the system's reason)
};

struct HttpRequest {
    std::string url;
    std::string userAgent;
    long deadlineMs = 5000;
    std::size_t maxBytes = 4u << 20;
    const std::atomic<bool>* cancel = nullptr;
};

HttpAnswer HttpGet(const HttpRequest& request);

// The text with every byte outside unreserved URL characters %-encoded.
std::string UrlEncode(const std::string& text);

} // namespace disclookup
