// The audio run on its own, with no page and no widget: the media control and
// the encoder programs driven through AudioRun's start, cancel and reports.

#include "audio/AudioRun.h"
#include "formats/AudioFormats.h"
#include "formats/EncoderCommand.h"
#include "platform/Paths.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/EncoderGate.h"
#include "tests/support/Wait.h"
#include "tests/support/WriteGate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace audiotest;

namespace {

QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

AudioTask Task(const QString& source, int format) {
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
    return t;
}

class AudioRunAlone : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealControl();
        out = dir.path() + "/out";
        QDir().mkpath(out);
        tone = dir.path() + "/tone.wav";
        MakeTone(tone, 2.0);
        run = std::make_unique<AudioRun>();
        // One task at a time unless a test asks for more, so the order of
        // reports is known.
        run->SetParallelTasks(1);
        QObject::connect(run.get(), &AudioRun::TaskStarted, run.get(),
                         [this](int i) { events << QStringLiteral("start %1").arg(i); });
        QObject::connect(run.get(), &AudioRun::TaskFinished, run.get(), [this](int i, bool ok) {
            events << QStringLiteral("end %1 %2").arg(i).arg(ok ? "ok" : "failed");
        });
        QObject::connect(run.get(), &AudioRun::Finished, run.get(),
                         [this](const batch::Outcome& o) {
                             outcome = o;
                             ++finished;
                         });
    }
    void TearDown() override {
        run.reset();
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList()) << "left behind";
        platform::SetInstallDirForTesting({});
    }
    bool WaitForEnd(int timeoutMs = 60000) {
        return testsupport::WaitUntil([&] { return !run->IsRunning(); }, timeoutMs);
    }

    QTemporaryDir dir;
    QString out, tone;
    std::unique_ptr<AudioRun> run;
    QStringList events;
    batch::Outcome outcome;
    int finished = 0;
};

TEST_F(AudioRunAlone, AFailingTaskIsReportedAndTheOthersConvert) {
    const QString broken = dir.path() + "/broken.wav";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4000, '\x33'));
    f.close();

    AudioTaskTable table;
    table.Append(Task(tone, kFormatWav));
    table.Append(Task(dir.path() + "/removed.wav", kFormatWav));
    table.Remove(1); // an emptied slot is not part of the run
    table.Append(Task(broken, kFormatMp3));
    table.Append(Task(tone, kFormatMp3));
    run->Start(table, out);
    EXPECT_EQ(run->RunCount(), 3);
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(events, (QStringList{"start 0", "end 0 ok", "start 1", "end 1 failed", "start 2",
                                   "end 2 ok"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.total, 3);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].source, broken);
    EXPECT_FALSE(outcome.failures[0].reason.isEmpty());
    EXPECT_EQ(ProbeAudio(out + "/tone.WAV").codec, "pcm_s16le");
    EXPECT_EQ(ProbeAudio(out + "/tone.MP3").codec, "mp3");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"tone.MP3", "tone.WAV"}));
}

TEST_F(AudioRunAlone, CancelDuringTheEncoderLeavesNothingHalfMadeAndStartsNoMore) {
    const QString second = dir.path() + "/second.wav";
    QFile::copy(tone, second);
    AudioTaskTable table;
    table.Append(Task(tone, kFormatMp3));
    table.Append(Task(second, kFormatMp3));
    // The encoder has made its whole file but has not ended when Cancel comes.
    testsupport::EncoderGate lame(QStringLiteral("lame"));
    platform::SetInstallDirForTesting(lame.Folder());
    run->Start(table, out);
    testsupport::WaitUntil([&] { return lame.Arrived() > 0 || !run->IsRunning(); }, 60000);
    ASSERT_EQ(run->PolledFile(), AudioRun::LaneFolder(0) + "/cstmp.MP3")
        << "the encoder did not start";
    ASSERT_TRUE(QFile::exists(run->PolledFile()));
    run->Cancel();
    EXPECT_FALSE(run->IsRunning()); // at once, not at the end of the step

    EXPECT_EQ(events, QStringList{"start 0"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The write is measured; lame, oggenc, mac and aacenc32 are followed by the
// progress they show; an encoder that shows none and whose size cannot be
// foreseen shows busy.
TEST_F(AudioRunAlone, ProgressIsMeasuredWhereItCanBeAndBusyOnlyWhereNot) {
    const QString longTone = dir.path() + "/long.wav";
    MakeTone(longTone, 90.0);
    struct Case {
        const char* name;
        int format;
        int setting;         // MP3: the VBR position; AAC: the setting
        qint64 expectedSize; // of the encoder's output, 0 when not foreseen
        bool encoderSeen;    // a percent between the write's share and 100
        bool busy;
        bool silentEncoder = false; // a mac that prints nothing
    } cases[] = {
        {"wav", kFormatWav, 0, 0, false, false},
        {"mp3 at a constant 128 kbit/s", kFormatMp3, 0, 128000 / 8 * 90, true, false},
        {"mp3 at a variable rate", kFormatMp3, 1, 0, true, false},
        {"ogg", kFormatOgg, 0, 0, true, false},
        {"ape", kFormatApe, 0, 0, true, false},
        {"aac at a variable rate", kFormatAac, 20, 0, true, false},
        {"an encoder that shows nothing", kFormatApe, 0, 0, false, true, true},
    };
    // A mac that copies its input after a while and says nothing.
    QTemporaryDir silent;
    {
        QFile script(silent.filePath("mac"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 3\ncp \"$1\" \"$2\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> percents;
        qint64 expected = -1;
        QObject::connect(run.get(), &AudioRun::TaskProgress, run.get(), [&](int, int percent) {
            percents.push_back(percent);
            if (!run->PolledFile().isEmpty())
                expected = run->ExpectedEncoderSize();
        });
        platform::SetInstallDirForTesting(c.silentEncoder ? silent.path() : BinDir());
        // The silent stand-in copies its WAV input: no APE file, which the
        // check would rightly refuse.
        run->SetCheckOutputs(!c.silentEncoder);
        AudioTask task = Task(longTone, c.format);
        task.mp3Vbr = c.format == kFormatMp3 ? c.setting : 0;
        task.aacSetting = c.setting;
        task.apeLevel = 1;
        task.oggQuality = 2;
        task.oggSampleRate = 44100;
        task.oggChannels = 0;
        AudioTaskTable table;
        table.Append(task);
        run->Start(table, out);
        ASSERT_TRUE(WaitForEnd(120000));
        QObject::disconnect(run.get(), &AudioRun::TaskProgress, run.get(), nullptr);
        ASSERT_TRUE(outcome.failures.empty());
        ASSERT_FALSE(percents.empty());

        const bool encoded = c.format != kFormatWav;
        const int writeEnd = encoded ? AudioRun::kWriteShare : 100;
        // The write: measured from 0, never busy, never past its share.
        EXPECT_EQ(percents.front(), 0);
        const auto busy = std::find(percents.begin(), percents.end(), -1);
        const std::vector<int> measured(percents.begin(), busy);
        EXPECT_TRUE(std::is_sorted(measured.begin(), measured.end()));
        EXPECT_TRUE(std::any_of(measured.begin(), measured.end(), [&](int p) {
            return p > 0 && p <= writeEnd;
        })) << "the write reported no progress";
        EXPECT_LE(measured.back(), encoded ? (c.busy ? writeEnd : 99) : 100);
        if (encoded) {
            EXPECT_EQ(expected, c.expectedSize);
        }
        // Busy exactly when the encoder can be followed in no way.
        EXPECT_EQ(busy != percents.end(), c.busy);
        EXPECT_EQ(std::any_of(measured.begin(), measured.end(),
                              [&](int p) { return p > writeEnd && p < 100; }),
                  c.encoderSeen);
        for (const QString& f : QDir(out).entryList(QDir::Files))
            QFile::remove(out + "/" + f);
    }
}

// Several tasks at once make the same files as one after another, each in a
// temporary folder of its own, and a failing task among them fails alone.
TEST_F(AudioRunAlone, TasksConvertedAtOnceGiveTheFilesOfOneAtATime) {
    const QString broken = dir.path() + "/broken.wav";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4000, '\x33'));
    f.close();
    const QString longTone = dir.path() + "/long.wav";
    MakeTone(longTone, 20.0);
    AudioTaskTable table;
    auto add = [&](const QString& source, int format) {
        AudioTask t = Task(source, format);
        t.oggQuality = 2;
        t.oggSampleRate = 44100;
        t.oggChannels = 0;
        t.apeLevel = 1;
        t.aacSetting = 128;
        t.wmaProfile = 0;
        table.Append(t);
    };
    add(longTone, kFormatMp3);
    add(tone, kFormatWav);
    add(broken, kFormatOgg);
    add(longTone, kFormatApe);
    add(tone, kFormatOgg);
    add(tone, kFormatAac);
    add(longTone, kFormatWma);

    struct Result {
        QStringList files;
        std::vector<batch::TaskFailure> failures;
        int most = 0; // tasks seen running at once
    };
    auto convert = [&](int parallel, const QString& into) {
        Result r;
        QDir().mkpath(into);
        run->SetParallelTasks(parallel);
        const auto watch = QObject::connect(run.get(), &AudioRun::TaskStarted, run.get(), [&] {
            r.most = std::max(r.most, static_cast<int>(run->RunningTasks().size()));
        });
        events.clear();
        run->Start(table, into);
        EXPECT_TRUE(WaitForEnd(180000));
        QObject::disconnect(watch);
        r.files = QDir(into).entryList(QDir::Files | QDir::Hidden);
        r.failures = outcome.failures;
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList()) << "left behind";
        // Every task started and ended once, whatever the order.
        QStringList sorted = events;
        sorted.sort();
        QStringList expected;
        for (int i = 0; i < table.SlotCount(); ++i)
            expected << QStringLiteral("start %1").arg(i)
                     << QStringLiteral("end %1 %2").arg(i).arg(i == 2 ? "failed" : "ok");
        expected.sort();
        EXPECT_EQ(sorted, expected);
        return r;
    };
    const QString one = dir.path() + "/one", three = dir.path() + "/three";
    const Result sequential = convert(1, one);
    const Result parallel = convert(3, three);
    EXPECT_EQ(sequential.most, 1);
    EXPECT_EQ(parallel.most, 3);

    EXPECT_EQ(parallel.files, sequential.files);
    EXPECT_EQ(parallel.files, (QStringList{"long.APE", "long.MP3", "long.WMA", "tone.AAC",
                                           "tone.OGG", "tone.WAV"}));
    ASSERT_EQ(parallel.failures.size(), 1u);
    ASSERT_EQ(sequential.failures.size(), 1u);
    EXPECT_EQ(parallel.failures[0].source, broken);
    EXPECT_EQ(parallel.failures[0].reason, sequential.failures[0].reason);
    for (const QString& name : QStringList{"tone.WAV", "long.APE"})
        EXPECT_EQ(Hash(one + "/" + name), Hash(three + "/" + name)) << name.toStdString();
    for (const QString& name : QStringList{"long.MP3", "tone.OGG", "tone.AAC", "long.WMA"}) {
        SCOPED_TRACE(name.toStdString());
        const Probe a = ProbeAudio(one + "/" + name), b = ProbeAudio(three + "/" + name);
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_EQ(a.codec, b.codec);
        EXPECT_EQ(a.sampleRate, b.sampleRate);
        EXPECT_EQ(a.channels, b.channels);
        EXPECT_DOUBLE_EQ(a.duration, b.duration);
    }
}

// Cancel while two tasks encode ends both at once, removes their temporary
// files and starts nothing more.
TEST_F(AudioRunAlone, CancelWhileTwoTasksEncodeStopsBoth) {
    AudioTaskTable table;
    for (int i = 0; i < 3; ++i)
        table.Append(Task(tone, kFormatMp3));
    // Both encoders have made their files but have not ended when Cancel comes.
    testsupport::EncoderGate lame(QStringLiteral("lame"));
    platform::SetInstallDirForTesting(lame.Folder());
    run->SetParallelTasks(2);
    run->Start(table, out);
    const QString first = AudioRun::LaneFolder(0) + "/cstmp.MP3";
    const QString second = AudioRun::LaneFolder(1) + "/cstmp.MP3";
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return lame.Arrived() == 2 || !run->IsRunning(); }, 60000));
    ASSERT_TRUE(run->IsRunning());
    EXPECT_TRUE(QFile::exists(first) && QFile::exists(second));
    QElapsedTimer took;
    took.start();
    run->Cancel();
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_FALSE(run->IsRunning());
    QStringList sorted = events;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"start 0", "start 1"}));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Nothing arrives after the end.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(sorted.size(), events.size());
}

// Cancel while a finished file is being decoded back: the check is stopped at
// once, its file goes, and the earlier output of that name stays as it was.
// The check's file is in the output folder, filled once the write is
// complete: seen filled there, the check is under way (or its end is still
// queued, which the cancel drops).
TEST_F(AudioRunAlone, CancelDuringTheCheckLeavesTheEarlierOutputAndNothingElse) {
    const QString noise = dir.path() + "/noise.wav";
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    "anoisesrc=d=600:c=pink:r=44100:a=0.5", "-ac", "2", noise}),
              0);
    const QString earlier = out + "/noise.FLAC";
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("earlier") == 7);
    }
    AudioTaskTable table;
    AudioTask t = formats::DefaultAudioTask(kFormatFlac);
    t.sourcePath = noise;
    table.Append(t);
    run->Start(table, out);
    const auto checkFile = [&] {
        const QFileInfoList hidden =
            QDir(out).entryInfoList({".noise.*.check.FLAC"}, QDir::Files | QDir::Hidden);
        return hidden.size() == 1 && hidden[0].size() > 0;
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return checkFile() || !run->IsRunning(); }, 120000));
    ASSERT_TRUE(checkFile()) << "the run ended before its check was seen";
    run->Cancel();
    EXPECT_FALSE(run->IsRunning()); // at once, not at the end of the check
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.checked, 0);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"noise.FLAC"});
    EXPECT_EQ(Hash(earlier), QCryptographicHash::hash("earlier", QCryptographicHash::Sha1));
    // Nothing of the stopped check arrives later.
    QTest::qWait(200);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"noise.FLAC"});
}

// With the check off, the control still writes under a name of its own:
// an earlier WAV or WMA output stays whole until the new one is complete,
// and a write cancelled before then leaves it as it was.
TEST_F(AudioRunAlone, WithoutTheCheckAnEarlierOutputStaysUntilTheNewOneIsComplete) {
    run->SetCheckOutputs(false);
    for (const auto& [format, name] :
         {std::pair{kFormatWav, "tone.WAV"}, std::pair{kFormatWma, "tone.WMA"}}) {
        const QString earlier = out + "/" + name;
        {
            QFile f(earlier);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("earlier") == 7);
        }
        AudioTaskTable table;
        table.Append(Task(tone, format));
        testsupport::WriteGate gate; // the write waits here, complete
        run->Start(table, out);
        ASSERT_TRUE(run->IsRunning() && events.contains("start 0")); // the write has begun
        EXPECT_EQ(Hash(earlier), QCryptographicHash::hash("earlier", QCryptographicHash::Sha1))
            << name;
        run->Cancel();
        EXPECT_EQ(Hash(earlier), QCryptographicHash::hash("earlier", QCryptographicHash::Sha1))
            << name;
        QFile::remove(earlier);
    }
}

// An output folder without room, two tasks at once: each fails with the
// reason, neither leaves a part of its file, and a file already there stays.
TEST_F(AudioRunAlone, AFullOutputDiskFailsEachTaskAndLeavesNoPartOfIt) {
    const QString full = dir.path() + "/full";
    QDir().mkpath(full);
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=16k tmpfs '" + full.toStdString() + "'").c_str()) != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    {
        QFile earlier(full + "/tone.MP3");
        EXPECT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    }
    AudioTaskTable table;
    table.Append(Task(tone, kFormatWav)); // written there by the media control
    table.Append(Task(tone, kFormatMp3)); // encoded here, then moved there
    run->SetParallelTasks(2);
    run->Start(table, full);
    const bool ended = WaitForEnd();
    const QStringList left = QDir(full).entryList(QDir::Files | QDir::Hidden);
    QByteArray kept;
    {
        QFile earlier(full + "/tone.MP3");
        if (earlier.open(QIODevice::ReadOnly))
            kept = earlier.readAll();
    }
    if (std::system(("umount '" + full.toStdString() + "'").c_str()) != 0)
        qWarning("the small file system at %s stays mounted", qPrintable(full));
    ASSERT_TRUE(ended);
    ASSERT_EQ(outcome.failures.size(), 2u);
    for (const batch::TaskFailure& f : outcome.failures)
        EXPECT_TRUE(f.reason.contains("No space left on device") ||
                    f.reason.contains("File too large"))
            << f.reason.toStdString();
    EXPECT_EQ(left, QStringList{"tone.MP3"});
    EXPECT_EQ(kept, "earlier");
}

} // namespace

namespace {

// Decoded samples as 32-bit words, hashed by ffmpeg: equal for two files
// exactly when their decoded sound is, whatever their sample size.
QString DecodedMd5(const QString& path) {
    QString md5;
    if (RunProgram(
            "ffmpeg",
            {"-v", "error", "-i", path, "-map", "0:a", "-c:a", "pcm_s32le", "-f", "md5", "-"},
            &md5) != 0)
        return {};
    return md5.trimmed();
}

// One field of the sound stream as ffprobe reads it.
QString StreamField(const QString& path, const QString& field) {
    QString value;
    RunProgram("ffprobe",
               {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + field, "-of",
                "default=nw=1:nk=1", path},
               &value);
    return value.trimmed();
}

// The top-level boxes of an MP4 file, in order.
QStringList TopLevelBoxes(const QString& path) {
    QFile f(path);
    QStringList boxes;
    if (!f.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray d = f.readAll();
    for (qint64 at = 0; at + 8 <= d.size() && boxes.size() < 32;) {
        quint64 size = (quint64(quint8(d[at])) << 24) | (quint8(d[at + 1]) << 16) |
                       (quint8(d[at + 2]) << 8) | quint8(d[at + 3]);
        boxes << QString::fromLatin1(d.mid(at + 4, 4));
        if (size < 8)
            break;
        at += static_cast<qint64>(size);
    }
    return boxes;
}

} // namespace

// The formats the media control compresses itself: each through the run, read
// back by ffprobe; FLAC decodes to the very samples of its 16- and 24-bit
// sources, and M4A has its index before the sound.
TEST_F(AudioRunAlone, FlacOpusAndM4aAreWrittenByTheControl) {
    const QString deep = dir.path() + "/deep.wav";
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    "anoisesrc=d=1.5:c=pink:r=96000:a=0.5", "-ac", "2", "-c:a",
                                    "pcm_s24le", deep}),
              0);
    const QString mono = dir.path() + "/mono.flac";
    MakeTone(mono, 1.0, 22050, 1);
    const QString surround = dir.path() + "/surround.wav";
    ASSERT_EQ(RunProgram("ffmpeg",
                         {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=1:r=48000:a=0.3",
                          "-af", "pan=5.1|c0=c0|c1=0.5*c0|c2=0.3*c0|c3=0.1*c0|c4=0.7*c0|c5=0.9*c0",
                          "-c:a", "pcm_s16le", surround}),
              0);
    struct Case {
        const char* name;
        QString source;
        int format;
        const char* output;
        const char* codec;
        const char* container;
        int rate, channels;
        double seconds;
        const char* sampleFormat; // as ffprobe names the decoded samples; "" any
        bool lossless;
    } cases[] = {
        {"flac 16 bit", tone, kFormatFlac, "tone.FLAC", "flac", "flac", 44100, 2, 2.0, "s16", true},
        {"flac 24 bit 96 kHz", deep, kFormatFlac, "deep.FLAC", "flac", "flac", 96000, 2, 1.5, "s32",
         true},
        {"flac mono from flac", mono, kFormatFlac, "mono.FLAC", "flac", "flac", 22050, 1, 1.0,
         "s16", true},
        {"flac 5.1 keeps its six channels", surround, kFormatFlac, "surround.FLAC", "flac", "flac",
         48000, 6, 1.0, "s16", true},
        {"opus", tone, kFormatOpus, "tone.OPUS", "opus", "ogg", 48000, 2, 2.0, "", false},
        {"opus from 96 kHz", deep, kFormatOpus, "deep.OPUS", "opus", "ogg", 48000, 2, 1.5, "",
         false},
        {"m4a", tone, kFormatM4a, "tone.M4A", "aac", "mov,mp4,m4a,3gp,3g2,mj2", 44100, 2, 2.0, "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTaskTable table;
        AudioTask t = formats::DefaultAudioTask(c.format);
        t.sourcePath = c.source;
        table.Append(t);
        run->Start(table, out);
        ASSERT_TRUE(WaitForEnd());
        ASSERT_TRUE(outcome.failures.empty()) << outcome.failures[0].reason.toStdString();
        EXPECT_EQ(outcome.checked, 1); // decoded back before it was put in place
        const QString path = out + "/" + c.output;
        const Probe p = ProbeAudio(path);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.format, c.container);
        EXPECT_EQ(p.sampleRate, c.rate);
        EXPECT_EQ(p.channels, c.channels);
        EXPECT_NEAR(p.duration, c.seconds, 0.03);
        if (*c.sampleFormat) {
            EXPECT_EQ(StreamField(path, "sample_fmt"), c.sampleFormat);
        }
        if (c.lossless) {
            const QString expected = DecodedMd5(c.source);
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(DecodedMd5(path), expected) << "not the source's samples";
        }
        QString errors;
        RunProgram("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &errors);
        EXPECT_EQ(errors, QString()) << "decoding errors";
        if (c.format == kFormatM4a) {
            const QStringList boxes = TopLevelBoxes(path);
            EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"))
                << boxes.join(' ').toStdString();
            EXPECT_GE(boxes.indexOf("moov"), 0);
        }
        QFile::remove(path);
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}
