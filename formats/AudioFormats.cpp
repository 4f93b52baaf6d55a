/*
 * Builds the single table of audio output formats. For each format it holds its settings lists,
 * how a chosen entry is stored into an AudioTask, rules tying one setting to another, and how
 * output is produced. Output is either written as wave, profile or control-encoded data
 * (MediaWrite), or handed as encoder input to an external program through a command builder that
 * also reads its progress. All() builds the table on first use; AudioFormatAt indexes it by
 * position, so the push order in MakeFormats sets each index. DefaultAudioTask applies every
 * format's default entries to one task.
 */
#include "formats/AudioFormats.h"

#include "batch/Numbers.h"

#include <QCoreApplication>

#include <vector>

namespace formats {

namespace {

// Shared by WAV and MP3, whose default position 7 is "44100".
const QStringList kRates = {"8000",  "11025", "12000", "16000", "22050",
                            "24000", "32000", "44100", "48000"};

// These adapters unpack the task fields each command builder needs, so every external-encoder
// format stores one function shape in command.
EncoderCommand Mp3(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return Mp3Command(program, in, out, t.mp3Bitrate, t.mp3SampleRate, t.mp3ChannelMode, t.mp3Vbr);
}
EncoderCommand Ogg(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return OggCommand(program, in, out, t.oggQuality, t.oggChannels, t.oggSampleRate);
}
EncoderCommand Ape(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return ApeCommand(program, in, out, t.apeLevel);
}
EncoderCommand Aac(const QString& program, const QString& in, const QString& out,
                   const AudioTask& t) {
    return AacCommand(program, in, out, t.aacSetting);
}

// AAC's list: constant bitrates, then the encoder's VBR presets, which a
// task keeps as their position (16 to 23).
constexpr int kAacFirstPreset = 16;
// Positions 16 and up are stored as the position itself. Below that, the kbps is read from the
// entry: "CBR 128 kbps" becomes "128", giving 128. The two ranges never overlap, because the
// smallest CBR entry is 32.
int AacSettingOf(int position, const QString& entry) {
    if (position >= kAacFirstPreset)
        return position;
    QString text = entry;
    text.remove(QStringLiteral("CBR "));
    text.remove(QStringLiteral(" kbps"));
    return LeadingInteger(text);
}

// The one list of a format the media control encodes itself: numbers (a
// level or kbit/s), the chosen one kept in the task and handed to the control.
struct NumberList {
    const char* key;
    int controlId;
    const char* label;
    QStringList entries;
    // Indexes entries: for FLAC, 5 selects "5".
    int defaultPosition;
};

// A format the media control writes as its audio kind, at the number the
// task keeps in field.
template <fennick::AudioKind kind, int AudioTask::*field>
AudioFormat ControlEncoded(AudioFormatId format, const char* id, const char* listEntry,
                           const char* extension, int groupId, const char* groupTitle,
                           tagcopy::TagKind tags, const NumberList& list) {
    // The lambdas capture nothing, so the audio kind and the task field arrive as template
    // arguments. The store lambda parses the entry's leading number straight into that field.
    AudioFormat f{
        format,
        id,
        listEntry,
        extension,
        groupId,
        groupTitle,
        false,
        {{list.key,
          list.controlId,
          list.label,
          list.entries,
          {},
          list.defaultPosition,
          [](AudioTask& t, int, const QString& e, int) { t.*field = LeadingInteger(e); }}},
        {}};
    // Sends the stored number to the control. FLAC's default is level 5; Opus's default position 4
    // gives 128.
    f.write = [](const AudioTask& t) {
        MediaWrite w{MediaWrite::Encoded};
        w.audioKind = kind;
        w.value = t.*field;
        return w;
    };
    f.tags = tags;
    return f;
}

// Push order here (WAV, MP3, WMA, OGG, APE, AAC, FLAC, Opus, M4A) is the position AudioFormatAt
// looks up.
std::vector<AudioFormat> MakeFormats() {
    using T = AudioTask;
    std::vector<AudioFormat> f;

    AudioFormat wav{
        kFormatWav,
        "wav",
        QT_TRANSLATE_NOOP("formats", "WAV Format"),
        "WAV",
        1183,
        "WAV",
        false,
        {
            {"channels",
             1176,
             QT_TRANSLATE_NOOP("formats", "Channels"),
             {QT_TRANSLATE_NOOP("formats", "Mono"), QT_TRANSLATE_NOOP("formats", "Stereo")},
             {"mono", "stereo"},
             1,
             [](T& t, int p, const QString&, int) { t.wavChannels = p; }},
            {"rate",
             1177,
             QT_TRANSLATE_NOOP("formats", "Sample rate"),
             kRates,
             {},
             7,
             [](T& t, int p, const QString& e, int) {
                 // WAV keeps both the position and the parsed rate; the default 7 gives 44100.
                 t.wavSampleRatePos = p;
                 t.wavSampleRate = LeadingInteger(e);
             }},
            {"bits",
             1178,
             QT_TRANSLATE_NOOP("formats", "Sample size"),
             {"8 Bit", "16 Bit"},
             {"8", "16"},
             1,
             [](T& t, int p, const QString&, int) { t.wavSampleSize = p; }},
        },
        {}};
    // Positions become counts by adding 1: Mono/Stereo give 1/2, and "8 Bit"/"16 Bit" give 1/2.
    wav.write = [](const T& t) {
        return MediaWrite{MediaWrite::Wave, t.wavChannels + 1, t.wavSampleRate,
                          t.wavSampleSize + 1};
    };
    f.push_back(std::move(wav));

    AudioFormat mp3{
        kFormatMp3,
        "mp3",
        QT_TRANSLATE_NOOP("formats", "MP3 Format"),
        "MP3",
        1182,
        "MP3",
        false,
        {
            {"bitrate",
             1180,
             QT_TRANSLATE_NOOP("formats", "Bitrate (kbps)"),
             {"8", "16", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "160",
              "192", "224", "256", "320"},
             {},
             11,
             [](T& t, int, const QString& e, int) { t.mp3Bitrate = LeadingInteger(e); }},
            {"rate",
             1179,
             QT_TRANSLATE_NOOP("formats", "Sample rate"),
             kRates,
             {},
             7,
             [](T& t, int, const QString& e, int) { t.mp3SampleRate = LeadingInteger(e); }},
            {"mode",
             1184,
             QT_TRANSLATE_NOOP("formats", "Channel mode"),
             {QT_TRANSLATE_NOOP("formats", "Stereo"), QT_TRANSLATE_NOOP("formats", "Joint Stereo"),
              QT_TRANSLATE_NOOP("formats", "Mono")},
             {"stereo", "joint", "mono"},
             0,
             [](T& t, int p, const QString&, int) { t.mp3ChannelMode = p; }},
            {"vbr",
             1185,
             "VBR",
             {QT_TRANSLATE_NOOP("formats", "Disable"), QT_TRANSLATE_NOOP("formats", "VBR Default")},
             {"off", "on"},
             0,
             [](T& t, int p, const QString&, int) { t.mp3Vbr = p; }},
        },
        {
            // The lowest bitrate goes with a lower sample rate.
            {"bitrate",
             [](SettingAccess& a) {
                 // Whenever this rule runs, the rate is set to 24000 for the "8" entry and to
                 // 44100 for any other bitrate, replacing a rate picked earlier.
                 a.SelectEntry("rate", a.Entry("bitrate") == QLatin1String("8")
                                           ? QStringLiteral("24000")
                                           : QStringLiteral("44100"));
             }},
            // VBR chooses its own bitrate.
            {"vbr", [](SettingAccess& a) { a.Enable("bitrate", a.Position("vbr") == 0); }},
        }};
    // MP3 output is encoder input for the external program, built by Mp3 and tracked with
    // LameProgress.
    mp3.write = [](const T&) { return kEncoderInput; };
    mp3.program = kLameProgram;
    mp3.command = Mp3;
    mp3.progressOf = LameProgress;
    // Reports the chosen kbps only with VBR off, and 0 with VBR on.
    mp3.constantKbps = [](const T& t) { return t.mp3Vbr == 0 ? t.mp3Bitrate : 0; };
    mp3.tags = tagcopy::TagKind::Id3;
    f.push_back(std::move(mp3));

    AudioFormat wma{kFormatWma,
                    "wma",
                    QT_TRANSLATE_NOOP("formats", "WMA Format"),
                    "WMA",
                    1181,
                    "WMA",
                    true,
                    {
                        {"profile",
                         1157,
                         QT_TRANSLATE_NOOP("formats", "Profile"),
                         {},
                         {},
                         -1,
                         [](T& t, int, const QString&, int index) { t.wmaProfile = index; },
                         true,
                         true},
                    },
                    {}};
    // The chosen profile index goes in the fifth field, with the three counts left at 0.
    wma.write = [](const T& t) { return MediaWrite{MediaWrite::Profile, 0, 0, 0, t.wmaProfile}; };
    wma.tags = tagcopy::TagKind::Asf;
    f.push_back(std::move(wma));

    AudioFormat ogg{
        kFormatOgg,
        "ogg",
        QT_TRANSLATE_NOOP("formats", "OGG Format"),
        "OGG",
        1189,
        "OGG",
        false,
        {
            {"quality",
             1186,
             QT_TRANSLATE_NOOP("formats", "Quality"),
             {QT_TRANSLATE_NOOP("formats", "Low"), QT_TRANSLATE_NOOP("formats", "Normal"),
              QT_TRANSLATE_NOOP("formats", "Better"), QT_TRANSLATE_NOOP("formats", "Very good"),
              QT_TRANSLATE_NOOP("formats", "Excellent"), QT_TRANSLATE_NOOP("formats", "Best")},
             {"low", "normal", "better", "very-good", "excellent", "best"},
             1,
             [](T& t, int p, const QString&, int) { t.oggQuality = p; }},
            {"rate",
             1187,
             QT_TRANSLATE_NOOP("formats", "Sample rate"),
             {"6000", "8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100",
              "48000", "96000"},
             {},
             8,
             [](T& t, int, const QString& e, int) { t.oggSampleRate = LeadingInteger(e); }},
            // Kept for the task, never shown: the encoder is not told.
            {"channels",
             1188,
             QT_TRANSLATE_NOOP("formats", "Channels"),
             {QT_TRANSLATE_NOOP("formats", "Stereo"), QT_TRANSLATE_NOOP("formats", "Mono")},
             {"stereo", "mono"},
             0,
             [](T& t, int p, const QString&, int) { t.oggChannels = p; },
             false},
        },
        {}};
    ogg.write = [](const T&) { return kEncoderInput; };
    ogg.program = kOggencProgram;
    ogg.command = Ogg;
    ogg.progressOf = PercentProgress;
    ogg.tags = tagcopy::TagKind::Vorbis;
    f.push_back(std::move(ogg));

    AudioFormat ape{
        kFormatApe,
        "ape",
        QT_TRANSLATE_NOOP("formats", "APE Format"),
        "APE",
        1212,
        "APE",
        false,
        {
            {"level",
             1211,
             QT_TRANSLATE_NOOP("formats", "Compression"),
             {QT_TRANSLATE_NOOP("formats", "Fast(Big files)"),
              QT_TRANSLATE_NOOP("formats", "Normal"), QT_TRANSLATE_NOOP("formats", "Slow"),
              QT_TRANSLATE_NOOP("formats", "Slowest(Small file)")},
             {"fast", "normal", "slow", "slowest"},
             1,
             [](T& t, int p, const QString&, int) { t.apeLevel = p; }},
        },
        {}};
    ape.write = [](const T&) { return kEncoderInput; };
    ape.program = kMacProgram;
    ape.command = Ape;
    ape.progressOf = PercentProgress;
    ape.tags = tagcopy::TagKind::Ape;
    f.push_back(std::move(ape));

    AudioFormat aac{
        kFormatAac,
        "aac",
        QT_TRANSLATE_NOOP("formats", "AAC Format"),
        "AAC",
        1257,
        "AAC",
        true,
        {
            {"bitrate",
             1256,
             QT_TRANSLATE_NOOP("formats", "Bitrate"),
             {QT_TRANSLATE_NOOP("formats", "CBR 32 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 40 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 48 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 56 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 64 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 80 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 96 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 112 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 128 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 144 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 160 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 192 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 224 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 256 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 320 kbps"),
              QT_TRANSLATE_NOOP("formats", "CBR 448 kbps"),
              QT_TRANSLATE_NOOP("formats", "VBR tape(lowest)"),
              QT_TRANSLATE_NOOP("formats", "VBR radio(low)"),
              QT_TRANSLATE_NOOP("formats", "VBR internet(medium)"),
              QT_TRANSLATE_NOOP("formats", "VBR streaming(medium)"),
              QT_TRANSLATE_NOOP("formats", "VBR normal(high)"),
              QT_TRANSLATE_NOOP("formats", "VBR extreme(high)"),
              QT_TRANSLATE_NOOP("formats", "VBR audiophile(higest)"),
              QT_TRANSLATE_NOOP("formats", "VBR transcoding(ultra)")},
             {"32",       "40",        "48",     "56",      "64",         "80",
              "96",       "112",       "128",    "144",     "160",        "192",
              "224",      "256",       "320",    "448",     "tape",       "radio",
              "internet", "streaming", "normal", "extreme", "audiophile", "transcoding"},
             20,
             [](T& t, int p, const QString& e, int) { t.aacSetting = AacSettingOf(p, e); }},
        },
        {}};
    aac.write = [](const T&) { return kEncoderInput; };
    aac.program = kAacencProgram;
    aac.command = Aac;
    aac.progressOf = PercentProgress;
    aac.constantKbps = [](const T& t) {
        // Settings 16 to 23 are VBR presets and report 0; any other value is the CBR kbps, such as
        // 128.
        return t.aacSetting >= kAacFirstPreset && t.aacSetting <= 23 ? 0 : t.aacSetting;
    };
    f.push_back(std::move(aac));

    // Formats beyond the original six, written by the media control itself.
    f.push_back(ControlEncoded<fennick::kAudioFlac, &T::flacLevel>(
        kFormatFlac, "flac", "FLAC Format", "FLAC", 1301, "FLAC", tagcopy::TagKind::Flac,
        {"level", 1302, "Compression", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, 5}));
    f.push_back(ControlEncoded<fennick::kAudioOpus, &T::opusBitrate>(
        kFormatOpus, "opus", "Opus Format", "OPUS", 1303, "Opus", tagcopy::TagKind::Opus,
        {"bitrate",
         1304,
         "Bitrate (kbps)",
         {"32", "48", "64", "96", "128", "160", "192", "256"},
         4}));
    f.push_back(ControlEncoded<fennick::kAudioM4a, &T::m4aBitrate>(
        kFormatM4a, "m4a", "M4A (AAC) Format", "M4A", 1305, "M4A (AAC)", tagcopy::TagKind::Mp4,
        {"bitrate", 1306, "Bitrate (kbps)", {"64", "96", "128", "160", "192", "256", "320"}, 4}));
    return f;
}

const std::vector<AudioFormat>& All() {
    // The function-local static is built once, with thread-safe initialization. Pointers into it
    // stay valid for the rest of the program.
    static const std::vector<AudioFormat> formats = MakeFormats();
    return formats;
}

} // namespace

// Keys are compared by content with qstrcmp; an unknown key gives null.
const AudioSetting* AudioFormat::SettingOf(const char* key) const {
    for (const AudioSetting& s : settings)
        if (qstrcmp(s.key, key) == 0)
            return &s;
    return nullptr;
}

std::span<const AudioFormat> AudioFormats() {
    return All();
}

const AudioFormat* AudioFormatAt(int format) {
    // A negative or too-large position gives null rather than an index out of range.
    return format >= 0 && format < static_cast<int>(All().size()) ? &All()[format] : nullptr;
}

const AudioFormat* AudioFormatById(const QString& id) {
    // Ids compare exactly, case included.
    for (const AudioFormat& f : All())
        if (id == QLatin1String(f.id))
            return &f;
    return nullptr;
}

// Every format's settings are stored, not just the chosen format's, so switching format later
// finds its fields already filled. Settings marked fromControl are skipped, and index -1 is
// passed. Example: MP3's bitrate default 11 stores 128.
AudioTask DefaultAudioTask(int format) {
    AudioTask t;
    for (const AudioFormat& f : All())
        for (const AudioSetting& s : f.settings)
            if (!s.fromControl)
                s.store(t, s.defaultPosition, s.entries.value(s.defaultPosition), -1);
    // The format is set after the defaults, which never write it.
    t.format = format;
    return t;
}

} // namespace formats
