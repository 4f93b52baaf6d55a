// The media control through its wrapper, created by class id as the pages
// create it; every output is read back with ffprobe and ffmpeg.

#include "platform/widgets/DialogRunner.h"
#include "tests/fennick/FennickTestSupport.h"

#include "components/fennick/PrxProfile.h"
#include "components/fennick/ids/FennickIds.h"
#include "platform/Services.h"
#include "platform/widgets/ControlDialogs.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WriteGate.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/FileName.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace fennick_test;

namespace {

// The shared audio-video source: 4 s of a 320x240 test picture at 25 frames a second with a 440 Hz
// sine at 48000 Hz, ended with the shorter stream; the probe and video tests check against exactly
// these numbers.
QString AvFile() {
    return Fixture(QStringLiteral("av.avi"),
                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-c:v", "mpeg4",
                    "-q:v", "5", "-c:a", "libmp3lame", "-shortest"});
}

// Three seconds of a 1 kHz tone at 44100 Hz in two channels, with no picture, so the video queries
// on it must answer 0.
QString ToneMp3() {
    return Fixture(
        QStringLiteral("tone.mp3"),
        {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=3", "-ac", "2"});
}

// Twenty seconds of 640x480 picture with uncompressed sound, long enough that a write is still
// running when the abort and signal tests step in.
QString LongVideo() {
    return Fixture(QStringLiteral("long.avi"),
                   {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=20", "-f", "lavfi",
                    "-i", "sine=sample_rate=44100:duration=20", "-c:v", "mpeg4", "-q:v", "12",
                    "-c:a", "pcm_s16le"});
}

// ffprobe's JSON gives some numbers as strings (sample_rate, duration_ts, nb_read_frames) and
// others as numbers; both forms are read as a double, and a missing key gives 0.
double Num(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// Nothing but the listed files in the folder: no output and no temporary
// file left behind.
QStringList FilesIn(const QString& dir) {
    // Hidden is included so that a temporary file with a leading dot still counts; folders are
    // left out.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A sound track of 12 s whose only picture comes at 10 s.
QString LatePicture() {
    // -itsoffset 10 delays the one-second picture input by 10 s, so a clip from 0 to 5 s holds
    // sound but no frame.
    return Fixture(QStringLiteral("late.mkv"),
                   {"-f", "lavfi", "-i", "sine=duration=12", "-itsoffset", "10", "-f", "lavfi",
                    "-i", "testsrc=size=160x120:rate=1:duration=1", "-map", "0", "-map", "1",
                    "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
}

// The name as the bytes the file system sees, for the POSIX calls below that take a char pointer.
QByteArray Bytes(const QString& name) {
    return platform::FileNameBytes(name);
}

// fennick-cli from the build, started with the arguments as raw bytes and
// its output discarded; the pid.
pid_t StartCli(const std::vector<QByteArray>& args) {
    // The program is looked for in the same folder as the library named by FENNICK_LIBRARY.
    QByteArray program =
        QFileInfo(QStringLiteral(FENNICK_LIBRARY)).absolutePath().toUtf8() + "/fennick-cli";
    std::vector<QByteArray> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the QByteArrays held in all, which must outlive the posix_spawn call; exec
    // needs the closing nullptr.
    std::vector<char*> argv;
    for (QByteArray& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 0 is reopened read-only on /dev/null and 1 and 2 write-only, so the child neither
    // waits on the test's input nor writes into its output.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawn reports failure by its return value, not through pid, so pid is set back to -1
    // for the caller to check.
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The wait status; a program still running after the limit is killed (-1).
int FinishCli(pid_t pid, int seconds = 120) {
    // Polls rather than blocking, so a program that hangs costs at most the limit: waitpid with
    // WNOHANG answers 0 while the child still runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        // A 5 ms pause between polls keeps the loop from spinning on the CPU the child needs.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

} // namespace

// ---- probing -----------------------------------------------------------------

TEST(FennickProbe, AnswersForMediaFiles) {
    ControlFixture f;
    const QString av = AvFile();
    // Durations come from the container, so they are checked within 0.1 s; width, height and rate
    // must match exactly.
    EXPECT_NEAR(f.control.QueryDuration(av), 4.0, 0.1);
    EXPECT_EQ(f.control.QueryVideoWidth(av), 320);
    EXPECT_EQ(f.control.QueryVideoHeight(av), 240);
    EXPECT_NEAR(f.control.QueryFrameRate(av), 25.0, 0.01);

    const QString tone = ToneMp3();
    EXPECT_NEAR(f.control.QueryDuration(tone), 3.0, 0.1);
    // A file with no picture answers 0 for every video query rather than failing.
    EXPECT_EQ(f.control.QueryVideoWidth(tone), 0);
    EXPECT_EQ(f.control.QueryVideoHeight(tone), 0);
    EXPECT_EQ(f.control.QueryFrameRate(tone), 0.0);
}

// Each query must answer 0 for anything that is not a readable media file, with no exception or
// crash.
TEST(FennickProbe, BadFilesAnswerZero) {
    ControlFixture f;
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& data) {
        QFile file(dir.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return file.fileName();
    };
    // The first 600 bytes of a real AVI: a believable header whose data is cut off.
    QFile source(AvFile());
    source.open(QIODevice::ReadOnly);
    const QByteArray head = source.read(600);
    // 200000 bytes of pseudo-noise that come out the same on every run, so a failure can be
    // repeated.
    QByteArray noise(200000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) ^ (i >> 3));
    // Empty, plain text, noise, a truncated file, a name that does not exist, a folder and an
    // empty name, each given to all four queries.
    const QStringList bad = {
        write("empty.mp3", {}),
        write("text.wav", "this is not a sound\n"),
        write("noise.avi", noise),
        write("truncated.avi", head),
        dir.filePath(QStringLiteral("missing.mp3")),
        dir.path(),
        QString(),
    };
    for (const QString& file : bad) {
        // Names the file in any failure message, since one loop covers seven inputs.
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(f.control.QueryDuration(file), 0.0);
        EXPECT_EQ(f.control.QueryVideoWidth(file), 0);
        EXPECT_EQ(f.control.QueryVideoHeight(file), 0);
        EXPECT_EQ(f.control.QueryFrameRate(file), 0.0);
    }
}

// ---- lists -------------------------------------------------------------------

TEST(FennickLists, ProfilesAndCompressors) {
    ControlFixture f;
    const CFennickProfiles profiles = f.control.GetMediaProfiles();
    QStringList audio, video;
    for (short i = 0; i < profiles.GetCount(); ++i) {
        const QString name = profiles.NameAt(i);
        (name.contains(QStringLiteral("Audio")) ? audio : video) << name;
    }
    EXPECT_GE(audio.size(), 6);
    EXPECT_GE(video.size(), 6);
    EXPECT_TRUE(audio.join(' ').contains(QStringLiteral("32 Kbps")));
    EXPECT_TRUE(audio.join(' ').contains(QStringLiteral("192 Kbps")));
    EXPECT_TRUE(audio.join(' ').contains(QStringLiteral("Mono")));
    EXPECT_TRUE(audio.join(' ').contains(QStringLiteral("Stereo")));
    // Indices out of range on either side give an empty name rather than failing.
    EXPECT_TRUE(profiles.NameAt(-1).isEmpty());
    EXPECT_TRUE(profiles.NameAt(profiles.GetCount()).isEmpty());

    const CFennickCompressors vc = f.control.GetVideoCompressors();
    const CFennickCompressors ac = f.control.GetAudioCompressors();
    QStringList vnames, anames;
    for (short i = 0; i < vc.GetCount(); ++i) {
        vnames << vc.NameAt(i);
        // IndexOfName must invert NameAt for every index, so names in the list are unique.
        EXPECT_EQ(vc.IndexOfName(vc.NameAt(i)), i);
    }
    for (short i = 0; i < ac.GetCount(); ++i)
        anames << ac.NameAt(i);
    for (const char* want :
         {"MPEG-4 Part 2", "Microsoft MPEG-4 v2", "Motion JPEG", "HuffYUV", "FFV1"})
        EXPECT_TRUE(vnames.contains(QLatin1String(want))) << want;
    for (const char* want : {"PCM", "MP3", "MP2", "AC-3", "Microsoft ADPCM", "IMA ADPCM"})
        EXPECT_TRUE(anames.contains(QLatin1String(want))) << want;
    // An unknown name answers -1, which the callers use to tell that a compressor is missing.
    EXPECT_EQ(vc.IndexOfName(QStringLiteral("no such codec")), -1);
}

TEST(FennickLists, PropertiesKeepTheirValues) {
    ControlFixture f;
    CFennick& c = f.control;
    // Setters only store their values: nothing is checked until a write starts, so even this mix
    // of settings reports no error.
    c.SetOutputKind(5);
    c.SetOutputWidth(400);
    c.SetOutputHeight(300);
    c.SetOutputFrameRate(12.5f);
    c.SetMpegVbrOn(true);
    c.SetMediaProfileFile(QStringLiteral("/x/y.prx"));
    EXPECT_EQ(c.GetOutputKind(), 5);
    EXPECT_EQ(c.GetOutputWidth(), 400);
    EXPECT_EQ(c.GetOutputHeight(), 300);
    EXPECT_FLOAT_EQ(c.GetOutputFrameRate(), 12.5f);
    EXPECT_TRUE(c.GetMpegVbrOn());
    EXPECT_EQ(c.GetMediaProfileFile(), QStringLiteral("/x/y.prx"));
    EXPECT_TRUE(c.GetLastError().isEmpty());
}

// ---- WAV ---------------------------------------------------------------------

TEST(FennickWave, FormatsAndExactClipLength) {
    struct Case {
        // bytes is bytes per sample: 1 gives unsigned 8-bit PCM and 2 signed 16-bit, as the codec
        // column expects.
        short channels;
        long rate;
        short bytes;
        double start, stop;
        const char* codec;
    };
    const Case cases[] = {
        {2, 44100, 2, 0.5, 2.25, "pcm_s16le"},
        {1, 22050, 1, 1.0, 1.5, "pcm_u8"},
        {2, 48000, 1, 0, 0, "pcm_u8"},
        {1, 8000, 2, 0.123, 2.877, "pcm_s16le"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ControlFixture f;
        const QString out = dir.filePath(QStringLiteral("out.wav"));
        // A fresh control per case, and the output removed first, so the folder check at the end
        // sees only this case's file.
        QFile::remove(out);
        f.control.ClearInputs();
        f.control.SetAudioInput(ToneMp3(), c.start, c.stop);
        ASSERT_TRUE(f.control.WriteWaveFile(out, c.channels, c.rate, c.bytes));
        ASSERT_TRUE(f.WaitFinished());
        f.Pump(50);
        // Exactly one finished event per write, checked after a 50 ms pump so that a second one
        // would have had time to arrive.
        EXPECT_EQ(f.finished, 1);
        EXPECT_TRUE(f.control.GetLastError().isEmpty()) << f.control.GetLastError().toStdString();
        // The whole file: as long as its sound (3 s), not the container's
        // estimate, which counts the encoder's padding; progress is measured
        // against the estimate.
        const double length = c.stop > 0 ? c.stop - c.start : 3.0;
        EXPECT_GE(f.progressCount, 1);
        // The last progress report must reach the total, so a progress bar driven by it ends full.
        EXPECT_DOUBLE_EQ(f.lastPosition, f.lastTotal);
        // For a clip the total is its length; for a whole file it is the container's estimate that
        // QueryDuration gives, not the 3 s actually written.
        EXPECT_NEAR(f.lastTotal, c.stop > 0 ? length : f.control.QueryDuration(ToneMp3()), 1e-9);

        const QJsonObject a = StreamOf(ProbeFile(out), QStringLiteral("audio"));
        EXPECT_EQ(a.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.codec));
        EXPECT_EQ(Num(a, "sample_rate"), c.rate);
        EXPECT_EQ(Num(a, "channels"), c.channels);
        // duration_ts counts samples, so the length must be exact to the sample: 1.75 s at 44100
        // Hz is 77175, 0.5 s at 22050 is 11025, 3 s at 48000 is 144000, 2.754 s at 8000 is 22032.
        EXPECT_NEAR(Num(a, "duration_ts"), std::llround(length * c.rate), 0.5);
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.wav")});
    }
}

// Sound alone to the end of its file holds all of the sound, and nothing
// after it, where the container's length is only an estimate: an MP3 with no
// frame count, whose length is guessed from its first frames' bitrate (here
// quiet, so too short a guess, which cut the end off), and one whose count
// includes the encoder's padding (which added silence after the sound).
TEST(FennickWave, SoundAloneToTheEndOfItsFileEndsWhereTheSoundDoes) {
    // Pink noise for 12 s at 1 % volume for its first 6 s and at full volume after, so
    // bitrate-based guesses from the opening frames come out too low.
    const QStringList quietThenLoud = {
        "-f",
        "lavfi",
        "-i",
        "anoisesrc=d=12:c=pink:r=44100:a=0.5",
        "-filter_complex",
        "volume='if(lt(t,6),0.01,1)':eval=frame,aformat=channel_layouts=stereo"};
    // VBR with -write_xing 0, which leaves out the header that would give the frame count.
    const QString noCount =
        Fixture(QStringLiteral("vbr-no-count.mp3"),
                quietThenLoud + QStringList{"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"});
    // Constant 128 kbit/s, where the reported length includes the encoder's padding.
    const QString padded =
        Fixture(QStringLiteral("cbr-padded.mp3"),
                quietThenLoud + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"});
    QTemporaryDir dir;
    for (const QString& source : {noCount, padded}) {
        SCOPED_TRACE(source.toStdString());
        const QByteArray sound = DecodeAudio(source);
        // What ffmpeg decodes: the 12 s (and, with no frame count, the
        // encoder's delay and padding, which only that count would trim).
        ASSERT_GE(sound.size(), 12 * 44100 * 4);
        ControlFixture f;
        // As the audio page asks for a whole file: to its reported length.
        const double reported = f.control.QueryDuration(source);
        // A precondition: if the estimate were within 20 ms of the true length, the case would
        // prove nothing about writing past it.
        EXPECT_GT(std::abs(reported - 12.0), 0.02) << "the estimate is right after all";
        f.control.SetAudioInput(source, 0, reported);
        const QString out = dir.filePath(QFileInfo(source).completeBaseName() + ".wav");
        ASSERT_TRUE(f.control.WriteWaveFile(out, 2, 44100, 2));
        ASSERT_TRUE(f.WaitFinished());
        EXPECT_TRUE(f.control.GetLastError().isEmpty()) << f.control.GetLastError().toStdString();
        const QByteArray written = DecodeAudio(out);
        // Equal size and equal bytes: the write kept every sample ffmpeg decodes, lost none at the
        // end and added no silence.
        EXPECT_EQ(written.size(), sound.size());
        EXPECT_TRUE(written == sound) << "not the same samples";
    }
}

TEST(FennickWave, CutIsSampleAccurate) {
    // A sawtooth whose every sample tells its own position.
    const QString saw = SawtoothWav(44100, 3.0);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("cut.wav"));
    ControlFixture f;
    f.control.SetAudioInput(saw, 1.0, 2.0);
    ASSERT_TRUE(f.control.WriteWaveFile(out, 1, 44100, 2));
    ASSERT_TRUE(f.WaitFinished());
    const QByteArray pcm = DecodeAudio(out);
    // One second of mono 16-bit sound at 44100 Hz is 88200 bytes.
    ASSERT_EQ(pcm.size(), 44100 * 2);
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (int i : {0, 1, 12345, 44099})
        EXPECT_EQ(s[i], ((44100 + i) % 20000) - 10000) << i;
}

TEST(FennickWave, SoundOfAVideoFile) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("v.wav"));
    ControlFixture f;
    // No audio input: the video input's own sound.
    f.control.SetVideoInput(AvFile(), 1, 3, 0);
    ASSERT_TRUE(f.control.WriteWaveFile(out, 2, 44100, 2));
    ASSERT_TRUE(f.WaitFinished());
    const QJsonObject a = StreamOf(ProbeFile(out), QStringLiteral("audio"));
    // The clip from 1 to 3 s is 2 s, which at the 44100 Hz asked for is 88200 samples, although
    // the source sound runs at 48000 Hz.
    EXPECT_EQ(Num(a, "duration_ts"), 88200);
}

// ---- failures ----------------------------------------------------------------

TEST(FennickFailures, RefusedBeforeStarting) {
    QTemporaryDir dir;
    ControlFixture f;
    // No input at all.
    EXPECT_FALSE(f.control.WriteWaveFile(dir.filePath(QStringLiteral("a.wav")), 2, 44100, 2));
    EXPECT_FALSE(f.control.GetLastError().isEmpty());
    f.control.SetAudioInput(ToneMp3(), 0, 0);
    // Missing folder, bad formats, a profile that does not exist.
    EXPECT_FALSE(
        f.control.WriteWaveFile(dir.filePath(QStringLiteral("no/such/a.wav")), 2, 44100, 2));
    EXPECT_TRUE(f.control.GetLastError().contains(QStringLiteral("does not exist")));
    // Three channels and then 3 bytes per sample are outside the accepted formats.
    EXPECT_FALSE(f.control.WriteWaveFile(dir.filePath(QStringLiteral("a.wav")), 3, 44100, 2));
    EXPECT_FALSE(f.control.WriteWaveFile(dir.filePath(QStringLiteral("a.wav")), 2, 44100, 3));
    f.control.SetMediaProfileIndex(999);
    EXPECT_FALSE(f.control.WriteMediaAudioFile(dir.filePath(QStringLiteral("a.wma"))));
    // Root ignores folder permissions, so the read-only case is only run as an ordinary user.
    if (::geteuid() != 0) {
        const QString ro = dir.filePath(QStringLiteral("ro"));
        QDir().mkdir(ro);
        // The owner may list and enter the folder but not create files in it.
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(f.control.WriteWaveFile(ro + QStringLiteral("/a.wav"), 2, 44100, 2));
        EXPECT_TRUE(f.control.GetLastError().contains(QStringLiteral("read-only")));
    }
    // A refused write must send no finished event and leave nothing in the folder, which the pump
    // gives time to show.
    f.Pump(100);
    EXPECT_EQ(f.finished, 0);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(FennickFailures, UnreadableInputFinishesWithReasonAndNoFile) {
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("notes.mp3")));
    text.open(QIODevice::WriteOnly);
    text.write("not a sound at all\n");
    text.close();
    // A text file given a media name passes the start of each kind of write; it is only found
    // unreadable once the write is under way.
    const QString kinds[] = {QStringLiteral("wav"), QStringLiteral("wma"), QStringLiteral("avi")};
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        ControlFixture f;
        const QString out = dir.filePath(QStringLiteral("out.") + kind);
        bool started = false;
        if (kind == QLatin1String("wav")) {
            f.control.SetAudioInput(text.fileName(), 0, 0);
            started = f.control.WriteWaveFile(out, 2, 44100, 2);
        } else if (kind == QLatin1String("wma")) {
            f.control.SetAudioInput(text.fileName(), 0, 0);
            started = f.control.WriteMediaAudioFile(out);
        } else {
            f.control.SetVideoInput(text.fileName(), 0, 0, 2);
            f.control.SetOutputKind(fennick::kAvi);
            started = f.control.WriteVideoFile(out);
        }
        // The start is accepted, so the failure must arrive as a finished event carrying a reason.
        ASSERT_TRUE(started);
        ASSERT_TRUE(f.WaitFinished());
        f.Pump(50);
        EXPECT_EQ(f.finished, 1);
        EXPECT_FALSE(f.control.GetLastError().isEmpty());
        // Only the input is left: the failed write removed its partial output and any temporary
        // file.
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("notes.mp3")});
    }
}

TEST(FennickFailures, AbortStopsQuicklyWithoutFinishedOrFile) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("dvd.mpg"));
    ControlFixture f;
    f.control.SetVideoInput(LongVideo(), 0, 0, 2);
    f.control.SetOutputKind(fennick::kDvdPal);
    // Held before its file is put in place: only the abort can end it.
    std::optional<testsupport::WriteGate> gate(std::in_place);
    ASSERT_TRUE(f.control.WriteVideoFile(out));
    // A second write while one runs is refused.
    EXPECT_FALSE(f.control.WriteWaveFile(dir.filePath(QStringLiteral("x.wav")), 2, 44100, 2));
    QElapsedTimer wait;
    wait.start();
    // Waits up to 20 s for the first progress report, so the abort lands in the middle of a write
    // and not before it.
    while (f.progressCount == 0 && wait.elapsed() < 20000)
        f.Pump(10);
    ASSERT_GT(f.progressCount, 0);
    // If the write had already finished, the abort would test nothing, so the case fails loudly
    // instead.
    ASSERT_EQ(f.finished, 0) << "the write ended before it could be aborted";
    QElapsedTimer t;
    t.start();
    f.control.AbortWrite();
    // It waits briefly, never for the write: well under a second even on a
    // loaded machine.
    EXPECT_LT(t.elapsed(), 1000);
    const int progressAtAbort = f.progressCount;
    // After 400 ms of event processing there must be no finished event, no further progress and no
    // file, temporary or final.
    f.Pump(400);
    EXPECT_EQ(f.finished, 0);
    EXPECT_EQ(f.progressCount, progressAtAbort);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());

    // The control takes the next write as usual.
    gate.reset();
    // ClearInputs drops the long video input left from the aborted write, so the wave takes its
    // sound from the tone alone.
    f.control.ClearInputs();
    f.control.SetAudioInput(ToneMp3(), 0, 1);
    ASSERT_TRUE(f.control.WriteWaveFile(dir.filePath(QStringLiteral("next.wav")), 2, 44100, 2));
    ASSERT_TRUE(f.WaitFinished());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("next.wav"))));
}

// Every kind of write, aborted part way through (or held finished at the
// gate, for one quick enough to get there first): AbortWrite returns within
// its bound with the write's thread ended and its temporary file gone.
TEST(FennickFailures, AbortWriteReturnsWithTheWriteEndedForEveryKind) {
    struct Case {
        const char* name;
        int kind; // -1: a WAV, -2: a WMA
        int compressor;
    };
    // Compressor index 0 is the MPEG-4 entry, as EveryOutputKind also expects.
    const Case cases[] = {{"wav", -1, 0},          {"wma", -2, 0},
                          {"vcd", fennick::kVcdPal, 0}, {"dvd", fennick::kDvdPal, 0},
                          {"avi-mpeg4", fennick::kAvi, 0}, {"wmv", fennick::kWmv, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, so the check after the abort sees only this case's files.
        QTemporaryDir dir;
        ControlFixture f;
        // Re-created for each case and destroyed at the end of each iteration.
        std::optional<testsupport::WriteGate> gate(std::in_place);
        const QString out = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".out"));
        bool started = false;
        if (c.kind == -1) {
            f.control.SetAudioInput(LongVideo(), 0, 0);
            started = f.control.WriteWaveFile(out, 2, 44100, 2);
        } else if (c.kind == -2) {
            f.control.SetAudioInput(LongVideo(), 0, 0);
            started = f.control.WriteMediaAudioFile(out);
        } else {
            f.control.SetVideoInput(LongVideo(), 0, 0, 2);
            f.control.SetOutputKind(c.kind);
            if (c.kind == fennick::kAvi) {
                f.control.SetVideoCompressorOn(true);
                f.control.SetVideoCompressorIndex(static_cast<short>(c.compressor));
            }
            started = f.control.WriteVideoFile(out);
        }
        ASSERT_TRUE(started) << f.control.GetLastError().toStdString();
        QElapsedTimer wait;
        wait.start();
        // Polled every 5 ms so that quick kinds are caught before they end.
        while (f.progressCount == 0 && wait.elapsed() < 20000)
            f.Pump(5);
        ASSERT_GT(f.progressCount, 0);
        ASSERT_EQ(f.finished, 0) << "the write ended before it could be aborted";
        QElapsedTimer t;
        t.start();
        f.control.AbortWrite();
        const qint64 took = t.elapsed();
        // Looked at at once: AbortWrite has waited for the write's end.
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << FilesIn(dir.path()).join(u' ').toStdString();
        EXPECT_LT(took, 1000);
        // The abort's duration goes into the test report as abort_ms_ followed by the case name.
        RecordProperty(std::string("abort_ms_") + c.name, static_cast<int>(took));
        f.Pump(50);
        EXPECT_EQ(f.finished, 0);
    }
}

TEST(FennickFailures, TwoWritesToOneOutputBothComplete) {
    // Each write has a temporary file of its own: the later rename wins, and
    // neither write damages or removes the other's file.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("dvd.mpg"));
    // Two separate controls writing to the same output name at the same time.
    ControlFixture first, second;
    // Both held before their renames until both have written all they have,
    // so the two are under way at once however fast each is.
    testsupport::WriteGate gate;
    for (ControlFixture* f : {&first, &second}) {
        // Each writes 0 to 6 s, which at 25 frames a second is the 150 frames checked at the end.
        f->control.SetVideoInput(LongVideo(), 0, 6, 2);
        f->control.SetOutputKind(fennick::kDvdPal);
        ASSERT_TRUE(f->control.WriteVideoFile(out));
    }
    QElapsedTimer wait;
    wait.start();
    // A write is at the gate once its last progress report has reached its total.
    const auto atGate = [](const ControlFixture& f) {
        return f.lastTotal > 0 && f.lastPosition >= f.lastTotal;
    };
    while (!(atGate(first) && atGate(second)) && wait.elapsed() < 120000)
        first.Pump(10);
    // While both are held there are two temporary files side by side and no final output yet.
    EXPECT_EQ(FilesIn(dir.path()).size(), 2) << FilesIn(dir.path()).join(' ').toStdString();
    gate.Open();
    ASSERT_TRUE(first.WaitFinished(120000));
    ASSERT_TRUE(second.WaitFinished(120000));
    EXPECT_TRUE(first.control.GetLastError().isEmpty())
        << first.control.GetLastError().toStdString();
    EXPECT_TRUE(second.control.GetLastError().isEmpty())
        << second.control.GetLastError().toStdString();
    // The second argument has ffprobe count the frames it reads, which fills nb_read_frames.
    const QJsonObject v = StreamOf(ProbeFile(out, true), QStringLiteral("video"));
    EXPECT_EQ(Num(v, "nb_read_frames"), 150);
    // Both temporary files were renamed onto the output, so exactly one file remains.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("dvd.mpg")});
}

TEST(FennickFailures, OutputsThatAreNotRegularFilesAreRefused) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.wav"));
    const QString device = dir.filePath(QStringLiteral("null.wav"));
    // A named pipe and a symbolic link to a device, neither of them a regular file.
    ASSERT_EQ(::mkfifo(Bytes(fifo).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", Bytes(device).constData()), 0);
    // Both are refused before starting, with the reason in GetLastError.
    for (const QString& out : {fifo, device}) {
        SCOPED_TRACE(out.toStdString());
        ControlFixture f;
        f.control.SetAudioInput(ToneMp3(), 0, 1);
        EXPECT_FALSE(f.control.WriteWaveFile(out, 2, 44100, 2));
        EXPECT_TRUE(f.control.GetLastError().contains(QStringLiteral("not a regular file")))
            << f.control.GetLastError().toStdString();
    }
    // The refusals removed or replaced nothing: the pipe is still a pipe, the link still a link,
    // and /dev/null still a character device.
    struct stat st {};
    ASSERT_EQ(::lstat(Bytes(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(Bytes(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Nothing else, no temporary file either.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              2);
}

TEST(FennickFailures, AVideoWriteWithNoPictureFails) {
    QTemporaryDir dir;
    ControlFixture f;
    // The clip ends before the source's first picture.
    f.control.SetVideoInput(LatePicture(), 0, 5, 2);
    f.control.SetOutputKind(fennick::kAvi);
    // The start is accepted; the missing picture is only found as the write runs.
    ASSERT_TRUE(f.control.WriteVideoFile(dir.filePath(QStringLiteral("out.avi"))));
    ASSERT_TRUE(f.WaitFinished());
    EXPECT_TRUE(f.control.GetLastError().contains(QStringLiteral("no picture")))
        << f.control.GetLastError().toStdString();
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(FennickNames, NamesThatAreNotUtf8AreOpenedAsTheirBytes) {
    QTemporaryDir dir;
    const QByteArray folder = Bytes(dir.path());
    // File names holding bytes that are not valid UTF-8, so a lossy conversion to text would name
    // a different file.
    const QByteArray in = folder + "/tone\xff.mp3", out = folder + "/out\xfe\xc3.wav";
    ASSERT_TRUE(QFile::copy(ToneMp3(), dir.filePath(QStringLiteral("plain.mp3"))));
    // The file is given its byte name with POSIX rename, since the test cannot rely on the usual
    // QString path handling for it.
    ASSERT_EQ(
        ::rename(Bytes(dir.filePath(QStringLiteral("plain.mp3"))).constData(), in.constData()), 0);
    // Through the wrapper, the names held in QStrings as the program holds them.
    {
        ControlFixture f;
        const QString name = platform::FileNameFromBytes(in);
        // The QString made from the bytes must give back exactly the same bytes.
        EXPECT_EQ(Bytes(name), in);
        // The tone lasts 3 s, so anything above 2.9 shows the file was opened under its byte name.
        EXPECT_GT(f.control.QueryDuration(name), 2.9);
        f.control.SetAudioInput(name, 0, 1);
        ASSERT_TRUE(f.control.WriteWaveFile(platform::FileNameFromBytes(out), 2, 44100, 2));
        ASSERT_TRUE(f.WaitFinished());
        EXPECT_TRUE(f.control.GetLastError().isEmpty()) << f.control.GetLastError().toStdString();
    }
    // Read back by ffprobe through a plain name for the file.
    const QString plain = dir.filePath(QStringLiteral("plain.wav"));
    // ffprobe is pointed at a new plain-named link to the output each time; the length is
    // duration_ts divided by sample_rate.
    auto probeLength = [&] {
        QFile::remove(plain);
        EXPECT_EQ(::symlink(out.constData(), Bytes(plain).constData()), 0);
        const QJsonObject a = StreamOf(ProbeFile(plain), QStringLiteral("audio"));
        return Num(a, "duration_ts") / Num(a, "sample_rate");
    };
    EXPECT_NEAR(probeLength(), 1.0, 1e-3);
    // Removed so that the program's write below has to create the file again.
    ASSERT_EQ(::unlink(out.constData()), 0);
    // Through fennick-cli, the names given as bytes on its command line.
    const int status = FinishCli(StartCli({"wave", in, out, "2", "44100", "2", "0", "1"}));
    // A hang shows as -1 from FinishCli and a crash as a signal status; both fail this check.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NEAR(probeLength(), 1.0, 1e-3);
}

TEST(FennickCli, ATerminatingSignalLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // The write is held before its file is put in place: the signal comes
        // while it is under way.
        testsupport::WriteGate gate;
        // The program writes a video of the long source through the byte names.
        const pid_t pid = StartCli(
            {"video", Bytes(LongVideo()), Bytes(dir.filePath(QStringLiteral("dvd.mpg"))), "4"});
        ASSERT_GT(pid, 0);
        QElapsedTimer wait;
        wait.start();
        // Waits for the temporary file to appear, which shows that the write is under way and held
        // at the gate.
        while (FilesIn(dir.path()).isEmpty() && wait.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(FilesIn(dir.path()).size(), 1) << "no temporary file appeared";
        ::kill(pid, sig);
        const int status = FinishCli(pid, 20);
        // The program must end by the same signal rather than by an exit code, so its parent sees
        // it as killed.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        // The temporary file has been removed before the program ended.
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << FilesIn(dir.path()).join(' ').toStdString();
    }
}

// ---- WMA ---------------------------------------------------------------------

TEST(FennickWma, ProfilesGiveTheirFormat) {
    QTemporaryDir dir;
    ControlFixture probe;
    const CFennickProfiles profiles = probe.control.GetMediaProfiles();
    struct Case {
        short index;
        int rate, channels;
    };
    // -1: the documented default, the last audio profile (128 kbit/s stereo).
    for (const Case& c : {Case{-1, 44100, 2}, Case{0, 22050, 1}, Case{5, 48000, 2}}) {
        SCOPED_TRACE(c.index);
        ControlFixture f;
        const QString out = dir.filePath(QStringLiteral("o%1.wma").arg(c.index));
        f.control.SetAudioInput(ToneMp3(), 0.5, 2.5);
        f.control.SetMediaProfileIndex(c.index);
        ASSERT_TRUE(f.control.WriteMediaAudioFile(out));
        ASSERT_TRUE(f.WaitFinished());
        EXPECT_TRUE(f.control.GetLastError().isEmpty()) << f.control.GetLastError().toStdString();
        const QJsonObject p = ProbeFile(out);
        EXPECT_EQ(p.value(QStringLiteral("format"))
                      .toObject()
                      .value(QStringLiteral("format_name"))
                      .toString(),
                  QStringLiteral("asf"));
        const QJsonObject a = StreamOf(p, QStringLiteral("audio"));
        EXPECT_EQ(a.value(QStringLiteral("codec_name")).toString(), QStringLiteral("wmav2"));
        EXPECT_EQ(Num(a, "sample_rate"), c.rate);
        EXPECT_EQ(Num(a, "channels"), c.channels);
        // Decoded length: the clip, within one codec frame of padding.
        const double seconds = DecodeAudio(out).size() / (2.0 * c.channels * c.rate);
        // The tolerance is one 2048-sample codec frame, about 0.046 s at 44100 Hz, plus 1 ms.
        EXPECT_NEAR(seconds, 2.0, 2048.0 / c.rate + 0.001);
    }
    // Ties the -1 case to the last audio profile, at index 6.
    EXPECT_TRUE(profiles.NameAt(6).contains(QStringLiteral("128")));
}

// ---- video -------------------------------------------------------------------

TEST(FennickVideo, EveryOutputKind) {
    struct Case {
        int kind;
        int extra; // custom MPEG type, or the AVI video compressor (-1 off)
        const char* format;
        const char* vcodec;
        const char* acodec;
        int width, height;
        double fps;
    };
    // Kinds 0 to 5 are fixed disc formats; 6 is custom MPEG, with extra 0 for MPEG-1 and 1 for
    // MPEG-2; 7 is AVI with a compressor index, or -1 for uncompressed; 8 is WMV.
    const Case cases[] = {
        {0, 0, "mpeg", "mpeg1video", "mp2", 352, 288, 25},
        {1, 0, "mpeg", "mpeg1video", "mp2", 352, 240, 30000.0 / 1001},
        {2, 0, "mpeg", "mpeg2video", "mp2", 480, 576, 25},
        {3, 0, "mpeg", "mpeg2video", "mp2", 480, 480, 30000.0 / 1001},
        {4, 0, "mpeg", "mpeg2video", "ac3", 720, 576, 25},
        {5, 0, "mpeg", "mpeg2video", "ac3", 720, 480, 30000.0 / 1001},
        {6, 0, "mpeg", "mpeg1video", "mp2", 320, 240, 25},
        {6, 1, "mpeg", "mpeg2video", "mp2", 320, 240, 25},
        {7, -1, "avi", "rawvideo", "pcm_s16le", 160, 120, 10},
        {7, 0, "avi", "mpeg4", "pcm_s16le", 160, 120, 10},
        {7, 1, "avi", "msmpeg4v2", "pcm_s16le", 160, 120, 10},
        {7, 2, "avi", "mjpeg", "pcm_s16le", 160, 120, 10},
        {7, 3, "avi", "huffyuv", "pcm_s16le", 160, 120, 10},
        {7, 4, "avi", "ffv1", "pcm_s16le", 160, 120, 10},
        {8, -1, "asf", "wmv2", "wmav2", 320, 240, 30},
    };
    QTemporaryDir dir;
    const double start = 1.0, stop = 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " extra " << c.extra);
        ControlFixture f;
        CFennick& ctl = f.control;
        const QString out = dir.filePath(QStringLiteral("k%1_%2.out").arg(c.kind).arg(c.extra));
        ctl.SetOutputKind(c.kind);
        // Only the custom MPEG kind takes a size and bitrates, with VBR on for its MPEG-2 case
        // alone.
        if (c.kind == 6) {
            ctl.SetCustomMpegType(c.extra);
            ctl.SetOutputWidth(static_cast<short>(c.width));
            ctl.SetOutputHeight(static_cast<short>(c.height));
            ctl.SetMpegVideoKbps(1500);
            ctl.SetMpegAudioKbps(224);
            ctl.SetMpegVbrOn(c.extra == 1);
            ctl.SetMpegVbrLevel(90);
        } else if (c.kind == 7) {
            ctl.SetOutputWidth(static_cast<short>(c.width));
            ctl.SetOutputHeight(static_cast<short>(c.height));
            ctl.SetOutputFrameRate(static_cast<float>(c.fps));
            ctl.SetVideoCompressorOn(c.extra >= 0);
            // The index is kept at 0 or above even when the compressor is off, so the setter never
            // gets -1.
            ctl.SetVideoCompressorIndex(static_cast<short>(std::max(0, c.extra)));
            ctl.SetAudioCompressorOn(false);
        }
        ctl.SetVideoInput(AvFile(), start, stop, 2);
        ASSERT_TRUE(ctl.WriteVideoFile(out)) << ctl.GetLastError().toStdString();
        ASSERT_TRUE(f.WaitFinished());
        EXPECT_TRUE(ctl.GetLastError().isEmpty()) << ctl.GetLastError().toStdString();
        // The total that progress is measured against is the clip, 1 s, whatever the output kind.
        EXPECT_NEAR(f.lastTotal, stop - start, 1e-9);

        const QJsonObject p = ProbeFile(out, true);
        EXPECT_TRUE(p.value(QStringLiteral("format"))
                        .toObject()
                        .value(QStringLiteral("format_name"))
                        .toString()
                        .contains(QLatin1String(c.format)));
        const QJsonObject v = StreamOf(p, QStringLiteral("video"));
        const QJsonObject a = StreamOf(p, QStringLiteral("audio"));
        EXPECT_EQ(v.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.vcodec));
        EXPECT_EQ(a.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.acodec));
        EXPECT_EQ(Num(v, "width"), c.width);
        EXPECT_EQ(Num(v, "height"), c.height);
        const QStringList rate = v.value(QStringLiteral("r_frame_rate")).toString().split('/');
        ASSERT_EQ(rate.size(), 2);
        EXPECT_NEAR(rate[0].toDouble() / rate[1].toDouble(), c.fps, 0.01);
        // Kinds 0 to 5, the disc formats, checked by shown shape rather than stored size.
        if (c.kind <= fennick::kDvdNtsc) {
            // Disc pictures are shown at 4:3 whatever their frame size.
            const QStringList sar =
                v.value(QStringLiteral("sample_aspect_ratio")).toString().split(':');
            ASSERT_EQ(sar.size(), 2);
            // Width times the sample aspect ratio over height must be 4:3; for 480x576 that needs
            // a sample aspect of 1.6.
            EXPECT_NEAR(c.width * sar[0].toDouble() / sar[1].toDouble() / c.height, 4.0 / 3, 0.01);
        }
        // Frame-accurate: as many frames as the clip holds, within one.
        EXPECT_NEAR(Num(v, "nb_read_frames"), (stop - start) * c.fps, 1.0);
    }
}

TEST(FennickVideo, AviCompressedSoundAndSeparateAudioInput) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("a.avi"));
    ControlFixture f;
    f.control.SetOutputKind(fennick::kAvi);
    f.control.SetOutputWidth(160);
    f.control.SetOutputHeight(120);
    f.control.SetOutputFrameRate(25);
    f.control.SetVideoCompressorOn(true);
    f.control.SetVideoCompressorIndex(0);
    f.control.SetAudioCompressorOn(true);
    f.control.SetAudioCompressorIndex(
        f.control.GetAudioCompressors().IndexOfName(QStringLiteral("MP3")));
    f.control.SetVideoInput(AvFile(), 0, 2, 0);
    // Sound from the tone from 0.5 to 2.5 s, the same 2 s as the picture's clip.
    f.control.SetAudioInput(ToneMp3(), 0.5, 2.5);
    ASSERT_TRUE(f.control.WriteVideoFile(out));
    ASSERT_TRUE(f.WaitFinished());
    const QJsonObject p = ProbeFile(out);
    const QJsonObject a = StreamOf(p, QStringLiteral("audio"));
    EXPECT_EQ(a.value(QStringLiteral("codec_name")).toString(), QStringLiteral("mp3"));
    // The separate sound: the tone's rate and channels, not the video's.
    EXPECT_EQ(Num(a, "sample_rate"), 44100);
    EXPECT_EQ(Num(a, "channels"), 2);
}

TEST(FennickVideo, CompressorPagesKeepTheirSettingForTheNextWrites) {
    ControlFixture f;
    const CFennickCompressors vc = f.control.GetVideoCompressors();
    const short mpeg4 = vc.IndexOfName(QStringLiteral("MPEG-4 Part 2"));
    ASSERT_GE(mpeg4, 0);
    // The page's answer: the value typed, then OK or Cancel.
    QStringList captions;
    int typed = 0;
    bool confirm = true;
    // Every dialog the control shows goes to this handler instead of the screen; the previous
    // handler is put back at the end.
    const platform::DialogRunner previous = platform::InstallDialogRunner([&](QDialog& d) {
        captions << d.windowTitle();
        // The page must be a property page; any other dialog makes the cast throw and fails the
        // test.
        auto& page = dynamic_cast<platform::CPropertyPageDlg&>(d);
        // Types the value into the page's first field, as a user would, before answering OK or
        // Cancel.
        page.Field(0)->setValue(typed);
        return confirm ? QDialog::Accepted : QDialog::Rejected;
    });
    // Lossless compressors have nothing to set.
    for (const char* none : {"HuffYUV", "FFV1"})
        EXPECT_FALSE(vc.ShowPropertyPage(vc.IndexOfName(QLatin1String(none)))) << none;
    // Indices out of range, like the lossless compressors, return false without showing a dialog,
    // so no caption is recorded.
    EXPECT_FALSE(vc.ShowPropertyPage(-1));
    EXPECT_FALSE(vc.ShowPropertyPage(vc.GetCount()));
    EXPECT_TRUE(captions.isEmpty());

    QTemporaryDir dir;
    auto write = [&](const QString& name) {
        const QString out = dir.filePath(name);
        f.control.ClearInputs();
        f.control.SetOutputKind(fennick::kAvi);
        f.control.SetOutputWidth(320);
        f.control.SetOutputHeight(240);
        f.control.SetOutputFrameRate(25);
        f.control.SetVideoCompressorOn(true);
        f.control.SetVideoCompressorIndex(mpeg4);
        f.control.SetAudioCompressorOn(false);
        f.control.SetVideoInput(AvFile(), 0, 2, 0);
        // The count starts over so that each write waits for its own finished event.
        f.finished = 0;
        EXPECT_TRUE(f.control.WriteVideoFile(out)) << f.control.GetLastError().toStdString();
        EXPECT_TRUE(f.WaitFinished());
        // The picture's share of the file: the sum of its packets.
        QByteArray sizes;
        // ffprobe prints one packet size per line for the first video stream; the blank last line
        // adds 0.
        testsupport::RunProgram(QStringLiteral("ffprobe"),
                                {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "packet=size", "-of", "csv=p=0", out},
                                &sizes);
        qint64 bytes = 0;
        for (const QByteArray& line : sizes.split('\n'))
            bytes += line.trimmed().toLongLong();
        return bytes;
    };
    // The value typed on the page stays in effect for every later write, so each write shows the
    // setting from the page before it.
    typed = 2;
    EXPECT_TRUE(vc.ShowPropertyPage(mpeg4));
    const qint64 fine = write(QStringLiteral("fine.avi"));
    typed = 31;
    EXPECT_TRUE(vc.ShowPropertyPage(mpeg4));
    const qint64 coarse = write(QStringLiteral("coarse.avi"));
    // Cancel keeps the coarse setting.
    typed = 2;
    confirm = false;
    EXPECT_TRUE(vc.ShowPropertyPage(mpeg4));
    const qint64 again = write(QStringLiteral("again.avi"));
    platform::InstallDialogRunner(previous);

    EXPECT_EQ(captions.value(0), QStringLiteral("MPEG-4 Part 2 Properties"));
    // The coarse setting must give less than half the picture bytes of the fine one.
    EXPECT_LT(coarse * 2, fine);
    // Cancel kept the coarse setting, so the same write gives exactly the same bytes.
    EXPECT_EQ(again, coarse);
}

TEST(FennickVideo, FitModesOnATestPattern) {
    // 320x120 black with a white 120x120 square in the middle, to 160x120.
    const QString box =
        Fixture(QStringLiteral("box.avi"),
                {"-f", "lavfi", "-i",
                 "color=black:s=320x120:r=25:d=1,drawbox=x=100:y=0:w=120:h=120:color=white:t=fill",
                 "-c:v", "ffv1"});
    struct Case {
        short fit;
        int whiteWidth; // of the middle row
        bool topRowBlack;
    };
    // Stretch halves the square's width only; keeping the aspect halves
    // both and adds bars above and below; cropping keeps its full size.
    const Case cases[] = {{0, 60, false}, {2, 60, true}, {3, 120, false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit);
        ControlFixture f;
        const QString out = dir.filePath(QStringLiteral("fit%1.avi").arg(c.fit));
        f.control.SetOutputKind(fennick::kAvi);
        f.control.SetOutputWidth(160);
        f.control.SetOutputHeight(120);
        f.control.SetOutputFrameRate(25);
        f.control.SetVideoInput(box, 0, 0, c.fit);
        ASSERT_TRUE(f.control.WriteVideoFile(out));
        ASSERT_TRUE(f.WaitFinished());
        const QByteArray gray = DecodeFrame(out, QStringLiteral("gray"));
        ASSERT_EQ(gray.size(), 160 * 120);
        // One byte per pixel, row by row, 160 bytes to a row.
        const auto at = [&](int x, int y) { return static_cast<unsigned char>(gray[y * 160 + x]); };
        int white = 0;
        for (int x = 0; x < 160; ++x)
            white += at(x, 60) > 128 ? 1 : 0;
        EXPECT_NEAR(white, c.whiteWidth, 3);
        // Column 80 lies inside the square in the stretched and cropped frames, so row 2 there is
        // black only where a bar has been added.
        EXPECT_EQ(at(80, 2) < 40, c.topRowBlack) << int(at(80, 2));
    }
}

namespace {

// A 24-bit BMP: left half red, right half the colour key white.
QString WriteLogo(const QString& path, int w, int h) {
    QByteArray data;
    // Each BMP row is padded to a multiple of 4 bytes: 40 pixels give 120 bytes, already a
    // multiple, while 41 would give 123 rounded up to 124.
    const int stride = (w * 3 + 3) & ~3;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](quint16 v) {
        data.append(static_cast<char>(v & 0xFF));
        data.append(static_cast<char>(v >> 8));
    };
    // The 14-byte file header and the 40-byte info header, so pixels start at offset 54; a
    // positive height stores rows bottom up, which does not matter here since every row is alike.
    data.append("BM");
    u32(54 + stride * h);
    u32(0);
    u32(54);
    u32(40);
    u32(w);
    u32(h);
    u16(1);
    u16(24);
    u32(0);
    u32(stride * h);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < h; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const bool red = x < w / 2;
            // Pixels are stored blue, green, red: red is 0, 0, 255 and white 255, 255, 255.
            row[x * 3 + 0] = static_cast<char>(red ? 0 : 255);
            row[x * 3 + 1] = static_cast<char>(red ? 0 : 255);
            row[x * 3 + 2] = static_cast<char>(255);
        }
        data.append(row);
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

} // namespace

TEST(FennickVideo, OverlayBlendsWithColourKeyAndLevel) {
    const QString black =
        Fixture(QStringLiteral("black.avi"),
                {"-f", "lavfi", "-i", "color=black:s=160x120:r=25:d=1", "-c:v", "ffv1"});
    QTemporaryDir dir;
    const QString logo = WriteLogo(dir.filePath(QStringLiteral("logo.bmp")), 40, 20);
    const QString out = dir.filePath(QStringLiteral("o.avi"));
    ControlFixture f;
    f.control.SetOutputKind(fennick::kAvi);
    f.control.SetOutputWidth(160);
    f.control.SetOutputHeight(120);
    f.control.SetOutputFrameRate(25);
    f.control.SetVideoInput(black, 0, 0, 0);
    // Drawn at (5, 5) with white as the colour key and a level of 80.
    f.control.OverlayPicture(logo, 5, 5, 0xFFFFFF, 80);
    EXPECT_TRUE(f.control.GetLastError().isEmpty());
    ASSERT_TRUE(f.control.WriteVideoFile(out));
    // The pages repeat the call at every progress report: harmless.
    f.control.OverlayPicture(logo, 5, 5, 0xFFFFFF, 80);
    ASSERT_TRUE(f.WaitFinished());
    // Both the first frame and a later one, so the picture stays over the whole clip.
    for (int frame : {0, 20}) {
        const QByteArray rgb = DecodeFrame(out, QStringLiteral("rgb24"), frame);
        ASSERT_EQ(rgb.size(), 160 * 120 * 3);
        const auto px = [&](int x, int y, int c) {
            return static_cast<unsigned char>(rgb[(y * 160 + x) * 3 + c]);
        };
        // Red at 80 % over black where the picture is red...
        EXPECT_NEAR(px(12, 12, 0), 204, 25);
        EXPECT_LT(px(12, 12, 1), 40);
        // ...nothing where it has the key colour, or outside it.
        EXPECT_LT(px(35, 15, 0), 20);
        EXPECT_LT(px(35, 15, 1), 20);
        EXPECT_LT(px(100, 100, 0), 20);
    }

    // A picture that is not a BMP is reported and not drawn.
    f.control.OverlayPicture(AvFile(), 5, 5, 0xFFFFFF, 80);
    EXPECT_FALSE(f.control.GetLastError().isEmpty());
}

// ---- WMV profiles ------------------------------------------------------------

TEST(FennickPrx, RoundTripAndWmvFromAProfileFile) {
    QTemporaryDir dir;
    fennick::PrxProfile p;
    // A name with the characters that XML must escape, to check that writing and reading agree on
    // them.
    p.name = "Tiny <&> \"one\"";
    p.description = "for tests";
    p.video = fennick::PrxVideoStream{};
    p.video->width = 200;
    p.video->height = 150;
    p.video->frameRate = 12;
    p.video->bitrate = 300000;
    p.audio = fennick::PrxAudioStream{};
    p.audio->sampleRate = 32000;
    p.audio->channels = 1;
    p.audio->bitrate = 48000;
    const std::string path = dir.filePath(QStringLiteral("tiny.prx")).toStdString();
    std::string error;
    ASSERT_TRUE(fennick::WritePrx(path, p, error)) << error;
    fennick::PrxProfile back;
    ASSERT_TRUE(fennick::ReadPrx(path, back, error)) << error;
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.description, p.description);
    ASSERT_TRUE(back.video && back.audio);
    EXPECT_EQ(back.video->width, 200);
    EXPECT_EQ(back.audio->sampleRate, 32000);

    // Damaged or out-of-range profiles are refused.
    const auto writeText = [&](const char* name, const char* text) {
        QFile f(dir.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName().toStdString();
    };
    // Not XML, a width out of range, a profile with no streams, and an unclosed profile whose
    // channel count is not a number.
    for (const std::string& bad : {writeText("a.prx", "garbage"),
                                   writeText("b.prx", "<profile><video width=\"5000\"/></profile>"),
                                   writeText("c.prx", "<profile name=\"x\"></profile>"),
                                   writeText("d.prx", "<profile><audio channels=\"x\"/>")})
        EXPECT_FALSE(fennick::ReadPrx(bad, back, error)) << bad;

    ControlFixture f;
    const QString out = dir.filePath(QStringLiteral("p.wmv"));
    f.control.SetOutputKind(fennick::kWmv);
    // The profile file, not the output properties, gives the WMV's size, rate and sound format.
    f.control.SetMediaProfileFile(QString::fromStdString(path));
    f.control.SetVideoInput(AvFile(), 0, 1, 2);
    ASSERT_TRUE(f.control.WriteVideoFile(out));
    ASSERT_TRUE(f.WaitFinished());
    const QJsonObject probe = ProbeFile(out);
    const QJsonObject v = StreamOf(probe, QStringLiteral("video"));
    const QJsonObject a = StreamOf(probe, QStringLiteral("audio"));
    EXPECT_EQ(v.value(QStringLiteral("codec_name")).toString(), QStringLiteral("wmv2"));
    EXPECT_EQ(Num(v, "width"), 200);
    EXPECT_EQ(Num(v, "height"), 150);
    // The profile's 12 frames a second, exactly.
    EXPECT_EQ(v.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("12/1"));
    EXPECT_EQ(Num(a, "sample_rate"), 32000);
    EXPECT_EQ(Num(a, "channels"), 1);

    // A missing profile file refuses the write.
    ControlFixture g;
    g.control.SetOutputKind(fennick::kWmv);
    g.control.SetMediaProfileFile(dir.filePath(QStringLiteral("missing.prx")));
    g.control.SetVideoInput(AvFile(), 0, 1, 2);
    // The missing profile file is found before the write starts, so the call itself returns false.
    EXPECT_FALSE(g.control.WriteVideoFile(dir.filePath(QStringLiteral("q.wmv"))));
    EXPECT_FALSE(g.control.GetLastError().isEmpty());
}
