#pragma once
// Picture decoding behind CxImage: FFmpeg for every format it reads, WBMP by
// hand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagelib {

struct Picture {
    int width = 0, height = 0;
    int bpp = 0;                   // depth as stored in the file: 1, 8 or 24
    bool alpha = false;            // some pixel was not fully opaque
    std::vector<std::uint8_t> bgr; // top-down, width * 3 per row, on white
};

struct Limits {
    int maxSide;
    std::int64_t maxPixels;
};

// Decodes a picture of the given format code. False with a reason when the
// data is not a picture of that format, or is larger than the limits.
bool DecodePicture(const std::uint8_t* data, std::size_t size, int format, const Limits& limits,
                   Picture& out, std::string& error);

// WBMP type 0: a header of multi-byte integers, then rows of one bit a pixel
// (1 white), each row padded to a whole byte.
bool DecodeWbmp(const std::uint8_t* data, std::size_t size, const Limits& limits, Picture& out,
                std::string& error);

// Lays BGRA pixels onto white: each colour becomes c * a + 255 * (1 - a),
// rounded. Returns whether any pixel was not fully opaque.
bool CompositeOnWhite(const std::uint8_t* bgra, std::size_t pixels, std::uint8_t* bgr);

} // namespace imagelib
