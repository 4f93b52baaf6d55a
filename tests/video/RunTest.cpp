// The video run end to end: tasks added through the settings dialog, the
// page's Start through the media control to the closing message, and every
// output read back by ffprobe and decoded by ffmpeg.

#include "platform/Paths.h"
#include "platform/widgets/CFolderChooser.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Wait.h"
#include "tests/support/WriteGate.h"
#include "tests/video/VideoTestSupport.h"
#include "video/CVideoClipDlg.h"
#include "video/CVideoPage.h"
#include "video/CVideoSettingsDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>

using namespace videotest;
using testing_support::ChooserRecorder;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;
using D = CVideoSettingsDlg;
using C = CVideoClipDlg;

namespace {

const QString kSuccess = QStringLiteral(
    "Conversion has been finished successfully! Programme will open the output folder for you "
    "to browse the converted files.\n\nEvery file was decoded back and checked.");
const QString kCancelled = QStringLiteral("You have cancelled the conversion process by force!");

// The instant both the flash and the beep of the fixture begin.
constexpr double kFlashAt = 1.0;

// Dark grainy 160x120 pictures at 25 fps (grain, so that no picture is
// coded in a few bytes as on no real film), one white frame at 1 s, and a
// mono 22.05 kHz track silent but for a 1 kHz beep from 1 s to 1.2 s.
void MakeFlash(const QString& path, double seconds) {
    const QString d = QString::number(seconds);
    const int rc = RunProgram(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                   "color=c=black:s=160x120:r=25:d=" + d +
                       ",noise=alls=30:allf=t,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='"
                       "between(t,1,1.03)'",
                   "-f", "lavfi", "-i",
                   "aevalsrc='if(between(t,1,1.2),0.5*sin(2*PI*1000*t),0)':s=22050:c=mono:d=" + d,
                   "-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le", path});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path.toStdString();
}

QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

struct Stream {
    QString codec;
    QString tag; // the four characters of the codec tag
    int width = 0, height = 0;
    QString rate;
    int sampleRate = 0, channels = 0;
    qint64 bitRate = 0;
};

struct Probe {
    bool ok = false;
    std::optional<Stream> video, audio;
    int streams = 0;
    double duration = 0;
};

Probe ProbeFile(const QString& path) {
    QString out;
    Probe p;
    if (RunProgram("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path},
                   &out) != 0)
        return p;
    const QJsonObject root = QJsonDocument::fromJson(out.toUtf8()).object();
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        Stream st;
        st.codec = s["codec_name"].toString();
        st.tag = s["codec_tag_string"].toString();
        st.width = s["width"].toInt();
        st.height = s["height"].toInt();
        st.rate = s["r_frame_rate"].toString();
        st.sampleRate = s["sample_rate"].toString().toInt();
        st.channels = s["channels"].toInt();
        st.bitRate = s["bit_rate"].toString().toLongLong();
        if (s["codec_type"] == "video")
            p.video = st;
        else if (s["codec_type"] == "audio")
            p.audio = st;
        ++p.streams;
    }
    p.duration = root["format"].toObject()["duration"].toString().toDouble();
    p.ok = true;
    return p;
}

// The decoder's complaints about the whole file; empty when it plays cleanly.
QString DecodeErrors(const QString& path) {
    QString err;
    const int rc =
        RunProgram("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
    return rc == 0 ? err.trimmed() : QStringLiteral("exit %1: %2").arg(rc).arg(err);
}

// The largest number of pictures from one I picture to the next.
int LongestGop(const QString& path) {
    QString out;
    RunProgram("ffprobe",
               {"-v", "error", "-select_streams", "v", "-show_entries", "frame=pict_type", "-of",
                "csv=p=0", path},
               &out);
    int longest = 0, run = 0;
    for (const QString& t : out.split('\n', Qt::SkipEmptyParts)) {
        if (t.startsWith('I'))
            run = 0;
        longest = std::max(longest, ++run);
    }
    return longest;
}

// The VBV buffer size of the first sequence header, in bits (with the
// MPEG-2 extension's upper bits when there is one); -1 when none is found.
qint64 VbvBufferBits(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.read(256 * 1024);
    const int at = b.indexOf(QByteArray("\x00\x00\x01\xB3", 4));
    if (at < 0 || at + 12 > b.size())
        return -1;
    const auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
    qint64 value = ((u(at + 10) & 0x1F) << 5) | (u(at + 11) >> 3);
    // The sequence extension follows the header (and its matrices, if any).
    const int ext = b.indexOf(QByteArray("\x00\x00\x01\xB5", 4), at + 12);
    if (ext > 0 && ext + 10 <= b.size() && (u(ext + 4) >> 4) == 1)
        value |= static_cast<qint64>(u(ext + 8)) << 10;
    return value * 16 * 1024;
}

struct Sync {
    double flash = -1; // the first bright picture
    double beep = -1;  // the end of the first silence
};

// Where the fixture's flash and beep are in a file, read by ffmpeg's own
// picture statistics and silence detector.
Sync FindFlashAndBeep(const QString& path) {
    QString err;
    RunProgram("ffmpeg",
               {"-hide_banner", "-nostats", "-i", path, "-vf",
                "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG", "-af",
                "silencedetect=noise=-30dB:d=0.05", "-f", "null", "-"},
               nullptr, &err);
    Sync s;
    static const QRegularExpression pts(R"(pts_time:([0-9.]+))");
    static const QRegularExpression yavg(R"(YAVG=([0-9.]+))");
    static const QRegularExpression end(R"(silence_end: ([0-9.]+))");
    double lastPts = -1;
    for (const QString& line : err.split('\n')) {
        if (auto m = pts.match(line); m.hasMatch())
            lastPts = m.captured(1).toDouble();
        else if (auto m = yavg.match(line);
                 m.hasMatch() && s.flash < 0 && m.captured(1).toDouble() > 128)
            s.flash = lastPts;
        else if (auto m = end.match(line); m.hasMatch() && s.beep < 0)
            s.beep = m.captured(1).toDouble();
    }
    return s;
}

bool WaitForRunEnd(CVideoPage& page, int timeoutMs = 120000) {
    return testsupport::WaitUntil([&] { return !page.IsRunning(); }, timeoutMs);
}

// A clip typed into the clip dialog, the sound following the picture.
std::function<void(CVideoClipDlg&)> Clip(const QString& start, const QString& stop) {
    return [=](C& c) {
        c.Edit(C::IDC_VIDEO_START)->setText(start);
        c.Edit(C::IDC_VIDEO_STOP)->setText(stop);
        c.Edit(C::IDC_AUDIO_START)->setText(start);
        c.Edit(C::IDC_AUDIO_STOP)->setText(stop);
        c.OnOK();
    };
}

using Settings = std::function<void(CVideoSettingsDlg&)>;

Settings Avi(int compressor, const QString& audioCompressor = {},
             const QString& videoCompressor = QStringLiteral("MPEG-4 Part 2")) {
    return [=](D& d) {
        d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoAvi);
        d.OnFormatChanged();
        d.Combo(D::IDC_COMPRESSOR)->setCurrentIndex(compressor);
        d.OnCompressorChanged();
        d.Combo(D::IDC_VIDEO_COMPRESSOR)->setCurrentText(videoCompressor);
        if (!audioCompressor.isEmpty())
            d.Combo(D::IDC_AUDIO_COMPRESSOR)->setCurrentText(audioCompressor);
    };
}

Settings Mpeg(int quality, int mode = D::kCbrMode) {
    return [=](D& d) {
        d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoMpg);
        d.OnFormatChanged();
        d.Combo(D::IDC_MPEG_QUALITY)->setCurrentIndex(quality);
        d.OnMpegQualityChanged();
        d.Combo(D::IDC_ENCODING_MODE)->setCurrentIndex(mode);
        d.OnEncodingModeChanged();
    };
}

Settings Wmv(const QString& profile) {
    return [=](D& d) {
        d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoWmv);
        d.OnFormatChanged();
        d.Combo(D::IDC_WMV_QUALITY)->setCurrentText(profile);
    };
}

// One of the MP4 and WebM kinds through its own group, at the speed preset
// given (the fastest keep the tests quick) and optionally a quality entry.
Settings Web(int format, const QString& preset, int quality = -1) {
    return [=](D& d) {
        d.Combo(D::IDC_FORMAT)->setCurrentIndex(format);
        d.OnFormatChanged();
        QComboBox* speed = d.SettingCombo(format, "preset");
        ASSERT_TRUE(speed);
        const int at = speed->findText(preset, Qt::MatchStartsWith);
        ASSERT_GE(at, 0) << preset.toStdString();
        speed->setCurrentIndex(at);
        if (quality >= 0)
            d.SettingCombo(format, "quality")->setCurrentIndex(quality);
    };
}

// The top-level boxes of an MP4 file, in order.
QStringList TopLevelBoxes(const QString& path) {
    QFile f(path);
    QStringList boxes;
    if (!f.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray d = f.readAll();
    for (qint64 at = 0; at + 8 <= d.size() && boxes.size() < 32;) {
        const quint64 size = (quint64(quint8(d[at])) << 24) | (quint8(d[at + 1]) << 16) |
                             (quint8(d[at + 2]) << 8) | quint8(d[at + 3]);
        boxes << QString::fromLatin1(d.mid(at + 4, 4));
        if (size < 8)
            break;
        at += static_cast<qint64>(size);
    }
    return boxes;
}

class VideoRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        flash = dir->path() + "/flash.avi";
        MakeFlash(flash, 3);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        UseRealControl();
        out = work.path() + "/out";
        QDir().mkpath(out);
    }
    void TearDown() override { platform::SetInstallDirForTesting({}); }

    // Adds one file through the settings dialog (and its clip dialog).
    static void AddFile(CVideoPage& page, const QString& path, const Settings& settings = {},
                        const std::function<void(CVideoClipDlg&)>& clip = {}) {
        FileAnswers answers{path};
        DialogScript script;
        script.settings = [&](D& d) {
            if (settings)
                settings(d);
            d.OnOK();
        };
        script.clip = clip;
        const int before = page.Tasks().SlotCount();
        page.OnAddFile();
        ASSERT_EQ(page.Tasks().SlotCount(), before + 1) << "could not add " << path.toStdString();
    }
    void RunPage(CVideoPage& page) {
        page.OutputEdit()->setText(out);
        page.OnStart();
        ASSERT_TRUE(WaitForRunEnd(page)) << "the run did not end";
    }
    // Everything in the output folder, hidden files included.
    QStringList OutputFiles() const {
        QStringList l = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
        l.sort();
        return l;
    }
    // A copy of the fixture under another name.
    QString CopyOf(const QString& name) {
        const QString path = work.path() + "/" + name;
        QFile::copy(flash, path);
        return path;
    }

    static QTemporaryDir* dir;
    static QString flash;
    QTemporaryDir work;
    QString out;
};
QTemporaryDir* VideoRunTest::dir = nullptr;
QString VideoRunTest::flash;

struct Disc {
    qint64 vbvBits;
    int packSize;
    int maxGop;
};

struct Kind {
    const char* name;
    Settings settings;
    const char* ext;
    const char* vcodec;
    int width, height;
    const char* rate;
    const char* acodec;
    int sampleRate, channels;
    qint64 audioBitRate; // 0: not checked
    int streams;         // DVD adds its navigation packets
    std::optional<Disc> disc;
};

// Every kind of output, each written twice in one run: the whole fixture,
// and a copy clipped to 0.5 s .. 2.5 s. Both must play cleanly, have the
// kind's streams, keep the beep on the flash, and the disc kinds must be
// what authoring tools accept.
TEST_F(VideoRunTest, EveryKindConvertsThroughStartInSyncAndToStandard) {
    const Disc vcd{327680, 2324, 15};
    const Disc svcdNtsc{1835008, 2324, 18};
    const Disc dvd{1835008, 2048, 15};
    const Disc vcdNtsc{327680, 2324, 18};
    const Disc svcdPal{1835008, 2324, 15};
    const Disc dvdNtsc{1835008, 2048, 18};
    const Kind kinds[] = {
        {"AVI, no compressor",
         Avi(0),
         "AVI",
         "rawvideo",
         160,
         120,
         "25/1",
         "pcm_s16le",
         22050,
         1,
         0,
         2,
         {}},
        {"AVI, video compressor",
         Avi(1),
         "AVI",
         "mpeg4",
         160,
         120,
         "25/1",
         "pcm_s16le",
         22050,
         1,
         0,
         2,
         {}},
        {"AVI, both compressors",
         Avi(3, "MP2"),
         "AVI",
         "mpeg4",
         160,
         120,
         "25/1",
         "mp2",
         22050,
         1,
         0,
         2,
         {}},
        {"VCD PAL", Mpeg(0), "MPG", "mpeg1video", 352, 288, "25/1", "mp2", 44100, 2, 224000, 2,
         vcd},
        {"VCD NTSC", Mpeg(1), "MPG", "mpeg1video", 352, 240, "30000/1001", "mp2", 44100, 2, 224000,
         2, vcdNtsc},
        {"SVCD PAL", Mpeg(2), "MPG", "mpeg2video", 480, 576, "25/1", "mp2", 44100, 2, 224000, 2,
         svcdPal},
        {"SVCD NTSC", Mpeg(3), "MPG", "mpeg2video", 480, 480, "30000/1001", "mp2", 44100, 2, 224000,
         2, svcdNtsc},
        {"DVD PAL", Mpeg(4), "MPG", "mpeg2video", 720, 576, "25/1", "ac3", 48000, 2, 0, 3, dvd},
        {"DVD NTSC", Mpeg(5), "MPG", "mpeg2video", 720, 480, "30000/1001", "ac3", 48000, 2, 0, 3,
         dvdNtsc},
        {"custom MPEG-1 CBR",
         Mpeg(D::kMpegCustom1),
         "MPG",
         "mpeg1video",
         352,
         288,
         "25/1",
         "mp2",
         44100,
         2,
         224000,
         2,
         {}},
        {"custom MPEG-2 VBR",
         Mpeg(D::kMpegCustom2, D::kVbrMode),
         "MPG",
         "mpeg2video",
         352,
         288,
         "25/1",
         "mp2",
         44100,
         2,
         224000,
         2,
         {}},
        {"WMV, built-in profile",
         Wmv("Video 176x144, 15 fps, 128 Kbps"),
         "WMV",
         "wmv2",
         176,
         144,
         "15/1",
         "wmav2",
         22050,
         1,
         0,
         2,
         {}},
        {"MP4 H.264",
         Web(kVideoMp4H264, "ultrafast"),
         "MP4",
         "h264",
         160,
         120,
         "25/1",
         "aac",
         22050,
         1,
         0,
         2,
         {}},
        {"MP4 H.265",
         Web(kVideoMp4Hevc, "ultrafast"),
         "MP4",
         "hevc",
         160,
         120,
         "25/1",
         "aac",
         22050,
         1,
         0,
         2,
         {}},
        {"WebM VP9",
         Web(kVideoWebmVp9, "5"),
         "WEBM",
         "vp9",
         160,
         120,
         "25/1",
         "opus",
         48000,
         1,
         0,
         2,
         {}},
        {"WebM AV1",
         Web(kVideoWebmAv1, "12"),
         "WEBM",
         "av1",
         160,
         120,
         "25/1",
         "opus",
         48000,
         1,
         0,
         2,
         {}},
    };
    const QString whole = CopyOf("whole.avi");
    const QString clipped = CopyOf("clipped.avi");
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        CVideoPage page;
        AddFile(page, whole, k.settings);
        AddFile(page, clipped, k.settings, Clip("0.5", "2.5"));
        MessageRecorder messages;
        ShellRecorder shell;
        RunPage(page);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, kSuccess);
        EXPECT_EQ(shell.opened, QStringList{out});
        const QString wholeOut = QStringLiteral("whole(NEW).") + k.ext;
        const QString clippedOut = QStringLiteral("clipped(NEW).") + k.ext;
        EXPECT_EQ(OutputFiles(), (QStringList{clippedOut, wholeOut}));
        for (const auto& [name, length, flashAt] :
             {std::tuple{wholeOut, 3.0, kFlashAt}, std::tuple{clippedOut, 2.0, kFlashAt - 0.5}}) {
            SCOPED_TRACE(name.toStdString());
            const QString path = out + "/" + name;
            const Probe p = ProbeFile(path);
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.streams, k.streams);
            ASSERT_TRUE(p.video && p.audio);
            EXPECT_EQ(p.video->codec, k.vcodec);
            EXPECT_EQ(p.video->width, k.width);
            EXPECT_EQ(p.video->height, k.height);
            EXPECT_EQ(p.video->rate, k.rate);
            EXPECT_EQ(p.audio->codec, k.acodec);
            EXPECT_EQ(p.audio->sampleRate, k.sampleRate);
            EXPECT_EQ(p.audio->channels, k.channels);
            if (k.audioBitRate) {
                EXPECT_EQ(p.audio->bitRate, k.audioBitRate);
            }
            EXPECT_NEAR(p.duration, length, 0.25);
            EXPECT_EQ(DecodeErrors(path), "");

            const Sync s = FindFlashAndBeep(path);
            EXPECT_NEAR(s.flash, flashAt, 0.05);
            EXPECT_NEAR(s.beep, flashAt, 0.05);
            EXPECT_LE(std::fabs(s.flash - s.beep), 0.040)
                << "flash " << s.flash << " s, beep " << s.beep << " s";
            std::printf("[ sync     ] %s %s: flash %.4f s, beep %.4f s, beep - flash %+.1f ms\n",
                        k.name, name.toUtf8().constData(), s.flash, s.beep,
                        (s.beep - s.flash) * 1000);

            if (QLatin1String(k.ext) == QLatin1String("MP4")) {
                // The index first, for playing while the file arrives; HEVC
                // tagged as the players that play it in MP4 want.
                const QStringList boxes = TopLevelBoxes(path);
                EXPECT_GE(boxes.indexOf("moov"), 0);
                EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"))
                    << boxes.join(' ').toStdString();
                EXPECT_EQ(p.video->tag, k.vcodec == QLatin1String("hevc") ? "hvc1" : "avc1");
            }
            if (k.disc) {
                EXPECT_LE(LongestGop(path), k.disc->maxGop);
                EXPECT_EQ(VbvBufferBits(path), k.disc->vbvBits);
                EXPECT_EQ(QFileInfo(path).size() % k.disc->packSize, 0)
                    << "size " << QFileInfo(path).size();
            }
            QFile::remove(path);
        }
    }
}

// An AVI whose pictures are not decoded as they are written is decoded whole
// by its check; its MP3 sound then begins with the encoder's delay, which
// AVI cannot mark and the write cut from the clip instead. The good file
// passes, whole and clipped, and its sound is in step with its pictures.
TEST_F(VideoRunTest, AnAviWithMp3SoundIsInStepAndPassesItsCheck) {
    CVideoPage page;
    AddFile(page, CopyOf("whole.avi"), Avi(3, "MP3", "FFV1"));
    AddFile(page, CopyOf("clipped.avi"), Avi(3, "MP3", "FFV1"), Clip("0.5", "2.5"));
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kSuccess);
    EXPECT_EQ(OutputFiles(), (QStringList{"clipped(NEW).AVI", "whole(NEW).AVI"}));
    for (const auto& [name, length] :
         {std::pair{"whole(NEW).AVI", 3.0}, std::pair{"clipped(NEW).AVI", 2.0}}) {
        SCOPED_TRACE(name);
        const Probe p = ProbeFile(out + "/" + name);
        ASSERT_TRUE(p.ok && p.video && p.audio);
        EXPECT_EQ(p.video->codec, "ffv1");
        EXPECT_EQ(p.audio->codec, "mp3");
        EXPECT_NEAR(p.duration, length, 0.25);
        EXPECT_EQ(DecodeErrors(out + "/" + name), "");
        // The encoder's delay cut from the clip, the picture stays where it
        // was: no frame lost at the start, the flash with the beep.
        const Sync s = FindFlashAndBeep(out + "/" + name);
        EXPECT_NEAR(s.flash, kFlashAt - (length < 3 ? 0.5 : 0), 0.05);
        EXPECT_LE(std::fabs(s.flash - s.beep), 0.040)
            << "flash " << s.flash << " s, beep " << s.beep << " s";
    }
}

// A folder import takes the video names of the folder itself: a subfolder's
// files stay out, a non-video file named .avi reaches the run and fails
// there, listed in the closing message, while the others convert.
TEST_F(VideoRunTest, AFolderImportConvertsTheRestAndListsTheFileThatFailed) {
    const QString in = work.path() + "/in";
    QDir().mkpath(in + "/nested");
    ASSERT_TRUE(QFile::copy(flash, in + "/good.avi"));
    ASSERT_TRUE(QFile::copy(flash, in + "/nested/inner.avi"));
    MakeJunk(in + "/broken.avi");
    MakeJunk(in + "/notes.txt");
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                                    "sine=sample_rate=44100:duration=2", "-c:v", "mpeg1video",
                                    "-c:a", "mp2", in + "/clip.mpg"}),
              0);
    CVideoPage page;
    ChooserRecorder chooser;
    chooser.onFolder = [&](CFolderChooser& c) {
        c.Edit()->setText(in);
        c.OnOK();
        return 1;
    };
    DialogScript script;
    script.settings = [](D& d) {
        Avi(1)(d);
        d.OnOK();
    };
    page.OnAddFolder();
    ASSERT_EQ(page.List()->topLevelItemCount(), 3);
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    EXPECT_EQ(OutputFiles(), (QStringList{"clip(NEW).AVI", "good(NEW).AVI"}));
    for (const QString& name : OutputFiles()) {
        EXPECT_EQ(ProbeFile(out + "/" + name).video->codec, "mpeg4") << name.toStdString();
        EXPECT_EQ(DecodeErrors(out + "/" + name), "") << name.toStdString();
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, "Conversion errors");
    EXPECT_TRUE(text.startsWith("1 of 3 files could not be converted:")) << text.toStdString();
    EXPECT_TRUE(text.contains(in + "/broken.avi: ")) << text.toStdString();
    EXPECT_EQ(shell.opened, QStringList{out});
    EXPECT_TRUE(page.StartButton()->isEnabled());
}

// The sound of a task may be the output of an earlier run that this task
// would write again: the task is refused and that file kept as it was.
TEST_F(VideoRunTest, AnEarlierOutputUsedAsSoundIsNeverWrittenOver) {
    const QString take = CopyOf("take.avi");
    {
        CVideoPage page;
        AddFile(page, take, Avi(1));
        MessageRecorder messages;
        ShellRecorder shell;
        RunPage(page);
        ASSERT_EQ(messages.shown.size(), 1u);
        ASSERT_EQ(messages.shown[0].text, kSuccess);
    }
    const QString earlier = out + "/take(NEW).AVI";
    const QByteArray before = Hash(earlier);
    ASSERT_FALSE(before.isEmpty());

    // Another take.avi whose sound is the earlier output, then a good task.
    QDir().mkpath(work.path() + "/second");
    const QString again = work.path() + "/second/take.avi";
    ASSERT_TRUE(QFile::copy(flash, again));
    CVideoPage page;
    {
        FileAnswers answers{again, earlier};
        DialogScript script;
        script.settings = [](D& d) {
            d.OnBrowseAudio();
            Avi(1)(d);
            d.OnOK();
        };
        page.OnAddFile();
        ASSERT_EQ(page.Tasks().SlotCount(), 1);
        ASSERT_EQ(page.Tasks()[0].audioSource, earlier);
    }
    AddFile(page, CopyOf("other.avi"), Avi(1));
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    EXPECT_EQ(Hash(earlier), before);
    EXPECT_EQ(OutputFiles(), (QStringList{"other(NEW).AVI", "take(NEW).AVI"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    EXPECT_TRUE(text.startsWith("1 of 2 files could not be converted:")) << text.toStdString();
    EXPECT_TRUE(text.contains(again + ": the output file " + earlier +
                              " is a source file and was left untouched"))
        << text.toStdString();
}

// The logo, a 24-bit bitmap, is on every picture from the very first.
TEST_F(VideoRunTest, TheLogoIsOnEveryPictureFromTheFirst) {
    const QString logo = work.path() + "/logo.bmp";
    ASSERT_EQ(
        RunProgram("convert", {"-size", "16x16", "xc:red", "-type", "TrueColor", "BMP3:" + logo}),
        0);
    // Uncompressed AVI, and one of the web kinds at its best quality.
    for (const auto& [settings, output] :
         {std::pair{Avi(0), QStringLiteral("logo(NEW).AVI")},
          std::pair{Web(kVideoWebmVp9, "5", 0), QStringLiteral("logo(NEW).WEBM")}}) {
        SCOPED_TRACE(output.toStdString());
        CVideoPage page;
        AddFile(page, CopyOf("logo.avi"), settings);
        page.Tasks()[0].logoPicture = logo;
        MessageRecorder messages;
        ShellRecorder shell;
        RunPage(page);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, kSuccess);

        QByteArray rgb, err;
        ASSERT_EQ(testsupport::RunProgram("ffmpeg",
                                          {"-v", "error", "-i", out + "/" + output, "-f",
                                           "rawvideo", "-pix_fmt", "rgb24", "-"},
                                          &rgb, &err),
                  0);
        const int w = 160, h = 120, frame = w * h * 3;
        ASSERT_EQ(rgb.size(), 75 * frame);
        const auto pixel = [&](int n, int x, int y) {
            const char* p = rgb.constData() + n * frame + (y * w + x) * 3;
            return std::array<int, 3>{static_cast<unsigned char>(p[0]),
                                      static_cast<unsigned char>(p[1]),
                                      static_cast<unsigned char>(p[2])};
        };
        for (int n = 0; n < 75; ++n) {
            SCOPED_TRACE(n);
            const auto inside = pixel(n, 12, 12); // the logo covers 5..20
            if (n == 25)
                continue; // the white flash shows through the logo's 20 %
            EXPECT_GT(inside[0], 150);
            EXPECT_LT(inside[1], 80);
            EXPECT_LT(inside[2], 80);
            EXPECT_LT(pixel(n, 2, 2)[0], 100); // outside it: the dark picture
        }
    }
}

// Cancel while the second of three tasks is being written: the first output
// stays, nothing of the second is left, the third never starts, and the
// next Start converts the whole list from its first task.
TEST_F(VideoRunTest, CancelDuringTheSecondTaskKeepsTheFirstAndStartBeginsAgain) {
    const QString longer = work.path() + "/long.avi";
    MakeVideo(longer, 2, 160, 120, 25, true);
    CVideoPage page;
    AddFile(page, CopyOf("first.avi"), Avi(1));
    AddFile(page, longer, Mpeg(4));
    AddFile(page, CopyOf("third.avi"), Avi(1));
    std::vector<int> started;
    bool cancelled = false;
    QObject::connect(&page.Run(), &VideoRun::TaskStarted,
                     [&](int index, int) { started.push_back(index); });
    QObject::connect(&page.Run(), &VideoRun::TaskProgress, [&](int index, int percent) {
        if (index == 1 && percent > 0 && !cancelled) {
            cancelled = true;
            QTimer::singleShot(0, page.CancelButton(), [&] { page.CancelButton()->click(); });
        }
    });
    MessageRecorder messages;
    ShellRecorder shell;
    // The first write ends; the second is held before its file is put in
    // place, so it is still under way when the cancel comes.
    testsupport::WriteGate gate;
    gate.Let(1);
    RunPage(page);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
    EXPECT_EQ(OutputFiles(), QStringList{"first(NEW).AVI"});
    EXPECT_EQ(DecodeErrors(out + "/first(NEW).AVI"), "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCancelled);
    EXPECT_EQ(messages.shown[0].caption, "Message");
    EXPECT_EQ(messages.shown[0].icon, platform::Icon::Information);
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_TRUE(page.StartButton()->isEnabled());
    EXPECT_FALSE(page.CancelButton()->isEnabled());
    EXPECT_EQ(page.TaskBar()->value(), 0);
    EXPECT_EQ(page.BatchBar()->value(), 0);

    started.clear();
    cancelled = true; // no cancel this time
    gate.Open();
    RunPage(page);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(OutputFiles(), (QStringList{"first(NEW).AVI", "long(NEW).MPG", "third(NEW).AVI"}));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, kSuccess);
}

// A removed task leaves its slot empty: the run skips it and the batch bar
// counts the live tasks only.
TEST_F(VideoRunTest, ARemovedTaskIsSkipped) {
    CVideoPage page;
    for (const char* name : {"one.avi", "two.avi", "three.avi"})
        AddFile(page, CopyOf(name), Avi(1));
    page.List()->topLevelItem(1)->setSelected(true);
    page.OnRemove();
    ASSERT_EQ(page.List()->topLevelItemCount(), 2);
    std::vector<int> ranges;
    QObject::connect(&page.Run(), &VideoRun::TaskStarted, [&](int, int) {
        QTimer::singleShot(0, [&] { ranges.push_back(page.BatchBar()->maximum()); });
    });
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    EXPECT_EQ(page.Run().RunCount(), 2);
    EXPECT_EQ(ranges, (std::vector<int>{2, 2}));
    EXPECT_EQ(OutputFiles(), (QStringList{"one(NEW).AVI", "three(NEW).AVI"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kSuccess);
}

// A separate sound with a clip of its own: the picture cut at 0.5 s .. 2.5 s
// (the flash then at 0.5 s), the sound at 1 s .. 3 s of a file whose beep
// starts at 1.5 s, so both land at 0.5 s in the output.
TEST_F(VideoRunTest, ASeparateSoundWithItsOwnClipLandsOnThePicture) {
    const QString sound = work.path() + "/voice.wav";
    ASSERT_EQ(
        RunProgram("ffmpeg",
                   {"-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc='if(between(t,1.5,1.7),0.5*sin(2*PI*700*t),0)':s=44100:d=3", sound}),
        0);
    // A disc kind, and one of the web kinds.
    for (const auto& [kind, output] :
         {std::pair{Mpeg(0), QStringLiteral("dub(NEW).MPG")},
          std::pair{Web(kVideoMp4H264, "ultrafast"), QStringLiteral("dub(NEW).MP4")}}) {
        SCOPED_TRACE(output.toStdString());
        CVideoPage page;
        FileAnswers answers{CopyOf("dub.avi"), sound};
        DialogScript script;
        script.settings = [&kind = kind](D& d) {
            d.OnBrowseAudio();
            kind(d);
            d.OnOK();
        };
        script.clip = [](C& c) {
            c.Edit(C::IDC_VIDEO_START)->setText("0.5");
            c.Edit(C::IDC_VIDEO_STOP)->setText("2.5");
            c.Edit(C::IDC_AUDIO_START)->setText("1");
            c.Edit(C::IDC_AUDIO_STOP)->setText("3");
            c.OnOK();
        };
        page.OnAddFile();
        ASSERT_EQ(page.Tasks().SlotCount(), 1);
        EXPECT_EQ(page.Tasks()[0].audioSource, sound);
        MessageRecorder messages;
        ShellRecorder shell;
        RunPage(page);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, kSuccess);
        const QString path = out + "/" + output;
        const Probe p = ProbeFile(path);
        ASSERT_TRUE(p.ok && p.audio);
        EXPECT_NEAR(p.duration, 2.0, 0.25);
        EXPECT_EQ(DecodeErrors(path), "");
        const Sync s = FindFlashAndBeep(path);
        EXPECT_NEAR(s.flash, 0.5, 0.05);
        EXPECT_NEAR(s.beep, 0.5, 0.05);
        EXPECT_LE(std::fabs(s.flash - s.beep), 0.040)
            << "flash " << s.flash << " s, beep " << s.beep << " s";
    }
}

} // namespace

namespace {

// A phone's portrait clip: upright it is 120x160, a red band over the top
// quarter and blue below; stored turned a quarter left as 160x120, with the
// track's display matrix saying to turn it a quarter right. ffmpeg 5.1 writes
// no matrix from the command line, so the test sets it in the track header.
void MakePortraitClip(const QString& path) {
    ASSERT_EQ(
        RunProgram("ffmpeg", {"-v",
                              "error",
                              "-y",
                              "-f",
                              "lavfi",
                              "-i",
                              "color=c=red:s=120x40:r=25:d=1,pad=w=120:h=160:x=0:y=0:color=blue,"
                              "transpose=cclock",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=d=1:sample_rate=48000",
                              "-c:v",
                              "libx264",
                              "-preset",
                              "ultrafast",
                              "-pix_fmt",
                              "yuv420p",
                              "-c:a",
                              "aac",
                              path}),
        0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray d = f.readAll();
    const int tkhd = d.indexOf("tkhd"); // the first track: the picture
    ASSERT_GT(tkhd, 4);
    // Version 0: the matrix is 44 bytes after the type; a, b, u, c, d, v, x, y, w.
    const quint32 matrix[9] = {0, 0x10000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            d[tkhd + 44 + i * 4 + b] = static_cast<char>(matrix[i] >> (24 - 8 * b));
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(d), d.size());
}

// The first picture of a file as ffmpeg decodes it (turned as its own
// players would), in RGB.
QByteArray FirstPicture(const QString& path, int* width, int* height) {
    QString size;
    RunProgram("ffprobe",
               {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                "-of", "csv=p=0", path},
               &size);
    QByteArray rgb, err;
    testsupport::RunProgram(
        "ffmpeg",
        {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
        &rgb, &err);
    *width = size.section(',', 0, 0).toInt();
    *height = size.section(',', 1, 1).trimmed().toInt();
    return rgb;
}

} // namespace

// A portrait phone clip comes out upright: in MP4 at the upright size the
// settings dialog shows, and in DVD PAL fitted upright into the 4:3 frame
// with bars at the sides.
TEST_F(VideoRunTest, APortraitPhoneClipComesOutUpright) {
    const QString phone = work.path() + "/phone.mp4";
    MakePortraitClip(phone);
    int w = 0, h = 0;
    QByteArray rgb = FirstPicture(phone, &w, &h);
    ASSERT_EQ(w, 160) << "the fixture is not stored landscape";
    ASSERT_EQ(h, 120);
    // ffmpeg itself shows the fixture upright: the matrix is as a phone's.
    QByteArray upright, err;
    ASSERT_EQ(testsupport::RunProgram("ffmpeg",
                                      {"-v", "error", "-i", phone, "-frames:v", "1", "-f",
                                       "rawvideo", "-pix_fmt", "rgb24", "-"},
                                      &upright, &err),
              0);
    const auto at = [](const QByteArray& p, int width, int x, int y) {
        const char* c = p.constData() + (y * width + x) * 3;
        return std::array<int, 3>{quint8(c[0]), quint8(c[1]), quint8(c[2])};
    };
    const auto red = [](std::array<int, 3> c) { return c[0] > 180 && c[2] < 80; };
    const auto blue = [](std::array<int, 3> c) { return c[2] > 180 && c[0] < 80; };
    ASSERT_TRUE(red(at(upright, 120, 60, 5)));

    const struct {
        const char* name;
        Settings settings;
        const char* output;
        int width, height;
        int left, right; // the picture's columns in the frame
    } cases[] = {
        {"MP4", Web(kVideoMp4H264, "ultrafast"), "phone(NEW).MP4", 120, 160, 0, 120},
        // 3:4 in a 4:3 frame of 720 columns: 405 columns wide, centred.
        {"DVD PAL", Mpeg(4), "phone(NEW).MPG", 720, 576, 158, 562},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVideoPage page;
        QString shownWidth, shownHeight;
        AddFile(page, phone, [&](D& d) {
            shownWidth = d.Edit(D::IDC_WIDTH)->text();
            shownHeight = d.Edit(D::IDC_HEIGHT)->text();
            c.settings(d);
        });
        EXPECT_EQ(shownWidth, "120");
        EXPECT_EQ(shownHeight, "160");
        MessageRecorder messages;
        ShellRecorder shell;
        RunPage(page);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, kSuccess);
        const QString path = out + "/" + c.output;
        rgb = FirstPicture(path, &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        ASSERT_EQ(rgb.size(), w * h * 3);
        const int middle = (c.left + c.right) / 2;
        EXPECT_TRUE(red(at(rgb, w, middle, h / 20))) << "the band is not at the top";
        EXPECT_TRUE(blue(at(rgb, w, middle, h - h / 20)));
        EXPECT_TRUE(red(at(rgb, w, c.left + 8, h / 20)));
        if (c.left > 16) {
            const auto bar = at(rgb, w, c.left / 2, h / 2);
            EXPECT_LT(bar[0] + bar[1] + bar[2], 60) << "no bar beside the picture";
        }
        EXPECT_EQ(DecodeErrors(path), "");
        QFile::remove(path);
    }
}
