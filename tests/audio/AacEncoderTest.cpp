// The AAC encoder program, run as the conversion run starts it, its output
// read back with ffprobe and ffmpeg.

#include "tests/audio/AudioTestSupport.h"
#include "tests/support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace audiotest;

namespace {

QString Aacenc() {
    return BinDir() + QStringLiteral("/aacenc32");
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts a program with its output discarded (its error output to errFd when
// one is given); the caller waits for it.
pid_t Start(const QString& program, const QStringList& args, int errFd = -1) {
    QList<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// A pipe for a program's error output, already full: the program stops at its
// first progress report (made once its temporary file exists) until the test
// drains it, so whatever the test does meanwhile comes while the encode is
// under way, however fast the machine is.
class FullPipe {
public:
    FullPipe() {
        EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
        ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        while (::write(fds_[1], "........", 8) == 8) {
        }
        ::fcntl(fds_[1], F_SETFL, 0); // the program's writes wait
    }
    ~FullPipe() {
        CloseWriteEnd();
        if (drain_.joinable())
            drain_.join();
        ::close(fds_[0]);
    }
    int WriteEnd() const { return fds_[1]; }
    // Once the program has its own copy.
    void CloseWriteEnd() {
        if (fds_[1] >= 0)
            ::close(fds_[1]);
        fds_[1] = -1;
    }
    // Lets the program go on: what it writes is read and dropped from now on.
    void Drain() {
        CloseWriteEnd();
        drain_ = std::thread([fd = fds_[0]] {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        });
    }

private:
    int fds_[2] = {-1, -1};
    std::thread drain_;
};

// The wait status, or -1 after killing a program still running at the limit.
int Finish(pid_t pid, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

class AacEncoder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString P(const char* name) const { return dir.path() + QLatin1Char('/') + name; }
    QStringList Listing() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    // Waits until a file other than those named appears in the folder.
    bool WaitForTempFile(const QStringList& known) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Listing().size() > known.size())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void MakeNoise(const char* name, double seconds, int rate = 44100) {
        ASSERT_EQ(
            RunProgram("ffmpeg",
                       {"-v", "error", "-y", "-f", "lavfi", "-i",
                        QStringLiteral("anoisesrc=d=%1:c=white:r=%2:a=0.5").arg(seconds).arg(rate),
                        "-ac", "2", "-c:a", "pcm_s16le", P(name)}),
            0);
    }
};

TEST_F(AacEncoder, WritesAacLcInAdtsForCbrAndEveryPreset) {
    MakeTone(P("in.wav"), 1.0);
    MakeTone(P("mono22.wav"), 1.0, 22050, 1);
    struct Case {
        QStringList mode;
        const char* input;
        int rate, channels;
    } cases[] = {
        {{"-cbr", "128"}, "in.wav", 44100, 2},         {{"-cbr", "32"}, "in.wav", 44100, 2},
        {{"-cbr", "448"}, "in.wav", 44100, 2},         {{"-cbr", "64"}, "mono22.wav", 22050, 1},
        {{"-vbr", "tape"}, "in.wav", 44100, 2},        {{"-vbr", "normal"}, "in.wav", 44100, 2},
        {{"-vbr", "transcoding"}, "in.wav", 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.join(' ').toStdString());
        QFile::remove(P("out.aac"));
        QString err;
        ASSERT_EQ(
            RunProgram(Aacenc(), c.mode + QStringList{P(c.input), P("out.aac")}, nullptr, &err), 0)
            << err.toStdString();
        const Probe p = ProbeAudio(P("out.aac"));
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.format, "aac"); // ADTS
        EXPECT_EQ(p.codec, "aac");
        EXPECT_EQ(p.sampleRate, c.rate);
        EXPECT_EQ(p.channels, c.channels);
        QString profile;
        RunProgram(
            "ffprobe",
            {"-v", "error", "-show_entries", "stream=profile", "-of", "csv=p=0", P("out.aac")},
            &profile);
        EXPECT_EQ(profile.trimmed(), "LC");
        // ADTS carries no delay information: the priming frame and the
        // padding of the last frame show up, at most two frames.
        EXPECT_GE(p.duration, 1.0);
        EXPECT_LE(p.duration, 1.0 + 2048.0 / c.rate);
    }
}

TEST_F(AacEncoder, PresetsRiseInBitrate) {
    // Noise, so the encoder has something to spend bits on.
    ASSERT_EQ(
        RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                              "anoisesrc=d=1:c=pink:r=44100:a=0.3", "-ac", "2", P("noise.wav")}),
        0);
    qint64 previous = 0;
    for (const char* preset : {"tape", "radio", "internet", "streaming", "normal", "extreme",
                               "audiophile", "transcoding"}) {
        ASSERT_EQ(RunProgram(Aacenc(), {"-vbr", preset, P("noise.wav"), P("n.aac")}), 0) << preset;
        const qint64 size = QFileInfo(P("n.aac")).size();
        EXPECT_GT(size, previous) << preset;
        previous = size;
    }
}

TEST_F(AacEncoder, EveryConstantRateOfTheListIsMetOnNoise) {
    // White noise: every band is full, so the encoder has to spend what it is
    // asked for. The rate counts the whole stream as written (ADTS headers too).
    MakeNoise("noise.wav", 3.0);
    for (int kbps : {32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320, 448}) {
        SCOPED_TRACE(kbps);
        QString err;
        ASSERT_EQ(RunProgram(Aacenc(), {"-cbr", QString::number(kbps), P("noise.wav"), P("n.aac")},
                             nullptr, &err),
                  0)
            << err.toStdString();
        const Probe p = ProbeAudio(P("n.aac"));
        ASSERT_TRUE(p.ok);
        ASSERT_GT(p.duration, 2.9);
        const double rate = QFileInfo(P("n.aac")).size() * 8 / p.duration / 1000;
        EXPECT_GE(rate, kbps * 0.9);
        EXPECT_LE(rate, kbps * 1.1);
    }
}

TEST_F(AacEncoder, RefusesOutputsThatAreItsInputAndInputsItCannotRead) {
    MakeTone(P("in.wav"), 1.0);
    const QByteArray source = ReadAll(P("in.wav"));
    ASSERT_EQ(::symlink(QFile::encodeName(P("in.wav")).constData(),
                        QFile::encodeName(P("soft.wav")).constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(P("in.wav")).constData(),
                     QFile::encodeName(P("hard.wav")).constData()),
              0);
    // A data chunk of no samples: a WAV header only.
    QByteArray empty = source.left(44);
    empty[40] = empty[41] = empty[42] = empty[43] = 0;
    empty[4] = 36;
    empty[5] = empty[6] = empty[7] = 0;
    {
        QFile f(P("empty.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(empty);
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(P("fifo.wav")).constData(), 0600), 0);
    const QStringList before = Listing();
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {"in.wav", "in.wav"},     {"in.wav", "soft.wav"},   {"in.wav", "hard.wav"},
        {"soft.wav", "hard.wav"}, {"empty.wav", "out.aac"}, {"fifo.wav", "out.aac"},
        {"in.wav", "fifo.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        QByteArray err;
        // A FIFO that blocks the program makes it run into the limit (-1).
        EXPECT_EQ(testsupport::RunProgram(Aacenc(), {"-cbr", "128", P(c.input), P(c.output)},
                                          nullptr, &err, 10000),
                  1);
        EXPECT_TRUE(err.startsWith("aacenc32: ")) << err.toStdString();
        EXPECT_TRUE(ReadAll(P("in.wav")) == source) << "the source was changed";
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(AacEncoder, ASourceThatShrinksDuringTheEncodeFails) {
    MakeNoise("long.wav", 30.0);
    const QByteArray path = QFile::encodeName(P("long.wav"));
    FullPipe held;
    const pid_t pid =
        Start(Aacenc(), {"-cbr", "128", P("long.wav"), P("out.aac")}, held.WriteEnd());
    held.CloseWriteEnd();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForTempFile({"long.wav"}));
    ASSERT_EQ(::truncate(path.constData(), 1 << 20), 0);
    held.Drain();
    const int status = Finish(pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Listing(), QStringList{"long.wav"});
}

TEST_F(AacEncoder, ATerminatingSignalLeavesNoFile) {
    MakeNoise("long.wav", 30.0);
    QFile old(P("out.aac"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the previous output");
    old.close();
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        FullPipe held; // the signal comes while the encode is under way
        const pid_t pid =
            Start(Aacenc(), {"-cbr", "128", P("long.wav"), P("out.aac")}, held.WriteEnd());
        held.CloseWriteEnd();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForTempFile({"long.wav", "out.aac"}));
        ::kill(pid, sig);
        const int status = Finish(pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Listing(), (QStringList{"long.wav", "out.aac"}));
        EXPECT_EQ(ReadAll(P("out.aac")), "the previous output");
    }
}

TEST_F(AacEncoder, BadInputsFailWithAMessageAndNoOutput) {
    MakeTone(P("in.wav"), 1.0);
    QFile good(P("in.wav"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray wav = good.readAll();
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(P(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("text.wav", "this is not a wave file at all");
    write("short.wav", wav.left(20));
    QByteArray floatWav = wav;
    floatWav[20] = 3; // IEEE float format tag
    write("float.wav", floatWav);
    QByteArray noData = wav.left(36);
    noData[4] = 28;
    write("nodata.wav", noData);
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", "-c:a",
                                    "pcm_f32le", P("realfloat.wav")}),
              0);
    for (const char* bad :
         {"text.wav", "short.wav", "float.wav", "nodata.wav", "realfloat.wav", "missing.wav"}) {
        SCOPED_TRACE(bad);
        QString err;
        EXPECT_EQ(RunProgram(Aacenc(), {"-cbr", "128", P(bad), P("out.aac")}, nullptr, &err), 1);
        EXPECT_TRUE(err.startsWith("aacenc32: ")) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(P("out.aac")));
    }
    // An output folder that does not exist.
    QString err;
    EXPECT_EQ(RunProgram(Aacenc(), {"-cbr", "128", P("in.wav"), P("none/out.aac")}, nullptr, &err),
              1);
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(AacEncoder, UsageErrors) {
    MakeTone(P("in.wav"), 0.5);
    const QStringList bad[] = {
        {"-cbr", "abc", P("in.wav"), P("o.aac")},
        {"-cbr", "0", P("in.wav"), P("o.aac")},
        {"-vbr", "loud", P("in.wav"), P("o.aac")},
        {"-abr", "128", P("in.wav"), P("o.aac")},
        {"-cbr", "128", P("in.wav")},
    };
    for (const QStringList& args : bad) {
        EXPECT_EQ(RunProgram(Aacenc(), args), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(P("o.aac")));
    }
    QString out;
    EXPECT_EQ(RunProgram(Aacenc(), {"--help"}, &out), 0);
    EXPECT_TRUE(out.contains("transcoding")) << out.toStdString();
}

} // namespace
