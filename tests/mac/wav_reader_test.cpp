/*
 * Checks the WAV parser against buffers built chunk by chunk with the builder helpers. Valid
 * layouts must give the right format, data offset and whole-block count. Malformed buffers must
 * throw a WavError whose text contains a given phrase. pcmToInt must turn 8-, 16- and 24-bit
 * samples into signed integers. The expected offsets are worked out by hand from chunk sizes, so
 * changing a row's chunks means recomputing its dataOffset.
 */
#include <gtest/gtest.h>

#include "tests/mac/wav_builder.h"
#include "tools/mac/src/wav_reader.h"

using namespace mactest;
using quintrel::mac::parseWavBuffer;
using quintrel::mac::WavError;
using quintrel::mac::WavLayout;

namespace {

// Returns n bytes of the non-constant pattern i*7+1, cut to a byte (1, 8, 15, ...), to fill data
// chunks.
Bytes ramp(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

// Builds a chunk whose declared size is `size` instead of the length of `body`; the tables below
// use it for zero, all-ones and overrunning sizes.
Chunk sized(std::string id, Bytes body, std::uint32_t size) {
    Chunk c{std::move(id), std::move(body)};
    c.overrideSize = true;
    c.size = size;
    return c;
}

// One expected parse: the channels, bits, offset of the first sample byte, whole blocks found, and
// whether the data size was treated as streamed.
struct LayoutCase {
    const char* name;
    Bytes wav;
    unsigned channels, bits;
    std::uint64_t dataOffset, blocks;
    bool streamed;
};

} // namespace

// Valid files: the reader must find the samples wherever the chunks are.
TEST(WavReader, FindsAudioInEveryLayout) {
    const Bytes pcm = ramp(600);
    const Bytes fmt16s = fmtBody(2, 16, 44100);
    const Bytes list = {'I', 'N', 'F', 'O', 'x'}; // odd size: padded
    // A block is channels times bytes per sample, so 600 bytes give 600/(2*2)=150, 600/(1*1)=600
    // and 600/(2*3)=100 blocks, and 605 bytes give 100 blocks with 5 left over. An offset of 44 is
    // 12 (RIFF header) + 8 + 16 (fmt chunk) + 8 (data header). The 5-byte LIST body counts as 6,
    // giving 58, and a 40-byte extensible fmt body gives 68.
    const std::vector<LayoutCase> cases = {
        {"plain 16-bit stereo", simpleWav(2, 16, 44100, pcm), 2, 16, 44, 150, false},
        {"8-bit mono", simpleWav(1, 8, 8000, pcm), 1, 8, 44, 600, false},
        {"24-bit stereo", simpleWav(2, 24, 96000, pcm), 2, 24, 44, 100, false},
        {"data before fmt", riff({{"data", pcm}, {"fmt ", fmt16s}}), 2, 16, 20, 150, false},
        {"odd chunk padded before fmt", riff({{"LIST", list}, {"fmt ", fmt16s}, {"data", pcm}}), 2,
         16, 12 + 8 + 6 + 8 + 16 + 8, 150, false},
        {"extensible PCM", riff({{"fmt ", fmtBody(2, 24, 48000, true)}, {"data", pcm}}), 2, 24,
         12 + 8 + 40 + 8, 100, false},
        {"data size 0, streamed", riff({{"fmt ", fmt16s}, sized("data", pcm, 0)}), 2, 16, 44, 150,
         true},
        {"data size past the end", riff({{"fmt ", fmt16s}, sized("data", pcm, 0xffffffff)}), 2, 16,
         44, 150, true},
        {"trailing partial block dropped", simpleWav(2, 24, 48000, ramp(605)), 2, 24, 44, 100,
         false},
        {"empty data chunk followed by metadata",
         riff({{"fmt ", fmt16s}, {"data", {}}, {"LIST", list}}), 2, 16, 44, 0, false},
        {"metadata after the data", riff({{"fmt ", fmt16s}, {"data", pcm}, {"LIST", list}}), 2, 16,
         44, 150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavLayout l;
        ASSERT_NO_THROW(l = parseWavBuffer(c.wav));
        EXPECT_EQ(l.format.channels, c.channels);
        EXPECT_EQ(l.format.bitsPerSample, c.bits);
        EXPECT_EQ(l.dataOffset, c.dataOffset);
        EXPECT_EQ(l.blocks, c.blocks);
        // dataBytes holds whole blocks only, so the 605-byte case reports 600.
        EXPECT_EQ(l.dataBytes, c.blocks * l.format.blockAlign());
        // A declared data size of 0 or one past the buffer counts as streamed, and the blocks are
        // counted from the 600 bytes actually present.
        EXPECT_EQ(l.streamed, c.streamed);
    }
}

TEST(WavReader, RejectsMalformedFiles) {
    const Bytes pcm = ramp(64);
    const Bytes good = simpleWav(2, 16, 44100, pcm);
    // 30 bytes stop inside the fmt body, which spans bytes 20 to 36; 16 bytes stop inside the fmt
    // chunk header, which spans bytes 12 to 20.
    Bytes truncatedHeader(good.begin(), good.begin() + 30);
    Bytes badMagic = good;
    badMagic[0] = 'X';
    Bytes notWave = good;
    // Byte 8 is the first letter of the form type, so the buffer no longer reads WAVE.
    notWave[8] = 'A';
    Bytes rifx = good;
    // Byte 3 turns the RIFF tag into RIFX, which has a message of its own.
    rifx[3] = 'X';
    struct Bad {
        const char* name;
        Bytes wav;
        const char* message; // part of the expected error text
    };
    // Each row matches only a substring of the error text, so rewording must keep these phrases. A
    // fmt chunk that claims 0x7fffffff bytes counts as a truncated fmt. A LIST chunk that claims
    // 1000 bytes before fmt runs past the end.
    const std::vector<Bad> cases = {
        {"empty file", {}, "too short"},
        {"header cut inside fmt", truncatedHeader, "truncated fmt"},
        {"cut inside a chunk header", Bytes(good.begin(), good.begin() + 16), "chunk header"},
        {"not RIFF", badMagic, "RIFF"},
        {"not WAVE", notWave, "RIFF"},
        {"big-endian RIFX", rifx, "RIFX"},
        {"no fmt chunk", riff({{"data", pcm}}), "no fmt"},
        {"no data chunk", riff({{"fmt ", fmtBody(2, 16, 44100)}}), "no data"},
        {"fmt too small", riff({{"fmt ", Bytes(14, 0)}, {"data", pcm}}), "too small"},
        {"absurd fmt size", riff({sized("fmt ", fmtBody(2, 16, 44100), 0x7fffffff)}),
         "truncated fmt"},
        {"float", riff({{"fmt ", fmtBody(2, 32, 44100, false, 3)}, {"data", pcm}}),
         "floating-point"},
        {"extensible float", riff({{"fmt ", fmtBody(2, 32, 44100, true, 1, -1, 3)}, {"data", pcm}}),
         "floating-point"},
        {"ADPCM", riff({{"fmt ", fmtBody(2, 4, 44100, false, 2, 2048)}, {"data", pcm}}),
         "not a PCM"},
        {"zero channels", riff({{"fmt ", fmtBody(0, 16, 44100)}, {"data", pcm}}), "zero channels"},
        {"three channels", riff({{"fmt ", fmtBody(3, 16, 44100)}, {"data", pcm}}),
         "mono and stereo"},
        {"12 bits", riff({{"fmt ", fmtBody(1, 12, 44100, false, 1, 2)}, {"data", pcm}}),
         "bits per sample"},
        {"32 bits", riff({{"fmt ", fmtBody(2, 32, 44100)}, {"data", pcm}}), "bits per sample"},
        {"zero sample rate", riff({{"fmt ", fmtBody(2, 16, 0)}, {"data", pcm}}), "sample rate"},
        {"wrong block align", riff({{"fmt ", fmtBody(2, 16, 44100, false, 1, 3)}, {"data", pcm}}),
         "block align"},
        {"chunk before fmt runs past the end",
         riff({sized("LIST", {1, 2, 3, 4}, 1000), {"fmt ", fmtBody(2, 16, 44100)}}),
         "past the end"},
        {"streamed data before fmt",
         riff({sized("data", pcm, 0xffffffff), {"fmt ", fmtBody(2, 16, 44100)}}),
         "precede streamed"},
        {"two fmt chunks",
         riff({{"fmt ", fmtBody(2, 16, 44100)}, {"fmt ", fmtBody(1, 8, 8000)}, {"data", pcm}}),
         "more than one fmt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A parse that returns counts as a failure, and any exception other than WavError escapes
        // and fails the test.
        try {
            parseWavBuffer(c.wav);
            ADD_FAILURE() << "accepted";
        } catch (const WavError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(WavReader, ConvertsSamplesToSignedIntegers) {
    using quintrel::mac::pcmToInt;
    using quintrel::mac::WavFormat;
    const Bytes u8 = {0, 127, 128, 255};
    const Bytes s16 = {0x00, 0x80, 0xff, 0xff, 0xff, 0x7f, 0x01, 0x00};
    const Bytes s24 = {0x00, 0x00, 0x80, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x7f, 0x34, 0x12, 0x00};
    // The count is in blocks, so 4 mono 8-bit blocks and 2 stereo blocks each give 4 samples.
    // 8-bit input is unsigned and shifted by 128, so 0 becomes -128 and 255 becomes 127. Wider
    // input is little-endian two's complement, sign-extended, so bytes 00 80 become -32768 and fe
    // ff ff becomes -2.
    std::int32_t out[4];
    pcmToInt(u8.data(), 4, WavFormat{1, 8000, 8}, out);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 4),
              (std::vector<std::int32_t>{-128, -1, 0, 127}));
    pcmToInt(s16.data(), 2, WavFormat{2, 8000, 16}, out);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 4),
              (std::vector<std::int32_t>{-32768, -1, 32767, 1}));
    pcmToInt(s24.data(), 2, WavFormat{2, 8000, 24}, out);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + 4),
              (std::vector<std::int32_t>{-8388608, -2, 8388607, 0x1234}));
}
