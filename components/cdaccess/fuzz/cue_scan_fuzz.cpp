// Fuzz harness for the cue sheet's FILE scan: any text gives names that
// lie within one line of it.
#include "components/cdaccess/CueScan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : cdaccess::CueFileNames(text))
        if (name.size() > size || name.find('\n') != std::string::npos ||
            text.find(name) == std::string::npos)
            std::abort();
    return 0;
}
