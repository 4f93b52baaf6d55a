/*
 * Reads a RIFF/WAVE file's header and then its samples. Open walks the chunks in file order, keeps
 * the format's fields and stops at the data chunk with the file positioned at its first sample and
 * the frame count set. Read then turns interleaved little-endian integer samples into one float
 * plane per channel, counting down the frames left. Read relies on a successful Open; the device
 * and inode kept by Open let a caller tell whether another path names the same file.
 */
#include "tools/aacenc32/wav_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aacenc {
namespace {

// The top byte is widened to 32 bits before its shift, so a byte of 0x80 or more never shifts into
// an int's sign bit.
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

WavInput::~WavInput() {
    if (file_)
        std::fclose(file_);
}

bool WavInput::Open(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // fstat runs on the open descriptor, not the path, so the check applies to exactly the file
    // that will be read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error_ = path + " is not a regular file";
        return false;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // After fdopen succeeds the stream owns the descriptor; the error returns below leave file_
    // set, and the destructor closes it.
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // The size seen at open bounds the data chunk and the skips below.
    const std::uint64_t fileSize = st.st_size;

    unsigned char riff[12];
    if (std::fread(riff, 1, 12, file_) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error_ = path + " is not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    // Offset of the next unread byte, just past the 12-byte RIFF header.
    std::uint64_t pos = 12;
    for (;;) {
        unsigned char head[8];
        if (std::fread(head, 1, 8, file_) != 8) {
            // Running out of chunk headers names whichever chunk is still missing.
            error_ = haveFormat ? path + " has no data chunk" : path + " has no format chunk";
            return false;
        }
        pos += 8;
        const std::uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // 16 bytes hold every field read below (offsets 0 to 15); the upper bound limits the
            // allocation a header can ask for.
            if (size < 16 || size > 1024) {
                error_ = path + " has a malformed format chunk";
                return false;
            }
            std::vector<unsigned char> fmt(size);
            if (std::fread(fmt.data(), 1, size, file_) != size) {
                error_ = path + " is truncated in its format chunk";
                return false;
            }
            pos += size;
            // RIFF pads each odd-sized chunk with one byte, which is consumed so the next header
            // lines up.
            if (size & 1) {
                std::fgetc(file_);
                ++pos;
            }
            std::uint16_t tag = Le16(&fmt[0]);
            channels_ = Le16(&fmt[2]);
            rate_ = static_cast<int>(Le32(&fmt[4]));
            blockAlign_ = Le16(&fmt[12]);
            bits_ = Le16(&fmt[14]);
            if (tag == kFormatExtensible) {
                // The sub-format GUID starts with the format tag.
                if (size < 40) {
                    error_ = path + " has a malformed extensible format chunk";
                    return false;
                }
                tag = Le16(&fmt[24]);
            }
            if (tag != kFormatPcm) {
                error_ = path + " is not integer PCM (format tag " + std::to_string(tag) + ")";
                return false;
            }
            // blockAlign must equal the bytes of one frame, so Read's stride matches the samples:
            // stereo 24-bit gives 2 * 24 / 8 = 6, and any other value is refused.
            if (channels_ < 1 || channels_ > 8 || rate_ <= 0 ||
                (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) ||
                blockAlign_ != channels_ * bits_ / 8) {
                error_ = path + " has an unsupported PCM layout (" + std::to_string(channels_) +
                         " channels, " + std::to_string(bits_) + " bits, block " +
                         std::to_string(blockAlign_) + ")";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) {
                error_ = path + " has its data before its format chunk";
                return false;
            }
            // Writers that stream leave the size open; take what the file holds.
            std::uint64_t bytes = size;
            // With fileSize 1000 and pos 44, a size of 0, 0xFFFFFFFF or 2000 becomes 956 bytes,
            // while a size of 500 that fits is kept.
            if (fileSize >= pos && (size == 0 || size == 0xFFFFFFFFu || pos + size > fileSize))
                bytes = fileSize - pos;
            // Division drops a trailing partial frame: 957 bytes at blockAlign 4 give 239 frames.
            frames_ = framesLeft_ = bytes / blockAlign_;
            return true;
        } else {
            const std::uint64_t skip = size + (size & 1);
            // The skip includes the pad byte; a fileSize of 0 disables this check and leaves the
            // seek to decide.
            if (fileSize && pos + skip > fileSize) {
                error_ = path + " is truncated";
                return false;
            }
            if (std::fseek(file_, static_cast<long>(skip), SEEK_CUR) != 0) {
                error_ = path + " is truncated";
                return false;
            }
            pos += skip;
        }
    }
}

long WavInput::Read(float* const* planes, int maxFrames) {
    // Bounded by framesLeft_, so reading never runs into chunks that follow the sample data.
    const std::uint64_t want = std::min<std::uint64_t>(maxFrames, framesLeft_);
    if (want == 0)
        return 0;
    buffer_.resize(want * blockAlign_);
    // With blockAlign_ as the element size, fread counts whole frames only.
    const size_t got = std::fread(buffer_.data(), blockAlign_, want, file_);
    if (got < want) {
        // The header (or the file's size when the encode began) promised more:
        // the file was cut short while it was being read.
        error_ = std::ferror(file_) ? std::string("read error: ") + std::strerror(errno)
                                    : std::string("the data ends before the size its header gives");
        // Zeroed so every later call returns 0 instead of reading again.
        framesLeft_ = 0;
        return -1;
    }
    framesLeft_ -= got;
    const unsigned char* p = buffer_.data();
    const int bytes = bits_ / 8;
    for (size_t i = 0; i < got; ++i) {
        for (int c = 0; c < channels_; ++c, p += bytes) {
            float v;
            switch (bytes) {
            case 1:
                // 8-bit samples are unsigned around 128: 0 gives -1 and 255 gives 127/128.
                v = (static_cast<int>(p[0]) - 128) / 128.0f;
                break;
            case 2:
                v = static_cast<std::int16_t>(Le16(p)) / 32768.0f;
                break;
            case 3: {
                // The 24-bit value is sign-extended by hand: bytes FF FF FF give 0xFFFFFF, minus
                // 0x1000000, which is -1.
                std::int32_t s = p[0] | (p[1] << 8) | (p[2] << 16);
                if (s & 0x800000)
                    s -= 0x1000000;
                v = s / 8388608.0f;
                break;
            }
            default:
                // The division is done in double before narrowing to float.
                v = static_cast<float>(static_cast<std::int32_t>(Le32(p)) / 2147483648.0);
                break;
            }
            // Deinterleaving: sample c of frame i goes to plane c at index i.
            planes[c][i] = v;
        }
    }
    return static_cast<long>(got);
}

} // namespace aacenc
