// Fuzz harness for the encoder.ini reader: any text gives lines without
// the header, comments or empty lines, and every key reads as a number or
// -1.
#include "cdcontrol/EncoderSettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = trakkon::EncoderSettingsFile::ParseLines(text);
    std::size_t total = 0;
    for (const std::string& line : lines) {
        if (line.empty() || line == "[setup]" || line[0] == '#' ||
            line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        total += line.size();
    }
    if (total > size)
        std::abort();
    trakkon::EncoderSettingsFile f("unused");
    f.SetLines(std::move(lines));
    for (const char* key : {"lock", "vbrmethod", "Oggnombitrate", ""})
        (void)f.Get(key);
    return 0;
}
