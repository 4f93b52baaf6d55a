/*
 * Turns the video properties into a WritePlan for the four web kinds, all driven by one table
 * giving each kind's muxer, encoders, quality range and defaults. WebVideo fills every setting
 * left open from the kind's defaults. It refuses a quality, preset or sound bitrate out of range
 * with a message before it writes anything, so a refused call leaves plan as it was.
 */
#include "components/fennick/WebVideoPlan.h"

#include "components/fennick/PlanFrameRate.h"

namespace fennick {

namespace {

struct WebKind {
    OutputKind kind;
    const char* muxer;
    const char* videoEncoder;
    const char* audioEncoder;
    int qualityMin, qualityMax;
    WebKindDefaults defaults;
};

// The quality bounds are the encoders' CRF ranges. AV1's starts at 1, so a quality of 0 is refused
// for it alone.
const WebKind kWebKinds[] = {
    {kMp4H264, "mp4", "libx264", "aac", 0, 51, {23, "medium", 160}},
    {kMp4Hevc, "mp4", "libx265", "aac", 0, 51, {28, "medium", 160}},
    {kWebmVp9, "webm", "libvpx-vp9", "libopus", 0, 63, {32, "4", 128}},
    {kWebmAv1, "webm", "libsvtav1", "libopus", 1, 63, {35, "8", 128}},
};

const WebKind* Find(int kind) {
    for (const WebKind& k : kWebKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The presets each encoder knows, so that a wrong one is refused with the
// choices rather than by the encoder's own message.
bool PresetKnown(OutputKind kind, const std::string& preset) {
    static const char* const kX26x[] = {"ultrafast", "superfast", "veryfast", "faster",
                                        "fast",      "medium",    "slow",     "slower",
                                        "veryslow",  "placebo"};
    if (kind == kMp4H264 || kind == kMp4Hevc) {
        for (const char* p : kX26x)
            if (preset == p)
                return true;
        return false;
    }
    // VP9's cpu-used and SVT-AV1's preset are numbers.
    if (preset.empty() || preset.size() > 2 ||
        preset.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // At most two digits, so stoi cannot overflow. VP9 takes 0 to 5 and AV1 takes 0 to 13, so "10"
    // passes only for AV1.
    const int n = std::stoi(preset);
    return kind == kWebmVp9 ? n <= 5 : n <= 13;
}

} // namespace

const WebKindDefaults* WebDefaults(int outputKind) {
    const WebKind* k = Find(outputKind);
    return k ? &k->defaults : nullptr;
}

bool WebVideo(const VideoProperties& props, WritePlan& plan, std::string& error) {
    const WebKind* k = Find(props.outputKind);
    if (!k) {
        error = "unknown output kind " + std::to_string(props.outputKind);
        return false;
    }
    // Any negative quality, not just -1, takes the default: -5 for H.264 becomes 23.
    const int quality = props.videoQuality < 0 ? k->defaults.quality : props.videoQuality;
    if (quality < k->qualityMin || quality > k->qualityMax) {
        error = "the quality " + std::to_string(quality) + " is not " +
                std::to_string(k->qualityMin) + " to " + std::to_string(k->qualityMax);
        return false;
    }
    const std::string preset = props.videoPreset.empty() ? k->defaults.preset : props.videoPreset;
    if (!PresetKnown(k->kind, preset)) {
        error = "the speed preset \"" + preset + "\" is not one of " + k->videoEncoder + "'s";
        return false;
    }
    // Zero or less takes the default, and the range is then checked either way: 8 is refused,
    // while 0 becomes 160 for MP4.
    const int kbps = props.soundKbps > 0 ? props.soundKbps : k->defaults.soundKbps;
    if (kbps < 16 || kbps > 512) {
        error = "the sound bitrate " + std::to_string(kbps) + " kbit/s is not 16 to 512";
        return false;
    }

    plan.format = k->muxer;
    VideoSettings& v = plan.video;
    v.encoder = k->videoEncoder;
    v.pixFmt = "yuv420p";
    // 0: the source's upright size.
    v.width = props.width > 0 ? props.width : 0;
    v.height = props.height > 0 ? props.height : 0;
    PlanFrameRate(props.frameRate, v);
    const std::string crf = std::to_string(quality);
    switch (k->kind) {
    case kMp4H264:
        v.options = {{"preset", preset}, {"crf", crf}};
        break;
    case kMp4Hevc:
        v.options = {{"preset", preset}, {"crf", crf}, {"x265-params", "log-level=error"}};
        // The tag Apple's players require of HEVC in MP4; others take it too.
        v.codecTag = "hvc1";
        break;
    case kWebmVp9:
        // Constant quality needs the bitrate at 0; rows in parallel let
        // libvpx use the cores on frames of any size.
        v.options = {
            {"crf", crf}, {"b", "0"}, {"deadline", "good"}, {"cpu-used", preset}, {"row-mt", "1"}};
        break;
    case kWebmAv1:
        v.options = {{"preset", preset}, {"crf", crf}};
        break;
    default:
        break;
    }
    if (k->kind == kMp4H264 || k->kind == kMp4Hevc)
        plan.muxOptions = {{"movflags", "+faststart"}};

    AudioSettings& a = plan.audio;
    a.encoder = k->audioEncoder;
    // 160 kbit/s becomes 160000 bit/s.
    a.bitRate = kbps * 1000LL;
    // Opus is given float samples at 48 kHz, a rate libopus accepts; for AAC the plan's sound rate
    // and format are left as they were.
    if (a.encoder == "libopus") {
        a.sampleRate = 48000;
        a.sampleFormat = "flt";
    }
    return true;
}

} // namespace fennick
