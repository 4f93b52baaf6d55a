// Fuzz harness for the WMV profile reader. Whatever the text, it is either
// refused with a reason or read as a profile with a stream whose numbers
// lie inside the limits a WMV file can be written with.
#include "components/fennick/PrxProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fennick::PrxProfile p;
    std::string error;
    if (!fennick::ParsePrx(text, "fuzz.prx", p, error)) {
        if (error.empty() || error.find('\0') != std::string::npos)
            std::abort(); // a refusal says why, and nothing cuts the message
        return 0;
    }
    if (!p.video && !p.audio)
        std::abort();
    if (p.video && (p.video->bitrate < 4000 || p.video->bitrate > 20000000 || p.video->width < 1 ||
                    p.video->width > 1000 || p.video->height < 1 || p.video->height > 1000))
        std::abort();
    return 0;
}
