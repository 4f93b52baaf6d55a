/*
 * Parses a RIFF/WAVE file held behind a ByteSource and converts its PCM bytes to signed samples.
 * parseWav walks the chunks after the 12-byte RIFF header and hands the first fmt chunk to
 * parseFmt for validation. It records where the first data chunk's samples start and how many
 * whole sample frames it holds. A data chunk whose size is 0 or too large is taken as streamed and
 * runs to the end of the file, with isChunkList telling that case apart from a true empty chunk.
 * pcmToInt then turns any run of those bytes into 32-bit samples.
 */
#include "tools/mac/src/wav_reader.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace quintrel::mac {

// Tests offset before n so offset + n is never formed: with 10 bytes, offset 8 and n 3, the check
// 3 > 2 throws.
void MemorySource::read(std::uint64_t offset, void* dst, std::size_t n) const {
    if (offset > bytes_.size() || n > bytes_.size() - offset)
        throw WavError("internal error: read outside the input buffer");
    std::memcpy(dst, bytes_.data() + offset, n);
}

namespace {

// Little-endian 16-bit read.
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before shifting, so the top byte lands in bit 31 of an unsigned value.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool idIs(const std::uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// Chunk ids must be printable ASCII, 0x20 to 0x7e, for the chunk walk to accept them.
bool printableId(const std::uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7e)
            return false;
    return true;
}

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatFloat = 0x0003;
constexpr std::uint16_t kFormatExtensible = 0xfffe;
constexpr std::uint32_t kMaxSampleRate = 0x7fffffff;

// Tail of the KSDATAFORMAT_SUBTYPE_PCM GUID; its first two bytes carry the format tag.
constexpr std::array<std::uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// Reads the fixed fields at offsets 0 (format tag), 2 (channels), 4 (rate), 12 (block align) and
// 14 (bits); the bytes at offset 8 are not read.
WavFormat parseFmt(const std::uint8_t* p, std::uint32_t size) {
    if (size < 16)
        throw WavError("fmt chunk is too small (" + std::to_string(size) + " bytes)");
    std::uint16_t tag = le16(p);
    WavFormat f;
    f.channels = le16(p + 2);
    f.sampleRate = le32(p + 4);
    unsigned blockAlign = le16(p + 12);
    f.bitsPerSample = le16(p + 14);

    // The extension needs 40 bytes: 16 base bytes, a 2-byte extension size that must be at least
    // 22, valid bits at 18, and the sub-format at 24, whose first two bytes are its tag and whose
    // rest must match kGuidTail.
    if (tag == kFormatExtensible) {
        if (size < 40 || le16(p + 16) < 22)
            throw WavError("WAVE_FORMAT_EXTENSIBLE fmt chunk is too small");
        unsigned validBits = le16(p + 18);
        std::uint16_t subTag = le16(p + 24);
        if (std::memcmp(p + 26, kGuidTail.data(), kGuidTail.size()) != 0)
            throw WavError("WAVE_FORMAT_EXTENSIBLE with an unknown sub-format");
        if (subTag == kFormatFloat)
            throw WavError("floating-point WAV is not supported (PCM only)");
        if (subTag != kFormatPcm)
            throw WavError("WAVE_FORMAT_EXTENSIBLE sub-format is not PCM");
        // Fewer valid bits than the container are accepted; samples are still read at the
        // container size.
        if (validBits > f.bitsPerSample)
            throw WavError("valid bits per sample exceed the container size");
    } else if (tag == kFormatFloat) {
        throw WavError("floating-point WAV is not supported (PCM only)");
    } else if (tag != kFormatPcm) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "not a PCM WAV (format tag 0x%04x)", tag);
        throw WavError(buf);
    }

    if (f.channels == 0)
        throw WavError("WAV declares zero channels");
    if (f.channels > 2)
        throw WavError("only mono and stereo are supported (input has " +
                       std::to_string(f.channels) + " channels)");
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24)
        throw WavError("unsupported bits per sample: " + std::to_string(f.bitsPerSample) +
                       " (8, 16 or 24 are supported)");
    if (f.sampleRate == 0 || f.sampleRate > kMaxSampleRate)
        throw WavError("invalid sample rate: " + std::to_string(f.sampleRate));
    // The declared block align must equal the one WavFormat derives from the other fields, since
    // sample offsets are computed from the derived value.
    if (blockAlign != f.blockAlign())
        throw WavError("inconsistent block align " + std::to_string(blockAlign) + " (expected " +
                       std::to_string(f.blockAlign()) + ")");
    return f;
}

// True when [pos, end) is exactly a sequence of well-formed chunks. Used to tell a truly
// empty data chunk that is followed by other chunks from a streamed one (size left at 0).
bool isChunkList(const ByteSource& src, std::uint64_t pos, std::uint64_t end) {
    // A chunk's pad byte is counted only when more bytes follow: a 5-byte chunk at 0 ends at 13,
    // or at 14 if the range goes on.
    while (pos < end) {
        if (end - pos < 8)
            return false;
        std::uint8_t h[8];
        src.read(pos, h, 8);
        if (!printableId(h))
            return false;
        std::uint64_t next = pos + 8 + le32(h + 4);
        if (next > end)
            return false;
        if (next < end && (le32(h + 4) & 1))
            ++next;
        pos = next;
    }
    return true;
}

} // namespace

// Stops as soon as both fmt and data have been seen, so chunks after them are never read.
WavLayout parseWav(const ByteSource& src) {
    const std::uint64_t size = src.size();
    if (size < 12)
        throw WavError("not a WAV file: too short for a RIFF header");
    std::uint8_t riff[12];
    src.read(0, riff, 12);
    if (idIs(riff, "RIFX"))
        throw WavError("big-endian (RIFX) WAV is not supported");
    if (!idIs(riff, "RIFF") || !idIs(riff + 8, "WAVE"))
        throw WavError("not a WAV file: missing RIFF/WAVE header");

    bool haveFmt = false;
    bool haveData = false;
    WavLayout out;
    std::uint64_t dataSize = 0;

    std::uint64_t pos = 12;
    // Each pass needs a whole 8-byte chunk header; fewer remaining bytes end the walk.
    while (size - pos >= 8) {
        std::uint8_t h[8];
        src.read(pos, h, 8);
        const std::uint32_t csize = le32(h + 4);
        const std::uint64_t body = pos + 8;
        const std::uint64_t avail = size - body;

        if (idIs(h, "fmt ")) {
            if (csize > avail)
                throw WavError("truncated fmt chunk");
            // The cap matches the stack buffer the body is copied into.
            if (csize > 4096)
                throw WavError("fmt chunk is implausibly large (" + std::to_string(csize) +
                               " bytes)");
            if (haveFmt)
                throw WavError("WAV has more than one fmt chunk");
            std::uint8_t buf[4096];
            src.read(body, buf, csize);
            out.format = parseFmt(buf, csize);
            haveFmt = true;
        } else if (idIs(h, "data") && !haveData) {
            haveData = true;
            out.dataOffset = body;
            // Streamed when the size runs past the file, or when it is 0 while the bytes after it
            // do not parse as chunks; a size of 0 followed by valid chunks is a real empty chunk.
            bool streamed = csize > avail || (csize == 0 && !isChunkList(src, body, size));
            if (streamed) {
                // A writer that could not seek back left the size at 0 (or 0xffffffff):
                // the samples run to the end of the file.
                out.streamed = avail > 0;
                dataSize = avail;
                // The streamed case ends the walk, so a fmt chunk could not be found later.
                if (!haveFmt)
                    throw WavError("fmt chunk must precede streamed audio data");
                break;
            }
            dataSize = csize;
        } else if (csize > avail) {
            if (haveData && haveFmt)
                break; // damaged trailing metadata after the audio: ignore it
            throw WavError("truncated WAV: chunk '" +
                           std::string(printableId(h) ? std::string(h, h + 4) : "????") +
                           "' runs past the end of the file");
        }
        if (haveFmt && haveData)
            break;
        // A body of odd length is followed by one pad byte: a 7-byte chunk at 12 moves pos to 12 +
        // 8 + 8 = 28.
        std::uint64_t len = idIs(h, "data") ? dataSize : csize;
        pos = body + len + (len & 1);
        // A chunk claiming to run past the end stops the walk; the checks below then report what
        // is missing.
        if (pos > size)
            break;
    }

    // Leaving the loop with pos < size means 1 to 7 bytes remained, too few for a chunk header.
    if ((!haveFmt || !haveData) && pos < size)
        throw WavError("truncated WAV: the file ends inside a chunk header");
    if (!haveFmt)
        throw WavError("WAV has no fmt chunk");
    if (!haveData)
        throw WavError("WAV has no data chunk");

    const unsigned align = out.format.blockAlign();
    // Whole sample frames only: 1003 bytes at block align 4 give 250 blocks and 1000 bytes, and
    // the partial frame is dropped.
    out.blocks = dataSize / align;
    out.dataBytes = out.blocks * align;
    out.partialBlockDropped = out.dataBytes != dataSize;
    return out;
}

WavLayout parseWavBuffer(std::span<const std::uint8_t> bytes) {
    MemorySource src(bytes);
    return parseWav(src);
}

// out must hold blocks * channels values; samples are read interleaved, in file order.
void pcmToInt(const std::uint8_t* pcm, std::size_t blocks, const WavFormat& fmt,
              std::int32_t* out) {
    const std::size_t n = blocks * fmt.channels;
    switch (fmt.bitsPerSample) {
    case 8:
        // 8-bit PCM is unsigned: 0 becomes -128, 128 becomes 0 and 255 becomes 127.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int32_t>(pcm[i]) - 128;
        break;
    case 16:
        // The int16 cast supplies the sign: 0xffff becomes -1.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int16_t>(le16(pcm + 2 * i));
        break;
    case 24:
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = pcm + 3 * i;
            std::uint32_t v = p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
            // Shifting the 24-bit value to the top and arithmetic-shifting it back copies bit 23
            // into the upper bits: 0xffffff becomes -1, while 0x7fffff stays 8388607.
            out[i] = static_cast<std::int32_t>(v << 8) >> 8;
        }
        break;
    default:
        // parseFmt admits only 8, 16 and 24 bits, so this guards direct calls with other formats.
        throw WavError("unsupported bits per sample");
    }
}

} // namespace quintrel::mac
