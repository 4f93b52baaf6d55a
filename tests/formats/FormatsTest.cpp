// Every output format and video kind as its descriptor states it: ids,
// list entries, extensions, settings with their defaults, and what a task
// with the defaults becomes (an encoder's command line, the control's write).

#include "formats/AudioFormats.h"
#include "formats/OutputShapes.h"
#include "formats/VideoKinds.h"

#include <QSet>

#include <gtest/gtest.h>

#include <map>

using namespace formats;

namespace {

// Builds one "key=value" pair per setting, in the order the format lists them, joined by spaces. A
// setting whose value comes from the control prints "(control)" instead of a list value, so wma's
// single setting gives "profile=(control)".
QString Defaults(const AudioFormat& f) {
    QStringList parts;
    for (const AudioSetting& s : f.settings)
        parts << QStringLiteral("%1=%2").arg(s.key, s.fromControl ? QStringLiteral("(control)")
                                                                  : s.ValueAt(s.defaultPosition));
    return parts.join(' ');
}

// Row i of the table is checked against element i of AudioFormats(), so adding or reordering a
// format means moving its row here too. A command is compared only for formats that need an
// encoder; every other row must leave it empty.
TEST(AudioFormats, EachDescribesItselfAndItsDefaults) {
    const struct {
        const char* id;
        const char* entry;
        const char* extension;
        const char* defaults;
        const char* command; // empty: the media control writes the output
    } cases[] = {
        {"wav", "WAV Format", "WAV", "channels=stereo rate=44100 bits=16", ""},
        {"mp3", "MP3 Format", "MP3", "bitrate=128 rate=44100 mode=stereo vbr=off",
         "P -b 128 -m stereo --resample 44100 in.WAV out"},
        {"wma", "WMA Format", "WMA", "profile=(control)", ""},
        {"ogg", "OGG Format", "OGG", "quality=normal rate=44100 channels=stereo",
         "P -q 3 -o out --resample 44100 in.WAV"},
        {"ape", "APE Format", "APE", "level=normal", "P in.WAV out -c2000"},
        {"aac", "AAC Format", "AAC", "bitrate=normal", "P -vbr normal in.WAV out"},
        {"flac", "FLAC Format", "FLAC", "level=5", ""},
        {"opus", "Opus Format", "OPUS", "bitrate=128", ""},
        {"m4a", "M4A (AAC) Format", "M4A", "bitrate=192", ""},
    };
    // The sizes are compared first, so the index loop below cannot read past either array.
    ASSERT_EQ(AudioFormats().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const AudioFormat& f = AudioFormats()[i];
        SCOPED_TRACE(f.id);
        // A format's number is its position in the list; the test depends on that to index the
        // table.
        EXPECT_EQ(f.format, static_cast<int>(i)); // the list position a task keeps
        EXPECT_STREQ(f.id, cases[i].id);
        EXPECT_STREQ(f.listEntry, cases[i].entry);
        EXPECT_STREQ(f.extension, cases[i].extension);
        EXPECT_EQ(Defaults(f), cases[i].defaults);
        // The lookup must return the element of the list itself, not an equal copy, so the
        // pointers are compared.
        EXPECT_EQ(AudioFormatById(f.id), &f);
        const AudioTask t = DefaultAudioTask(f.format);
        EXPECT_EQ(t.format, f.format);
        // Without its line the check would only see that the file is whole,
        // and hold a lossless one to nothing more.
        const OutputShape* shape = AudioOutputShape(QString::fromLatin1(f.id));
        // An ASSERT here ends the whole test, so the formats after one without a shape go
        // unchecked.
        ASSERT_NE(shape, nullptr) << "no output shape for the check";
        EXPECT_NE(shape->audioCodecs, nullptr);
        // Exactly wav, ape and flac count as lossless; any other id must not.
        EXPECT_EQ(shape->lossless, QSet<QString>({"wav", "ape", "flac"}).contains(f.id));
        // "P", "in.WAV" and "out" are placeholder program, input and output paths. With the
        // defaults, ape becomes "P in.WAV out -c2000" and mp3 puts its bitrate, mode and rate into
        // the line.
        if (f.NeedsEncoder()) {
            EXPECT_EQ(f.command("P", "in.WAV", "out", t).text, cases[i].command);
            // For an encoder format the control writes a plain WAV, which the encoder then reads.
            EXPECT_EQ(f.write(t).kind, MediaWrite::Wave);
        } else {
            EXPECT_STREQ(cases[i].command, "");
        }
    }
    // An unknown id and position 9, one past the nine formats, both give null rather than a
    // fallback.
    EXPECT_EQ(AudioFormatById("alac"), nullptr);
    EXPECT_EQ(AudioFormatAt(9), nullptr);
}

// With its defaults of stereo, 44100 and 16 bits, the WAV write reads as 2 channels, 44100 Hz and
// 16 / 8 = 2 bytes a sample.
TEST(AudioFormats, WhatTheMediaControlWritesForWavAndWma) {
    AudioTask t = DefaultAudioTask(kFormatWav);
    MediaWrite w = AudioFormatAt(kFormatWav)->write(t);
    EXPECT_EQ(w.kind, MediaWrite::Wave);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bytesPerSample, 2);
    // The task is still the one made for WAV. The WMA write takes its profile from the task's
    // wmaProfile field and ignores the format the task was made for.
    t.wmaProfile = 7;
    w = AudioFormatAt(kFormatWma)->write(t);
    EXPECT_EQ(w.kind, MediaWrite::Profile);
    EXPECT_EQ(w.profile, 7);
    // The formats the control compresses itself, with their level or kbit/s.
    const struct {
        // The expected values equal the defaults the first test lists for flac (level=5), opus
        // (bitrate=128) and m4a (bitrate=192), read here from the same WAV task.
        int format;
        int kind, value;
    } encoded[] = {{kFormatFlac, fennick::kAudioFlac, 5},
                   {kFormatOpus, fennick::kAudioOpus, 128},
                   {kFormatM4a, fennick::kAudioM4a, 192}};
    for (const auto& e : encoded) {
        w = AudioFormatAt(e.format)->write(t);
        EXPECT_EQ(w.kind, MediaWrite::Encoded);
        EXPECT_EQ(w.audioKind, e.kind);
        EXPECT_EQ(w.value, e.value);
    }
}

// Every list's command-line values name each entry once, both ways.
TEST(AudioFormats, ValuesAndPositionsRoundTrip) {
    // The check runs over every setting of every format, including lists with one entry.
    for (const AudioFormat& f : AudioFormats())
        for (const AudioSetting& s : f.settings) {
            SCOPED_TRACE(std::string(f.id) + "." + s.key);
            QSet<QString> seen;
            // For each position p, the value at p must lead back to p, and no value may repeat.
            // Together these make value and position a one-to-one mapping over the entries.
            for (int p = 0; p < s.entries.size(); ++p) {
                EXPECT_EQ(s.PositionOf(s.ValueAt(p)), p);
                EXPECT_FALSE(seen.contains(s.ValueAt(p)));
                seen.insert(s.ValueAt(p));
            }
            // A value that no entry has gives -1, never a valid position.
            EXPECT_EQ(s.PositionOf("no such value"), -1);
        }
}

// Each row stores one list entry into a fresh task and reads back a single int field. The stored
// number need not be the entry's text: the aac entry "transcoding" stores 23.
TEST(AudioFormats, StoringAChoiceKeepsWhatTheTaskNeeds) {
    const struct {
        const char* format;
        const char* key;
        const char* value;
        // A pointer to a member chooses which int of AudioTask the row reads after the store.
        int AudioTask::*field;
        int expected;
    } cases[] = {
        {"mp3", "bitrate", "320", &AudioTask::mp3Bitrate, 320},
        {"wav", "rate", "8000", &AudioTask::wavSampleRate, 8000},
        {"wav", "rate", "8000", &AudioTask::wavSampleRatePos, 0},
        {"aac", "bitrate", "448", &AudioTask::aacSetting, 448},
        {"aac", "bitrate", "transcoding", &AudioTask::aacSetting, 23},
        {"ogg", "quality", "best", &AudioTask::oggQuality, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + "." + c.key + "=" + c.value);
        const AudioSetting* s = AudioFormatById(c.format)->SettingOf(c.key);
        ASSERT_TRUE(s);
        // The position must be found before entries[p] is indexed below, hence the ASSERT.
        const int p = s->PositionOf(c.value);
        ASSERT_GE(p, 0);
        // A fresh, default-built task for each row, so one row's store cannot satisfy the next
        // row's check.
        AudioTask t;
        s->store(t, p, s->entries[p], -1);
        EXPECT_EQ(t.*c.field, c.expected);
    }
}

// The rules between lists, seen through a dialog of plain values.
class Lists : public SettingAccess {
public:
    // Entry text per list key, as a dialog would hold it; rules read it and may change it.
    std::map<std::string, QString> entry;
    std::map<std::string, bool> enabled;
    // Only "VBR Default" reads as position 1, enough for the mp3 vbr list; every other entry is 0.
    // entry.at throws for a key that was never set, so a rule reading an unexpected list makes the
    // test fail.
    int Position(const char* key) const override { return entry.at(key) == "VBR Default" ? 1 : 0; }
    QString Entry(const char* key) const override { return entry.at(key); }
    void SelectEntry(const char* key, const QString& e) override { entry[key] = e; }
    // Records the last enable state a rule gave each list.
    void Enable(const char* key, bool on) override { enabled[key] = on; }
};

// Bitrate 8 with "VBR Default" makes the rules move the rate to 24000 and disable the bitrate
// list. Bitrate 16 with VBR off brings the rate back to 44100 and enables the list. The rules
// therefore restore the rate and do more than leave it alone.
TEST(AudioFormats, Mp3RulesFollowTheBitrateAndVbr) {
    const AudioFormat& mp3 = *AudioFormatById("mp3");
    Lists lists;
    lists.entry = {{"bitrate", "8"}, {"rate", "44100"}, {"vbr", "VBR Default"}};
    // Each rule is applied once, in the order mp3.rules gives.
    for (const SettingRule& r : mp3.rules)
        r.apply(lists);
    EXPECT_EQ(lists.entry["rate"], "24000");
    EXPECT_FALSE(lists.enabled["bitrate"]);
    lists.entry["bitrate"] = "16";
    lists.entry["vbr"] = "Disable";
    for (const SettingRule& r : mp3.rules)
        r.apply(lists);
    EXPECT_EQ(lists.entry["rate"], "44100");
    EXPECT_TRUE(lists.enabled["bitrate"]);
}

// What a write plan sets on the control, as text.
class Recorder : public VideoPropertySink {
public:
    // One text line per sink call, in call order; the test joins them with "; " and compares them
    // with a plan.
    QStringList said;
    void OutputKind(fennick::OutputKind kind) override {
        said << QStringLiteral("kind %1").arg(kind);
    }
    void OutputSize(int w, int h) override { said << QStringLiteral("size %1x%2").arg(w).arg(h); }
    void OutputFrameRate(float fps) override { said << QStringLiteral("fps %1").arg(fps); }
    void CustomMpeg(int type, int audio, int video) override {
        said << QStringLiteral("mpeg type %1 audio %2 video %3").arg(type).arg(audio).arg(video);
    }
    void MpegVbr(bool on, int level) override {
        // Constant bit rate prints "cbr" without a level; variable prints its level.
        said << (on ? QStringLiteral("vbr %1").arg(level) : QStringLiteral("cbr"));
    }
    void Compressors(bool video, int vi, bool audio, int ai) override {
        // The flags print as 0 or 1, so defaults read "compressors 0/0 0/0".
        said << QStringLiteral("compressors %1/%2 %3/%4").arg(video).arg(vi).arg(audio).arg(ai);
    }
    void MediaProfile(const QString& file, int index) override {
        // An empty file with index -1 prints "profile  -1", with two spaces, as the wmv row
        // expects.
        said << QStringLiteral("profile %1 %2").arg(file).arg(index);
    }
    void WebVideo(int quality, const QString& preset, int kbps) override {
        said << QStringLiteral("crf %1 preset %2 sound %3").arg(quality).arg(preset).arg(kbps);
    }
};

// The rows follow VideoKinds() order. Every plan starts with the source size given to
// DefaultVideoTask and ends with the rate-control call. The two custom MPEG kinds set a size a
// second time, 352x288, after their custom settings.
TEST(VideoKinds, EachKindDescribesItselfAndItsWritePlan) {
    const struct {
        const char* id;
        const char* extension;
        const char* modeEntry;
        const char* plan;
    } cases[] = {
        {"avi", "AVI", "", "size 640x480; kind 7; fps 25; compressors 0/0 0/0; cbr"},
        {"vcd-pal", "MPG", "VCD PAL Mode", "size 640x480; kind 0; cbr"},
        {"vcd-ntsc", "MPG", "VCD NTSC Mode", "size 640x480; kind 1; cbr"},
        {"svcd-pal", "MPG", "SVCD PAL Mode", "size 640x480; kind 2; cbr"},
        {"svcd-ntsc", "MPG", "SVCD NTSC Mode", "size 640x480; kind 3; cbr"},
        {"dvd-pal", "MPG", "DVD PAL Mode", "size 640x480; kind 4; cbr"},
        {"dvd-ntsc", "MPG", "DVD NTSC Mode", "size 640x480; kind 5; cbr"},
        {"mpeg1", "MPG", "CUSTOM MPEG1",
         "size 640x480; kind 6; mpeg type 0 audio 224 video 1152; size 352x288; cbr"},
        {"mpeg2", "MPG", "CUSTOM MPEG2",
         "size 640x480; kind 6; mpeg type 1 audio 224 video 1152; size 352x288; cbr"},
        {"wmv", "WMV", "", "size 640x480; kind 8; profile  -1; cbr"},
        {"mp4-h264", "MP4", "",
         "size 640x480; kind 9; fps 25; crf 23 preset medium sound 160; cbr"},
        {"mp4-hevc", "MP4", "",
         "size 640x480; kind 10; fps 25; crf 28 preset medium sound 160; cbr"},
        {"webm-vp9", "WEBM", "", "size 640x480; kind 11; fps 25; crf 32 preset 4 sound 128; cbr"},
        {"webm-av1", "WEBM", "", "size 640x480; kind 12; fps 25; crf 35 preset 8 sound 128; cbr"},
    };
    ASSERT_EQ(VideoKinds().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const VideoKind& k = VideoKinds()[i];
        SCOPED_TRACE(k.id);
        EXPECT_STREQ(k.id, cases[i].id);
        // The extension comes from the kind's container format, so all six disc modes and both
        // custom MPEG kinds share MPG.
        EXPECT_STREQ(VideoFormatAt(k.format)->extension, cases[i].extension);
        EXPECT_STREQ(k.modeEntry, cases[i].modeEntry);
        const VideoTask t = DefaultVideoTask(k, 640, 480, 25);
        // The default task must map back to the very kind it was made from.
        EXPECT_EQ(VideoKindOf(t), &k);
        Recorder r;
        PlanVideoWrite(t, r);
        // The joined call text must equal the row exactly, so an extra, missing or reordered call
        // fails it.
        EXPECT_EQ(r.said.join("; "), cases[i].plan);
        EXPECT_NE(VideoOutputShape(QString::fromLatin1(k.id)), nullptr)
            << "no output shape for the check";
    }
    // The eight MPG entries are the eight rows with a mode entry, vcd-pal through mpeg2. AVI has
    // none.
    EXPECT_EQ(ModeEntries(kVideoMpg).size(), 8);
    EXPECT_TRUE(ModeEntries(kVideoAvi).isEmpty());
}

TEST(VideoKinds, SettingsOnTheCommandLine) {
    VideoTask t = DefaultVideoTask(*VideoKindById("dvd-pal"), 0, 0, 0);
    EXPECT_EQ(t.width, 320); // an unknown size reads as the dialog's 320 x 240
    // why receives the reason when a key or value is refused.
    QString why;
    EXPECT_TRUE(SetVideoKey(t, "ratecontrol", "vbr", &why));
    EXPECT_EQ(t.mpegRateControl, kMpegVbr);
    EXPECT_TRUE(SetVideoKey(t, "fit", "crop", &why));
    EXPECT_EQ(FitOf(t.fit), fennick::kFitCrop);
    EXPECT_FALSE(SetVideoKey(t, "bitrate", "900", &why)); // not a custom MPEG
    // The refusal of an unknown key lists the keys this kind does accept, fit and ratecontrol
    // among them.
    EXPECT_TRUE(why.contains("fit") && why.contains("ratecontrol")) << why.toStdString();
    EXPECT_FALSE(SetVideoKey(t, "fit", "squash", &why));
    // A refused value lists the accepted values, separated by '|'.
    EXPECT_TRUE(why.contains("keep|stretch|crop")) << why.toStdString();

    VideoTask custom = DefaultVideoTask(*VideoKindById("mpeg2"), 0, 0, 0);
    EXPECT_TRUE(SetVideoKey(custom, "width", "480", &why));
    EXPECT_EQ(custom.mpegWidth, 480);
    // 9000 falls outside the accepted bitrate range and is refused; 2000 is within it.
    EXPECT_FALSE(SetVideoKey(custom, "bitrate", "9000", &why));
    EXPECT_TRUE(SetVideoKey(custom, "bitrate", "2000", &why));
    EXPECT_EQ(custom.mpegBitrate, 2000);

    VideoTask wmv = DefaultVideoTask(*VideoKindById("wmv"), 0, 0, 0);
    // A profile value may be a number, which sets wmvProfile, or a path, which sets profileFile.
    // "best" is neither, so it is refused.
    EXPECT_TRUE(SetVideoKey(wmv, "profile", "3", &why));
    EXPECT_EQ(wmv.wmvProfile, 3);
    EXPECT_TRUE(SetVideoKey(wmv, "profile", "/p/mine.prx", &why));
    EXPECT_EQ(wmv.profileFile, "/p/mine.prx");
    EXPECT_FALSE(SetVideoKey(wmv, "profile", "best", &why));

    // A web kind's own settings by their values.
    VideoTask web = DefaultVideoTask(*VideoKindById("webm-av1"), 0, 0, 0);
    // Web quality accepts only the listed steps, so 45 is taken and 23 is refused. The preset is
    // kept as text.
    EXPECT_TRUE(SetVideoKey(web, "quality", "45", &why));
    EXPECT_EQ(web.videoQuality, 45);
    EXPECT_TRUE(SetVideoKey(web, "preset", "12", &why));
    EXPECT_EQ(web.videoPreset, "12");
    EXPECT_TRUE(SetVideoKey(web, "audiokbps", "64", &why));
    EXPECT_EQ(web.soundKbps, 64);
    EXPECT_FALSE(SetVideoKey(web, "quality", "23", &why));
    EXPECT_TRUE(why.contains("25|30|35|40|45")) << why.toStdString();
    EXPECT_FALSE(SetVideoKey(web, "preset", "veryfast", &why));
    // Rate control is not a web key; the reason names the web keys instead.
    EXPECT_FALSE(SetVideoKey(web, "ratecontrol", "vbr", &why));
    EXPECT_TRUE(why.contains("quality") && why.contains("audiokbps")) << why.toStdString();
}

} // namespace
