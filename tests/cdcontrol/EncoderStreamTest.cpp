// The control's encoder streams over the real libraries, checked with
// FFmpeg: the Ogg bit rate at every sample rate and channel count of the rip
// options against the nominal choice, and an MP3 without its header frame.

#include "cdcontrol/EncoderStream.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace trakkon;

namespace {

std::string Shell(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, n);
    return out;
}

// Seconds of 44 100 Hz stereo that sound like music to an encoder: chords
// with harmonics under a changing loudness, and some noise.
std::vector<std::int16_t> Music(double seconds) {
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<std::int16_t> v(frames * 2);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 900);
    const double notes[] = {220, 277.2, 329.6, 440, 554.4};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double env = 0.55 + 0.45 * std::sin(2 * M_PI * 0.7 * t);
        double l = 0, r = 0;
        for (int k = 0; k < 5; ++k)
            for (int h = 1; h <= 6; ++h) {
                const double f = notes[k] * h * (1 + 0.25 * std::floor(t * 2));
                l += std::sin(2 * M_PI * f * t + k) / (h * 1.5);
                r += std::sin(2 * M_PI * f * 1.002 * t + h) / (h * 1.5);
            }
        v[2 * i] =
            static_cast<std::int16_t>(std::clamp(1500 * env * l + noise(rng), -32767.0, 32767.0));
        v[2 * i + 1] =
            static_cast<std::int16_t>(std::clamp(1500 * env * r + noise(rng), -32767.0, 32767.0));
    }
    return v;
}

// A folder standing for the control's: the encoder libraries and encoder.ini.
class ControlFolder {
public:
    ControlFolder() {
        std::filesystem::create_symlink(QUINTREL_OGG_LIBRARY, Dir() + kOggLibraryName);
        std::filesystem::create_symlink(QUINTREL_MP3_LIBRARY, Dir() + kMp3LibraryName);
    }
    std::string Dir() const { return dir_.path().toStdString() + "/"; }
    void Settings(const std::string& text) const { std::ofstream(Dir() + "encoder.ini") << text; }

private:
    QTemporaryDir dir_;
};

// Encodes the values through a stream of these settings; false when the
// stream does not open.
bool Encode(const StreamSettings& s, const std::string& controlDir,
            const std::vector<std::int16_t>& values) {
    auto stream = CreateEncoderStream(s, controlDir);
    if (!stream->Load())
        return false;
    const int chunk = stream->Open();
    if (chunk <= 0)
        return false;
    for (size_t at = 0; at < values.size(); at += static_cast<size_t>(chunk))
        stream->Encode(values.data() + at,
                       static_cast<int>(std::min<size_t>(chunk, values.size() - at)));
    stream->Close();
    return stream->Failure().empty();
}

// Average kbit/s of the audio packets (headers left out), read by ffprobe.
double AudioKbps(const std::string& file, double seconds) {
    std::istringstream sizes(Shell(
        "ffprobe -v error -select_streams a -show_entries packet=size -of default=nw=1:nk=1 '" +
        file + "'"));
    long long bytes = 0;
    for (long long n = 0; sizes >> n;)
        bytes += n;
    return bytes * 8.0 / seconds / 1000.0;
}

// Whether libvorbis itself can encode this average bitrate (kbit/s) in its
// managed mode, the judge of "can be made".
bool VorbisManages(int channels, int rate, int kbps) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    const bool ok = vorbis_encode_setup_managed(&vi, channels, rate, -1, kbps * 1000L, -1) == 0;
    vorbis_info_clear(&vi);
    return ok;
}

// The managed average nearest kbps at this rate, or 0 when there is none.
int NearestManaged(int channels, int rate, int kbps) {
    for (int d = 0; d <= 1000; ++d)
        for (int k : {kbps - d, kbps + d})
            if (k > 0 && VorbisManages(channels, rate, k))
                return k;
    return 0;
}

// For each sample rate of the Ogg options, stereo and mono, each nominal
// choice (minimum and maximum at their defaults): the audio's average bit
// rate is within 15 % of the choice where libvorbis can make it, within 15 %
// of the nearest rate it can make otherwise, and never smaller for a higher
// choice. Where libvorbis manages no rate at all (6000 and 96000 Hz), the
// choices still reach different qualities.
TEST(OggBitrateTest, EveryRateAndChannelCountFollowsTheNominalChoice) {
    constexpr int kNominal[] = {32, 40, 48, 64, 80, 96, 128, 160, 196, 256, 350};
    constexpr int kRates[] = {6000,  8000,  11025, 12000, 16000, 22050,
                              24000, 32000, 44100, 48000, 96000};
    constexpr double kSeconds = 1.5;
    const std::vector<std::int16_t> music = Music(kSeconds);
    ControlFolder folder;
    for (int channels : {2, 1}) {
        for (int rate : kRates) {
            std::string row;
            double previous = 0, lowest = 0;
            for (int pos = 0; pos < 11; ++pos) {
                SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) +
                             " channels, nominal " + std::to_string(kNominal[pos]));
                folder.Settings("[setup]\nOggminbitrate=4\nOggmaxbitrate=10\nOggnombitrate=" +
                                std::to_string(pos) + "\n");
                StreamSettings s;
                s.format = RipFormat::Ogg;
                s.oggSampleRate = rate;
                s.oggMono = channels == 1;
                s.outputPath = folder.Dir() + "out.ogg";
                ASSERT_TRUE(Encode(s, folder.Dir(), music));
                if (pos == 0) {
                    const std::string stream =
                        Shell("ffprobe -v error -show_entries stream=sample_rate,channels -of "
                              "default=noprint_wrappers=1 '" +
                              s.outputPath + "'");
                    EXPECT_NE(std::string::npos,
                              stream.find("sample_rate=" + std::to_string(rate) +
                                          "\nchannels=" + std::to_string(channels)))
                        << stream;
                }
                const double kbps = AudioKbps(s.outputPath, kSeconds);
                row += " " + std::to_string(static_cast<int>(std::lround(kbps)));
                // Never less for a higher choice (a little noise allowed where
                // two choices come out at the same setting).
                EXPECT_GE(kbps, previous * 0.97) << row;
                previous = std::max(previous, kbps);
                if (pos == 0)
                    lowest = kbps;
                if (const int target = NearestManaged(channels, rate, kNominal[pos])) {
                    EXPECT_NEAR(target, kbps, target * 0.15) << row;
                }
            }
            // Flat only where even the best quality stays below the choices.
            if (!NearestManaged(channels, rate, 128)) {
                EXPECT_TRUE(previous > lowest * 1.3 || previous < kNominal[1]) << row;
            }
            std::printf("%6d Hz %d ch:%s\n", rate, channels, row.c_str());
        }
    }
}

// With or without the header frame (vbrmethod), at a constant or variable
// bitrate, the stream starts with audio: no blank frame ahead of it, so the
// decoded length is the track's plus at most the encoder's delay and padding.
TEST(Mp3HeaderTest, NoBlankLeadingFrameWithOrWithoutTheHeader) {
    const std::vector<std::int16_t> music = Music(4);
    const long frames = static_cast<long>(music.size() / 2);
    ControlFolder folder;
    for (int vbrmethod : {0, 1})
        for (int vbrMode : {0, 4}) {
            SCOPED_TRACE("vbrmethod=" + std::to_string(vbrmethod) + ", VBR mode " +
                         std::to_string(vbrMode));
            folder.Settings("[setup]\nvbrmethod=" + std::to_string(vbrmethod) + "\n");
            StreamSettings s;
            s.bitrateIndex = 11;
            s.vbrMode = vbrMode;
            s.outputPath = folder.Dir() + "out.mp3";
            ASSERT_TRUE(Encode(s, folder.Dir(), music));
            const std::string raw = Shell("ffmpeg -v error -i '" + s.outputPath +
                                          "' -f s16le -ac 2 -ar 44100 - 2>/dev/null");
            const long decoded = static_cast<long>(raw.size() / 4);
            // One blank frame more would add 1152.
            EXPECT_GE(decoded, frames);
            EXPECT_LT(decoded, frames + 2 * 1152);
            std::vector<std::int16_t> first(2 * 1152);
            ASSERT_GE(raw.size(), first.size() * 2);
            std::memcpy(first.data(), raw.data(), first.size() * 2);
            int peak = 0;
            for (std::int16_t v : first)
                peak = std::max(peak, std::abs(static_cast<int>(v)));
            EXPECT_GT(peak, 1000);
        }
}

} // namespace
