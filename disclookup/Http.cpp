/*
 * Performs one blocking HTTP GET through libcurl, and percent-encodes text for URLs. HttpGet
 * starts libcurl once per process and uses a fresh easy handle for each call. Write stores the
 * body into a Sink until maxBytes would be passed, and Progress ends the transfer once the cancel
 * flag is set. A failed transfer returns an empty body, a reason in error and status 0. A finished
 * one returns whatever HTTP status came, so a 404 is not an error here.
 */
#include "disclookup/Http.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace disclookup {

namespace {

struct Sink {
    std::string* body;
    std::size_t max;
    bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // The bound is checked before appending, so the body never exceeds max. Returning a count
    // other than n makes libcurl end the transfer with a write error.
    if (sink->body->size() + n > sink->max) {
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

// libcurl calls this during the transfer; a nonzero return aborts it with
// CURLE_ABORTED_BY_CALLBACK. A null flag never aborts.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

HttpAnswer HttpGet(const HttpRequest& request) {
    static std::once_flag init;
    // call_once runs the global setup exactly once, even when several threads make their first
    // request together.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "the network library could not start";
        return answer;
    }
    Sink sink{&answer.body, request.maxBytes};
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    // Stops libcurl from using signals for its timeouts, which matters on worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.deadlineMs);
    // The same deadline bounds both connecting and the whole transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.deadlineMs);
    // The cover service answers with a redirect to where the picture is.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Without this, libcurl never calls the transfer callback, and cancelling would have no
    // effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    // libcurl takes a plain void pointer; Progress only reads the flag.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        // A partial body is dropped so callers never see half an answer.
        answer.body.clear();
        // Checked first because a size abort surfaces as a plain write error code.
        if (sink.tooLarge)
            answer.error = "the answer is larger than expected";
        else if (code == CURLE_OPERATION_TIMEDOUT)
            answer.error = "the service did not answer in time";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            answer.error = "cancelled";
        else
            answer.error = *message ? message : curl_easy_strerror(code);
    }
    curl_easy_cleanup(curl);
    return answer;
}

// Letters, digits and "-_.~" are kept; every other byte becomes %XX in upper-case hex. Example: "a
// b/é" in UTF-8 gives "a%20b%2F%C3%A9".
std::string UrlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace disclookup
