// libFuzzer harness for the picture loader. The first byte picks the format
// code, the rest is the file. Whatever the bytes, loading either fails or
// gives a picture inside the limits whose rows fill exactly its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imagelib/CxImage.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The decoders' complaints about every broken input are not wanted.
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int format = data[0] % 16;
    CxImage image(data + 1, size - 1, format);
    if (!image.IsValid()) {
        if (image.GetLastError().empty() || image.IncreaseBpp(24))
            std::abort();
        return 0;
    }
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w <= 0 || h <= 0 || w > CxImage::kMaxSide || h > CxImage::kMaxSide ||
        static_cast<std::int64_t>(w) * h > CxImage::kMaxPixels ||
        image.Bits().size() != static_cast<std::size_t>(w) * h * 3)
        std::abort();
    // Touch every byte, so a short buffer shows up under the address checker.
    unsigned sum = 0;
    for (std::uint8_t b : image.Bits())
        sum += b;
    if (!image.IncreaseBpp(24) || image.GetBpp() != 24)
        std::abort();
    return static_cast<int>(sum & 0);
}
