// End-to-end tests of the mac program: encode generated WAV files, decode the result with
// FFmpeg (an independent reader) and compare the samples bit for bit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "tests/mac/process.h"
#include "tests/mac/wav_builder.h"

using namespace mactest;
namespace fs = std::filesystem;

namespace {

// The compression levels every round trip encodes at, each passed to the encoder as "-c" plus the
// number; kLevels[i] also labels the i-th decoded result in roundTrip.
constexpr int kLevels[] = {1000, 2000, 3000, 4000};
// Signal lengths are built from this block count to land just past frame borders, e.g. 2 *
// kBlocksPerFrame + 777 gives two full frames and a 777-block third.
constexpr std::size_t kBlocksPerFrame = 73728 * 4;

// Writes the bytes as they are in binary mode, replacing any existing file; the stream is flushed
// and closed when f leaves scope, before the caller starts a program on it.
void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Largest positive value of a signed sample of that width: 8 bits gives 127, 16 gives 32767, 24
// gives 8388607; the negative extreme used below is -fullScale - 1.
std::int32_t fullScale(int bits) {
    return (1 << (bits - 1)) - 1;
}

// Deterministic pseudo-random generator (64-bit LCG), so fixtures are reproducible.
struct Lcg {
    // Generator state, brace-initialised with the seed, so each generator restarts the same
    // sequence on every call.
    std::uint64_t s;
    std::uint32_t next() {
        // Wraps modulo 2^64 through unsigned arithmetic; only the upper 32 bits are returned,
        // since the low bits of such a generator repeat with short periods.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(s >> 32);
    }
    // Uniform in [-amp, amp].
    std::int32_t uniform(std::int32_t amp) {
        // Maps next() onto 2*amp+1 values and shifts down by amp: amp = 2 takes next() % 5, in
        // 0..4, to -2..2. At 24-bit full scale 2*amp+1 is 16777215, still inside uint32.
        return static_cast<std::int32_t>(next() % (2u * static_cast<std::uint32_t>(amp) + 1)) - amp;
    }
};

using Generator =
    std::function<std::vector<std::int32_t>(int channels, int bits, std::size_t blocks)>;

// Music-like: two partials per channel with an envelope plus low-level noise.
std::vector<std::int32_t> tones(int channels, int bits, std::size_t blocks) {
    // Interleaved layout: the sample of block i, channel c sits at i * channels + c.
    std::vector<std::int32_t> s(blocks * channels);
    Lcg rng{42};
    // The envelope is at most 1 and the two partials sum to at most 1.5, so amp * v / 1.5 stays
    // within 0.45 of full scale, leaving room for the added noise.
    const double amp = fullScale(bits) * 0.45;
    for (std::size_t i = 0; i < blocks; ++i)
        for (int c = 0; c < channels; ++c) {
            // Time assumes 44100 Hz whatever rate the WAV header later states; only the sample
            // values matter for a bit-exact comparison.
            const double t = static_cast<double>(i) / 44100.0;
            const double env = 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
            const double v = env * (std::sin(2 * M_PI * (220 + 110 * c) * t) +
                                    0.5 * std::sin(2 * M_PI * (1330 + 70 * c) * t));
            // The noise amplitude is fullScale/200 + 1, so at 8 bits, where 127/200 is 0 in
            // integer division, the signal still gets noise of ±1.
            s[i * channels + c] =
                static_cast<std::int32_t>(amp * v / 1.5) + rng.uniform(fullScale(bits) / 200 + 1);
        }
    return s;
}

// Bit depth is ignored: zero is silence at every width in this signed representation.
std::vector<std::int32_t> silence(int channels, int, std::size_t blocks) {
    return std::vector<std::int32_t>(blocks * channels, 0);
}

// Independent full-scale white noise on every channel, hitting both extremes.
std::vector<std::int32_t> noise(int channels, int bits, std::size_t blocks) {
    std::vector<std::int32_t> s(blocks * channels);
    Lcg rng{7};
    // Named fs locally, which hides the filesystem namespace alias inside this function.
    const std::int32_t fs = fullScale(bits);
    for (auto& v : s)
        v = rng.uniform(fs);
    // Forces both extremes into the first two samples; with two samples or fewer (one stereo
    // block, as in single_sample_stereo24) the check fails and the values stay random.
    if (s.size() > 2) {
        s[0] = fs;
        s[1] = -fs - 1;
    }
    return s;
}

// Full-scale square wave, opposite phase on the right channel.
std::vector<std::int32_t> square(int channels, int bits, std::size_t blocks) {
    std::vector<std::int32_t> s(blocks * channels);
    // The positive and negative extremes, e.g. 32767 and -32768 at 16 bits.
    const std::int32_t hi = fullScale(bits), lo = -fullScale(bits) - 1;
    for (std::size_t i = 0; i < blocks; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = ((i / 50) % 2 == static_cast<std::size_t>(c)) ? hi : lo;
    return s;
}

// Identical channels (coded as pseudo-stereo).
std::vector<std::int32_t> dualMono(int channels, int bits, std::size_t blocks) {
    // One mono tone of the full length; each output block repeats its sample on all channels, so
    // with two channels s[4] and s[5] both come from m[2].
    auto m = tones(1, bits, blocks);
    std::vector<std::int32_t> s(blocks * channels);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = m[i / channels];
    return s;
}

// First frame silent, the rest music: frames take different paths in one file.
std::vector<std::int32_t> silenceThenTones(int channels, int bits, std::size_t blocks) {
    // Tones are generated first and then overwritten, so blocks after the first frame keep exactly
    // the values they would have without the silence.
    auto s = tones(channels, bits, blocks);
    // The zeroed prefix is clamped to the signal length, so a signal shorter than one frame
    // becomes silent entirely instead of being written past its end.
    std::fill(s.begin(),
              s.begin() + static_cast<std::ptrdiff_t>(std::min(blocks, kBlocksPerFrame) * channels),
              0);
    return s;
}

const char* rawFormat(int bits) {
    // FFmpeg raw sample format matching how a WAV stores that width: 8-bit samples are unsigned,
    // wider ones signed little-endian; any width other than 8 or 16 is read as 24.
    return bits == 8 ? "u8" : bits == 16 ? "s16le" : "s24le";
}

class MacTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so tmpl then holds
        // the real path.
        char tmpl[] = "/tmp/mac-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Inputs and encoder outputs go to work, while FFmpeg's decoded files and process logs go
        // to logs, so listing() sees only what the encoder leaves behind.
        dir_ = root_ / "work";
        logs_ = root_ / "logs";
        fs::create_directories(dir_);
        fs::create_directories(logs_);
    }
    // Removes the whole tree, including any files a failed test left.
    void TearDown() override { fs::remove_all(root_); }

    // Default run: scratch space in logs_, with no working folder or time limit given.
    RunResult run(const std::vector<std::string>& args) { return mactest::run(args, logs_); }
    RunResult run(const std::vector<std::string>& args, const fs::path& scratch,
                  const std::string& cwd, int timeoutMs) {
        return mactest::run(args, scratch, cwd, timeoutMs);
    }

    RunResult mac(const fs::path& in, const fs::path& out, int level) {
        // The level goes in as one argument after input and output, e.g. level 2000 gives
        // "-c2000".
        return run({MAC_EXE, in.string(), out.string(), "-c" + std::to_string(level)});
    }

    // Decodes with FFmpeg (CRC checking on, errors fatal) to raw samples in WAV layout.
    // One FFmpeg run decodes all the files, to keep process start-ups down.
    std::vector<Bytes> decode(const std::vector<fs::path>& apes, int bits) {
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error"};
        for (const auto& ape : apes)
            args.insert(args.end(), {"-err_detect", "crccheck+explode", "-i", ape.string()});
        for (std::size_t i = 0; i < apes.size(); ++i)
            args.insert(args.end(), {"-map", std::to_string(i) + ":a", "-f", rawFormat(bits), "-y",
                                     (logs_ / ("decoded" + std::to_string(i) + ".raw")).string()});
        const RunResult r = run(args);
        // EXPECT rather than ASSERT, because ASSERT macros need a function returning void; the
        // files are read below either way.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < apes.size(); ++i) {
            const std::string s =
                slurp((logs_ / ("decoded" + std::to_string(i) + ".raw")).string());
            out.emplace_back(s.begin(), s.end());
        }
        return out;
    }
    Bytes decode(const fs::path& ape, int bits) {
        return decode(std::vector<fs::path>{ape}, bits)[0];
    }

    // Encodes `pcm` at every level and checks FFmpeg returns exactly the same samples.
    void roundTrip(int channels, int bits, const Bytes& pcm, int rate = 44100) {
        // One input WAV serves all levels; each level gets its own outNNNN.ape so that a single
        // FFmpeg run can decode them together.
        const fs::path wav = dir_ / "in.wav";
        writeFile(wav, simpleWav(channels, bits, rate, pcm));
        std::vector<fs::path> apes;
        for (int level : kLevels) {
            apes.push_back(dir_ / ("out" + std::to_string(level) + ".ape"));
            const RunResult r = mac(wav, apes.back(), level);
            // Stops at the first level the encoder rejects, before any decoding.
            ASSERT_EQ(r.exitCode, 0) << "level " << level << ": " << r.err;
        }
        const std::vector<Bytes> got = decode(apes, bits);
        for (std::size_t i = 0; i < apes.size(); ++i) {
            // Names the level in any failure below; apes and kLevels share the same order.
            SCOPED_TRACE("level " + std::to_string(kLevels[i]));
            // The size check comes first, so a length difference stops this level before the
            // bytewise comparison.
            ASSERT_EQ(got[i].size(), pcm.size());
            EXPECT_TRUE(got[i] == pcm) << "decoded samples differ";
        }
    }

    // Every entry of the work folder (catches leftover temporary files).
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        // Sorted so the tests can compare against a fixed list whatever the directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_, dir_, logs_;
};

struct Format {
    int channels;
    int bits;
};

// Lets googletest print a Format parameter in failure messages, e.g. "2ch/24bit".
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.channels << "ch/" << f.bits << "bit";
}

class MacFormats : public MacTest, public ::testing::WithParamInterface<Format> {};

TEST_P(MacFormats, RoundTripsMusicAtEveryLevel) {
    const auto [channels, bits] = GetParam();
    // Long enough for the filters' history buffers to wrap many times.
    roundTrip(channels, bits, pcmBytes(tones(channels, bits, 30000), bits));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, MacFormats,
                         ::testing::Values(Format{1, 8}, Format{2, 8}, Format{1, 16}, Format{2, 16},
                                           Format{1, 24}, Format{2, 24}),
                         [](const auto& info) {
                             // Gives test names such as mono8 or stereo24; googletest allows only
                             // letters, digits and underscores in them.
                             return std::string(info.param.channels == 1 ? "mono" : "stereo") +
                                    std::to_string(info.param.bits);
                         });

// One signal test: a display name, the generator, the WAV format and the length in blocks.
struct SignalCase {
    const char* name;
    Generator gen;
    Format format;
    std::size_t blocks;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class MacSignals : public MacTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(MacSignals, RoundTripsAtEveryLevel) {
    const SignalCase& c = GetParam();
    roundTrip(c.format.channels, c.format.bits,
              pcmBytes(c.gen(c.format.channels, c.format.bits, c.blocks), c.format.bits));
}

// Case names come from the name field and must be unique; the cases cover silence, full-scale
// extremes at each depth, single-block files and pseudo-stereo.
INSTANTIATE_TEST_SUITE_P(Signals, MacSignals,
                         ::testing::Values(SignalCase{"silence", silence, {2, 16}, 5000},
                                           SignalCase{"noise_stereo24", noise, {2, 24}, 6000},
                                           SignalCase{"noise_mono16", noise, {1, 16}, 6000},
                                           SignalCase{"noise_stereo8", noise, {2, 8}, 6000},
                                           SignalCase{"square_stereo16", square, {2, 16}, 5000},
                                           SignalCase{"square_mono24", square, {1, 24}, 5000},
                                           SignalCase{"single_sample_mono", tones, {1, 16}, 1},
                                           SignalCase{"single_sample_stereo24", noise, {2, 24}, 1},
                                           SignalCase{"pseudo_stereo", dualMono, {2, 16}, 4000},
                                           // Two full frames and a short third, one of them silent.
                                           SignalCase{"three_frames",
                                                      silenceThenTones,
                                                      {1, 8},
                                                      2 * kBlocksPerFrame + 777}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MacTest, AcceptsUnusualButValidWavLayouts) {
    const Bytes pcm = pcmBytes(tones(2, 24, 3000), 24);
    // A 5-byte body, an odd chunk size, placed between data and fmt in the second layout.
    const Bytes list = {'I', 'N', 'F', 'O', 'x'};
    Chunk streamed{"data", pcm};
    // The data chunk declares a size of 0 while still carrying all of pcm, so the encoder has to
    // take the samples that follow rather than the declared length.
    streamed.overrideSize = true;
    streamed.size = 0;
    // Each layout wraps the same 24-bit stereo samples, so every decode must equal pcm.
    const std::vector<std::pair<const char*, Bytes>> layouts = {
        {"extensible", riff({{"fmt ", fmtBody(2, 24, 48000, true)}, {"data", pcm}})},
        {"data first, odd chunk between",
         riff({{"data", pcm}, {"LIST", list}, {"fmt ", fmtBody(2, 24, 48000)}})},
        {"streamed", riff({{"fmt ", fmtBody(2, 24, 48000)}, streamed})},
    };
    for (const auto& [name, wav] : layouts) {
        SCOPED_TRACE(name);
        // Each layout overwrites in.wav and out.ape from the previous pass.
        writeFile(dir_ / "in.wav", wav);
        const RunResult r = mac(dir_ / "in.wav", dir_ / "out.ape", 2000);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(decode(dir_ / "out.ape", 24) == pcm);
    }
}

TEST_F(MacTest, FfprobeSeesDurationRateAndChannels) {
    const std::size_t blocks = kBlocksPerFrame + 1234; // two frames, short final frame
    writeFile(dir_ / "in.wav", simpleWav(2, 16, 22050, pcmBytes(tones(2, 16, blocks), 16)));
    ASSERT_EQ(mac(dir_ / "in.wav", dir_ / "out.ape", 1000).exitCode, 0);
    // Each field is checked below as a whole "key=value\n" line, so a value cannot match as the
    // prefix of a longer one, such as channels=2 against channels=22.
    const RunResult r =
        run({"ffprobe", "-v", "error", "-show_entries",
             "stream=codec_name,sample_rate,channels,duration_ts,bits_per_raw_sample", "-of",
             "default=noprint_wrappers=1", (dir_ / "out.ape").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("codec_name=ape\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sample_rate=22050\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channels=2\n"), std::string::npos) << r.out;
    // duration_ts must equal the block count, so the file must record the short last frame's exact
    // length.
    EXPECT_NE(r.out.find("duration_ts=" + std::to_string(blocks) + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("bits_per_raw_sample=16\n"), std::string::npos) << r.out;
}

TEST_F(MacTest, SeeksIntoLaterFrames) {
    const std::size_t blocks = 2 * kBlocksPerFrame + 5000;
    const Bytes pcm = pcmBytes(tones(1, 16, blocks), 16);
    writeFile(dir_ / "in.wav", simpleWav(1, 16, 44100, pcm));
    ASSERT_EQ(mac(dir_ / "in.wav", dir_ / "out.ape", 2000).exitCode, 0);
    // Start inside the third frame; FFmpeg seeks to that frame through the seek table.
    const std::size_t start = 2 * kBlocksPerFrame + 1000;
    const fs::path raw = logs_ / "seek.raw";
    // -ss before -i seeks on the input; start/44100 is the time of block 2 * kBlocksPerFrame +
    // 1000.
    const RunResult r = run({"ffmpeg", "-nostdin", "-v", "error", "-ss",
                             std::to_string(static_cast<double>(start) / 44100.0), "-i",
                             (dir_ / "out.ape").string(), "-f", "s16le", "-y", raw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string s = slurp(raw.string());
    const Bytes got(s.begin(), s.end());
    // Mono 16-bit is 2 bytes per block: blocks - start = 4000, so the output must be 8000 bytes,
    // which only a seek landing on the exact sample gives.
    ASSERT_EQ(got.size(), (blocks - start) * 2);
    // The expected data starts at byte 2 * start of pcm.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), pcm.begin() + 2 * start));
}

TEST_F(MacTest, RefusesBadInputAndLeavesNothingBehind) {
    const Bytes pcm = pcmBytes(tones(2, 16, 100), 16);
    Bytes truncated = simpleWav(2, 16, 44100, pcm);
    // Keeps only the first 30 bytes, listed below as a truncated header.
    truncated.resize(30);
    // Damaged files next to unsupported ones: format tag 3 (IEEE float), six channels, 20-bit
    // samples and an empty data chunk.
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"truncated header", truncated},
        {"not a WAV", Bytes(1000, 'x')},
        {"float", riff({{"fmt ", fmtBody(2, 32, 44100, false, 3)}, {"data", pcm}})},
        {"six channels", riff({{"fmt ", fmtBody(6, 16, 44100)}, {"data", pcm}})},
        {"20 bits", riff({{"fmt ", fmtBody(1, 20, 44100, false, 1, 3)}, {"data", pcm}})},
        {"empty data chunk", simpleWav(2, 16, 44100, {})},
    };
    for (const auto& [name, wav] : inputs) {
        SCOPED_TRACE(name);
        writeFile(dir_ / "bad.wav", wav);
        const RunResult r = mac(dir_ / "bad.wav", dir_ / "out.ape", 2000);
        // Exit code 1 marks refused input; the message must name the input file, and the folder
        // must hold only bad.wav, so no partial or temporary output survives.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("bad.wav: "), std::string::npos) << r.err;
        EXPECT_EQ(listing(), std::vector<std::string>{"bad.wav"});
        // Removed so the folder is empty again before the checks after the loop.
        fs::remove(dir_ / "bad.wav");
    }
    // Missing input and an output folder that does not exist.
    RunResult r = mac(dir_ / "missing.wav", dir_ / "out.ape", 2000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.wav"), std::string::npos);
    writeFile(dir_ / "in.wav", simpleWav(2, 16, 44100, pcm));
    // An output inside a folder that does not exist; the error must name that folder, and only
    // in.wav may remain.
    r = mac(dir_ / "in.wav", dir_ / "nowhere" / "out.ape", 2000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nowhere"), std::string::npos);
    EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
}

TEST_F(MacTest, RefusesAFifoAndAnOutputThatIsItsInput) {
    const Bytes pcm = pcmBytes(tones(2, 16, 1000), 16);
    const Bytes wav = simpleWav(2, 16, 44100, pcm);
    writeFile(dir_ / "in.wav", wav);
    // in.wav becomes reachable under three names, so refusing every case means recognising the
    // same file under another name, not just an equal path.
    fs::create_symlink(dir_ / "in.wav", dir_ / "soft.wav");
    fs::create_hard_link(dir_ / "in.wav", dir_ / "hard.wav");
    // A FIFO with no other end: a blocking open of it for reading or writing waits until the other
    // side opens.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.wav").c_str(), 0600), 0);
    // A snapshot of the four entries; after every case the folder must be unchanged.
    const std::vector<std::string> before = listing();
    const std::pair<const char*, const char*> cases[] = {
        {"in.wav", "in.wav"},   {"in.wav", "soft.wav"},  {"in.wav", "hard.wav"},
        {"soft.wav", "in.wav"}, {"fifo.wav", "out.ape"}, {"in.wav", "fifo.wav"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(std::string(in) + " -> " + out);
        // A FIFO that blocks the program runs into the time limit.
        const RunResult r =
            run({MAC_EXE, (dir_ / in).string(), (dir_ / out).string(), "-c2000"}, logs_, {}, 10000);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The source bytes are compared with what was written, so an output written through a link
        // onto its own input is caught.
        EXPECT_TRUE(slurp((dir_ / "in.wav").string()) == std::string(wav.begin(), wav.end()))
            << "the source was changed";
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(MacTest, NamesBeginningWithADashAreFiles) {
    const Bytes pcm = pcmBytes(tones(1, 16, 3000), 16);
    writeFile(dir_ / "-in.wav", simpleWav(1, 16, 44100, pcm));
    // A file literally named -c1000, which matches the level syntax.
    writeFile(dir_ / "-c1000", simpleWav(1, 16, 44100, pcm));
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"-in.wav", "-out.ape", "-c2000"}, "-out.ape"},
        {{"-c2000", "--", "-in.wav", "-x.ape"}, "-x.ape"},
        {{"-c3000", "--", "-c1000", "-c.ape"}, "-c.ape"},
    };
    for (const auto& [args, out] : cases) {
        SCOPED_TRACE(out);
        std::vector<std::string> argv{MAC_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        // Runs inside dir_ so the relative dashed names resolve there, with a 60-second limit.
        const RunResult r = run(argv, logs_, dir_.string(), 60000);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(decode(dir_ / out, 16) == pcm);
    }
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"-c.ape", "-c1000", "-in.wav", "-out.ape", "-x.ape"}));
}

TEST_F(MacTest, ReplacesAnExistingOutput) {
    const Bytes pcm = pcmBytes(tones(1, 16, 2000), 16);
    writeFile(dir_ / "in.wav", simpleWav(1, 16, 44100, pcm));
    // A 10-byte non-APE file sits where the output goes.
    writeFile(dir_ / "out.ape", Bytes(10, 'z'));
    ASSERT_EQ(mac(dir_ / "in.wav", dir_ / "out.ape", 3000).exitCode, 0);
    EXPECT_TRUE(decode(dir_ / "out.ape", 16) == pcm);
    // No temporary file is left beside the replaced output.
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.wav", "out.ape"}));
}

TEST_F(MacTest, InterruptedEncodeLeavesNoFile) {
    writeFile(dir_ / "in.wav",
              simpleWav(2, 24, 48000, pcmBytes(noise(2, 24, 6 * kBlocksPerFrame), 24)));
    // Each signal gets a fresh full pipe and a fresh encode.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // The error output is a pipe already full: the encoder stops at its
        // first progress report, after making its temporary file and before
        // it can finish, until the signal comes.
        int err[2];
        // Both ends are close-on-exec; err[1] goes to spawn as its last argument, becoming the
        // encoder's error output as the comment above says.
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        ::fcntl(err[1], F_SETFL, O_NONBLOCK);
        // With the write end non-blocking, 8-byte writes fill the pipe until one fails or comes up
        // short; the end is then made blocking again so the encoder's first write waits.
        while (::write(err[1], "........", 8) == 8) {
        }
        ::fcntl(err[1], F_SETFL, 0);
        const std::string o = (logs_ / "o").string(), e = (logs_ / "e").string();
        const pid_t pid =
            spawn({MAC_EXE, (dir_ / "in.wav").string(), (dir_ / "out.ape").string(), "-c4000"}, o,
                  e, {}, err[1]);
        ::close(err[1]);
        ASSERT_GT(pid, 0);
        // Wait for the temporary file to appear, then interrupt.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every millisecond for a second entry, in.wav plus the temporary output, giving up
        // after 60 seconds.
        while (listing().size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(listing().size(), 2u) << "no temporary output appeared";
        ::kill(pid, sig);
        // The read end stays open until after wait; closing it earlier would make the blocked
        // write fail with EPIPE or SIGPIPE instead of waiting for the test's signal.
        const RunResult r = wait(pid, o, e);
        ::close(err[0]);
        // The process must have ended by the signal sent, not by a normal exit, and only in.wav
        // may remain.
        EXPECT_EQ(r.signal, sig) << "exit code " << r.exitCode;
        EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
    }
}

TEST_F(MacTest, CommandLine) {
    // --help exits 0 and lists each level switch and its name.
    RunResult r = run({MAC_EXE, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* s :
         {"-c1000", "-c2000", "-c3000", "-c4000", "fast", "normal", "high", "extra high"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s;

    writeFile(dir_ / "in.wav", simpleWav(1, 16, 44100, pcmBytes(tones(1, 16, 100), 16)));
    const std::string in = (dir_ / "in.wav").string(), out = (dir_ / "out.ape").string();
    // Invalid calls: no level, levels 5000 and 2500, a missing output, and an unknown option -x;
    // each must exit with code 2 and mention usage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{MAC_EXE, in, out},
                                                 {MAC_EXE, in, out, "-c5000"},
                                                 {MAC_EXE, in, out, "-c2500"},
                                                 {MAC_EXE, in, "-c2000"},
                                                 {MAC_EXE, in, out, "-x", "-c2000"}}) {
        r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
    // None of the refused calls may create output.
    EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
}

} // namespace
