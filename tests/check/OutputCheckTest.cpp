// The check after a conversion, on its own: outputs made by the media
// control and the encoders, then made wrong on purpose, decoded back by the
// control and judged as a run judges them. Each wrong one is caught with a
// reason a person can read; the good ones of every format pass.

#include "check/OutputCheck.h"
#include "components/fennick/ids/FennickIds.h"
#include "formats/AudioFormats.h"
#include "formats/EncoderCommand.h"
#include "tests/fennick/FennickTestSupport.h"
#include "tests/support/RunProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <vector>

using namespace fennick_test;

namespace {

QString Source() {
    return Fixture(
        QStringLiteral("tone2.wav"),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2"});
}
QString Silence() {
    return Fixture(QStringLiteral("silence2.wav"),
                   {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2"});
}
QString VideoSource() {
    return Fixture(QStringLiteral("av2.avi"),
                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4",
                    "-q:v", "5", "-c:a", "pcm_s16le", "-shortest"});
}

// Longer than the check's queue holds (some seconds of pictures).
QString LongVideoSource() {
    return Fixture(QStringLiteral("av30.avi"),
                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=44100:duration=30", "-c:v", "mpeg4",
                    "-q:v", "5", "-c:a", "pcm_s16le", "-shortest"});
}

// The pictures ffprobe decodes from file's first picture stream.
long long ProbedPictures(const QString& file) {
    QByteArray frames;
    testsupport::RunProgram("ffprobe",
                            {"-v", "error", "-select_streams", "v:0", "-count_frames",
                             "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1:nk=1",
                             file},
                            &frames);
    return frames.split('\n').value(0).trimmed().toLongLong();
}

bool RunTool(const QString& program, const QStringList& args) {
    QByteArray out, err;
    const int code = testsupport::RunProgram(program, args, &out, &err, 120000);
    EXPECT_EQ(code, 0) << program.toStdString() << ": " << err.toStdString();
    return code == 0;
}
bool Encode(const EncoderCommand& c) {
    return RunTool(c.program, c.args);
}
bool Ffmpeg(QStringList args) {
    return RunTool(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
}

// Cuts a file to a share of its size, keeping its header (and so whatever
// length the header claims).
void CutTo(const QString& file, double share) {
    QFile f(file);
    ASSERT_TRUE(f.resize(static_cast<qint64>(f.size() * share)));
}
void FlipByteAt(const QString& file, double share) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = static_cast<qint64>(f.size() * share);
    ASSERT_TRUE(f.seek(at));
    char b = 0;
    ASSERT_TRUE(f.getChar(&b));
    ASSERT_TRUE(f.seek(at));
    ASSERT_TRUE(f.putChar(static_cast<char>(b ^ 0x10)));
}

// A copy of from at to, with one byte flipped six tenths of the way in.
QString FlippedCopy(const QString& from, const QString& to) {
    EXPECT_TRUE(QFile::copy(from, to));
    FlipByteAt(to, 0.6);
    return to;
}

class OutputCheckTable : public ::testing::Test {
protected:
    // Waits for the control's end of a write or a measure.
    bool Wait() {
        const bool ended = fx.WaitFinished(120000);
        fx.finished = 0;
        return ended;
    }
    // The encoders' input as the audio run makes it, and what was written.
    MediaMeasure WriteWave(const QString& source, const QString& out, int channels, int bytes) {
        fx.control.ClearInputs();
        fx.control.SetAudioInput(source, 0, 0);
        EXPECT_TRUE(fx.control.WriteWaveFile(out, static_cast<short>(channels), 44100,
                                             static_cast<short>(bytes)));
        EXPECT_TRUE(Wait());
        EXPECT_EQ(fx.control.GetLastError(), QString());
        return fx.control.GetMeasure();
    }
    MediaMeasure Measure(const QString& file) {
        EXPECT_TRUE(fx.control.MeasureFile(file));
        EXPECT_TRUE(Wait());
        MediaMeasure m = fx.control.GetMeasure();
        if (!m.valid)
            m.error = fx.control.GetLastError();
        return m;
    }

    ControlFixture fx;
    QTemporaryDir dir;
};

AudioTask TaskOf(int format) {
    AudioTask t = formats::DefaultAudioTask(format);
    t.wavChannels = 1; // stereo, 16 bits, 44100 Hz
    t.wavSampleSize = 1;
    t.wavSampleRate = 44100;
    t.mp3SampleRate = 44100;
    t.mp3ChannelMode = 1;
    t.oggSampleRate = 44100;
    t.aacSetting = 128;
    return t;
}

TEST_F(OutputCheckTable, EveryWrongOutputIsCaughtWithItsReasonAndEveryGoodOnePasses) {
    const QString wav = dir.filePath("input.WAV");
    const MediaMeasure written = WriteWave(Source(), wav, 2, 2);
    ASSERT_TRUE(written.valid);
    ASSERT_EQ(written.samples, 88200);
    ASSERT_FALSE(written.hash.isEmpty());
    const QString silentWav = dir.filePath("silent.WAV");
    WriteWave(Silence(), silentWav, 2, 2);
    const auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    struct Case {
        const char* name;
        int format;
        std::function<QString()> make; // the output, as made and damaged
        const char* reason;            // a pattern of the reason; null: passes
    } cases[] = {
        {"WAV", kFormatWav, [&] { return wav; }, nullptr},
        {"8-bit WAV", kFormatWav, [&] { return QString(); },
         nullptr}, // made below: it has a written measure of its own
        {"WAV cut in half, its header claiming the whole", kFormatWav,
         [&] {
             QFile::copy(wav, file("cut.WAV"));
             CutTo(file("cut.WAV"), 0.5);
             return file("cut.WAV");
         },
         "^the file holds 1.00 s of sound, 2.00 s expected$"},
        {"WAV with one flipped byte", kFormatWav,
         [&] { return FlippedCopy(wav, file("flip.WAV")); },
         "^the decoded sound differs from the sound written$"},
        {"APE", kFormatApe,
         [&] {
             Encode(ApeCommand(MAC_PROGRAM, wav, file("good.APE"), 1));
             return file("good.APE");
         },
         nullptr},
        {"APE with one flipped byte", kFormatApe,
         [&] { return FlippedCopy(file("good.APE"), file("flip.APE")); },
         "decode cleanly|differs from the sound written|holds .* s of sound"},
        {"FLAC", kFormatFlac,
         [&] {
             Ffmpeg({"-i", wav, "-c:a", "flac", file("good.FLAC")});
             return file("good.FLAC");
         },
         nullptr},
        {"FLAC with one flipped byte", kFormatFlac,
         [&] { return FlippedCopy(file("good.FLAC"), file("flip.FLAC")); },
         "decode cleanly|differs from the sound written|holds .* s of sound"},
        {"MP3", kFormatMp3,
         [&] {
             Encode(Mp3Command("lame", wav, file("good.MP3"), 128, 44100, 1, 0));
             return file("good.MP3");
         },
         nullptr},
        {"MP3 cut in half after the encoder ended", kFormatMp3,
         [&] {
             QFile::copy(file("good.MP3"), file("cut.MP3"));
             CutTo(file("cut.MP3"), 0.5);
             return file("cut.MP3");
         },
         "^the file holds (0.9|1.0)\\d s of sound, 2.00 s expected$"},
        {"MP3 of silence where the source has sound", kFormatMp3,
         [&] {
             Encode(Mp3Command("lame", silentWav, file("silent.MP3"), 128, 44100, 1, 0));
             return file("silent.MP3");
         },
         "^the file holds silence where the source has sound$"},
        {"MP3 at another rate than asked", kFormatMp3,
         [&] {
             Encode(Mp3Command("lame", wav, file("rate.MP3"), 128, 22050, 1, 0));
             return file("rate.MP3");
         },
         "^the sound is at 22050 Hz, 44100 Hz expected$"},
        {"Ogg Vorbis", kFormatOgg,
         [&] {
             Encode(OggCommand("oggenc", wav, file("good.OGG"), 2, 0, 44100));
             return file("good.OGG");
         },
         nullptr},
        {"AAC", kFormatAac,
         [&] {
             Encode(AacCommand(AACENC_PROGRAM, wav, file("good.AAC"), 128));
             return file("good.AAC");
         },
         nullptr},
        {"an MP3 that is a WAV", kFormatMp3, [&] { return wav; },
         "^the sound is pcm_s16le, mp3 expected$"},
        {"not a media file at all", kFormatMp3,
         [&] {
             QFile f(file("zeros.MP3"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(5000, '\0'));
             return file("zeros.MP3");
         },
         "^the file cannot be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTask task = TaskOf(c.format);
        QString output = c.make();
        MediaMeasure w = written;
        if (output.isEmpty()) { // the 8-bit WAV
            task.wavSampleSize = 0;
            output = file("eight.WAV");
            w = WriteWave(Source(), output, 2, 1);
        }
        const QString reason = check::Judge(check::ForAudio(task, w, 2.0), Measure(output));
        if (c.reason)
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.reason)).match(reason).hasMatch())
                << reason.toStdString();
        else
            EXPECT_EQ(reason, QString());
    }
}

TEST_F(OutputCheckTable, WrongVideoOutputsAreCaughtAndTheGoodOnePasses) {
    const QString good = dir.filePath("good.MPG");
    fx.control.ClearInputs();
    fx.control.SetOutputKind(fennick::kVcdPal);
    fx.control.SetVideoInput(VideoSource(), 0, 0, fennick::kFitKeepAspect);
    ASSERT_TRUE(fx.control.WriteVideoFile(good));
    ASSERT_TRUE(Wait());
    ASSERT_EQ(fx.control.GetLastError(), QString());
    const MediaMeasure written = fx.control.GetMeasure();
    ASSERT_GT(written.frames, 0);
    ASSERT_GT(written.vivid, 0);
    const auto variant = [&](const char* name, QStringList args) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        Ffmpeg(QStringList{"-i", good} + args + QStringList{out});
        return out;
    };
    const QStringList mpeg1 = {"-c:v", "mpeg1video", "-b:v", "1150k", "-c:a", "copy"};
    struct Case {
        const char* name;
        QString output;
        const char* reason;
    } cases[] = {
        {"VCD", good, nullptr},
        {"a frame size other than asked",
         variant("small.MPG", QStringList{"-vf", "scale=176:144"} + mpeg1),
         "^the pictures are 176 x 144, 352 x 288 expected$"},
        {"blank where the source has pictures",
         variant("blank.MPG", QStringList{"-vf", "lutyuv=y=16:u=128:v=128"} + mpeg1),
         "^the pictures are blank where the source has pictures$"},
        {"cut short", variant("short.MPG", {"-t", "1", "-c", "copy"}),
         "^the file holds 1.\\d\\d s of (sound|pictures), 2.00 s expected$"},
        {"another kind's codec", variant("mpeg2.MPG", {"-c:v", "mpeg2video", "-c:a", "copy"}),
         "^the pictures are mpeg2video, mpeg1video expected$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = check::Judge(
            check::ForVideo(QStringLiteral("vcd-pal"), written, 2.0), Measure(c.output));
        if (c.reason)
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.reason)).match(reason).hasMatch())
                << reason.toStdString();
        else
            EXPECT_EQ(reason, QString());
    }
}

// A video written with the check on is decoded as it is written; the
// measure of the finished file then reads its packets back only, and gives
// what a decode of the whole file gives. A file cut short or with one byte
// changed after the write does not match what was muxed: it is decoded
// whole, and the check fails.
TEST_F(OutputCheckTable, AVideoIsDecodedAsItIsWrittenAndReadBackPacketByPacket) {
    struct Case {
        const char* name;
        int kind;
        const char* id;
    } cases[] = {{"VCD", fennick::kVcdPal, "vcd-pal"},
                 {"DVD", fennick::kDvdPal, "dvd-pal"},
                 {"AVI MPEG-4", fennick::kAvi, "avi"},
                 {"WMV", fennick::kWmv, "wmv"},
                 // The MP4 muxer puts lengths in place of the start codes.
                 {"MP4 H.264", fennick::kMp4H264, "mp4-h264"},
                 {"MP4 HEVC", fennick::kMp4Hevc, "mp4-hevc"}};
    fx.control.SetCheckWrite(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto write = [&](const QString& out) {
            fx.control.ClearInputs();
            fx.control.SetOutputKind(c.kind);
            fx.control.SetVideoCompressorOn(c.kind == fennick::kAvi); // MPEG-4, PCM sound
            fx.control.SetVideoCompressorIndex(0);
            fx.control.SetVideoPreset(QStringLiteral("ultrafast")); // MP4 only
            fx.control.SetVideoInput(VideoSource(), 0, 0, fennick::kFitKeepAspect);
            EXPECT_TRUE(fx.control.WriteVideoFile(out));
            EXPECT_TRUE(Wait());
            EXPECT_EQ(fx.control.GetLastError(), QString());
            return fx.control.GetMeasure();
        };
        const QString good = dir.filePath(QStringLiteral("good.out"));
        const MediaMeasure written = write(good);
        const MediaMeasure fast = Measure(good);
        EXPECT_TRUE(fast.fromWrite);
        const QString copy = dir.filePath(QStringLiteral("copy.out"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(good, copy));
        const MediaMeasure whole = Measure(copy); // another file: decoded whole
        EXPECT_FALSE(whole.fromWrite);
        EXPECT_EQ(fast.videoCodec, whole.videoCodec);
        EXPECT_EQ(fast.audioCodec, whole.audioCodec);
        EXPECT_EQ(fast.frames, whole.frames);
        EXPECT_EQ(fast.lively, whole.lively);
        EXPECT_EQ(fast.vivid, whole.vivid);
        EXPECT_EQ(fast.width, whole.width);
        EXPECT_EQ(fast.height, whole.height);
        EXPECT_EQ(fast.samples, whole.samples);
        EXPECT_EQ(fast.rate, whole.rate);
        EXPECT_EQ(fast.decodeErrors, 0);
        // The independent reader counts as many pictures.
        EXPECT_EQ(ProbedPictures(good), fast.frames);
        const check::OutputExpectation expect =
            check::ForVideo(QString::fromLatin1(c.id), written, 2.0);
        EXPECT_EQ(check::Judge(expect, fast), QString());

        const QString cut = dir.filePath(QStringLiteral("cut.out"));
        write(cut);
        CutTo(cut, 0.5);
        const MediaMeasure cutMeasure = Measure(cut);
        EXPECT_FALSE(cutMeasure.fromWrite);
        EXPECT_NE(check::Judge(expect, cutMeasure), QString());

        const QString flipped = dir.filePath(QStringLiteral("damaged.out"));
        write(flipped);
        {
            // A damaged stretch in the middle: the pictures, not only the
            // container's padding.
            QFile f(flipped);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2));
            ASSERT_EQ(f.write(QByteArray(4096, '\x5a')), 4096);
        }
        const MediaMeasure flippedMeasure = Measure(flipped);
        EXPECT_FALSE(flippedMeasure.fromWrite);
        EXPECT_NE(check::Judge(expect, flippedMeasure), QString());
    }
}

// The check's decoder runs below the write's priority. Starved of the
// cores (the write on one core beside two busy threads of the same
// priority as the write), it must neither hold the write up for good nor
// miss a packet: the muxer decodes in its place where it falls behind.
TEST_F(OutputCheckTable, AStarvedCheckNeitherHoldsUpTheWriteNorMissesAPacket) {
    const QString source = LongVideoSource();
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    fx.control.SetCheckWrite(true);
    // Twice: where the decoder and the muxer meet is a matter of timing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Threads started from here on (the hogs, the write's) share that
        // core.
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        std::atomic<bool> stop{false};
        std::vector<std::thread> hogs;
        for (int i = 0; i < 2; ++i)
            hogs.emplace_back([&stop] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        fx.control.ClearInputs();
        fx.control.SetOutputKind(fennick::kVcdPal);
        fx.control.SetVideoInput(source, 0, 0, fennick::kFitKeepAspect);
        const QString out = dir.filePath(QStringLiteral("starved.mpg"));
        const bool started = fx.control.WriteVideoFile(out);
        const bool ended = started && Wait();
        stop.store(true);
        for (std::thread& t : hogs)
            t.join();
        sched_setaffinity(0, sizeof before, &before);
        ASSERT_TRUE(ended) << "the write did not end";
        EXPECT_EQ(fx.control.GetLastError(), QString());
        const MediaMeasure fast = Measure(out);
        EXPECT_TRUE(fast.fromWrite) << fast.error.toStdString();
        EXPECT_EQ(fast.decodeErrors, 0);
        EXPECT_EQ(ProbedPictures(out), fast.frames);
        EXPECT_EQ(fast.frames, 750);
    }
}

TEST_F(OutputCheckTable, AMeasureIsAbortedAndAFileThatIsNotThereSaysSo) {
    EXPECT_TRUE(fx.control.MeasureFile(dir.filePath("missing.MP3")));
    ASSERT_TRUE(Wait());
    EXPECT_FALSE(fx.control.GetMeasure().valid);
    EXPECT_TRUE(fx.control.GetLastError().startsWith("cannot open"))
        << fx.control.GetLastError().toStdString();
    // Aborted: no end is reported, and the control takes the next job.
    ASSERT_TRUE(fx.control.MeasureFile(VideoSource()));
    fx.control.AbortWrite();
    fx.Pump(300);
    EXPECT_EQ(fx.finished, 0);
    const MediaMeasure m = Measure(Source());
    EXPECT_EQ(m.samples, 88200);
    EXPECT_EQ(m.audioCodec, "pcm_s16le");
}

// A check file a killed run left behind is removed when the next check file
// is made in that folder; one a live run holds is not, nor the outputs.
TEST(CheckTargets, ThoseLeftByAKilledRunAreSweptAndThoseOfALiveRunKept) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("clip.MPG"));
    files::HeldLock mine;
    const QString live = check::CheckTarget(output, nullptr, &mine);
    ASSERT_TRUE(check::IsCheckTarget(QFileInfo(live).fileName().toStdString()))
        << live.toStdString();
    EXPECT_TRUE(QFileInfo(live).fileName().endsWith(".check.MPG"));
    const QString left = check::CheckTarget(output);
    // Another process holds left, as a run writing it would, and is killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        files::HeldLock held = files::HeldLock::Open(QFile::encodeName(left).toStdString());
        const char c = held.Held() ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(c, 'y');
    // Both old enough to be swept but for their locks.
    const std::time_t old = std::time(nullptr) - 3600;
    const struct utimbuf times { old, old };
    for (const QString& f : {live, left, output}) {
        if (f == output) {
            QFile o(output);
            ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(::utime(QFile::encodeName(f).constData(), &times), 0);
    }
    QFile::remove(check::CheckTarget(output)); // the child still lives: nothing goes
    EXPECT_TRUE(QFile::exists(left) && QFile::exists(live));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QFile::remove(check::CheckTarget(output));
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(live) && QFile::exists(output));
    // The names of the check files and nothing else.
    for (const char* name : {".a.Ab12Cd.check", ".clip.Ab12Cd.check.MPG"})
        EXPECT_TRUE(check::IsCheckTarget(name)) << name;
    for (const char* name : {"clip.MPG", ".clip.Ab12Cd.part", ".clip.check.MPG", ".a.Ab1.check",
                             ".clip.Ab12Cd.check.M-G"})
        EXPECT_FALSE(check::IsCheckTarget(name)) << name;
}

} // namespace
