// Tags carried from sources into outputs: every source format through the
// audio run into every output format, covers included, read back by ffprobe
// and ffmpeg; the title and date of a video through the video run; and a
// file that cannot take tags kept exactly as converted.

#include "components/tagcopy/TagCopy.h"
#include "audio/AudioRun.h"
#include "formats/EncoderCommand.h"
#include "platform/Paths.h"
#include "platform/widgets/CFolderChooser.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Wait.h"
#include "tests/video/VideoTestSupport.h"
#include "video/CVideoPage.h"
#include "video/CVideoSettingsDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tags every source is made with; the title is outside Latin-1 so that a
// tag written in a narrower encoding shows.
const QString kTitle = QStringLiteral("\u03A9mega Caf\u00E9");
const QString kArtist = QStringLiteral("Quartet \u00DCn\u00EF");
const QString kAlbum = QStringLiteral("Night Sessions");
const QString kDate = QStringLiteral("2019");
const QString kGenre = QStringLiteral("Ambient");
// kTrack is checked again as ID3v1.1's track byte and kDate as the four year bytes at offset 93 of
// the ID3v1 block.
const QString kTrack = QStringLiteral("3");

// Appended to ffmpeg's output options, so all six fields are written into each source made.
QStringList TagArguments() {
    return {"-metadata", "title=" + kTitle, "-metadata", "artist=" + kArtist,
            "-metadata", "album=" + kAlbum, "-metadata", "date=" + kDate,
            "-metadata", "genre=" + kGenre, "-metadata", "track=" + kTrack};
}

// Empty when the file cannot be opened, so a missing file compares equal to an empty one.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file's tags as ffprobe reads them: the container's and the sound
// stream's (not a cover's), keys in lower case.
QMap<QString, QString> ProbeTags(const QString& path) {
    QString json;
    QMap<QString, QString> tags;
    // Only audio streams are selected, so the cover's video stream adds no tags; a failed ffprobe
    // gives an empty map.
    if (testsupport::RunProgram("ffprobe",
                                {"-v", "error", "-select_streams", "a", "-show_entries",
                                 "format_tags:stream_tags", "-of", "json", path},
                                &json, nullptr) != 0)
        return tags;
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    // Later inserts replace earlier ones: a stream tag overrides a container tag with the same
    // lower-cased key, e.g. a stream "TITLE" over the format's "title".
    const auto add = [&](const QJsonObject& t) {
        for (auto it = t.begin(); it != t.end(); ++it)
            tags.insert(it.key().toLower(), it.value().toString());
    };
    add(root["format"].toObject()["tags"].toObject());
    for (const QJsonValue& s : root["streams"].toArray())
        add(s.toObject()["tags"].toObject());
    return tags;
}

// The first of the keys a reader may file a field under.
QString Field(const QMap<QString, QString>& tags, std::initializer_list<const char*> keys) {
    // Keys are tried in the order given, so {"artist", "author"} prefers artist; when none is
    // present the result is an empty string, which tests compare with "".
    for (const char* k : keys)
        if (tags.contains(k))
            return tags[k];
    return {};
}

// The attached picture of a file as ffmpeg extracts it, byte for byte; empty
// when it has none.
QByteArray ExtractCover(const QString& path, const QString& folder) {
    const QString picture = folder + "/extracted." + QFileInfo(path).fileName() + ".img";
    // -map 0:v:0 takes the first video stream, the attached picture, copied without re-encoding; a
    // file with no video stream makes ffmpeg fail, and the result is empty.
    if (testsupport::RunProgram("ffmpeg",
                                {"-v", "error", "-y", "-i", path, "-map", "0:v:0", "-c", "copy",
                                 "-f", "image2", picture},
                                static_cast<QByteArray*>(nullptr)) != 0)
        return {};
    const QByteArray bytes = Read(picture);
    // Removed so the folder holds nothing extra between checks.
    QFile::remove(picture);
    return bytes;
}

struct Source {
    const char* name;  // file name in the work folder
    QStringList codec; // ffmpeg's arguments for the sound
    bool cover;        // made with the cover picture
};

class TagCarrying : public ::testing::Test {
protected:
    // Runs once for all TagCarrying tests: the cover and every source are made in one shared
    // folder, kept until TearDownTestSuite.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        cover = dir->path() + "/cover.jpg";
        // One frame of ffmpeg's test pattern at 64x48 becomes the JPEG cover, whose bytes every
        // later cover check is compared against.
        ASSERT_EQ(audiotest::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc=size=64x48", "-frames:v", "1", cover}),
                  0);
        for (const Source& s : Sources()) {
            const QString path = dir->path() + "/" + s.name;
            const QString tone = "sine=frequency=440:sample_rate=44100:duration=1";
            QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", tone};
            // Sound from input 0 and picture from input 1, copied as is and marked attached_pic so
            // the picture is kept as a cover rather than as a video track.
            if (s.cover)
                args += QStringList{"-i", cover, "-map", "0:a", "-map", "1:v"} +
                        QStringList{"-c:v", "copy", "-disposition:v", "attached_pic"};
            // These are output options, so they go before the output path appended next.
            args += QStringList{"-ac", "2"} + s.codec + TagArguments();
            args << path;
            ASSERT_EQ(audiotest::RunProgram("ffmpeg", args), 0) << "could not make " << s.name;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // A function-local static built on first call and shared by setup and tests; only the flac,
    // mp3 and m4a sources carry a cover.
    static const std::vector<Source>& Sources() {
        static const std::vector<Source> sources = {
            {"flac.flac", {"-c:a", "flac"}, true},
            {"vorbis.ogg", {"-c:a", "libvorbis"}, false},
            {"opus.opus", {"-c:a", "libopus"}, false},
            {"id3.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}, true},
            {"aac.m4a", {"-c:a", "aac"}, true},
            {"asf.wma", {"-c:a", "wmav2"}, false},
            {"info.wav", {"-c:a", "pcm_s16le"}, false},
        };
        return sources;
    }

    void SetUp() override {
        audiotest::UseRealControl();
        out = work.path() + "/out";
        QDir().mkpath(out);
        ASSERT_EQ(media.Create(), automation::S_OK);
        run = std::make_unique<AudioRun>();
        // The WMA profile the settings dialog offers first for stereo sound.
        const CFennickProfiles profiles = media.GetMediaProfiles();
        // The profile is found by name among those the media control lists; a later match would
        // win, and no match leaves -1 and fails the assertion.
        for (short i = 0; i < profiles.GetCount(); ++i)
            if (profiles.NameAt(i) == QLatin1String("Audio 160 Kbps, 44 kHz, Stereo"))
                wmaProfile = i;
        ASSERT_GE(wmaProfile, 0);
    }
    void TearDown() override {
        run.reset();
        platform::SetInstallDirForTesting({});
    }

    // Every format's settings are filled in whatever format is asked, so one builder serves each
    // output of the loop in the first test.
    AudioTask Task(const QString& source, int format) const {
        AudioTask t;
        t.sourcePath = source;
        t.format = format;
        t.wavChannels = 1;
        t.wavSampleSize = 1;
        t.wavSampleRate = 44100;
        t.mp3Bitrate = 128;
        t.mp3SampleRate = 44100;
        t.mp3ChannelMode = 1;
        t.mp3Vbr = 0;
        t.wmaProfile = wmaProfile;
        t.oggQuality = 2;
        t.oggSampleRate = 44100;
        t.oggChannels = 0;
        t.apeLevel = 1;
        t.aacSetting = 128;
        t.flacLevel = 5;
        t.opusBitrate = 96;
        t.m4aBitrate = 128;
        return t;
    }
    // Converts the sources into format in one batch; false when the run did
    // not end or a task failed.
    bool Convert(const QStringList& sources, int format) {
        AudioTaskTable table;
        for (const QString& s : sources)
            table.Append(Task(s, format));
        // The run goes on after Start; WaitUntil keeps the event loop turning for up to 120 s
        // until IsRunning turns false, and false here means the run never ended.
        run->Start(table, out);
        if (!testsupport::WaitUntil([&] { return !run->IsRunning(); }, 120000))
            return false;
        // Each failure is reported with its source and reason before the overall result is given,
        // so a failing batch names every task that failed.
        for (const batch::TaskFailure& f : run->LastOutcome().failures)
            ADD_FAILURE() << f.source.toStdString() << ": " << f.reason.toStdString();
        return run->LastOutcome().failures.empty();
    }

    static QTemporaryDir* dir;
    static QString cover;
    QTemporaryDir work;
    QString out;
    CFennick media;
    std::unique_ptr<AudioRun> run;
    int wmaProfile = -1;
};
// Static members shared by the suite's tests, filled in SetUpTestSuite and released in
// TearDownTestSuite.
QTemporaryDir* TagCarrying::dir = nullptr;
QString TagCarrying::cover;

// Each source format into each output format. The formats that hold tags get
// all six fields, and the source's cover when it has one; WAV and ADTS AAC
// outputs have nowhere to keep them and are converted as before.
TEST_F(TagCarrying, EverySourceFormatIntoEveryOutputFormat) {
    const struct {
        int format;
        const char* ext;
        bool holdsTags; // and a cover
    } outputs[] = {
        {kFormatMp3, "MP3", true},   {kFormatOgg, "OGG", true},   {kFormatWma, "WMA", true},
        {kFormatApe, "APE", true},   {kFormatWav, "WAV", false},  {kFormatAac, "AAC", false},
        {kFormatFlac, "FLAC", true}, {kFormatOpus, "OPUS", true}, {kFormatM4a, "M4A", true},
    };
    // All seven sources go into one batch per output format, so each format's run converts every
    // file.
    QStringList sources;
    for (const Source& s : Sources())
        sources << dir->path() + "/" + s.name;
    const QByteArray coverBytes = Read(cover);
    ASSERT_FALSE(coverBytes.isEmpty());

    for (const auto& o : outputs) {
        ASSERT_TRUE(Convert(sources, o.format)) << o.ext;
        for (const Source& s : Sources()) {
            // Outputs take the source's base name and the format's extension in capitals, e.g.
            // flac.flac into MP3 gives flac.MP3.
            const QString path = out + "/" + QFileInfo(s.name).completeBaseName() + "." + o.ext;
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(audiotest::ProbeAudio(path).ok) << "not converted";
            const QMap<QString, QString> tags = ProbeTags(path);
            // For WAV and AAC outputs only an absent title is checked; the cover check below is
            // reached only for formats that hold tags.
            if (!o.holdsTags) {
                EXPECT_EQ(Field(tags, {"title"}), "");
                continue;
            }
            EXPECT_EQ(Field(tags, {"title"}), kTitle);
            // Each field is looked for under the keys a format's reader may use, e.g. author or
            // wm/albumtitle from an ASF file.
            EXPECT_EQ(Field(tags, {"artist", "author"}), kArtist);
            EXPECT_EQ(Field(tags, {"album", "wm/albumtitle"}), kAlbum);
            EXPECT_EQ(Field(tags, {"date", "year", "wm/year"}), kDate);
            EXPECT_EQ(Field(tags, {"genre", "wm/genre"}), kGenre);
            EXPECT_EQ(Field(tags, {"track", "tracknumber", "wm/tracknumber"}), kTrack);
            const QByteArray picture = ExtractCover(path, work.path());
            // o.holdsTags is always true here, so a cover is expected just for the three sources
            // made with one and none for the rest.
            EXPECT_EQ(picture, o.holdsTags && s.cover ? coverBytes : QByteArray()) << "cover";
        }
        // Nothing but the outputs is left in the folder.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(),
                  static_cast<int>(Sources().size()));
        // Emptied after each format, so the next format's count starts from nothing and no earlier
        // output can be mistaken for a new one.
        for (const QString& f : QDir(out).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(out + "/" + f);
    }
}

// An MP3 output is tagged as ID3v2.3 at its start and ID3v1 at its end, and
// an APE output's tags (APEv2) carry on when it is itself converted again.
TEST_F(TagCarrying, Mp3HasId3v23AndId3v1AndApeTagsCarryOn) {
    const QString flac = dir->path() + "/flac.flac";
    // FLAC goes to APE first, and that APE output, renamed, is the source of the MP3 run, so the
    // MP3's tags can only have come through the APE file.
    ASSERT_TRUE(Convert({flac}, kFormatApe));
    const QString ape = work.path() + "/again.ape";
    // flac.APE follows the naming of the first test; moving it out of the output folder keeps that
    // folder to the MP3 run's file alone.
    ASSERT_TRUE(QFile::rename(out + "/flac.APE", ape));
    ASSERT_TRUE(Convert({ape}, kFormatMp3));

    const QByteArray mp3 = Read(out + "/again.MP3");
    ASSERT_GT(mp3.size(), 256);
    // An ID3v2 header starts with "ID3", then the major version byte 3 and revision 0.
    EXPECT_EQ(mp3.left(5), QByteArray("ID3\x03\x00", 5)) << "not an ID3v2.3 header";
    // ID3v1 is the last 128 bytes: "TAG", then title at 3, artist at 33, album at 63, year at 93,
    // and in v1.1 the track number at byte 126.
    const QByteArray v1 = mp3.right(128);
    EXPECT_EQ(v1.left(3), "TAG");
    // The artist is 11 Latin-1 bytes, so 12 bytes from offset 33 are compared, the last the 0 that
    // pads the 30-byte field; a cut or differently encoded name fails.
    const QByteArray latin1Artist = kArtist.toLatin1() + '\0';
    EXPECT_EQ(v1.mid(33, latin1Artist.size()), latin1Artist) << "ID3v1 artist in Latin-1";
    EXPECT_EQ(v1.mid(93, 4), "2019");
    EXPECT_EQ(static_cast<unsigned char>(v1[126]), 3u) << "ID3v1.1 track";

    const QMap<QString, QString> tags = ProbeTags(out + "/again.MP3");
    EXPECT_EQ(Field(tags, {"title"}), kTitle);
    EXPECT_EQ(Field(tags, {"album"}), kAlbum);
    // The cover came from the FLAC source through the APE step and must match the file made in
    // setup byte for byte.
    EXPECT_EQ(ExtractCover(out + "/again.MP3", work.path()), Read(cover));
}

// A tag write that cannot be done leaves the converted file exactly as it
// was and nothing beside it; a source without tags changes nothing.
TEST_F(TagCarrying, AFileThatCannotTakeTagsIsKeptAsConverted) {
    const QString tagged = dir->path() + "/flac.flac";
    const QString untagged = work.path() + "/plain.wav";
    // The source for the case without tags, made apart from the suite's tagged sources.
    audiotest::MakeTone(untagged, 0.5);
    const QString folder = work.path() + "/outputs";
    QDir().mkpath(folder);
    const QString junk = folder + "/junk.WMA";
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5000 bytes of one repeated value under a .WMA name: a file that is not ASF data at all.
        f.write(QByteArray(5000, '\x5a'));
    }
    const QString mp3 = folder + "/made.MP3";
    // An MP3 made without the test's tags; every case except the first writes to it.
    ASSERT_EQ(audiotest::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                               "sine=duration=0.5", "-c:a", "libmp3lame", mp3}),
              0);
    const struct {
        const char* name;
        QString source, target;
        tagcopy::TagKind kind;
        bool changes; // the target ends up with the tags
        bool ok;
    } cases[] = {
        {"not a file of the format named", tagged, junk, tagcopy::TagKind::Asf, false, false},
        {"a file of another format", tagged, mp3, tagcopy::TagKind::Vorbis, false, false},
        {"a source without tags", untagged, mp3, tagcopy::TagKind::Id3, false, true},
        {"a format without tags", tagged, mp3, tagcopy::TagKind::None, false, true},
        {"tagged", tagged, mp3, tagcopy::TagKind::Id3, true, true},
    };
    // The cases share made.MP3 and run in order, so only the last, tagged, case may change it;
    // each earlier one must leave its bytes as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = Read(c.target);
        // The mode is taken before the write and compared after a successful one.
        const QFile::Permissions mode = QFileInfo(c.target).permissions();
        std::string error;
        const bool ok = tagcopy::CopyTags(QFile::encodeName(c.source).toStdString(),
                                          QFile::encodeName(c.target).toStdString(), c.kind, error);
        EXPECT_EQ(ok, c.ok) << error;
        // An error text is expected exactly when the call fails, and none when it succeeds,
        // including the two cases that change nothing.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (c.changes) {
            EXPECT_NE(Read(c.target), before);
            EXPECT_EQ(ProbeTags(c.target).value("title"), kTitle);
            EXPECT_EQ(QFileInfo(c.target).permissions(), mode) << "the file's mode is kept";
        } else {
            EXPECT_EQ(Read(c.target), before);
        }
        // After each case only the two files remain, so nothing temporary is left beside the
        // target, whether the call failed or not.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"junk.WMA", "made.MP3"}));
    }
}

// A video's title and date are kept in the containers that hold them.
TEST(VideoTags, TitleAndDateKeptInWmvAndAvi) {
    videotest::UseRealControl();
    QTemporaryDir work;
    const QString source = work.path() + "/film.mp4";
    // One second of 160x120 test pattern at 15 fps plus a tone; -shortest ends the file with the
    // shorter input.
    const QString picture = "testsrc=size=160x120:rate=15:duration=1";
    const QString sound = "sine=sample_rate=44100:duration=1";
    ASSERT_EQ(videotest::RunProgram("ffmpeg", {"-v",
                                               "error",
                                               "-y",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               picture,
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               sound,
                                               "-c:v",
                                               "mpeg4",
                                               "-c:a",
                                               "aac",
                                               "-metadata",
                                               "title=" + kTitle,
                                               "-metadata",
                                               "date=" + kDate,
                                               "-shortest",
                                               source}),
              0);
    const QString out = work.path() + "/out";
    QDir().mkpath(out);
    const struct {
        int format;
        const char* output;
        // Chooses the output settings for the case once the dialog has switched to its format.
        std::function<void(CVideoSettingsDlg&)> settings;
    } cases[] = {
        {kVideoWmv, "film(NEW).WMV",
         [](CVideoSettingsDlg& d) {
             d.Combo(CVideoSettingsDlg::IDC_WMV_QUALITY)
                 ->setCurrentText("Video 176x144, 15 fps, 128 Kbps");
         }},
        {kVideoAvi, "film(NEW).AVI",
         [](CVideoSettingsDlg& d) {
             d.Combo(CVideoSettingsDlg::IDC_COMPRESSOR)->setCurrentIndex(1);
             d.OnCompressorChanged();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // A fresh page per case, so each run has exactly one task.
        CVideoPage page;
        {
            // The file answers and dialog script live only for OnAddFile; leaving the block ends
            // them before the run starts.
            videotest::FileAnswers answers{source};
            videotest::DialogScript script;
            script.settings = [&](CVideoSettingsDlg& d) {
                d.Combo(CVideoSettingsDlg::IDC_FORMAT)->setCurrentIndex(c.format);
                d.OnFormatChanged();
                c.settings(d);
                d.OnOK();
            };
            page.OnAddFile();
        }
        ASSERT_EQ(page.Tasks().SlotCount(), 1);
        // Made after the file is added and destroyed at the end of each case, so only the run's
        // message boxes are counted and any shell open is recorded instead of carried out.
        testing_support::MessageRecorder messages;
        testing_support::ShellRecorder shell;
        page.OutputEdit()->setText(out);
        page.OnStart();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !page.IsRunning(); }, 120000));
        // Exactly one box is expected; its caption tells success, and its text is printed when the
        // caption differs.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Congratulation")
            << messages.shown[0].text.toStdString();
        // Video outputs take "(NEW)" after the base name, with the extension in capitals.
        const QMap<QString, QString> tags = ProbeTags(out + "/" + c.output);
        EXPECT_EQ(tags.value("title"), kTitle);
        // Under the RIFF INFO layout AVI keeps the date as ICRD, while WMV may use WM/Year, so all
        // three keys are tried.
        EXPECT_EQ(Field(tags, {"date", "wm/year", "icrd"}), kDate);
    }
    platform::SetInstallDirForTesting({});
}

} // namespace
