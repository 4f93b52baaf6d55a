/*
 * Holds the fixed tables the control offers: media profiles, and video and audio compressors cut
 * down to the encoders this libavcodec can find. Each table is built once, on its first call, in a
 * function-local static, and is returned by reference after that. SettingValue turns a user's
 * per-encoder choice into the value a write uses for a video compressor's one setting.
 */
#include "components/fennick/Catalog.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace fennick {

const std::vector<MediaProfile>& MediaProfiles() {
    // In each video profile, videoKbps plus audioKbps gives the named total, e.g. 96 + 32 = 128
    // Kbps.
    static const std::vector<MediaProfile> profiles = {
        {"Audio 32 Kbps, 22 kHz, Mono", false, 0, 0, 0, 1, 0, 32, 22050, 1},
        {"Audio 48 Kbps, 32 kHz, Mono", false, 0, 0, 0, 1, 0, 48, 32000, 1},
        {"Audio 64 Kbps, 44 kHz, Stereo", false, 0, 0, 0, 1, 0, 64, 44100, 2},
        {"Audio 96 Kbps, 44 kHz, Stereo", false, 0, 0, 0, 1, 0, 96, 44100, 2},
        {"Audio 160 Kbps, 44 kHz, Stereo", false, 0, 0, 0, 1, 0, 160, 44100, 2},
        {"Audio 192 Kbps, 48 kHz, Stereo", false, 0, 0, 0, 1, 0, 192, 48000, 2},
        {"Audio 128 Kbps, 44 kHz, Stereo", false, 0, 0, 0, 1, 0, 128, 44100, 2},
        {"Video 176x144, 15 fps, 128 Kbps", true, 176, 144, 15, 1, 96, 32, 22050, 1},
        {"Video 240x180, 15 fps, 256 Kbps", true, 240, 180, 15, 1, 208, 48, 32000, 1},
        {"Video 320x240, 25 fps, 512 Kbps", true, 320, 240, 25, 1, 448, 64, 44100, 2},
        {"Video 640x480, 30 fps, 2 Mbps", true, 640, 480, 30, 1, 1872, 128, 44100, 2},
        {"Video 720x480, 30 fps, 3 Mbps", true, 720, 480, 30, 1, 2872, 128, 44100, 2},
        {"Video 320x240, 30 fps, 1 Mbps", true, 320, 240, 30, 1, 936, 64, 44100, 2},
    };
    return profiles;
}

int DefaultAudioProfile() {
    // Index 6 is the 128 Kbps stereo row, the last audio-only one, so this depends on the table's
    // order.
    return 6;
}
int DefaultVideoProfile() {
    // With 13 profiles this is 12, the last row, which is a video profile.
    return static_cast<int>(MediaProfiles().size()) - 1;
}

namespace {
// Keeps the entries whose encoder libavcodec finds, in the given order.
template <typename T> std::vector<T> Present(std::initializer_list<T> wanted) {
    std::vector<T> out;
    for (const T& c : wanted)
        if (avcodec_find_encoder_by_name(c.encoder.c_str()))
            out.push_back(c);
    return out;
}

// Every quantiser setting shares the 1 to 31 range and label; only the default differs.
CompressorSetting Quantiser(int defaultValue) {
    return {CompressorSetting::Use::Quantiser, "Quantiser (1 finest, 31 smallest file)", 1, 31,
            defaultValue};
}
} // namespace

const std::vector<VideoCompressor>& VideoCompressors() {
    using Use = CompressorSetting::Use;
    static const std::vector<VideoCompressor> list = Present<VideoCompressor>({
        {"MPEG-4 Part 2", "mpeg4", Quantiser(4), "", {}},
        {"Microsoft MPEG-4 v2", "msmpeg4v2", Quantiser(4), "", {}},
        {"Motion JPEG", "mjpeg", Quantiser(3), "yuvj420p", {}},
        {"HuffYUV", "huffyuv", {}, "", {}},
        {"FFV1", "ffv1", {}, "", {}},
        {"H.264",
         "libx264",
         {Use::RateFactor, "Constant rate factor (0 finest, 51 smallest file)", 0, 51, 23},
         "",
         {{"preset", "veryfast"}}},
    });
    return list;
}

const std::vector<AudioCompressor>& AudioCompressors() {
    static const std::vector<AudioCompressor> list = Present<AudioCompressor>({
        {"PCM", "pcm_s16le", 0},
        {"MP3", "libmp3lame", 192000},
        {"MP2", "mp2", 224000},
        {"AC-3", "ac3", 192000},
        {"Microsoft ADPCM", "adpcm_ms", 0},
        {"IMA ADPCM", "adpcm_ima_wav", 0},
    });
    return list;
}

int SettingValue(const VideoCompressor& c, const std::map<std::string, int>& chosen) {
    const CompressorSetting& s = c.setting;
    const auto it = chosen.find(c.encoder);
    // Choices are keyed by encoder name: libx264 with 60 chosen gives 51, and with nothing chosen
    // 23. A compressor with no setting has range 0 to 0, so it always gives 0.
    return it == chosen.end() ? s.defaultValue : std::clamp(it->second, s.minimum, s.maximum);
}

} // namespace fennick
