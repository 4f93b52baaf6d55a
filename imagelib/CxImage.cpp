/*
 * Implements the picture class on top of the decoder in ImageDecode. A file is read whole into
 * memory with size and type checks, decoded into top-down BGR rows, and can be saved back only as
 * an uncompressed 24-bit BMP. Saving stamps a mark into the header's reserved words.
 * CxImageIsOwnBmp then checks that mark, the header fields and the file size together to recognise
 * such files. Each failing step leaves its reason in error_, and a failed decode empties the
 * picture so IsValid turns false.
 */
#include "imagelib/CxImage.h"

#include "imagelib/ImageDecode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBmpHeaderBytes = 54;
// Written into the BMP file header's two reserved words, which readers
// ignore: how a file this library wrote is told from one a person made.
constexpr std::uint8_t kMark[4] = {'Q', 'x', 'I', 'm'};

// Little-endian stores, as the BMP header's fields need; bits of v above the field's width are
// dropped.
void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}
// p[3] is widened before the shift so a top byte of 0x80 or more does not land in an int's sign
// bit.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Writes all of data, resuming after interrupted or partial writes.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    // A write that returns zero counts as a failure, so the loop cannot spin without progress.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads a whole regular file of at most maxBytes. Opened without blocking,
// so a pipe or a device is refused rather than waited on.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                   std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = Errno("cannot open \"" + path + "\"");
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = Errno("cannot read \"" + path + "\"");
    } else if (!S_ISREG(st.st_mode)) {
        error = "\"" + path + "\" is not a file";
        ok = false;
    } else if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = "\"" + path + "\" is empty or too large";
        ok = false;
    }
    if (ok) {
        // One byte more than the file claims: a file that grows while it is
        // read is refused, and the loop ends with the buffer.
        out.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        // The loop stops at end of file (read returns 0) or once the extra byte is filled. For a
        // 100-byte file the buffer is 101 bytes, so a got of 101 means the file grew and 99 means
        // it shrank; both fail the check below.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = Errno("cannot read \"" + path + "\"");
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (ok && got != static_cast<std::size_t>(st.st_size)) {
            error = "\"" + path + "\" changed while it was read";
            ok = false;
        }
        // On failure out is left empty, so a caller never sees part of a file.
        out.resize(ok ? got : 0);
    }
    ::close(fd);
    return ok;
}

// BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and rounds to 16, while
// width 4 needs exactly 12.
std::size_t BmpStride(std::size_t width) {
    return (width * 3 + 3) & ~static_cast<std::size_t>(3);
}

} // namespace

// A linear scan over a small table; several extensions share a code, and emf maps to the WMF code,
// which the file constructor then refuses.
int CxImageFormatFromExtension(std::string_view ext) {
    struct Entry {
        std::string_view ext;
        int code;
    };
    static constexpr Entry kTable[] = {
        {"bmp", CXIMAGE_FORMAT_BMP},  {"gif", CXIMAGE_FORMAT_GIF},   {"jpg", CXIMAGE_FORMAT_JPG},
        {"jpeg", CXIMAGE_FORMAT_JPG}, {"png", CXIMAGE_FORMAT_PNG},   {"ico", CXIMAGE_FORMAT_ICO},
        {"tiff", CXIMAGE_FORMAT_TIF}, {"tif", CXIMAGE_FORMAT_TIF},   {"tga", CXIMAGE_FORMAT_TGA},
        {"pcx", CXIMAGE_FORMAT_PCX},  {"wbmp", CXIMAGE_FORMAT_WBMP}, {"wmf", CXIMAGE_FORMAT_WMF},
        {"emf", CXIMAGE_FORMAT_WMF},  {"jp2", CXIMAGE_FORMAT_JP2},   {"j2k", CXIMAGE_FORMAT_JP2},
        {"jpc", CXIMAGE_FORMAT_JPC},  {"j2c", CXIMAGE_FORMAT_JPC},   {"pgx", CXIMAGE_FORMAT_PGX},
        {"pnm", CXIMAGE_FORMAT_PNM},  {"pgm", CXIMAGE_FORMAT_PNM},   {"ppm", CXIMAGE_FORMAT_PNM},
        {"ras", CXIMAGE_FORMAT_RAS},
    };
    for (const Entry& e : kTable)
        if (e.ext == ext)
            return e.code;
    return CXIMAGE_FORMAT_UNKNOWN;
}

CxImage::CxImage(const std::string& fileName, int format) {
    // WMF has a code but no decoder route, so it is refused before the file is read.
    if (format == CXIMAGE_FORMAT_UNKNOWN || format == CXIMAGE_FORMAT_WMF) {
        error_ = "this kind of picture is not supported";
        return;
    }
    std::vector<std::uint8_t> data;
    // On a read failure error_ already holds the reason and the picture stays empty, since the
    // members start at zero.
    if (ReadWholeFile(fileName, kMaxFileBytes, data, error_))
        Decode(data.data(), data.size(), format);
}

// No file-size cap applies here; DecodePicture enforces the side and pixel limits, and a null or
// empty buffer fails there.
CxImage::CxImage(const std::uint8_t* data, std::size_t size, int format) {
    Decode(data, size, format);
}

void CxImage::Decode(const std::uint8_t* data, std::size_t size, int format) {
    imagelib::Picture picture;
    // On failure Destroy clears any earlier picture so IsValid reports false, while error_ keeps
    // the decoder's reason.
    if (!imagelib::DecodePicture(data, size, format, {kMaxSide, kMaxPixels}, picture, error_)) {
        Destroy();
        return;
    }
    width_ = picture.width;
    height_ = picture.height;
    bpp_ = picture.bpp;
    hadAlpha_ = picture.alpha;
    bits_ = std::move(picture.bgr);
    // error_ is cleared only on success, so an earlier message does not outlive a good decode.
    error_.clear();
}

void CxImage::Destroy() {
    width_ = height_ = bpp_ = 0;
    hadAlpha_ = false;
    bits_.clear();
    // shrink_to_fit hands the row memory back instead of only setting the size to zero.
    bits_.shrink_to_fit();
}

bool CxImage::IncreaseBpp(int bpp) {
    if (!IsValid() || bpp != 24) {
        error_ = "only a valid picture can be brought to 24 bits";
        return false;
    }
    // The rows are held at 24 bits whatever the file's depth.
    bpp_ = 24;
    return true;
}

bool CxImage::Save(const std::string& fileName, int format) {
    if (!IsValid() || format != CXIMAGE_FORMAT_BMP || fileName.empty()) {
        error_ = "only a valid picture can be saved, and only as BMP";
        return false;
    }
    const std::size_t stride = BmpStride(static_cast<std::size_t>(width_));
    // At the largest allowed picture, 8192 x 4096, the stride is 24576 bytes and the image about
    // 96 MiB.
    const std::size_t imageBytes = stride * static_cast<std::size_t>(height_);
    // The limits keep this far below 4 GiB.
    const auto fileBytes = static_cast<std::uint32_t>(kBmpHeaderBytes + imageBytes);

    std::uint8_t header[kBmpHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    // Offsets follow the 14-byte file header and the 40-byte info header: total size at 2, pixel
    // data offset at 10, info header size at 14, width and height at 18 and 22, planes and bit
    // depth at 26 and 28, compression at 30, image size at 34, resolution at 38 and 42.
    PutLe32(header + 2, fileBytes);
    // The mark fills bytes 6 to 9, the reserved words, which CxImageIsOwnBmp compares later.
    std::memcpy(header + 6, kMark, sizeof kMark);
    PutLe32(header + 10, kBmpHeaderBytes);
    PutLe32(header + 14, 40);
    PutLe32(header + 18, static_cast<std::uint32_t>(width_));
    PutLe32(header + 22, static_cast<std::uint32_t>(height_)); // positive: bottom-up rows
    PutLe16(header + 26, 1);
    PutLe16(header + 28, 24);
    PutLe32(header + 30, 0); // uncompressed
    PutLe32(header + 34, static_cast<std::uint32_t>(imageBytes));
    PutLe32(header + 38, 2835); // 72 dots per inch
    PutLe32(header + 42, 2835);

    // Written beside the final name, then renamed over it.
    std::string temp = fileName + ".XXXXXX";
    // mkstemp replaces the six X's with a unique suffix and creates the file exclusively. Because
    // it sits in the target's folder, the final rename stays within one file system.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error_ = Errno("cannot write beside \"" + fileName + "\"");
        return false;
    }
    // mkstemp creates the file readable by its owner only; fchmod widens this to 0644 before any
    // data is written.
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, header, sizeof header);
    std::vector<std::uint8_t> row(stride, 0);
    // bits_ is top-down and the file bottom-up, so the last row goes first. Each row is copied
    // into a zeroed buffer of stride bytes, so the padding is written as zeros.
    for (int y = height_ - 1; ok && y >= 0; --y) {
        std::memcpy(row.data(), bits_.data() + static_cast<std::size_t>(y) * width_ * 3,
                    static_cast<std::size_t>(width_) * 3);
        ok = WriteAll(fd, row.data(), row.size());
    }
    // fsync runs before the rename so the new name points at contents already on disk.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        error_ = Errno("cannot write \"" + fileName + "\"");
    // close is always called, but its error counts only when nothing failed earlier, so the first
    // reason is kept.
    if (::close(fd) != 0 && ok) {
        error_ = Errno("cannot write \"" + fileName + "\"");
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), fileName.c_str()) != 0) {
        error_ = Errno("cannot write \"" + fileName + "\"");
        ok = false;
    }
    // Every failure after mkstemp removes the temporary file, leaving any file already at fileName
    // untouched.
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Only the 54-byte header is read. A missing, non-regular or short file gives false rather than an
// error.
bool CxImageIsOwnBmp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    std::uint8_t h[kBmpHeaderBytes];
    std::size_t got = 0;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    while (ok && got < sizeof h) {
        const ssize_t n = ::read(fd, h + got, sizeof h - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok || got != sizeof h || h[0] != 'B' || h[1] != 'M' ||
        std::memcmp(h + 6, kMark, sizeof kMark) != 0 || Le32(h + 10) != kBmpHeaderBytes ||
        Le32(h + 14) != 40 || h[28] != 24 || h[29] != 0 || Le32(h + 30) != 0)
        return false;
    const std::uint32_t w = Le32(h + 18), hgt = Le32(h + 22);
    // A BMP that stores a negative height for top-down rows reads here as a huge unsigned value
    // and fails the side check. With both sides at most 8192, the size sum below fits easily in 64
    // bits.
    if (w == 0 || hgt == 0 || w > CxImage::kMaxSide || hgt > CxImage::kMaxSide)
        return false;
    const std::uint64_t expected = kBmpHeaderBytes + BmpStride(w) * hgt;
    // Both the header's size field and the real file size must equal the header plus the padded
    // rows: a 5 x 2 picture needs 54 + 16 * 2 = 86 bytes.
    return Le32(h + 2) == expected && static_cast<std::uint64_t>(st.st_size) == expected;
}
