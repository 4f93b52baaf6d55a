// The writer with its encoding thread against the same write done on one
// thread: the same file for lossless sound, the same frames at the same times
// for the rest (read back with ffprobe); and an abort that ends the write
// promptly and leaves nothing behind.

#include "FennickTestSupport.h"

#include "Catalog.h"
#include "MediaWriter.h"
#include "RunProgram.h"
#include "VideoPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace fennick;
using namespace fennick_test;

namespace {

QString ShortVideo() {
    return Fixture(QStringLiteral("pipeline.avi"),
                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "mpeg4",
                    "-q:v", "5", "-c:a", "libmp3lame", "-ac", "2"});
}

QString LongVideo() {
    return Fixture(QStringLiteral("pipeline-long.avi"),
                   {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=20", "-f", "lavfi",
                    "-i", "sine=sample_rate=44100:duration=20", "-c:v", "mpeg4", "-q:v", "12",
                    "-c:a", "pcm_s16le"});
}

std::string Path(const QString& s) {
    return s.toStdString();
}

struct Progress {
    std::mutex mutex;
    std::vector<std::pair<double, double>> calls;
};

// Runs the plan to `out` with the given queue; the progress it reported.
std::vector<std::pair<double, double>> Write(WritePlan plan, const QString& out, int queue) {
    plan.output = Path(out);
    plan.encodeQueue = queue;
    std::atomic<bool> abort{false};
    std::mutex commit;
    Progress progress;
    WriteHooks hooks;
    hooks.abort = &abort;
    hooks.commitLock = &commit;
    hooks.progress = [&](double pos, double total) {
        std::lock_guard lock(progress.mutex);
        progress.calls.emplace_back(pos, total);
    };
    std::string error;
    EXPECT_TRUE(RunWrite(plan, hooks, error)) << error;
    return progress.calls;
}

// Every packet of every stream with its times, as ffprobe lists them.
QByteArray Packets(const QString& file) {
    QByteArray out, err;
    EXPECT_EQ(testsupport::RunProgram(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-show_entries"),
                                       QStringLiteral("packet=stream_index,pts,dts,duration"),
                                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                                      &out, &err),
              0)
        << err.toStdString();
    return out;
}

QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

WritePlan VideoPlanOf(VideoOutput kind, const std::string& aviEncoder = {}) {
    VideoProperties props;
    props.outputKind = static_cast<int>(kind);
    props.videoIn = InputClip{Path(ShortVideo()), 0.5, 2.5, 0};
    if (!aviEncoder.empty()) {
        const auto& list = VideoCompressors();
        const auto it = std::find_if(list.begin(), list.end(), [&](const VideoCompressor& c) {
            return c.encoder == aviEncoder;
        });
        EXPECT_NE(it, list.end()) << aviEncoder;
        props.videoCompressorOn = true;
        props.videoCompressorIndex = static_cast<int>(it - list.begin());
        props.width = 320;
        props.height = 240;
        props.frameRate = 25;
    }
    WritePlan plan;
    std::string error;
    EXPECT_TRUE(BuildVideoPlan(props, {}, plan, error)) << error;
    return plan;
}

WritePlan SoundPlan(const char* format, const char* encoder, std::int64_t bitRate) {
    WritePlan plan;
    plan.format = format;
    plan.writeAudio = true;
    plan.audioIn = InputClip{Path(ShortVideo()), 0.25, 2.75, 0};
    plan.audio.encoder = encoder;
    plan.audio.channels = 2;
    plan.audio.sampleRate = 44100;
    plan.audio.bitRate = bitRate;
    return plan;
}

} // namespace

TEST(FennickPipeline, SameOutputAsOneThread) {
    struct Case {
        const char* name;
        WritePlan plan;
        bool lossless;
    };
    const Case cases[] = {
        {"wav", SoundPlan("wav", "pcm_s16le", 0), true},
        {"wma", SoundPlan("asf", "wmav2", 128000), false},
        {"vcd", VideoPlanOf(VideoOutput::VcdPal), false},
        {"dvd", VideoPlanOf(VideoOutput::DvdPal), false},
        {"wmv", VideoPlanOf(VideoOutput::Wmv), false},
        {"avi-mpeg4", VideoPlanOf(VideoOutput::Avi, "mpeg4"), false},
        {"avi-msmpeg4v2", VideoPlanOf(VideoOutput::Avi, "msmpeg4v2"), false},
        {"avi-raw", VideoPlanOf(VideoOutput::Avi), false}, // converted to BGR before encoding
        // Encoders with threads of their own: frames in parallel for these.
        {"avi-mjpeg", VideoPlanOf(VideoOutput::Avi, "mjpeg"), false},
        {"avi-huffyuv", VideoPlanOf(VideoOutput::Avi, "huffyuv"), true},
        {"avi-ffv1", VideoPlanOf(VideoOutput::Avi, "ffv1"), true},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString one = dir.filePath(QStringLiteral("one-%1").arg(QLatin1String(c.name)));
        const QString piped = dir.filePath(QStringLiteral("piped-%1").arg(QLatin1String(c.name)));
        Write(c.plan, one, 0);
        const auto progress = Write(c.plan, piped, c.plan.encodeQueue);
        ASSERT_TRUE(QFile::exists(piped));

        // Progress moves forward only and ends at the clip's length.
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back().first, progress.back().second);
        EXPECT_GT(progress.back().second, 1.9);

        if (c.lossless) {
            const QByteArray bytes = Bytes(piped);
            EXPECT_GT(bytes.size(), 400000);
            EXPECT_TRUE(bytes == Bytes(one)) << "the files differ";
            continue;
        }
        const QByteArray packets = Packets(piped);
        EXPECT_GT(packets.count('\n'), 40);
        EXPECT_EQ(packets, Packets(one));
        const QJsonObject p1 = ProbeFile(one, true), p2 = ProbeFile(piped, true);
        for (const QString type : {QStringLiteral("video"), QStringLiteral("audio")}) {
            const QJsonObject s1 = StreamOf(p1, type), s2 = StreamOf(p2, type);
            EXPECT_EQ(s1.value(QStringLiteral("nb_read_frames")),
                      s2.value(QStringLiteral("nb_read_frames")))
                << type.toStdString();
        }
    }
}

TEST(FennickPipeline, AbortEndsTheWriteWithinItsBoundAndLeavesNothing) {
    QTemporaryDir dir;
    VideoProperties props;
    props.outputKind = static_cast<int>(VideoOutput::DvdPal);
    props.videoIn = InputClip{Path(LongVideo()), 0, 0, 0};
    WritePlan plan;
    std::string error;
    ASSERT_TRUE(BuildVideoPlan(props, {}, plan, error)) << error;
    plan.output = Path(dir.filePath(QStringLiteral("dvd.mpg")));

    std::atomic<bool> abort{false}, started{false}, done{false};
    std::mutex commit, tempMutex;
    std::string temporary = "none yet";
    WriteHooks hooks;
    hooks.abort = &abort;
    hooks.commitLock = &commit;
    hooks.progress = [&](double pos, double) {
        if (pos > 0)
            started.store(true);
    };
    hooks.temporary = [&](const std::string& path) {
        std::lock_guard lock(tempMutex);
        temporary = path;
    };
    bool ok = true;
    std::thread writer([&] {
        ok = RunWrite(plan, hooks, error);
        done.store(true);
    });
    const auto until = [](const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!flag.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return flag.load();
    };
    const bool running = until(started, std::chrono::seconds(60));
    const bool endedEarly = done.load();
    const auto abortedAt = std::chrono::steady_clock::now();
    abort.store(true);
    // Both threads look at the abort between frames and between waits of
    // 20 ms; one DVD frame takes far less than the bound even under load.
    const bool ended = until(done, std::chrono::seconds(20));
    const auto took = std::chrono::steady_clock::now() - abortedAt;
    writer.join();
    ASSERT_TRUE(running);
    ASSERT_FALSE(endedEarly) << "the write ended before it could be aborted";
    ASSERT_TRUE(ended);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "aborted");
    EXPECT_TRUE(temporary.empty()) << temporary;
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(FennickPipeline, AFailedWriteOnTheEncodingThreadEndsTheWrite) {
    // The file size limit makes the muxer's writes fail part way: the reason
    // crosses over to the caller, the decoding side stops, nothing is left.
    WritePlan plan = VideoPlanOf(VideoOutput::DvdPal);
    QTemporaryDir dir;
    plan.output = Path(dir.filePath(QStringLiteral("dvd.mpg")));
    std::atomic<bool> abort{false};
    std::mutex commit;
    WriteHooks hooks;
    hooks.abort = &abort;
    hooks.commitLock = &commit;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 200000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = RunWrite(plan, hooks, error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
