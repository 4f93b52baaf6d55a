/*
 * Describes the video side: the seven format list entries, and a table of kinds built once on
 * first use (AVI, eight MPEG modes, WMV and four web kinds), each with its command-line keys and
 * dialog settings. VideoKindOf maps a task's format and MPEG mode to its kind, which the task
 * functions then use: DefaultVideoTask fills a new task from the kind's defaults, SetVideoKey
 * applies one command-line key and value to a task, and PlanVideoWrite hands a task's choices to a
 * VideoPropertySink. The pointers the lookups return point into that static table.
 */
#include "formats/VideoKinds.h"

#include "batch/Numbers.h"

#include <QCoreApplication>

#include <array>

namespace formats {

namespace {

// VideoFormatAt returns the entry at position format, so an entry's place in this array, not its
// first field, decides which format value finds it.
const std::array<VideoFormatEntry, 7> kFormats = {{
    {kVideoAvi, QT_TRANSLATE_NOOP("formats", "AVI Format"), "AVI", 1183},
    {kVideoMpg, QT_TRANSLATE_NOOP("formats", "MPG Format (VCD/SVCD/DVD/CUSTOM MPG)"), "MPG", 1182},
    {kVideoWmv, QT_TRANSLATE_NOOP("formats", "WMV Format"), "WMV", 1181},
    {kVideoMp4H264, QT_TRANSLATE_NOOP("formats", "MP4 (H.264 + AAC)"), "MP4", 1320},
    {kVideoMp4Hevc, QT_TRANSLATE_NOOP("formats", "MP4 (H.265 + AAC)"), "MP4", 1321},
    {kVideoWebmVp9, QT_TRANSLATE_NOOP("formats", "WebM (VP9 + Opus)"), "WEBM", 1322},
    {kVideoWebmAv1, QT_TRANSLATE_NOOP("formats", "WebM (AV1 + Opus)"), "WEBM", 1323},
}};

// The settings of the MP4 and WebM kinds' groups.
constexpr int kQualityList = 1324;
constexpr int kPresetList = 1325;
constexpr int kSoundList = 1326;

// Constant-quality levels, best first; the middle one is the default.
VideoSetting Quality(std::initializer_list<int> crfs, int defaultPosition) {
    // English templates kept as data, one per level, best first; the dialog's text comes from
    // translating the same template in shownEntry.
    static const char* const kEntries[] = {QT_TRANSLATE_NOOP("formats", "Best (CRF %1)"),
                                           QT_TRANSLATE_NOOP("formats", "High (CRF %1)"),
                                           QT_TRANSLATE_NOOP("formats", "Good (CRF %1)"),
                                           QT_TRANSLATE_NOOP("formats", "Medium (CRF %1)"),
                                           QT_TRANSLATE_NOOP("formats", "Low (CRF %1)")};
    QStringList entries, values;
    int i = 0;
    // Example: crfs {18, 20, 23, 26, 28} give entries "Best (CRF 18)" to "Low (CRF 28)" and values
    // "18" to "28".
    for (int crf : crfs) {
        entries << QString::fromLatin1(kEntries[i++]).arg(crf);
        values << QString::number(crf);
    }
    // The store lambda captures values by copy, so it keeps working after this function returns; a
    // position outside the list stores 0, as QStringList::value gives an empty string there.
    VideoSetting setting{"quality",
                         kQualityList,
                         QT_TRANSLATE_NOOP("CVideoSettingsDlg", "Quality"),
                         entries,
                         values,
                         defaultPosition,
                         [values](VideoTask& t, int p, const QString&, int) {
                             t.videoQuality = values.value(p).toInt();
                         }};
    // Translates the template at the position and fills in the CRF from the setting's own values,
    // so the shown text and the stored number come from one list.
    setting.shownEntry = [](const VideoSetting& self, int p) {
        return QCoreApplication::translate("formats", kEntries[p]).arg(self.values.value(p));
    };
    return setting;
}

VideoSetting Preset(const QStringList& entries, const QStringList& values, int defaultPosition,
                    QString (*shown)(const VideoSetting&, int) = nullptr) {
    VideoSetting setting{"preset",
                         kPresetList,
                         QT_TRANSLATE_NOOP("CVideoSettingsDlg", "Encoder speed"),
                         entries,
                         values,
                         defaultPosition,
                         [values, entries](VideoTask& t, int p, const QString&, int) {
                             // The x26x presets pass no values, so the preset name itself is
                             // stored ("medium" at position 5); the numbered speeds store the
                             // number as text, for instance "4".
                             t.videoPreset = (values.isEmpty() ? entries : values).value(p);
                         }};
    // Null keeps the usual showing of the entry, through the "formats" translations.
    setting.shownEntry = shown;
    return setting;
}

VideoSetting SoundKbps(const QStringList& entries, int defaultPosition) {
    // No values, so the command line takes the entry text itself (for instance "128"), and store
    // reads soundKbps from that text through LeadingInteger rather than from the position.
    return {"audiokbps",
            kSoundList,
            QT_TRANSLATE_NOOP("CVideoSettingsDlg", "Sound bitrate (kbps)"),
            entries,
            {},
            defaultPosition,
            [](VideoTask& t, int, const QString& e, int) { t.soundKbps = LeadingInteger(e); }};
}

// A speed list of numbers, the slowest first: the entry at a position, in
// English or as shown.
QString NumberEntry(int first, int last, int position, bool shown) {
    // Example with first 0, last 5: position 0 gives "0 (slowest, smallest)", 5 gives "5
    // (fastest)", 1 to 4 the bare number. When first equals last only the slowest label is used.
    const int n = first + position;
    const char* text = n == first  ? QT_TRANSLATE_NOOP("formats", "%1 (slowest, smallest)")
                       : n == last ? QT_TRANSLATE_NOOP("formats", "%1 (fastest)")
                                   : "%1";
    // English text for the entries, which are data the command line matches against; translated
    // only when shown is true.
    return (shown ? QCoreApplication::translate("formats", text) : QString::fromLatin1(text))
        .arg(n);
}

QStringList Numbers(int first, int last) {
    QStringList entries;
    for (int n = first; n <= last; ++n)
        entries << NumberEntry(first, last, n - first, false);
    return entries;
}

// The entries of Numbers as shown; the setting's values are the numbers.
QString NumberShown(const VideoSetting& self, int position) {
    // Recovers first and last from the first and last value, so it gives the matching entries only
    // when the values run first..last one by one, as vp9Values and av1Values do.
    return NumberEntry(self.values.value(0).toInt(),
                       self.values.value(self.values.size() - 1).toInt(), position, true);
}

// Every kind takes these.
const VideoKey kFit{"fit", "keep|stretch|crop", "keep"};
const VideoKey kAudio{"audio", "a sound source file", "the video source"};
const VideoKey kLogo{"logo", "a picture file", "none"};
const VideoKey kRateControl{"ratecontrol", "vbr|cbr", "cbr"};

// The keys of the kinds whose frame size and rate are the task's own.
std::vector<VideoKey> OwnShapeKeys() {
    // The second and third fields are descriptive text such as "1..4096" and "the source's";
    // SetVideoKey checks ranges with its own numbers and uses the text only in its error message.
    return {{"width", "1..4096", "the source's"},
            {"height", "1..4096", "the source's"},
            {"fps", "1..120", "the source's"},
            kFit,
            kAudio,
            kLogo};
}

// A kind without a mode list.
VideoKind Kind(const char* id, VideoFormat format, std::vector<VideoKey> keys,
               std::vector<VideoSetting> settings = {}, int outputKind = -1) {
    // Mode -1 and an empty mode entry: ModeEntries leaves such a kind out, and VideoKindOf matches
    // it whatever the task's mpegMode.
    return {id, format, -1, "", std::move(keys), std::move(settings), outputKind};
}

const std::vector<VideoKind>& All() {
    // Built once, on the first call, and never changed afterwards; the returned reference and the
    // pointers taken into it stay valid for the rest of the program.
    static const std::vector<VideoKind> kinds = [] {
        std::vector<VideoKind> k;
        k.push_back(Kind("avi", kVideoAvi, OwnShapeKeys()));
        // mpegIds and modeEntries run parallel to the mode number; the kinds are pushed in mode
        // order 0..7, so a mode's position in ModeEntries equals its number.
        const char* mpegIds[] = {"vcd-pal", "vcd-ntsc", "svcd-pal", "svcd-ntsc",
                                 "dvd-pal", "dvd-ntsc", "mpeg1",    "mpeg2"};
        const char* modeEntries[] = {QT_TRANSLATE_NOOP("formats", "VCD PAL Mode"),
                                     QT_TRANSLATE_NOOP("formats", "VCD NTSC Mode"),
                                     QT_TRANSLATE_NOOP("formats", "SVCD PAL Mode"),
                                     QT_TRANSLATE_NOOP("formats", "SVCD NTSC Mode"),
                                     QT_TRANSLATE_NOOP("formats", "DVD PAL Mode"),
                                     QT_TRANSLATE_NOOP("formats", "DVD NTSC Mode"),
                                     QT_TRANSLATE_NOOP("formats", "CUSTOM MPEG1"),
                                     QT_TRANSLATE_NOOP("formats", "CUSTOM MPEG2")};
        for (int mode = 0; mode < 8; ++mode) {
            VideoKind kind{mpegIds[mode],
                           kVideoMpg,
                           mode,
                           modeEntries[mode],
                           {kFit, kAudio, kLogo, kRateControl},
                           {}};
            // Only the custom modes take their own size and bitrate; the defaults written here,
            // 352, 288 and 1152, are those DefaultVideoTask gives mpegWidth, mpegHeight and
            // mpegBitrate.
            if (IsCustomMpeg(mode)) {
                kind.keys.push_back({"width", "1..4096", "352"});
                kind.keys.push_back({"height", "1..4096", "288"});
                kind.keys.push_back({"bitrate", "1..8000", "1152"});
            }
            k.push_back(kind);
        }
        // WMV has no settings list; its profile is a key that SetVideoKey stores and
        // PlanVideoWrite passes to the sink.
        k.push_back(Kind("wmv", kVideoWmv,
                         {{"profile", "a profile index of the media control, or a .prx file",
                           "the last video profile"},
                          kFit,
                          kAudio,
                          kLogo}));

        // The kinds for the web and phones: size and rate as AVI's, and the
        // settings their group shows.
        const QStringList x26x = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                  "medium",    "slow",      "slower",   "veryslow"};
        const QStringList aac = {"96", "128", "160", "192", "256", "320"};
        const QStringList opus = {"64", "96", "128", "160", "192", "256"};
        // The web kinds share the AVI keys and carry the fennick output kind that PlanVideoWrite
        // hands to the sink.
        const auto web = [&](const char* id, VideoFormat format, fennick::OutputKind kind,
                             std::vector<VideoSetting> settings) {
            k.push_back(Kind(id, format, OwnShapeKeys(), std::move(settings), kind));
        };
        // Each web kind defaults to its middle quality (position 2): CRF 23 for H.264, 28 for
        // HEVC, 32 for VP9, 35 for AV1; H.264 and HEVC default to "medium" and their sound to
        // "160".
        web("mp4-h264", kVideoMp4H264, fennick::kMp4H264,
            {Quality({18, 20, 23, 26, 28}, 2), Preset(x26x, {}, 5), SoundKbps(aac, 2)});
        web("mp4-hevc", kVideoMp4Hevc, fennick::kMp4Hevc,
            {Quality({22, 25, 28, 31, 34}, 2), Preset(x26x, {}, 5), SoundKbps(aac, 2)});
        // The speed values are the numbers as text, 0..5 for VP9 and 0..13 for AV1, the same
        // ranges as Numbers so NumberShown finds first and last; the defaults are speeds 4 and 8.
        QStringList vp9Values, av1Values;
        for (int n = 0; n <= 5; ++n)
            vp9Values << QString::number(n);
        for (int n = 0; n <= 13; ++n)
            av1Values << QString::number(n);
        web("webm-vp9", kVideoWebmVp9, fennick::kWebmVp9,
            {Quality({24, 28, 32, 36, 40}, 2), Preset(Numbers(0, 5), vp9Values, 4, NumberShown),
             SoundKbps(opus, 2)});
        web("webm-av1", kVideoWebmAv1, fennick::kWebmAv1,
            {Quality({25, 30, 35, 40, 45}, 2), Preset(Numbers(0, 13), av1Values, 8, NumberShown),
             SoundKbps(opus, 2)});
        return k;
    }();
    return kinds;
}

} // namespace

bool IsCustomMpeg(int mode) {
    return mode == kMpegCustom1Mode || mode == kMpegCustom2Mode;
}

std::span<const VideoFormatEntry> VideoFormats() {
    return kFormats;
}

const VideoFormatEntry* VideoFormatAt(int format) {
    // A negative or too large position gives null rather than reading past the array.
    return format >= 0 && format < static_cast<int>(kFormats.size()) ? &kFormats[format] : nullptr;
}

// English mode texts in kind order, hence in mode order; a format without modes gives an empty
// list.
QStringList ModeEntries(int format) {
    QStringList entries;
    for (const VideoKind& k : All())
        if (k.format == format && k.mode >= 0)
            entries << QString::fromLatin1(k.modeEntry);
    return entries;
}

std::span<const VideoKind> VideoKinds() {
    return All();
}

// Exact, case-sensitive match; the first kind with that id is returned.
const VideoKind* VideoKindById(const QString& id) {
    for (const VideoKind& k : All())
        if (id == QLatin1String(k.id))
            return &k;
    return nullptr;
}

// The first kind of the task's format whose mode is -1 or equals task.mpegMode; an MPG task whose
// mode is not 0..7 matches none and gives null.
const VideoKind* VideoKindOf(const VideoTask& task) {
    for (const VideoKind& k : All())
        if (k.format == task.format && (k.mode < 0 || k.mode == task.mpegMode))
            return &k;
    return nullptr;
}

// Positions 0, 1 and 2 follow the order FitOf and the fit key (keep, stretch, crop) use.
QStringList ResizeEntries() {
    return {QString::fromLatin1(QT_TRANSLATE_NOOP("formats", "Resize preserving the aspect ratio")),
            QString::fromLatin1(QT_TRANSLATE_NOOP("formats", "Stretched to fit")),
            QString::fromLatin1(QT_TRANSLATE_NOOP("formats", "Resize crop"))};
}

fennick::FitMode FitOf(int resizePosition) {
    // Any position but 0 or 1, -1 included, gives crop.
    return resizePosition == 0   ? fennick::kFitKeepAspect
           : resizePosition == 1 ? fennick::kFitStretch
                                 : fennick::kFitCrop;
}

const VideoSetting* VideoKind::SettingOf(const QString& key) const {
    for (const VideoSetting& s : settings)
        if (key == QLatin1String(s.key))
            return &s;
    return nullptr;
}

// Fixed defaults first, then each setting of the kind stores its default position with that
// entry's text and no control index (-1). Example: mp4-h264 gets videoQuality 23 and videoPreset
// "medium".
VideoTask DefaultVideoTask(const VideoKind& kind, int width, int height, float fps) {
    VideoTask t;
    t.format = kind.format;
    t.fit = 0;
    t.compressorChoice = 0;
    t.videoCompressor = 0;
    t.audioCompressor = 0;
    // Kinds without modes get mode 0, so mpegMode always holds a valid mode number.
    t.mpegMode = kind.mode >= 0 ? kind.mode : 0;
    t.mpegRateControl = kMpegCbr;
    // A source size or rate of 0 or less falls back to 320x240 at 25 frames per second.
    t.width = width > 0 ? width : 320;
    t.height = height > 0 ? height : 240;
    t.frameRate = fps > 0 ? fps : 25.0f;
    t.mpegWidth = 352;
    t.mpegHeight = 288;
    t.mpegBitrate = 1152;
    for (const VideoSetting& s : kind.settings)
        s.store(t, s.defaultPosition, s.entries.value(s.defaultPosition), -1);
    return t;
}

bool SetVideoKey(VideoTask& task, const QString& key, const QString& value, QString* error) {
    const VideoKind* kind = VideoKindOf(task);
    // List settings are tried first; only a key none of them has is looked up among the kind's
    // keys.
    if (const VideoSetting* s = kind ? kind->SettingOf(key) : nullptr) {
        // PositionOf ignores case, but store takes the text from the list, so "MEDIUM" is kept as
        // "medium".
        const int position = s->PositionOf(value);
        if (position < 0) {
            // The allowed list shows command-line values (ValueAt), not the dialog's entries: for
            // quality "18|20|23|26|28", not "Best (CRF 18)".
            QStringList allowed;
            for (int i = 0; i < s->entries.size(); ++i)
                allowed << s->ValueAt(i);
            *error =
                QCoreApplication::translate("formats", "\"%1\" is not a value of %2 (allowed: %3)")
                    .arg(value, key, allowed.join(QLatin1Char('|')));
            return false;
        }
        s->store(task, position, s->entries.value(position), -1);
        return true;
    }
    // Without a kind nothing is known, and the error then lists no keys.
    const VideoKey* known = nullptr;
    if (kind)
        for (const VideoKey& k : kind->keys)
            if (key == QLatin1String(k.key))
                known = &k;
    if (!known) {
        QStringList keys;
        if (kind) {
            for (const VideoKey& k : kind->keys)
                keys << QString::fromLatin1(k.key);
            for (const VideoSetting& s : kind->settings)
                keys << QString::fromLatin1(s.key);
        }
        *error =
            QCoreApplication::translate("formats", "unknown setting \"%1\" (this format takes: %2)")
                .arg(key, keys.join(QStringLiteral(", ")));
        return false;
    }
    // Fails with the key's descriptive allowed text from the table, such as "keep|stretch|crop".
    const auto bad = [&] {
        *error = QCoreApplication::translate("formats", "\"%1\" is not a value of %2 (allowed: %3)")
                     .arg(value, key, QString::fromLatin1(known->allowed));
        return false;
    };
    // Writes *out only after the number parses and lies in [low, high], so a rejected value leaves
    // the task as it was.
    const auto number = [&](int low, int high, int* out) {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < low || n > high)
            return false;
        *out = n;
        return true;
    };
    // Width and height go to the custom MPEG fields only for a custom mode of an MPG task; every
    // other kind takes them into width and height.
    const bool custom = IsCustomMpeg(task.mpegMode) && task.format == kVideoMpg;
    if (key == QLatin1String("fit")) {
        // Lower-cased before matching, so "Crop" is accepted and stored as position 2.
        const int pos = QStringList{"keep", "stretch", "crop"}.indexOf(value.toLower());
        if (pos < 0)
            return bad();
        task.fit = pos;
    } else if (key == QLatin1String("ratecontrol")) {
        // The position in vbr|cbr is stored as it is: "cbr" stores 1.
        const int pos = QStringList{"vbr", "cbr"}.indexOf(value.toLower());
        if (pos < 0)
            return bad();
        task.mpegRateControl = pos;
    } else if (key == QLatin1String("width")) {
        if (!number(1, 4096, custom ? &task.mpegWidth : &task.width))
            return bad();
    } else if (key == QLatin1String("height")) {
        if (!number(1, 4096, custom ? &task.mpegHeight : &task.height))
            return bad();
    } else if (key == QLatin1String("bitrate")) {
        if (!number(1, 8000, &task.mpegBitrate))
            return bad();
    } else if (key == QLatin1String("fps")) {
        bool ok = false;
        const float fps = value.toFloat(&ok);
        // Written as a negation so that a NaN, which fails both comparisons, is refused too.
        if (!ok || !(fps >= 1 && fps <= 120))
            return bad();
        task.frameRate = fps;
    } else if (key == QLatin1String("profile")) {
        bool isIndex = false;
        const int index = value.toInt(&isIndex);
        // A non-negative number is a profile index and drops any profile file; a name ending in
        // .prx, in any case, sets the file and keeps the index; "-1" is neither and fails.
        if (isIndex && index >= 0) {
            task.wmvProfile = index;
            task.profileFile.clear();
        } else if (value.endsWith(QLatin1String(".prx"), Qt::CaseInsensitive)) {
            task.profileFile = value;
        } else {
            return bad();
        }
    } else if (key == QLatin1String("audio")) {
        // An empty audio source is refused, while any logo value, an empty one included, is stored
        // as it is.
        if (value.isEmpty())
            return bad();
        task.audioSource = value;
    } else if (key == QLatin1String("logo")) {
        task.logoPicture = value;
    }
    return true;
}

// The task's own size goes to the sink first and custom MPEG passes its own size after it; each
// branch ends with an MpegVbr call, false and 0 outside MPEG.
void PlanVideoWrite(const VideoTask& task, VideoPropertySink& sink) {
    sink.OutputSize(task.width, task.height);
    switch (task.format) {
    case kVideoMpg:
        if (!IsCustomMpeg(task.mpegMode)) {
            // Preset modes map onto fennick's kinds by offset from kVcdPal, so those kinds must
            // follow kVcdPal in the same order as the modes.
            sink.OutputKind(static_cast<fennick::OutputKind>(fennick::kVcdPal + task.mpegMode));
        } else {
            sink.OutputKind(fennick::kCustomMpeg);
            // First argument 1 for custom MPEG-2 and 0 for custom MPEG-1; the sound bitrate is the
            // fixed kMpegAudioKbps.
            sink.CustomMpeg(task.mpegMode == kMpegCustom2Mode ? 1 : 0, kMpegAudioKbps,
                            task.mpegBitrate);
            sink.OutputSize(task.mpegWidth, task.mpegHeight);
        }
        sink.MpegVbr(task.mpegRateControl == kMpegVbr, kMpegVbrLevel);
        break;
    case kVideoAvi: {
        sink.OutputKind(fennick::kAvi);
        sink.OutputFrameRate(task.frameRate);
        // compressorChoice 1 compresses video only, 2 sound only, 3 both, and any other value
        // neither.
        const bool video = task.compressorChoice == 1 || task.compressorChoice == 3;
        const bool audio = task.compressorChoice == 2 || task.compressorChoice == 3;
        sink.Compressors(video, task.videoCompressor, audio, task.audioCompressor);
        sink.MpegVbr(false, 0);
        break;
    }
    case kVideoMp4H264:
    case kVideoMp4Hevc:
    case kVideoWebmVp9:
    case kVideoWebmAv1: {
        // The output kind is the one stored in the matching web kind.
        const VideoKind* kind = VideoKindOf(task);
        sink.OutputKind(static_cast<fennick::OutputKind>(kind->outputKind));
        sink.OutputFrameRate(task.frameRate);
        sink.WebVideo(task.videoQuality, task.videoPreset, task.soundKbps);
        sink.MpegVbr(false, 0);
        break;
    }
    // WMV, and any format value not named above, writes through a media profile, passing both the
    // profile file and the profile index.
    default:
        sink.OutputKind(fennick::kWmv);
        sink.MediaProfile(task.profileFile, task.wmvProfile);
        sink.MpegVbr(false, 0);
        break;
    }
}

} // namespace formats
