// quintrel-convert run as a program, the way a person or a script runs it:
// its outputs read back by ffprobe and ffmpeg, its exit codes and messages,
// Ctrl+C in the middle of a write, and the progress it shows on a terminal.

#include "tests/support/RunProgram.h"
#include "tests/support/SpoilingEncoders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using testsupport::RunProgram;
using namespace std::chrono_literals;

const QString kTool = QStringLiteral(QUINTREL_CONVERT);

struct Result {
    int code = -1;
    QString out, err;
};

Result Convert(const QStringList& args) {
    Result r;
    r.code = RunProgram(kTool, args, &r.out, &r.err);
    return r;
}

void Ffmpeg(const QStringList& args) {
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args), 0)
        << args.join(' ').toStdString();
}

void MakeTone(const QString& path, double seconds) {
    Ffmpeg({"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac",
            "2", "-c:a", "pcm_s16le", path});
}

// A test picture with a tone, MPEG-4 and PCM in AVI.
void MakeClip(const QString& path, double seconds) {
    const QString d = QString::number(seconds);
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + d, "-f", "lavfi", "-i",
            "sine=frequency=660:sample_rate=44100:duration=" + d, "-ac", "2", "-shortest", "-c:v",
            "mpeg4", "-c:a", "pcm_s16le", path});
}

// ffprobe's key=value lines for the streams and the container.
QString Probe(const QString& file) {
    QString out;
    RunProgram(QStringLiteral("ffprobe"),
               {"-v", "error", "-show_entries",
                "stream=codec_type,codec_name,width,height,bit_rate:format=duration", "-of",
                "default=noprint_wrappers=1", file},
               &out, nullptr);
    return out;
}

// The length of the sound ffmpeg decodes from file, in seconds.
double DecodedSeconds(const QString& file) {
    QByteArray pcm;
    if (RunProgram(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", file, "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"},
            &pcm, nullptr) != 0)
        return -1;
    return pcm.size() / 2 / 44100.0;
}

// Every file under folder, hidden ones too, relative to it.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

// The tool started in the background, its standard output to a file and
// its standard error to errFile, or to a terminal of its own when
// terminal is given (which then reads that terminal).
class Child {
public:
    Child(const QStringList& args, const QString& outFile, const QString& errFile,
          const QStringList& extraEnv = {}, int* terminal = nullptr) {
        // Everything exec needs is made before fork.
        std::vector<QByteArray> argBytes{QFile::encodeName(kTool)};
        for (const QString& a : args)
            argBytes.push_back(QFile::encodeName(a));
        std::vector<char*> argv;
        for (QByteArray& a : argBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> envBytes;
        for (char** e = environ; *e; ++e)
            envBytes.emplace_back(*e);
        for (const QString& e : extraEnv)
            envBytes.push_back(e.toUtf8());
        std::vector<char*> envp;
        for (QByteArray& e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int out = ::open(QFile::encodeName(outFile).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = terminal ? -1
                                 : ::open(QFile::encodeName(errFile).constData(),
                                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = terminal ? ::forkpty(terminal, nullptr, nullptr, nullptr) : ::fork();
        if (pid_ == 0) {
            ::dup2(out, 1);
            if (err >= 0)
                ::dup2(err, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
        if (err >= 0)
            ::close(err);
    }
    ~Child() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    void Signal(int sig) { ::kill(pid_, sig); }
    // The exit code; -1 when it did not exit by itself within the time
    // (it is killed then) or ended by a signal.
    int Wait(std::chrono::seconds limit = 120s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ended_ = true;
                return -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ConvertTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

TEST_F(ConvertTest, WavToMp3At192KbitReadsBackAtThatRateAndLength) {
    MakeTone(Path("tone.wav"), 3);
    const Result r = Convert({"--format", "mp3", "--set", "bitrate=192", "--output-folder",
                              Path("out"), Path("tone.wav")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Nothing but the result on standard output; the folder made, and said.
    EXPECT_EQ(r.out, Path("out/tone.MP3") + "\n");
    EXPECT_TRUE(r.err.contains("made the output folder " + Path("out"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains('%')) << "no progress without a terminal";
    const QString probe = Probe(Path("out/tone.MP3"));
    EXPECT_TRUE(probe.contains("codec_name=mp3")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("bit_rate=192000")) << probe.toStdString();
    // The decoder drops the encoder's delay and padding: the length is the
    // source's, within one MP3 frame.
    EXPECT_NEAR(DecodedSeconds(Path("out/tone.MP3")), 3.0, 1152 / 44100.0);
}

TEST_F(ConvertTest, ClipToVcdPalIsMpeg1AtPalSizeWithMp2Sound) {
    MakeClip(Path("trip.avi"), 4);
    const Result r = Convert({"--format", "vcd-pal", "--start", "1", "--stop", "3",
                              "--output-folder", Path("out"), Path("trip.avi")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, Path("out/trip(NEW).MPG") + "\n");
    const QString probe = Probe(Path("out/trip(NEW).MPG"));
    EXPECT_TRUE(probe.contains("codec_name=mpeg1video")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("width=352\nheight=288")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("codec_name=mp2")) << probe.toStdString();
    // The clip, not the whole source (the VCD sound comes in 1152-sample frames).
    EXPECT_NEAR(DecodedSeconds(Path("out/trip(NEW).MPG")), 2.0, 0.1);
}

// The formats beyond the original ones through the tool, with --set: what
// ffprobe reads of each.
TEST_F(ConvertTest, ModernFormatsWithTheirSettings) {
    MakeTone(Path("tone.wav"), 1);
    MakeClip(Path("clip.avi"), 1);
    const struct {
        QStringList args;
        const char* output;
        QStringList expected; // lines of Probe
    } cases[] = {
        {{"--format", "flac", "--set", "level=8", Path("tone.wav")},
         "tone.FLAC",
         {"codec_name=flac"}},
        {{"--format", "opus", "--set", "bitrate=64", Path("tone.wav")},
         "tone.OPUS",
         {"codec_name=opus"}},
        {{"--format", "m4a", "--set", "bitrate=128", Path("tone.wav")},
         "tone.M4A",
         {"codec_name=aac"}},
        {{"--format", "mp4-hevc", "--set", "preset=ultrafast", "--set", "quality=34", "--set",
          "width=160", "--set", "height=120", Path("clip.avi")},
         "clip(NEW).MP4",
         {"codec_name=hevc", "width=160\nheight=120", "codec_name=aac"}},
        {{"--format", "webm-av1", "--set", "preset=12", "--set", "audiokbps=64", Path("clip.avi")},
         "clip(NEW).WEBM",
         {"codec_name=av1", "width=320\nheight=240", "codec_name=opus"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Result r = Convert(QStringList{"--output-folder", Path("out")} + c.args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, Path("out/") + c.output + "\n");
        const QString probe = Probe(Path("out/") + c.output);
        for (const QString& e : c.expected)
            EXPECT_TRUE(probe.contains(e)) << probe.toStdString();
        EXPECT_NEAR(DecodedSeconds(Path("out/") + c.output), 1.0, 0.05);
    }
    const Result bad = Convert({"--format", "webm-vp9", "--set", "preset=9", Path("clip.avi")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("0|1|2|3|4|5")) << bad.err.toStdString();
}

// Encoders that spoil their files and exit 0 (half the file lost, silence,
// another rate): each output is decoded back, each file fails with its
// reason, exit status 1; nothing takes an output's name and the earlier file
// there stays; --no-check trusts the encoder.
TEST_F(ConvertTest, EncodersThatSpoilTheirFilesFailTheCheckAndExit1) {
    MakeTone(Path("tone.wav"), 4);
    MakeTone(Path("quiet.wav"), 3);
    MakeTone(Path("slow.wav"), 2.5);
    QDir().mkpath(Path("bin"));
    QDir().mkpath(Path("out"));
    ASSERT_TRUE(testsupport::WriteSpoilingLame(Path("bin")));
    {
        QFile earlier(Path("out/tone.MP3"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier output");
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Path("bin")) + ':' + path);
    const Result r = Convert({"--format", "mp3", "--output-folder", Path("out"), Path("tone.wav"),
                              Path("quiet.wav"), Path("slow.wav")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    for (const auto& [file, reason] :
         {std::pair{"tone.wav", "the file holds (1.9|2.0)\\d s of sound, 4.00 s expected"},
          std::pair{"quiet.wav", "the file holds silence where the source has sound"},
          std::pair{"slow.wav", "the sound is at 22050 Hz, 44100 Hz expected"}})
        EXPECT_TRUE(QRegularExpression("(^|\\n)" + QRegularExpression::escape(Path(file)) +
                                       ": check failed: " + reason + "\\n")
                        .match(r.err)
                        .hasMatch())
            << file << ": " << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(FilesUnder(Path("out")), QStringList{"tone.MP3"});
    EXPECT_EQ(ReadText(Path("out/tone.MP3")), "an earlier output");

    const Result trusted = Convert(
        {"--format", "mp3", "--no-check", "--output-folder", Path("out"), Path("tone.wav")});
    qputenv("PATH", path);
    EXPECT_EQ(trusted.code, 0) << trusted.err.toStdString();
    EXPECT_FALSE(trusted.err.contains("check")) << trusted.err.toStdString();
    EXPECT_NEAR(DecodedSeconds(Path("out/tone.MP3")), 2.0, 0.1);

    // The real encoder: checked, and said so.
    const Result good =
        Convert({"--format", "mp3", "--output-folder", Path("out"), Path("tone.wav")});
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_TRUE(good.err.contains(Path("tone.wav") + ": checked\n")) << good.err.toStdString();
    EXPECT_NEAR(DecodedSeconds(Path("out/tone.MP3")), 4.0, 1152 / 44100.0);
}

// One unreadable file and one missing one fail with their reasons; the rest
// of the batch is converted, a folder adds its supported files, and a name
// the batch already wrote gets " (2)".
TEST_F(ConvertTest, BatchGoesOnPastFailuresAndNumbersRepeatedNames) {
    QDir().mkpath(Path("in/sub"));
    MakeTone(Path("in/song.wav"), 1);
    MakeTone(Path("in/sub/song.wav"), 1);
    QFile junk(Path("in/junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no sound at all");
    junk.close();
    QFile notes(Path("in/notes.txt")); // not a supported name: the folder leaves it out
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    const Result r = Convert({"--format", "ogg", "--jobs", "2", "--output-folder", Path("out"),
                              Path("in"), Path("in/sub/song.wav"), Path("in/missing.wav")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(Path("in/junk.wav") + ": the file cannot be read as audio"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(Path("in/missing.wav") + ": no such file or folder"))
        << r.err.toStdString();
    const QStringList written = r.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(std::set<QString>(written.begin(), written.end()),
              (std::set<QString>{Path("out/song.OGG"), Path("out/song (2).OGG")}))
        << r.out.toStdString();
    EXPECT_EQ(FilesUnder(Path("out")).size(), 2) << FilesUnder(Path("out")).join(' ').toStdString();
    for (const QString& file : written)
        EXPECT_NEAR(DecodedSeconds(file), 1.0, 0.05) << file.toStdString();
}

TEST_F(ConvertTest, UsageErrorsExitWith2AndNameTheAllowedChoices) {
    MakeTone(Path("tone.wav"), 1);
    const QString out = Path("out");
    const QString in = Path("tone.wav");
    const struct {
        QStringList args;
        QStringList said; // in the message on standard error
    } cases[] = {
        {{"--format", "alac", in},
         {"unknown format \"alac\"", "wav, mp3, wma, ogg, ape, aac, flac, opus, m4a, avi"}},
        {{"--format", "mp3", "--set", "quality=5", in},
         {"unknown setting \"quality\"", "bitrate, rate, mode, vbr"}},
        {{"--format", "mp3", "--set", "bitrate=100", in},
         {"\"100\" is not a value of bitrate", "96|112|128|"}},
        {{"--format", "vcd-pal", "--set", "width=100", in},
         {"unknown setting \"width\"", "fit, audio, logo, ratecontrol"}},
        {{"--format", "dvd-pal", "--set", "fit=squash", in}, {"keep|stretch|crop"}},
        {{"--format", "mp3", "--set", "bitrate", in}, {"KEY=VALUE"}},
        {{"--format", "mp3", "--jobs", "0", in}, {"--jobs takes 1 to 8"}},
        {{"--format", "mp3", "--start", "2", "--stop", "1", in}, {"smaller than the stop"}},
        {{"--format", "mp3", "--bogus", in}, {"unknown option --bogus"}},
        {{"--format", "mp3"}, {"no file to convert"}},
        {{in}, {"--format is missing"}},
    };
    for (const auto& c : cases) {
        const Result r = Convert(c.args + QStringList{"--output-folder", out});
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, 2) << what;
        EXPECT_TRUE(r.out.isEmpty()) << what;
        for (const QString& s : c.said)
            EXPECT_TRUE(r.err.contains(s)) << what << "\n" << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << what << ": nothing is made on a usage error";
    }
}

// Ctrl+C while a file is being written ends the run as the page's Cancel
// does: exit 130, nothing under the final name and no partial file left,
// neither in the output folder nor among the private temporary files.
TEST_F(ConvertTest, CtrlCMidWriteLeavesNothingBehind) {
    MakeClip(Path("long.avi"), 60);
    MakeTone(Path("long.wav"), 180);
    const struct {
        QString format;
        QString source;
        QString finalName;
        QString writeShowsIn; // where the write's first file appears
    } cases[] = {
        // The media control writes beside the output under a hidden name.
        {"dvd-pal", Path("long.avi"), "long(NEW).MPG", "out-dvd-pal"},
        // The encoder's input and output are in the program's private folder.
        {"mp3", Path("long.wav"), "long.MP3", "run-mp3"},
    };
    for (const auto& c : cases) {
        const std::string what = c.format.toStdString();
        const QString out = Path("out-" + c.format);
        const QString run = Path("run-" + c.format);
        ASSERT_TRUE(QDir().mkpath(run));
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        Child child({"--format", c.format, "--output-folder", out, c.source}, Path("stdout"),
                    Path("stderr"), {"XDG_RUNTIME_DIR=" + run});
        ASSERT_TRUE(child.Started());
        const QString watched = Path(c.writeShowsIn);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (FilesUnder(watched).isEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        ASSERT_FALSE(FilesUnder(watched).isEmpty()) << what << ": the write never began";
        child.Signal(SIGINT);
        EXPECT_EQ(child.Wait(), 130) << what << "\n" << ReadText(Path("stderr")).toStdString();
        EXPECT_FALSE(QFileInfo::exists(out + "/" + c.finalName)) << what;
        EXPECT_TRUE(FilesUnder(out).isEmpty())
            << what << ": " << FilesUnder(out).join(' ').toStdString();
        EXPECT_TRUE(FilesUnder(run).isEmpty())
            << what << ": " << FilesUnder(run).join(' ').toStdString();
        EXPECT_TRUE(ReadText(Path("stdout")).isEmpty()) << what;
    }
}

TEST_F(ConvertTest, ListsEveryFormatWithItsSettingsAndTellsItsVersion) {
    const Result list = Convert({"--list-formats"});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    QStringList ids;
    for (const QString& line : list.out.split('\n', Qt::SkipEmptyParts))
        ids << line.section(' ', 0, 0);
    EXPECT_EQ(ids,
              (QStringList{"wav",      "mp3",       "wma",      "ogg",      "ape",     "aac",
                           "flac",     "opus",      "m4a",      "avi",      "vcd-pal", "vcd-ntsc",
                           "svcd-pal", "svcd-ntsc", "dvd-pal",  "dvd-ntsc", "mpeg1",   "mpeg2",
                           "wmv",      "mp4-h264",  "mp4-hevc", "webm-vp9", "webm-av1"}));
    EXPECT_TRUE(list.out.contains("\nflac  level=0|1|2|3|4|5*|6|7|8\n")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("preset=ultrafast|superfast|veryfast|faster|fast|medium*|"))
        << list.out.toStdString();
    // Settings with their values, the default marked.
    EXPECT_TRUE(list.out.contains("|112|128*|144|")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("mode=stereo*|joint|mono")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("fit=keep*|stretch|crop")) << list.out.toStdString();
    // The sound profiles the media control offers, the last the default.
    EXPECT_TRUE(QRegularExpression("\nwma  profile=0(\\|\\d+)*\\*\n").match(list.out).hasMatch())
        << list.out.toStdString();

    QFile version(QStringLiteral(QUINTREL_BIN_DIR "/vertxt.ver"));
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    const Result v = Convert({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "quintrel-convert " + QString::fromUtf8(version.readLine()).trimmed() + "\n");
    const Result help = Convert({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("--format ID")) << help.out.toStdString();

    // Help and errors in the user's language.
    const QByteArray lcAll = qgetenv("LC_ALL"), language = qgetenv("LANGUAGE");
    qputenv("LC_ALL", "de_DE.UTF-8");
    qunsetenv("LANGUAGE");
    const Result german = Convert({"--help"});
    const Result refused = Convert({"--jobs", "0", "song.wav"});
    lcAll.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", lcAll);
    if (!language.isNull())
        qputenv("LANGUAGE", language);
    EXPECT_EQ(german.code, 0);
    EXPECT_TRUE(german.out.contains("Aufruf: quintrel-convert --format ID"))
        << german.out.toStdString();
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains(QString::fromUtf8("--jobs nimmt 1 bis")))
        << refused.err.toStdString();
}

// On a terminal each running task has a line whose percent moves; the
// written file's path still goes to standard output alone.
TEST_F(ConvertTest, ShowsMovingProgressOnATerminal) {
    MakeTone(Path("song.wav"), 60);
    int terminal = -1;
    Child child({"--format", "mp3", "--output-folder", Path("out"), Path("song.wav")},
                Path("stdout"), QString(), {}, &terminal);
    ASSERT_TRUE(child.Started());
    QByteArray shown;
    char buf[4096];
    // The terminal reads until the program has gone (EIO), for two minutes
    // at most.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (;;) {
        pollfd p{terminal, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0)
            break;
        if (p.revents == 0)
            continue;
        const ssize_t n = ::read(terminal, buf, sizeof buf);
        if (n <= 0)
            break;
        shown.append(buf, n);
    }
    ::close(terminal);
    EXPECT_EQ(child.Wait(), 0) << shown.toStdString();
    std::set<int> percents;
    const QRegularExpression line(QStringLiteral("\\[1/1\\] song\\.wav +(\\d+)%"));
    for (auto m = line.globalMatch(QString::fromUtf8(shown)); m.hasNext();)
        percents.insert(m.next().captured(1).toInt());
    EXPECT_GE(percents.size(), 3u) << shown.toStdString();
    EXPECT_EQ(ReadText(Path("stdout")), Path("out/song.MP3") + "\n");
}

} // namespace
