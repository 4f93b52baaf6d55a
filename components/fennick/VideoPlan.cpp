/*
 * Turns the user's output properties into a WritePlan holding the container format, the video and
 * audio encoder settings and the muxer options. BuildVideoPlan clears the plan, keeping only its
 * output, and requires a video input. It then hands the plan to one filler for each output kind: a
 * table row for the disc kinds, a custom MPEG, an AVI built from the listed compressors, a WMV
 * from a profile file or a listed media profile, or the web formats. Fillers that can fail put a
 * reason in error and return false.
 */
#include "components/fennick/VideoPlan.h"

#include "components/fennick/PlanFrameRate.h"
#include "components/fennick/WebVideoPlan.h"

#include <algorithm>
#include <cmath>

namespace fennick {
namespace {

// One disc format's fixed settings. Bitrates are in bits a second, and the frame rate is
// rateNum/rateDen, such as 30000/1001 for the NTSC rows.
struct DiscPreset {
    const char* format;
    const char* vcodec;
    const char* acodec;
    int width, height, rateNum, rateDen, gop;
    std::int64_t vbitrate, maxrate, minrate, bufsize;
    int abitrate, arate;
    const char* packetSize;
    const char* muxRate; // empty: the muxer's own
    bool scanOffset;
    const char* preload;
};

// The standard disc formats, by output kind: frame sizes, rates, bitrates,
// buffer sizes and program-stream packing of VCD, SVCD and DVD.
const DiscPreset kDiscPresets[6] = {
    {"vcd", "mpeg1video", "mp2", 352, 288, 25, 1, 15, 1150000, 1150000, 1150000, 327680, 224000,
     44100, "2324", "1411200", false, "440000"},
    {"vcd", "mpeg1video", "mp2", 352, 240, 30000, 1001, 18, 1150000, 1150000, 1150000, 327680,
     224000, 44100, "2324", "1411200", false, "440000"},
    {"svcd", "mpeg2video", "mp2", 480, 576, 25, 1, 15, 2040000, 2516000, 0, 1835008, 224000, 44100,
     "2324", "", true, ""},
    {"svcd", "mpeg2video", "mp2", 480, 480, 30000, 1001, 18, 2040000, 2516000, 0, 1835008, 224000,
     44100, "2324", "", true, ""},
    {"dvd", "mpeg2video", "ac3", 720, 576, 25, 1, 15, 6000000, 9000000, 0, 1835008, 448000, 48000,
     "2048", "10080000", false, ""},
    {"dvd", "mpeg2video", "ac3", 720, 480, 30000, 1001, 18, 6000000, 9000000, 0, 1835008, 448000,
     48000, "2048", "10080000", false, ""},
};

// A quality in percent as a quantiser: 100 is the finest.
int QuantiserForQuality(int percent) {
    // Maps 0..100 linearly onto 31..1, rounding to the nearest value: 100 gives 31 - 3050/100 = 1,
    // 50 gives 16 and 0 gives 31. The clamp keeps other percentages within 1..31.
    return std::clamp(31 - (percent * 30 + 50) / 100, 1, 31);
}

// The sound alone: no video stream, the audio from the audio input or else
// from the video file.
void SoundOnly(const VideoProperties& props, WritePlan& plan) {
    // Only the audio is encoded. With no separate audio input, the sound is taken from the video
    // file itself.
    plan.writeVideo = false;
    plan.videoIn.reset();
    plan.audioIn = props.audioIn ? props.audioIn : props.videoIn;
}

// Copies a disc row into the plan as it stands. Every disc format also gets 4:2:0 pictures, a 4:3
// display aspect and two audio channels.
void Disc(const DiscPreset& p, WritePlan& plan) {
    VideoSettings& v = plan.video;
    AudioSettings& au = plan.audio;
    plan.format = p.format;
    plan.silenceWithoutAudio = true;
    plan.maxDelay = 700000;
    plan.muxOptions = {{"packetsize", p.packetSize}};
    // An empty string fails the first-character test, so the SVCD rows leave the mux rate to the
    // muxer and only the VCD rows set a preload.
    if (*p.muxRate)
        plan.muxOptions.push_back({"muxrate", p.muxRate});
    if (*p.preload)
        plan.muxOptions.push_back({"preload", p.preload});
    v.encoder = p.vcodec;
    v.width = p.width;
    v.height = p.height;
    v.rateNum = p.rateNum;
    v.rateDen = p.rateDen;
    v.gop = p.gop;
    v.bitRate = p.vbitrate;
    v.maxRate = p.maxrate;
    v.minRate = p.minrate;
    v.bufSize = p.bufsize;
    v.pixFmt = "yuv420p";
    v.displayAspectNum = 4;
    v.displayAspectDen = 3;
    if (p.scanOffset)
        v.options.push_back({"scan_offset", "1"});
    au.encoder = p.acodec;
    au.bitRate = p.abitrate;
    au.sampleRate = p.arate;
    au.channels = 2;
}

void CustomMpeg(const VideoProperties& props, WritePlan& plan) {
    VideoSettings& v = plan.video;
    AudioSettings& au = plan.audio;
    // customMpegType 1 gives MPEG-2 in a VOB stream, and any other value gives MPEG-1.
    const bool mpeg2 = props.customMpegType == 1;
    plan.format = mpeg2 ? "vob" : "mpeg";
    plan.silenceWithoutAudio = true;
    plan.maxDelay = 700000;
    v.encoder = mpeg2 ? "mpeg2video" : "mpeg1video";
    v.width = props.width > 0 ? props.width : 352;
    v.height = props.height > 0 ? props.height : 288;
    v.rateNum = 0; // the source's, snapped to an MPEG rate
    v.snapRate = true;
    v.pixFmt = "yuv420p";
    // A rate that is unset or not positive falls back to 1150 kbps, and every rate is held within
    // 64..80000 kbps.
    const std::int64_t kbps =
        std::clamp(props.mpegVideoKbps > 0 ? props.mpegVideoKbps : 1150, 64, 80000);
    // Variable rate uses a fixed quantiser from the level, with a peak of twice the chosen rate:
    // 1150 kbps allows 2300000 bits a second.
    if (props.mpegVbrOn) {
        v.qscale = QuantiserForQuality(std::clamp(props.mpegVbrLevel, 0, 100));
        v.maxRate = kbps * 2000;
        v.bufSize = mpeg2 ? 1835008 : 327680 * 2;
    } else {
        // Constant rate makes the average, peak and floor equal. MPEG-1's buffer is at least
        // 327680 bits or half a second of the rate, so 1150 kbps gives 575000.
        v.bitRate = kbps * 1000;
        v.maxRate = kbps * 1000;
        v.minRate = kbps * 1000;
        v.bufSize = mpeg2 ? 1835008 : std::max<std::int64_t>(327680, kbps * 1000 / 2);
    }
    v.gop = 15;
    au.encoder = "mp2";
    au.bitRate = std::clamp(props.mpegAudioKbps > 0 ? props.mpegAudioKbps : 224, 32, 384) * 1000LL;
    au.sampleRate = 44100;
    au.channels = 2;
}

bool Avi(const VideoProperties& props, const CompressorChoices& compressors, WritePlan& plan,
         std::string& error) {
    VideoSettings& v = plan.video;
    AudioSettings& au = plan.audio;
    plan.format = "avi";
    v.width = props.width > 0 ? props.width : 320;
    v.height = props.height > 0 ? props.height : 240;
    PlanFrameRate(props.frameRate, v);
    if (props.videoCompressorOn) {
        const int index = props.videoCompressorIndex;
        // An index outside the listed compressors refuses the plan and names the index in the
        // reason.
        if (index < 0 || static_cast<std::size_t>(index) >= compressors.video.size()) {
            error = "no video compressor " + std::to_string(index);
            return false;
        }
        const VideoCompressor& c = compressors.video[static_cast<std::size_t>(index)];
        v.encoder = c.encoder;
        v.pixFmt = c.pixFmt;
        v.options = c.options;
        // The compressor's one setting becomes either the quantiser or a crf option, with its
        // value taken from the chosen settings.
        switch (c.setting.use) {
        case CompressorSetting::Use::Quantiser:
            v.qscale = SettingValue(c, compressors.settings);
            break;
        case CompressorSetting::Use::RateFactor:
            v.options.push_back({"crf", std::to_string(SettingValue(c, compressors.settings))});
            break;
        case CompressorSetting::Use::None:
            break;
        }
    } else {
        // Without a compressor, pictures are stored uncompressed as 24-bit BGR and the sound as
        // 16-bit little-endian PCM.
        v.encoder = "rawvideo";
        v.pixFmt = "bgr24";
    }
    if (props.audioCompressorOn) {
        const int index = props.audioCompressorIndex;
        if (index < 0 || static_cast<std::size_t>(index) >= compressors.audio.size()) {
            error = "no audio compressor " + std::to_string(index);
            return false;
        }
        const AudioCompressor& c = compressors.audio[static_cast<std::size_t>(index)];
        au.encoder = c.encoder;
        au.bitRate = c.bitRate;
    } else {
        au.encoder = "pcm_s16le";
    }
    return true;
}

void WmvFromFile(const VideoProperties& props, const PrxProfile& prx, WritePlan& plan) {
    VideoSettings& v = plan.video;
    AudioSettings& au = plan.audio;
    plan.writeVideo = prx.video.has_value();
    plan.writeAudio = prx.audio.has_value();
    if (prx.video) {
        const PrxVideoStream& pv = *prx.video;
        // A tag that is not listed leaves the wmv2 or wmav2 encoder that BuildVideoPlan set before
        // this call.
        if (const PrxCodec* c = FindPrxCodec(PrxVideoCodecs(), pv.codec))
            v.encoder = c->encoder;
        v.width = pv.width;
        v.height = pv.height;
        // The rate is kept to thousandths, so 29.97 becomes 29970/1000.
        v.rateNum = static_cast<int>(std::lround(pv.frameRate * 1000));
        v.rateDen = 1000;
        // Mode 1 encodes at a quantiser from the quality. The other modes use the bitrate, and
        // only mode 2 bounds the peak.
        if (pv.mode == 1) {
            v.qscale = QuantiserForQuality(pv.vbrQuality);
        } else {
            v.bitRate = pv.bitrate;
            if (pv.mode == 2)
                v.maxRate = pv.maxBitrate;
        }
        if (v.maxRate > 0) // a buffer model only where the peak is bounded
            v.bufSize = std::max<std::int64_t>(v.maxRate * pv.maxBuffer / 1000, v.maxRate / 2);
        // keyFrameInterval is in seconds, so 6 s at 30 fps gives a keyframe every 180 frames, and
        // never fewer than 1.
        v.gop = std::max(1, static_cast<int>(std::lround(pv.keyFrameInterval * pv.frameRate)));
    }
    if (prx.audio) {
        if (const PrxCodec* c = FindPrxCodec(PrxAudioCodecs(), prx.audio->codec))
            au.encoder = c->encoder;
        au.bitRate = prx.audio->bitrate;
        au.sampleRate = prx.audio->sampleRate;
        au.channels = prx.audio->channels;
    }
    // A profile with neither stream leaves both writing flags false.
    if (!plan.writeVideo)
        SoundOnly(props, plan);
}

bool WmvFromProfile(const VideoProperties& props, WritePlan& plan, std::string& error) {
    VideoSettings& v = plan.video;
    AudioSettings& au = plan.audio;
    const auto& profiles = MediaProfiles();
    // A negative index picks the default profile. Only the upper bound is checked against the
    // list.
    const int index = props.mediaProfileIndex < 0 ? DefaultVideoProfile() : props.mediaProfileIndex;
    if (index >= static_cast<int>(profiles.size())) {
        error = "no media profile " + std::to_string(index);
        return false;
    }
    const MediaProfile& p = profiles[static_cast<std::size_t>(index)];
    if (!p.hasVideo)
        SoundOnly(props, plan); // an audio-only profile: the WMV file carries the sound alone
    // These video fields are still filled for an audio-only profile, but SoundOnly has already
    // turned video writing off.
    v.width = p.width;
    v.height = p.height;
    v.rateNum = p.fpsNum;
    v.rateDen = p.fpsDen;
    v.bitRate = p.videoKbps * 1000LL;
    // Sets a keyframe every six seconds at the whole-number frame rate: 30000/1001 gives 29 * 6 =
    // 174. Below 1 fps the product is 0, so 150 is used.
    v.gop = p.fpsNum / p.fpsDen * 6 > 0 ? p.fpsNum / p.fpsDen * 6 : 150;
    au.bitRate = p.audioKbps * 1000LL;
    au.sampleRate = p.sampleRate;
    au.channels = p.channels;
    return true;
}

} // namespace

bool BuildVideoPlan(const VideoProperties& props, const CompressorChoices& compressors,
                    WritePlan& plan, std::string& error) {
    // The output path survives the reset, and every other setting from an earlier build is
    // cleared.
    std::string output = std::move(plan.output);
    plan = WritePlan{};
    plan.output = std::move(output);
    if (!props.videoIn) {
        error = "no video input has been set";
        return false;
    }
    plan.videoIn = props.videoIn;
    plan.audioIn = props.audioIn;
    plan.writeVideo = true;
    plan.writeAudio = true;
    const int kind = props.outputKind;
    // The disc kinds index kDiscPresets directly, so their values must be the table's row numbers
    // in order.
    if (kind >= kVcdPal && kind <= kDvdNtsc) {
        Disc(kDiscPresets[kind], plan);
        return true;
    }
    switch (static_cast<OutputKind>(kind)) {
    case kCustomMpeg:
        CustomMpeg(props, plan);
        return true;
    case kAvi:
        return Avi(props, compressors, plan, error);
    case kWmv:
        // A profile file takes precedence over the listed media profiles.
        plan.format = "asf";
        plan.video.encoder = "wmv2";
        plan.audio.encoder = "wmav2";
        if (props.profileFile) {
            WmvFromFile(props, *props.profileFile, plan);
            return true;
        }
        return WmvFromProfile(props, plan, error);
    case kMp4H264:
    case kMp4Hevc:
    case kWebmVp9:
    case kWebmAv1:
        return WebVideo(props, plan, error);
    default:
        break;
    }
    // Any kind no case handles, including out-of-range numbers, ends here with a reason.
    error = "unknown output kind " + std::to_string(kind);
    return false;
}

} // namespace fennick
