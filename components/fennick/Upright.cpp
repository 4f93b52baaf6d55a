/*
 * Reads how far a stream's display matrix turns its pictures, as clockwise quarter turns, and maps
 * that count to the filters that turn the pictures upright.
 */
#include "components/fennick/Upright.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace fennick {

int QuarterTurns(const AVStream* stream) {
    if (!stream)
        return 0;
    size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is 3x3 32-bit values, so shorter side data is ignored.
    if (!matrix || size < 9 * sizeof(std::int32_t))
        return 0;
    // The matrix's angle is counter-clockwise; players turn the other way.
    const double angle = -av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (!std::isfinite(angle))
        return 0;
    // Only angles within a degree of a quarter turn count: 89.6 gives 1, while 45 rounds to 1 but
    // lies 45 off, so it gives 0.
    const long quarters = std::lround(angle / 90);
    if (std::fabs(angle - quarters * 90.0) > 1)
        return 0;
    // Folds negative counts into 0..3, so -90 degrees gives -1 and then 3.
    return static_cast<int>(((quarters % 4) + 4) % 4);
}

std::string UprightFilters(int quarterTurns) {
    switch (quarterTurns) {
    case 1:
        return "transpose=clock,";
    case 2:
        return "hflip,vflip,";
    case 3:
        return "transpose=cclock,";
    default:
        return {};
    }
}

} // namespace fennick
