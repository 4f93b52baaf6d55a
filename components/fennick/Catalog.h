#pragma once
// What the control offers: its built-in Windows Media profiles and the
// encoders of this FFmpeg build that fit an AVI file, with everything a
// write needs to know about each.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fennick {

struct MediaProfile {
    std::string name;
    bool hasVideo = false;
    int width = 0, height = 0, fpsNum = 0, fpsDen = 1;
    int videoKbps = 0;
    int audioKbps = 0, sampleRate = 0, channels = 0;
};

// In list order; the last audio-only and the last video profile are the
// defaults a user would pick.
const std::vector<MediaProfile>& MediaProfiles();
// What index -1 writes: the last audio-only profile for WMA files, the last
// video profile for WMV files.
int DefaultAudioProfile();
int DefaultVideoProfile();

// The one setting a video compressor offers on its property page.
struct CompressorSetting {
    enum class Use {
        None,      // no setting: the compressor has no property page
        Quantiser, // the encoder's fixed quantiser (qscale)
        RateFactor // the encoder's "crf" option
    };
    Use use = Use::None;
    std::string label;
    int minimum = 0, maximum = 0, defaultValue = 0;
};

struct VideoCompressor {
    std::string name;    // shown in the lists
    std::string encoder; // libavcodec encoder name
    CompressorSetting setting;
    std::string pixFmt;                                       // empty: the encoder's first
    std::vector<std::pair<std::string, std::string>> options; // always passed to the encoder
};

struct AudioCompressor {
    std::string name;
    std::string encoder;
    long bitRate = 0; // bits per second written in AVI files; 0: the encoder's own
};

// Only the encoders present in the FFmpeg the control runs on, in list order.
const std::vector<VideoCompressor>& VideoCompressors();
const std::vector<AudioCompressor>& AudioCompressors();

// The setting value a write uses: the one chosen on the property page,
// brought into range, or the compressor's default.
int SettingValue(const VideoCompressor& c, const std::map<std::string, int>& chosen);

} // namespace fennick
