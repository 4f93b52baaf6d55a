/*
 * Loads an uncompressed 24- or 32-bit BMP as an overlay of per-pixel Y, U, V and alpha planes, and
 * blends that overlay into planar video frames. LoadOverlay reads the file under a size cap,
 * checks the header fields it relies on, and converts each pixel to full-range YCbCr. It sets
 * alpha from a colour key and an opacity level. BlendOverlay clips the overlay's rectangle to the
 * frame, mixes luma per pixel and chroma once per 2x2 block, and rescales to limited range when
 * the frame needs it. The loaded image is shared and const, so one load can be blended into any
 * number of frames.
 */
#include "components/fennick/Overlay.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace fennick {

namespace {

// Little-endian 32-bit read; the top byte is cast before its shift of 24 so that the shift is done
// in unsigned arithmetic.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Keeps a converted sample within one byte, so a sum that rounds past 255 or below 0 saturates
// instead of wrapping.
std::uint8_t Clip8(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

} // namespace

std::shared_ptr<const OverlayImage> LoadOverlay(const std::string& path, int left, int top,
                                                std::uint32_t key, int level, std::string& error) {
    // The largest BMP the checks below accept (8192 x 8192 at 32 bits) and
    // its headers.
    constexpr std::size_t kLimit = (256u << 20) + 65536;
    std::string text, why;
    if (files::ReadRegularFile(path, kLimit, text, why) != files::OpenStatus::Ok) {
        error = "cannot read the overlay picture: " + why;
        return nullptr;
    }
    const std::vector<std::uint8_t> data(text.begin(), text.end());
    // Swapping with an empty string frees the text's buffer, so the file is not held in memory
    // twice while it is decoded.
    std::string().swap(text);

    // Any check below can fail through this: the message names the path, and the returned nullptr
    // converts to an empty shared_ptr.
    const auto bad = [&](const char* why) {
        error = "the overlay picture \"" + path + "\" " + why;
        return nullptr;
    };
    // The 14-byte file header plus a 40-byte info header, which covers every offset read below (up
    // to byte 33).
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return bad("is not a BMP file");
    const std::uint32_t pixelOffset = Le32(&data[10]);
    const std::uint32_t headerSize = Le32(&data[14]);
    // A size below 40 is an older header whose fields do not sit at the offsets read here.
    if (headerSize < 40)
        return bad("has an unsupported BMP header");
    const std::int32_t width = static_cast<std::int32_t>(Le32(&data[18]));
    std::int32_t height = static_cast<std::int32_t>(Le32(&data[22]));
    const int bits = Le16(&data[28]);
    const std::uint32_t compression = Le32(&data[30]);
    // A negative height marks rows stored top to bottom; its magnitude is the real height.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return bad("has an invalid size");
    // Bitfields (3) pass only at 32 bits; their masks are not read, and the bytes are still taken
    // as blue, green, red.
    if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        return bad("is not an uncompressed 24- or 32-bit BMP");
    // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes per row.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // Dividing the bytes that follow the offset by the stride, instead of multiplying stride by
    // height, checks every row fits without risk of overflow.
    if (pixelOffset > data.size() ||
        (data.size() - pixelOffset) / stride < static_cast<std::size_t>(height))
        return bad("is truncated");

    auto img = std::make_shared<OverlayImage>();
    img->left = left;
    img->top = top;
    img->width = width;
    img->height = height;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    img->y.resize(count);
    img->u.resize(count);
    img->v.resize(count);
    img->alpha.resize(count);
    // Level is a percentage mapped to 0..255 with rounding: 50 gives (12750 + 50) / 100 = 128.
    const int opacity = Clip8((std::clamp(level, 0, 100) * 255 + 50) / 100);
    // The key's lowest byte is compared with red, the next with green, the next with blue.
    const int kr = key & 0xFF, kg = (key >> 8) & 0xFF, kb = (key >> 16) & 0xFF;
    const int bpp = bits / 8;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src =
            &data[pixelOffset +
                  stride * static_cast<std::size_t>(topDown ? row : height - 1 - row)];
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red; at 32 bits the fourth byte is skipped and plays
            // no part in alpha.
            const int b = src[x * bpp], g = src[x * bpp + 1], r = src[x * bpp + 2];
            const std::size_t i = static_cast<std::size_t>(row) * width + x;
            // Full-range BT.601; limited range is derived when blending.
            img->y[i] = Clip8((77 * r + 150 * g + 29 * b + 128) >> 8);
            img->u[i] = Clip8(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128);
            img->v[i] = Clip8(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
            // Only an exact match with the key is transparent; every other pixel gets the same
            // opacity.
            img->alpha[i] =
                (r == kr && g == kg && b == kb) ? 0 : static_cast<std::uint8_t>(opacity);
        }
    }
    return img;
}

// Clips the overlay to the frame, blends luma into plane 0 per pixel, then blends plane 1 and
// plane 2 with half the resolution in both directions. A pixel or block whose alpha is 0 is left
// untouched.
void BlendOverlay(const OverlayImage& img, AVFrame* frame, bool fullRange) {
    // A negative left or top places part of the overlay off the frame; only the overlapping
    // rectangle is visited.
    const int x0 = std::max(0, img.left), y0 = std::max(0, img.top);
    const int x1 = std::min(frame->width, img.left + img.width);
    const int y1 = std::min(frame->height, img.top + img.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Maps 0..255 to 16..235 with rounding: 255 gives 16 + (55845 + 127) / 255 = 235.
    const auto luma = [fullRange](int y) { return fullRange ? y : 16 + (y * 219 + 127) / 255; };
    // Scales the distance from 128 into 16..240, rounding away from 128 on both sides: 255 gives
    // 128 + (28448 + 127) / 255 = 240.
    const auto chroma = [fullRange](int c) {
        return fullRange ? c : 128 + ((c - 128) * 224 + (c >= 128 ? 127 : -127)) / 255;
    };
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* dst = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        const std::size_t row = static_cast<std::size_t>(y - img.top) * img.width;
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = row + (x - img.left);
            const int a = img.alpha[i];
            // Blend with rounding: (overlay * a + frame * (255 - a) + 127) / 255, so a = 255
            // yields the overlay value exactly.
            if (a)
                dst[x] = static_cast<std::uint8_t>((luma(img.y[i]) * a + dst[x] * (255 - a) + 127) /
                                                   255);
        }
    }
    // One chroma sample per 2x2 block, from the block's top-left pixel that
    // lies inside the picture.
    for (int cy = y0 / 2; cy <= (y1 - 1) / 2; ++cy) {
        // When the clipped area starts on an odd row, the block's top row lies outside it: with y0
        // = 3, block row 1 samples row 3, not row 2.
        const int py = std::max(cy * 2, y0);
        std::uint8_t* du = frame->data[1] + static_cast<std::ptrdiff_t>(cy) * frame->linesize[1];
        std::uint8_t* dv = frame->data[2] + static_cast<std::ptrdiff_t>(cy) * frame->linesize[2];
        for (int cx = x0 / 2; cx <= (x1 - 1) / 2; ++cx) {
            // The same rule applies horizontally, so every index into the overlay stays inside the
            // clipped rectangle.
            const int px = std::max(cx * 2, x0);
            const std::size_t i =
                static_cast<std::size_t>(py - img.top) * img.width + (px - img.left);
            const int a = img.alpha[i];
            if (!a)
                continue;
            du[cx] =
                static_cast<std::uint8_t>((chroma(img.u[i]) * a + du[cx] * (255 - a) + 127) / 255);
            dv[cx] =
                static_cast<std::uint8_t>((chroma(img.v[i]) * a + dv[cx] * (255 - a) + 127) / 255);
        }
    }
}

} // namespace fennick
