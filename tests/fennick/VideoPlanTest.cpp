// The write a video job asks for, from the control's properties, checked
// without encoding anything.

#include "components/fennick/VideoPlan.h"
#include "components/fennick/Catalog.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fennick;

namespace {

// Only the output kind and a video clip are set; every other property keeps its default, which
// many cases below read as 0 meaning "use the default".
VideoProperties WithInput(OutputKind kind) {
    VideoProperties p;
    p.outputKind = static_cast<int>(kind);
    p.videoIn = InputClip{"/clips/in.avi", 1, 3, 2};
    return p;
}

// The output path is preset and must come back untouched, so BuildVideoPlan fills the plan around
// a path its caller chose. This holds on failure as well as on success.
bool Plan(const VideoProperties& props, WritePlan& plan, std::string& error,
          const CompressorChoices& compressors = {}) {
    plan.output = "/out/file";
    const bool ok = BuildVideoPlan(props, compressors, plan, error);
    EXPECT_EQ(plan.output, "/out/file");
    return ok;
}

// For cases that must succeed: a refusal shows its reason, and a success must leave the error text
// empty.
WritePlan PlanOf(const VideoProperties& props, const CompressorChoices& compressors = {}) {
    WritePlan plan;
    std::string error;
    EXPECT_TRUE(Plan(props, plan, error, compressors)) << error;
    EXPECT_TRUE(error.empty());
    return plan;
}

// The index of an encoder in this FFmpeg's list; -1 when it is missing.
int VideoIndexOf(const std::string& encoder) {
    const auto& list = VideoCompressors();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const VideoCompressor& c) { return c.encoder == encoder; });
    // The iterator distance is the position the properties' compressor index refers to.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}
// Returns -1 when this FFmpeg build lacks the encoder; callers skip such rows rather than fail.
int AudioIndexOf(const std::string& encoder) {
    const auto& list = AudioCompressors();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const AudioCompressor& c) { return c.encoder == encoder; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

} // namespace

// Each disc kind must produce one fixed plan whatever custom values the properties carry.
TEST(VideoPlan, DiscFormats) {
    struct Case {
        OutputKind kind;
        const char* muxer;
        const char* vcodec;
        const char* acodec;
        int width, height, rateNum, rateDen, gop;
        std::int64_t bitRate, maxRate, minRate, bufSize;
        std::int64_t audioBitRate;
        int sampleRate;
        Options muxOptions;
        bool scanOffset;
    };
    // VCD sets packet size, mux rate and preload; SVCD sets only the packet size; DVD uses a 2048
    // packet size with its own mux rate.
    const Options vcdMux = {{"packetsize", "2324"}, {"muxrate", "1411200"}, {"preload", "440000"}};
    const Options svcdMux = {{"packetsize", "2324"}};
    const Options dvdMux = {{"packetsize", "2048"}, {"muxrate", "10080000"}};
    // PAL rows run at 25/1 with a GOP of 15, NTSC rows at 30000/1001 with 18. VCD is constant
    // bitrate (rate, peak and floor all 1150000). SVCD and DVD have a zero floor and a higher
    // peak. Only SVCD sets scan_offset.
    const Case cases[] = {
        {kVcdPal, "vcd", "mpeg1video", "mp2", 352, 288, 25, 1, 15, 1150000, 1150000, 1150000,
         327680, 224000, 44100, vcdMux, false},
        {kVcdNtsc, "vcd", "mpeg1video", "mp2", 352, 240, 30000, 1001, 18, 1150000, 1150000, 1150000,
         327680, 224000, 44100, vcdMux, false},
        {kSvcdPal, "svcd", "mpeg2video", "mp2", 480, 576, 25, 1, 15, 2040000, 2516000, 0, 1835008,
         224000, 44100, svcdMux, true},
        {kSvcdNtsc, "svcd", "mpeg2video", "mp2", 480, 480, 30000, 1001, 18, 2040000, 2516000, 0,
         1835008, 224000, 44100, svcdMux, true},
        {kDvdPal, "dvd", "mpeg2video", "ac3", 720, 576, 25, 1, 15, 6000000, 9000000, 0, 1835008,
         448000, 48000, dvdMux, false},
        {kDvdNtsc, "dvd", "mpeg2video", "ac3", 720, 480, 30000, 1001, 18, 6000000, 9000000, 0,
         1835008, 448000, 48000, dvdMux, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind));
        VideoProperties props = WithInput(c.kind);
        // The disc formats are fixed: the custom sizes, rates and compressors
        // do not reach them.
        props.width = 100;
        props.height = 100;
        props.frameRate = 10;
        props.mpegVideoKbps = 500;
        props.mpegVbrOn = true;
        props.videoCompressorOn = true;
        const WritePlan plan = PlanOf(props);
        EXPECT_EQ(plan.format, c.muxer);
        EXPECT_EQ(plan.muxOptions, c.muxOptions);
        // The 700000 delay is common to every MPEG kind here; the AVI and WMV tests expect -1.
        EXPECT_EQ(plan.maxDelay, 700000);
        // Disc plans always write both streams and fill silence when no sound is given; no audio
        // input was set, so none is passed on.
        EXPECT_TRUE(plan.writeVideo && plan.writeAudio && plan.silenceWithoutAudio);
        ASSERT_TRUE(plan.videoIn);
        EXPECT_EQ(plan.videoIn->path, "/clips/in.avi");
        EXPECT_FALSE(plan.audioIn);

        const VideoSettings& v = plan.video;
        EXPECT_EQ(v.encoder, c.vcodec);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.rateNum, c.rateNum);
        EXPECT_EQ(v.rateDen, c.rateDen);
        // A disc rate is fixed, so it is not snapped from the source as custom MPEG's is.
        EXPECT_FALSE(v.snapRate);
        EXPECT_EQ(v.gop, c.gop);
        EXPECT_EQ(v.bitRate, c.bitRate);
        EXPECT_EQ(v.maxRate, c.maxRate);
        EXPECT_EQ(v.minRate, c.minRate);
        EXPECT_EQ(v.bufSize, c.bufSize);
        // The quantiser stays 0 even though mpegVbrOn was set above, so variable bitrate never
        // reaches a disc kind.
        EXPECT_EQ(v.qscale, 0);
        EXPECT_EQ(v.pixFmt, "yuv420p");
        // Disc kinds always carry a 4:3 display aspect; custom MPEG leaves it 0.
        EXPECT_EQ(v.displayAspectNum, 4);
        EXPECT_EQ(v.displayAspectDen, 3);
        const Options scanOffset = {{"scan_offset", "1"}};
        EXPECT_EQ(v.options, c.scanOffset ? scanOffset : Options{});

        EXPECT_EQ(plan.audio.encoder, c.acodec);
        EXPECT_EQ(plan.audio.bitRate, c.audioBitRate);
        EXPECT_EQ(plan.audio.sampleRate, c.sampleRate);
        EXPECT_EQ(plan.audio.channels, 2);
    }
}

// Custom MPEG takes its size, rates and VBR level from the properties, with defaults and limits
// traced in the rows below.
TEST(VideoPlan, CustomMpeg) {
    struct Case {
        int type;
        bool vbr;
        int level, videoKbps, audioKbps, width, height;
        const char* muxer;
        const char* vcodec;
        int planWidth, planHeight, qscale;
        std::int64_t bitRate, maxRate, minRate, bufSize, audioBitRate;
    };
    // With constant bitrate, the kbps times 1000 is the rate, the peak and the floor. The MPEG-1
    // buffer is half the rate (1500000 gives 750000) but never below 327680, while MPEG-2 keeps
    // 1835008. Zero kbps and size fall back to 1150000 and 352x288, and zero sound to 224000.
    // Video is held to 64000..80000000 and sound to 32000..384000. With VBR the rate and floor are
    // 0, the peak doubles the kbps, and the quantiser rows fit 31 - 30*level/100 with the level
    // held to 0..100 (90 gives 4, 50 gives 16, 250 gives 1).
    const Case cases[] = {
        // Constant bitrate: bitrate, peak and floor alike.
        {0, false, 90, 1500, 224, 320, 240, "mpeg", "mpeg1video", 320, 240, 0, 1500000, 1500000,
         1500000, 750000, 224000},
        {1, false, 90, 1500, 224, 320, 240, "vob", "mpeg2video", 320, 240, 0, 1500000, 1500000,
         1500000, 1835008, 224000},
        // Small rates keep the VCD buffer; 0 means the defaults.
        {0, false, 90, 0, 0, 0, 0, "mpeg", "mpeg1video", 352, 288, 0, 1150000, 1150000, 1150000,
         575000, 224000},
        {0, false, 90, 100, 1000, 352, 288, "mpeg", "mpeg1video", 352, 288, 0, 100000, 100000,
         100000, 327680, 384000},
        {0, false, 90, 10, 8, 352, 288, "mpeg", "mpeg1video", 352, 288, 0, 64000, 64000, 64000,
         327680, 32000},
        {0, false, 90, 200000, 224, 352, 288, "mpeg", "mpeg1video", 352, 288, 0, 80000000, 80000000,
         80000000, 40000000, 224000},
        // Variable bitrate: a quantiser from the level, the peak twice the rate.
        {0, true, 90, 1500, 224, 320, 240, "mpeg", "mpeg1video", 320, 240, 4, 0, 3000000, 0, 655360,
         224000},
        {1, true, 90, 1500, 224, 320, 240, "vob", "mpeg2video", 320, 240, 4, 0, 3000000, 0, 1835008,
         224000},
        {0, true, 100, 1150, 224, 352, 288, "mpeg", "mpeg1video", 352, 288, 1, 0, 2300000, 0,
         655360, 224000},
        {0, true, 0, 1150, 224, 352, 288, "mpeg", "mpeg1video", 352, 288, 31, 0, 2300000, 0, 655360,
         224000},
        {0, true, 250, 1150, 224, 352, 288, "mpeg", "mpeg1video", 352, 288, 1, 0, 2300000, 0,
         655360, 224000},
        {0, true, 50, 1150, 224, 352, 288, "mpeg", "mpeg1video", 352, 288, 16, 0, 2300000, 0,
         655360, 224000},
        // Any type but 1 is MPEG-1.
        {7, false, 90, 1150, 224, 352, 288, "mpeg", "mpeg1video", 352, 288, 0, 1150000, 1150000,
         1150000, 575000, 224000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " vbr " << c.vbr << " level "
                                        << c.level << " kbps " << c.videoKbps);
        VideoProperties props = WithInput(kCustomMpeg);
        props.customMpegType = c.type;
        props.mpegVbrOn = c.vbr;
        props.mpegVbrLevel = c.level;
        props.mpegVideoKbps = c.videoKbps;
        props.mpegAudioKbps = c.audioKbps;
        props.width = c.width;
        props.height = c.height;
        props.frameRate = 12; // AVI only
        const WritePlan plan = PlanOf(props);
        EXPECT_EQ(plan.format, c.muxer);
        EXPECT_TRUE(plan.muxOptions.empty());
        EXPECT_EQ(plan.maxDelay, 700000);
        EXPECT_TRUE(plan.silenceWithoutAudio);
        const VideoSettings& v = plan.video;
        EXPECT_EQ(v.encoder, c.vcodec);
        EXPECT_EQ(v.width, c.planWidth);
        EXPECT_EQ(v.height, c.planHeight);
        EXPECT_EQ(v.rateNum, 0); // the source's rate, snapped to an MPEG one
        EXPECT_TRUE(v.snapRate);
        // The GOP is 15 whatever the source's rate.
        EXPECT_EQ(v.gop, 15);
        EXPECT_EQ(v.qscale, c.qscale);
        EXPECT_EQ(v.bitRate, c.bitRate);
        EXPECT_EQ(v.maxRate, c.maxRate);
        EXPECT_EQ(v.minRate, c.minRate);
        EXPECT_EQ(v.bufSize, c.bufSize);
        EXPECT_EQ(v.pixFmt, "yuv420p");
        EXPECT_EQ(v.displayAspectNum, 0);
        EXPECT_EQ(plan.audio.encoder, "mp2");
        EXPECT_EQ(plan.audio.bitRate, c.audioBitRate);
        // Sound is always mp2 at 44100 Hz in stereo; only its bitrate follows the properties.
        EXPECT_EQ(plan.audio.sampleRate, 44100);
        EXPECT_EQ(plan.audio.channels, 2);
    }
}

// AVI and the web kinds turn a float fps into a rational rate and default each missing dimension
// on its own.
TEST(VideoPlan, AviSizeAndRate) {
    struct Case {
        int width, height;
        float fps;
        int planWidth, planHeight, rateNum, rateDen;
    };
    // Rates are written as thousandths (12.5 gives 12500/1000), except that 29.97 and 23.976
    // become the NTSC 30000/1001 and 24000/1001. Above 240 or below zero, the rate falls back to
    // 0/1, the source's rate. A width of 640 with height 0 keeps 640 and defaults only the height
    // to 240.
    const Case cases[] = {
        {0, 0, 0, 320, 240, 0, 1}, // the defaults: the source's rate
        {160, 120, 10, 160, 120, 10000, 1000},
        {640, 0, 12.5f, 640, 240, 12500, 1000},
        {0, 0, 29.97f, 320, 240, 30000, 1001},
        {0, 0, 23.976f, 320, 240, 24000, 1001},
        {0, 0, 240, 320, 240, 240000, 1000},
        {0, 0, 241, 320, 240, 0, 1},
        {0, 0, -5, 320, 240, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << 'x' << c.height << '@' << c.fps);
        VideoProperties props = WithInput(kAvi);
        props.width = c.width;
        props.height = c.height;
        props.frameRate = c.fps;
        // A separate sound clip must pass through to the plan's audio input.
        props.audioIn = InputClip{"/clips/sound.wav", 0, 0, 0};
        const WritePlan plan = PlanOf(props);
        EXPECT_EQ(plan.format, "avi");
        EXPECT_TRUE(plan.muxOptions.empty());
        // AVI sets no mux delay and, unlike MPEG, adds no silence when sound is missing.
        EXPECT_EQ(plan.maxDelay, -1);
        EXPECT_TRUE(plan.writeVideo && plan.writeAudio);
        EXPECT_FALSE(plan.silenceWithoutAudio);
        ASSERT_TRUE(plan.audioIn);
        EXPECT_EQ(plan.audioIn->path, "/clips/sound.wav");
        EXPECT_EQ(plan.video.width, c.planWidth);
        EXPECT_EQ(plan.video.height, c.planHeight);
        EXPECT_EQ(plan.video.rateNum, c.rateNum);
        EXPECT_EQ(plan.video.rateDen, c.rateDen);
        EXPECT_EQ(plan.video.gop, 0);
        // Without compressors: uncompressed pictures and sound.
        EXPECT_EQ(plan.video.encoder, "rawvideo");
        EXPECT_EQ(plan.video.pixFmt, "bgr24");
        EXPECT_EQ(plan.audio.encoder, "pcm_s16le");
        // PCM gets no bitrate, sample rate or channel count; the plan leaves all three at 0.
        EXPECT_EQ(plan.audio.bitRate, 0);
        EXPECT_EQ(plan.audio.sampleRate, 0);
        EXPECT_EQ(plan.audio.channels, 0);

        // The web kinds take the rate as AVI does.
        VideoProperties web = WithInput(kWebmVp9);
        // Only the rate is set on the web plan; its rate must match AVI's for every row, including
        // the fallbacks.
        web.frameRate = c.fps;
        const WritePlan webPlan = PlanOf(web);
        EXPECT_EQ(webPlan.video.rateNum, c.rateNum);
        EXPECT_EQ(webPlan.video.rateDen, c.rateDen);
    }
}

// A chosen compressor's single setting maps to a quantiser or, for libx264, a crf option. Rows
// whose encoder this build lacks are skipped.
TEST(VideoPlan, AviCompressorsAndTheirSettings) {
    struct Case {
        const char* encoder;
        int chosen; // on the property page; -1 none
        int qscale;
        const char* pixFmt;
        Options options;
    };
    // mpeg4 and msmpeg4v2 default to quantiser 4 and mjpeg to 3. huffyuv and ffv1 ignore a
    // setting. libx264 gets the veryfast preset with crf as text, and a chosen 0 yields "0", so 0
    // is a real choice, not "unset". Only mjpeg names a pixel format.
    const Case cases[] = {
        {"mpeg4", -1, 4, "", {}},
        {"mpeg4", 9, 9, "", {}},
        {"msmpeg4v2", -1, 4, "", {}},
        {"msmpeg4v2", 31, 31, "", {}},
        {"mjpeg", -1, 3, "yuvj420p", {}},
        {"mjpeg", 1, 1, "yuvj420p", {}},
        {"huffyuv", 5, 0, "", {}},
        {"ffv1", 5, 0, "", {}},
        {"libx264", -1, 0, "", {{"preset", "veryfast"}, {"crf", "23"}}},
        {"libx264", 0, 0, "", {{"preset", "veryfast"}, {"crf", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoder << " setting " << c.chosen);
        const int index = VideoIndexOf(c.encoder);
        if (index < 0)
            continue; // not in this FFmpeg build
        VideoProperties props = WithInput(kAvi);
        props.videoCompressorOn = true;
        props.videoCompressorIndex = index;
        CompressorChoices compressors;
        // A -1 row leaves the map without an entry, so the table's default must apply.
        if (c.chosen >= 0)
            compressors.settings[c.encoder] = c.chosen;
        compressors.settings["other"] = 17; // another encoder's setting stays its own
        const WritePlan plan = PlanOf(props, compressors);
        EXPECT_EQ(plan.video.encoder, c.encoder);
        EXPECT_EQ(plan.video.qscale, c.qscale);
        EXPECT_EQ(plan.video.pixFmt, c.pixFmt);
        EXPECT_EQ(plan.video.options, c.options);
        // Video bitrate stays 0 because quality comes from the quantiser or crf instead.
        EXPECT_EQ(plan.video.bitRate, 0);
        EXPECT_EQ(plan.audio.encoder, "pcm_s16le");
    }

    // Expected sound bitrates per audio compressor; PCM and both ADPCM encoders carry 0.
    const struct {
        const char* encoder;
        std::int64_t bitRate;
    } sound[] = {{"pcm_s16le", 0}, {"libmp3lame", 192000}, {"mp2", 224000},
                 {"ac3", 192000},  {"adpcm_ms", 0},        {"adpcm_ima_wav", 0}};
    for (const auto& s : sound) {
        SCOPED_TRACE(s.encoder);
        const int index = AudioIndexOf(s.encoder);
        if (index < 0)
            continue;
        VideoProperties props = WithInput(kAvi);
        props.audioCompressorOn = true;
        props.audioCompressorIndex = index;
        const WritePlan plan = PlanOf(props);
        // Turning on only the audio compressor must leave the pictures uncompressed.
        EXPECT_EQ(plan.video.encoder, "rawvideo");
        EXPECT_EQ(plan.audio.encoder, s.encoder);
        EXPECT_EQ(plan.audio.bitRate, s.bitRate);
    }
}

// Checks that each catalog entry's setting range and default agree with what the plan applies.
TEST(VideoPlan, CompressorTableDescribesEachSetting) {
    // What the property pages offer and what the writes apply come from the
    // same entries.
    for (const VideoCompressor& c : VideoCompressors()) {
        SCOPED_TRACE(c.encoder);
        const CompressorSetting& s = c.setting;
        if (c.encoder == "mpeg4" || c.encoder == "msmpeg4v2" || c.encoder == "mjpeg") {
            EXPECT_EQ(s.use, CompressorSetting::Use::Quantiser);
            EXPECT_EQ(s.label, "Quantiser (1 finest, 31 smallest file)");
            EXPECT_EQ(s.minimum, 1);
            EXPECT_EQ(s.maximum, 31);
            EXPECT_EQ(s.defaultValue, c.encoder == "mjpeg" ? 3 : 4);
        } else if (c.encoder == "libx264") {
            EXPECT_EQ(s.use, CompressorSetting::Use::RateFactor);
            EXPECT_EQ(s.label, "Constant rate factor (0 finest, 51 smallest file)");
            EXPECT_EQ(s.minimum, 0);
            EXPECT_EQ(s.maximum, 51);
            EXPECT_EQ(s.defaultValue, 23);
        } else {
            EXPECT_EQ(s.use, CompressorSetting::Use::None);
        }
        if (s.use != CompressorSetting::Use::None) {
            // SettingValue returns the default without an entry and clamps the rest to the range:
            // for mpeg4, 41 gives 31 and -9 gives 1.
            EXPECT_EQ(SettingValue(c, {}), s.defaultValue);
            EXPECT_EQ(SettingValue(c, {{c.encoder, s.maximum + 10}}), s.maximum);
            EXPECT_EQ(SettingValue(c, {{c.encoder, s.minimum - 10}}), s.minimum);
        }
    }
}

// Built-in WMV profiles fix size, rate, GOP and bitrates, overriding the size and compressor in
// the properties.
TEST(VideoPlan, WmvFromBuiltInProfiles) {
    struct Case {
        int index;
        bool video;
        int width, height, rateNum, gop;
        std::int64_t bitRate, audioBitRate;
        int sampleRate, channels;
    };
    // Any negative index picks the last video profile, so -1 and -7 agree. The video rows pair 15
    // fps with GOP 90 and 25 or 30 fps with 150 or 180. Profile 2 has no video and gives zero size
    // and rate.
    const Case cases[] = {
        {-1, true, 320, 240, 30, 180, 936000, 64000, 44100, 2}, // the last video profile
        {-7, true, 320, 240, 30, 180, 936000, 64000, 44100, 2},
        {7, true, 176, 144, 15, 90, 96000, 32000, 22050, 1},
        {9, true, 320, 240, 25, 150, 448000, 64000, 44100, 2},
        {11, true, 720, 480, 30, 180, 2872000, 128000, 44100, 2},
        {2, false, 0, 0, 0, 150, 0, 64000, 44100, 2}, // audio only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.index);
        VideoProperties props = WithInput(kWmv);
        props.mediaProfileIndex = c.index;
        props.width = 99; // the profile's size counts
        props.height = 99;
        // Ignored for WMV: the encoder stays wmv2.
        props.videoCompressorOn = true;
        const WritePlan plan = PlanOf(props);
        EXPECT_EQ(plan.format, "asf");
        EXPECT_EQ(plan.maxDelay, -1);
        EXPECT_FALSE(plan.silenceWithoutAudio);
        EXPECT_EQ(plan.writeVideo, c.video);
        EXPECT_TRUE(plan.writeAudio);
        EXPECT_EQ(plan.videoIn.has_value(), c.video);
        // Without video the sound comes from the video file when no audio
        // input is set.
        ASSERT_EQ(plan.audioIn.has_value(), !c.video);
        if (!c.video) {
            EXPECT_EQ(plan.audioIn->path, "/clips/in.avi");
        }
        // Both encoders are named even when the profile has no video stream.
        EXPECT_EQ(plan.video.encoder, "wmv2");
        EXPECT_EQ(plan.video.width, c.width);
        EXPECT_EQ(plan.video.height, c.height);
        EXPECT_EQ(plan.video.rateNum, c.rateNum);
        EXPECT_EQ(plan.video.rateDen, 1);
        EXPECT_EQ(plan.video.gop, c.gop);
        EXPECT_EQ(plan.video.bitRate, c.bitRate);
        EXPECT_EQ(plan.audio.encoder, "wmav2");
        EXPECT_EQ(plan.audio.bitRate, c.audioBitRate);
        EXPECT_EQ(plan.audio.sampleRate, c.sampleRate);
        EXPECT_EQ(plan.audio.channels, c.channels);
    }
}

// A profile file, given with an out-of-range built-in index, supplies the WMV settings; its video
// mode chooses which rate fields are filled.
TEST(VideoPlan, WmvFromAProfileFile) {
    PrxVideoStream video;
    video.width = 640;
    video.height = 360;
    video.frameRate = 24;
    video.keyFrameInterval = 5;
    video.bitrate = 800000;
    video.maxBitrate = 2000000;
    // In mode 2 the expected buffer, 8000000, equals this 4000 times the 2000000 peak divided by
    // 1000.
    video.maxBuffer = 4000;
    video.vbrQuality = 75;
    PrxAudioStream audio;
    audio.bitrate = 96000;
    audio.sampleRate = 32000;
    audio.channels = 1;

    struct Case {
        int mode; // -1: no video stream
        bool withAudio;
        int qscale;
        std::int64_t bitRate, maxRate, bufSize;
    };
    // Only mode 1 sets a quantiser; only mode 2 sets the peak and buffer; modes 0 and 3 keep just
    // the bitrate. Without a video stream, every video rate field stays 0.
    const Case cases[] = {
        {0, true, 0, 800000, 0, 0},             // constant bitrate
        {1, true, 8, 0, 0, 0},                  // quality 75
        {2, true, 0, 800000, 2000000, 8000000}, // bounded peak: a buffer model
        {3, false, 0, 800000, 0, 0},            // unconstrained
        {-1, true, 0, 0, 0, 0},                 // sound only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        PrxProfile prx;
        if (c.mode >= 0) {
            prx.video = video;
            prx.video->mode = c.mode;
        }
        if (c.withAudio)
            prx.audio = audio;
        VideoProperties props = WithInput(kWmv);
        props.audioIn = InputClip{"/clips/sound.wav", 0, 0, 0};
        // The built-in refusal test shows an index past the list fails when no file is given.
        props.mediaProfileIndex = 200; // the file takes its place
        props.profileFile = prx;
        const WritePlan plan = PlanOf(props);
        EXPECT_EQ(plan.format, "asf");
        EXPECT_EQ(plan.writeVideo, c.mode >= 0);
        // Writing sound follows the profile, yet the sound clip stays in the plan either way.
        EXPECT_EQ(plan.writeAudio, c.withAudio);
        EXPECT_EQ(plan.videoIn.has_value(), c.mode >= 0);
        ASSERT_TRUE(plan.audioIn);
        EXPECT_EQ(plan.audioIn->path, "/clips/sound.wav");
        EXPECT_EQ(plan.video.encoder, "wmv2");
        EXPECT_EQ(plan.audio.encoder, "wmav2");
        if (c.mode >= 0) {
            EXPECT_EQ(plan.video.width, 640);
            EXPECT_EQ(plan.video.height, 360);
            EXPECT_EQ(plan.video.rateNum, 24000);
            EXPECT_EQ(plan.video.rateDen, 1000);
            // The 24 fps rate becomes 24000/1000 as in AVI, and 24 times the key-frame interval of
            // 5 gives the GOP of 120.
            EXPECT_EQ(plan.video.gop, 120);
        }
        EXPECT_EQ(plan.video.qscale, c.qscale);
        EXPECT_EQ(plan.video.bitRate, c.bitRate);
        EXPECT_EQ(plan.video.maxRate, c.maxRate);
        EXPECT_EQ(plan.video.bufSize, c.bufSize);
        if (c.withAudio) {
            EXPECT_EQ(plan.audio.bitRate, 96000);
            EXPECT_EQ(plan.audio.sampleRate, 32000);
            EXPECT_EQ(plan.audio.channels, 1);
        }
    }
}

// Each refused case must yield exactly its reason, and Plan still checks that the output path is
// untouched.
TEST(VideoPlan, RefusedWithAReason) {
    const int videoCount = static_cast<int>(VideoCompressors().size());
    const int audioCount = static_cast<int>(AudioCompressors().size());
    struct Case {
        VideoProperties props;
        std::string error;
    };
    std::vector<Case> cases;
    {
        VideoProperties p = WithInput(kDvdPal);
        // A disc kind needs video even when a sound clip is given.
        p.videoIn.reset();
        p.audioIn = InputClip{"/clips/sound.wav", 0, 0, 0};
        cases.push_back({p, "no video input has been set"});
    }
    // Kinds on both sides of the known range are refused, naming the number given.
    for (int kind : {-1, 13, 100}) {
        VideoProperties p = WithInput(kAvi);
        p.outputKind = kind;
        cases.push_back({p, "unknown output kind " + std::to_string(kind)});
    }
    // Compressor indexes are checked at both ends; the list's size itself is one past the end.
    for (int index : {-1, videoCount}) {
        VideoProperties p = WithInput(kAvi);
        p.videoCompressorOn = true;
        p.videoCompressorIndex = index;
        cases.push_back({p, "no video compressor " + std::to_string(index)});
    }
    for (int index : {-2, audioCount}) {
        VideoProperties p = WithInput(kAvi);
        p.audioCompressorOn = true;
        p.audioCompressorIndex = index;
        cases.push_back({p, "no audio compressor " + std::to_string(index)});
    }
    {
        VideoProperties p = WithInput(kWmv);
        // With no profile file, an index equal to the list's size is refused.
        p.mediaProfileIndex = static_cast<int>(MediaProfiles().size());
        cases.push_back({p, "no media profile " + std::to_string(MediaProfiles().size())});
    }
    // The web kinds' settings outside what their encoders take.
    {
        // The web kinds' limits: H.264 quality 0..51, AV1 quality 1..63, presets named by the
        // encoder, and sound 16..512 kbit/s.
        VideoProperties p = WithInput(kMp4H264);
        p.videoQuality = 52;
        cases.push_back({p, "the quality 52 is not 0 to 51"});
        p = WithInput(kWebmAv1);
        p.videoQuality = 0;
        cases.push_back({p, "the quality 0 is not 1 to 63"});
        p = WithInput(kWebmVp9);
        p.videoPreset = "6";
        cases.push_back({p, "the speed preset \"6\" is not one of libvpx-vp9's"});
        p = WithInput(kMp4Hevc);
        p.videoPreset = "turbo";
        cases.push_back({p, "the speed preset \"turbo\" is not one of libx265's"});
        p = WithInput(kWebmAv1);
        p.soundKbps = 600;
        cases.push_back({p, "the sound bitrate 600 kbit/s is not 16 to 512"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        WritePlan plan;
        std::string error;
        EXPECT_FALSE(Plan(c.props, plan, error));
        EXPECT_EQ(error, c.error);
    }

    // The index counts in the list the write is given; an index is not
    // looked at while its compressor is off.
    VideoProperties p = WithInput(kAvi);
    p.videoCompressorOn = true;
    p.videoCompressorIndex = 1;
    // A one-entry list makes index 1 invalid even where the full catalog has a second video
    // compressor.
    const VideoCompressor only{"Only", "mpeg4", {}, "", {}};
    CompressorChoices shortList;
    shortList.video = std::span<const VideoCompressor>(&only, 1);
    WritePlan plan;
    std::string error;
    EXPECT_FALSE(Plan(p, plan, error, shortList));
    EXPECT_EQ(error, "no video compressor 1");
    // With the video compressor off, its bad index 1 and the audio index 99 are not checked, so
    // the plan succeeds.
    p.videoCompressorOn = false;
    p.audioCompressorIndex = 99;
    error.clear();
    EXPECT_TRUE(Plan(p, plan, error, shortList)) << error;
}
