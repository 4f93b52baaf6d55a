#pragma once
// The image file library: a picture read from a file in one of the formats
// below, held as 24-bit rows, and written as an uncompressed Windows BMP.
// Pictures are decoded by FFmpeg's image decoders (WBMP, which FFmpeg does
// not read, by the few lines the format needs); transparent parts are laid
// onto white as the picture is read, so what is kept is what the picture
// looks like on a white page.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Format codes.
enum : int {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
    CXIMAGE_FORMAT_TIF = 6,
    CXIMAGE_FORMAT_TGA = 7,
    CXIMAGE_FORMAT_PCX = 8,
    CXIMAGE_FORMAT_WBMP = 9,
    CXIMAGE_FORMAT_WMF = 10,
    CXIMAGE_FORMAT_JP2 = 11,
    CXIMAGE_FORMAT_JPC = 12,
    CXIMAGE_FORMAT_PGX = 13,
    CXIMAGE_FORMAT_PNM = 14,
    CXIMAGE_FORMAT_RAS = 15,
};

// The format code of a file name extension given without its dot. The
// comparison is exact: "JPG" is not "jpg" (callers lower-case first).
// Unknown extensions give CXIMAGE_FORMAT_UNKNOWN.
int CxImageFormatFromExtension(std::string_view extension);

class CxImage {
public:
    // Limits checked before any picture memory is taken: a logo larger than
    // this is refused rather than decoded.
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = 32LL * 1024 * 1024;
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    CxImage() = default;
    // Reads a picture file of the given format. Only regular files are read
    // (a folder or a pipe is refused without waiting on it).
    CxImage(const std::string& fileName, int format);
    // Reads a picture held in memory.
    CxImage(const std::uint8_t* data, std::size_t size, int format);

    // True when a picture was read.
    bool IsValid() const { return !bits_.empty(); }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The colour depth of the picture as read (1, 8 or 24), or as raised by
    // IncreaseBpp.
    int GetBpp() const { return bpp_; }
    // True when the picture had transparent or translucent pixels (they
    // have been laid onto white).
    bool HadAlpha() const { return hadAlpha_; }
    // Top-down rows of width * 3 bytes in blue, green, red order.
    const std::vector<std::uint8_t>& Bits() const { return bits_; }
    // Why the last read or save failed.
    const std::string& GetLastError() const { return error_; }

    // Brings the picture to the given depth; only 24 is supported. False
    // for an invalid picture or another depth.
    bool IncreaseBpp(int bpp);
    // Writes the picture as a 24-bit bottom-up BMP (format code 1; other
    // codes are refused). The file appears complete or not at all: it is
    // written beside its final name and renamed at the end, so a file of
    // that name is replaced only by a whole new one.
    bool Save(const std::string& fileName, int format);

    void Destroy();

private:
    void Decode(const std::uint8_t* data, std::size_t size, int format);

    int width_ = 0, height_ = 0, bpp_ = 0;
    bool hadAlpha_ = false;
    std::vector<std::uint8_t> bits_;
    std::string error_;
};

// True when path is a regular file that this library wrote as it is: a BMP
// carrying the library's mark whose size matches its header. A file a
// person made is never taken for one.
bool CxImageIsOwnBmp(const std::string& path);
