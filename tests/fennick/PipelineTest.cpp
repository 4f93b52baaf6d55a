// The writer with its encoding thread against the same write done on one
// thread: the same file for lossless sound, the same frames at the same times
// for the rest (read back with ffprobe); and an abort that ends the write
// promptly and leaves nothing behind.

#include "tests/fennick/FennickTestSupport.h"

#include "components/fennick/Catalog.h"
#include "components/fennick/ChunkedDecode.h"
#include "components/fennick/MediaProbe.h"
#include "components/fennick/MediaWriter.h"
#include "components/fennick/OutputMeasure.h"
#include "components/fennick/VideoPlan.h"
#include "tests/support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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
// split: where a later stretch of the video began (0: none); temporary: as
// WriteHooks::temporary; pictures: what went to the encoders, as the
// control tallies it.
std::vector<std::pair<double, double>> Write(WritePlan plan, const QString& out, int queue,
                                             std::int64_t* split = nullptr,
                                             std::function<void(const std::string&)> temporary = {},
                                             PictureTally* pictures = nullptr) {
    plan.output = Path(out);
    plan.encodeQueue = queue;
    threads::AbortFlag abort;
    std::mutex commit;
    Progress progress;
    WriteHooks hooks;
    hooks.abort = &abort;
    hooks.commitLock = &commit;
    hooks.temporary = std::move(temporary);
    if (split) {
        *split = 0;
        hooks.laterStretch = [split](std::int64_t first) { *split = first; };
    }
    if (pictures) {
        hooks.written = [pictures](const AVFrame& frame, bool picture) {
            if (picture)
                pictures->Add(frame);
        };
        hooks.writtenLater = [pictures](const PictureTally& later) { pictures->Merge(later); };
    }
    hooks.progress = [&](double pos, double total) {
        std::lock_guard lock(progress.mutex);
        progress.calls.emplace_back(pos, total);
    };
    std::string error;
    EXPECT_TRUE(RunWrite(plan, hooks, error)) << error;
    return progress.calls;
}

// Every packet of every stream with its times and keyframe mark, as ffprobe
// lists them.
QByteArray Packets(const QString& file) {
    QByteArray out, err;
    EXPECT_EQ(testsupport::RunProgram(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-show_entries"),
                                       QStringLiteral("packet=stream_index,pts,dts,duration,flags"),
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

WritePlan VideoPlanOf(OutputKind kind, const std::string& aviEncoder = {}) {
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

// The video in two stretches at once, joined at a keyframe every ten frames.
WritePlan InTwoStretches(WritePlan plan) {
    plan.video.gop = 10;
    plan.videoParts = Split::kEager;
    return plan;
}

// Ten seconds of the long video, a keyframe every two: the later stretch
// warms up for a second only and starts with a keyframe of its own.
WritePlan LongIntervalInTwoStretches() {
    WritePlan plan = InTwoStretches(VideoPlanOf(kWmv));
    plan.videoIn = InputClip{Path(LongVideo()), 1.0, 11.0, 0};
    plan.video.gop = 60;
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

// Eight seconds of pink noise under a tone, encoded with the given codec
// arguments: a file each test makes for itself when it is not there yet.
QString NoiseAndTone(const char* name, const QStringList& codec) {
    const QStringList source = {"-f",
                                "lavfi",
                                "-i",
                                "anoisesrc=d=8:c=pink:r=44100:a=0.3",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=523:sample_rate=44100:duration=8",
                                "-filter_complex",
                                "[0][1]amix=inputs=2,aformat=channel_layouts=stereo"};
    return Fixture(QLatin1String(name), source + codec);
}

QString ChunksOgg() {
    return NoiseAndTone("chunks.ogg", {"-c:a", "libvorbis", "-q:a", "3"});
}

} // namespace

TEST(FennickPipeline, SameOutputAsOneThread) {
    struct Case {
        const char* name;
        WritePlan plan;
        bool lossless;
        std::int64_t split = 0; // where the video's later stretch begins
    };
    const Case cases[] = {
        {"wav", SoundPlan("wav", "pcm_s16le", 0), true},
        {"wma", SoundPlan("asf", "wmav2", 128000), false},
        {"vcd", VideoPlanOf(kVcdPal), false},
        {"dvd", VideoPlanOf(kDvdPal), false},
        {"wmv", VideoPlanOf(kWmv), false},
        {"avi-mpeg4", VideoPlanOf(kAvi, "mpeg4"), false},
        {"avi-msmpeg4v2", VideoPlanOf(kAvi, "msmpeg4v2"), false}, // too short for two
        {"avi-raw", VideoPlanOf(kAvi), false}, // converted to BGR before encoding
        // Encoders with threads of their own: frames in parallel for these.
        {"avi-mjpeg", VideoPlanOf(kAvi, "mjpeg"), false},
        {"avi-huffyuv", VideoPlanOf(kAvi, "huffyuv"), true},
        {"avi-ffv1", VideoPlanOf(kAvi, "ffv1"), true},
        // Encoders without threads: two stretches of the video at once.
        {"wmv-two-stretches", InTwoStretches(VideoPlanOf(kWmv)), false, 30},
        {"avi-msmpeg4v2-two-stretches", InTwoStretches(VideoPlanOf(kAvi, "msmpeg4v2")), false, 30},
        {"wmv-two-stretches-long-interval", LongIntervalInTwoStretches(), false, 180},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString one = dir.filePath(QStringLiteral("one-%1").arg(QLatin1String(c.name)));
        const QString piped = dir.filePath(QStringLiteral("piped-%1").arg(QLatin1String(c.name)));
        Write(c.plan, one, 0);
        std::int64_t split = 0;
        PictureTally pictures;
        const auto progress = Write(c.plan, piped, c.plan.encodeQueue, &split, {}, &pictures);
        ASSERT_TRUE(QFile::exists(piped));
        // Half the clip, at a keyframe.
        EXPECT_EQ(split, c.split);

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
        // Each stretch's encoder keeps to the bitrate on its own.
        if (c.split > 0) {
            EXPECT_NEAR(QFileInfo(piped).size(), QFileInfo(one).size(),
                        QFileInfo(one).size() * 0.1);
        }
        const QJsonObject p1 = ProbeFile(one, true), p2 = ProbeFile(piped, true);
        for (const QString& type : {QStringLiteral("video"), QStringLiteral("audio")}) {
            const QJsonObject s1 = StreamOf(p1, type), s2 = StreamOf(p2, type);
            EXPECT_EQ(s1.value(QStringLiteral("nb_read_frames")),
                      s2.value(QStringLiteral("nb_read_frames")))
                << type.toStdString();
            // Every picture the file holds was tallied as it was written, in
            // whichever stretch it was made.
            if (type == QLatin1String("video") && c.plan.writeVideo) {
                EXPECT_EQ(pictures.frames,
                          s2.value(QStringLiteral("nb_read_frames")).toString().toLongLong());
            }
        }
    }
}

// Written by one writer, and by two at once (WMV in two stretches).
TEST(FennickPipeline, AbortEndsTheWriteWithinItsBoundAndLeavesNothing) {
    for (const OutputKind kind : {kDvdPal, kWmv}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QTemporaryDir dir;
        VideoProperties props;
        props.outputKind = static_cast<int>(kind);
        props.videoIn = InputClip{Path(LongVideo()), 0, 0, 0};
        WritePlan plan;
        std::string error;
        ASSERT_TRUE(BuildVideoPlan(props, {}, plan, error)) << error;
        if (kind == kWmv) {
            plan.video.gop = 30;
            plan.videoParts = Split::kEager;
        }
        plan.output = Path(dir.filePath(QStringLiteral("out")));

        threads::AbortFlag abort;
        std::atomic<bool> started{false}, done{false};
        std::mutex commit, tempMutex;
        std::string temporary = "none yet";
        WriteHooks hooks;
        hooks.abort = &abort;
        hooks.commitLock = &commit;
        // The writer is held at its first report of progress until the abort,
        // so it cannot end before it: a mid-write report when there is one,
        // else the one it makes before putting its file in place.
        hooks.progress = [&](double pos, double) {
            if (pos <= 0 || started.load())
                return;
            started.store(true);
            while (!abort.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        hooks.beforeCommit = [] {};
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
        EXPECT_TRUE(QDir(dir.path())
                        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
}

TEST(FennickPipeline, AFailedWriteOnTheEncodingThreadEndsTheWrite) {
    // The file size limit makes the muxer's writes (and those keeping a later
    // stretch of the video) fail part way: the reason crosses over to the
    // caller, the decoding side stops, nothing is left.
    for (const WritePlan& planned : {VideoPlanOf(kDvdPal), InTwoStretches(VideoPlanOf(kWmv))}) {
        WritePlan plan = planned;
        SCOPED_TRACE(plan.format);
        QTemporaryDir dir;
        plan.output = Path(dir.filePath(QStringLiteral("out")));
        threads::AbortFlag abort;
        std::mutex commit;
        WriteHooks hooks;
        hooks.abort = &abort;
        hooks.commitLock = &commit;
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = plan.videoParts == Split::kEager ? 20000 : 200000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string error;
        const bool ok = RunWrite(plan, hooks, error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.rfind("cannot ", 0), 0u) << error;
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
        EXPECT_TRUE(QDir(dir.path())
                        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
}

// A later stretch that cannot be made (here its source is gone when it opens
// it) leaves the whole video to the first writer: the same file as ever.
TEST(FennickPipeline, ALaterStretchThatFailsLeavesTheVideoToTheFirstWriter) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.avi"));
    ASSERT_TRUE(QFile::copy(ShortVideo(), source));
    WritePlan plan = InTwoStretches(VideoPlanOf(kWmv));
    plan.videoIn->path = Path(source);
    const QString one = dir.filePath(QStringLiteral("one.wmv"));
    const QString alone = dir.filePath(QStringLiteral("alone.wmv"));
    Write(plan, one, 0);
    std::int64_t split = 0;
    // The first writer has its source open by now; the second opens it later.
    Write(plan, alone, plan.encodeQueue, &split, [&](const std::string& temporary) {
        if (!temporary.empty())
            QFile::rename(source, source + QStringLiteral(".gone"));
    });
    EXPECT_EQ(split, 30);
    ASSERT_TRUE(QFile::exists(alone));
    EXPECT_EQ(Packets(alone), Packets(one));
}

// Sound without a picture decoded by two decoders in turns, a quarter second
// each, gives the very file one decoder gives: for each codec that allows it,
// at a rate that is kept and one that is converted, over a cut clip, and from
// a file damaged in the middle. A damaged packet must be skipped the same way
// by either decoder, and whatever a decoder carries from one packet to the
// next (the MP3 bit reservoir, here strained by a low bitrate over noise) must
// be back in place after the packets each chunk starts with.
TEST(FennickPipeline, SoundDecodedInChunksIsTheSameSound) {
    QTemporaryDir dir;
    const QString mp3 = NoiseAndTone("chunks.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"});
    // A copy with a stretch of its middle overwritten.
    const QString damaged = dir.filePath(QStringLiteral("damaged.mp3"));
    {
        QByteArray bytes = Bytes(mp3);
        ASSERT_GT(bytes.size(), 60000);
        for (int i = 40000; i < 42000; ++i)
            bytes[i] = static_cast<char>((i * 37) & 0xFF);
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // And one cut short, as by a copy that broke off.
    const QString truncated = dir.filePath(QStringLiteral("truncated.mp3"));
    ASSERT_TRUE(QFile::copy(mp3, truncated));
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(mp3).size() * 3 / 5));
    struct Case {
        const char* name;
        QString path;
        double start = 0, stop = 0;
        int rate = 44100;
        bool chunked = true;
    };
    const Case cases[] = {
        {"mp3", mp3},
        {"mp3-clip", mp3, 1.3, 6.1},
        {"mp3-damaged", damaged},
        {"mp3-truncated", truncated},
        {"mp3-low-rate",
         NoiseAndTone("chunks-low.mp3",
                      {"-c:a", "libmp3lame", "-b:a", "32k", "-ar", "22050", "-ac", "1"}),
         0, 0, 44100},
        {"mp3-vbr", NoiseAndTone("chunks-vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "6"}), 0, 0,
         22050},
        // Decoded in fixed point, dithered from the first frame to the last:
        // by one decoder.
        {"mp2", NoiseAndTone("chunks.mp2", {"-c:a", "mp2", "-b:a", "192k"}), 0, 0, 44100, false},
        {"vorbis", ChunksOgg()},
        {"vorbis-clip", ChunksOgg(), 2.2, 7.0},
        {"flac", NoiseAndTone("chunks.flac", {"-c:a", "flac"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePlan plan;
        plan.format = "wav";
        plan.writeAudio = true;
        plan.audioIn = InputClip{Path(c.path), c.start, c.stop, 0};
        plan.audio.encoder = "pcm_s16le";
        plan.audio.channels = 2;
        plan.audio.sampleRate = c.rate;
        const QString one = dir.filePath(QStringLiteral("one-%1.wav").arg(QLatin1String(c.name)));
        const QString two = dir.filePath(QStringLiteral("two-%1.wav").arg(QLatin1String(c.name)));
        plan.audioParts = Split::kNever;
        Write(plan, one, plan.encodeQueue);
        plan.audioParts = Split::kEager;
        double chunks = 0;
        WritePlan chunked = plan;
        chunked.output = Path(two);
        threads::AbortFlag abort;
        std::mutex commit;
        WriteHooks hooks;
        hooks.abort = &abort;
        hooks.commitLock = &commit;
        hooks.soundInChunks = [&](double seconds) { chunks = seconds; };
        std::string error;
        ASSERT_TRUE(RunWrite(chunked, hooks, error)) << error;
        EXPECT_DOUBLE_EQ(chunks, c.chunked ? 0.25 : 0.0);
        const QByteArray bytes = Bytes(two), expected = Bytes(one);
        EXPECT_GT(bytes.size(), 400000);
        qsizetype at = 0;
        while (at < std::min(bytes.size(), expected.size()) && bytes[at] == expected[at])
            ++at;
        EXPECT_TRUE(bytes == expected) << "the files differ from byte " << at << " (sizes "
                                       << bytes.size() << " and " << expected.size() << ")";
    }
}

// An abort while two decoders are at work: the rest of the chunk being
// handed out may still come, then the end by abort, at once; the second
// decoder's thread is ended with the decoding.
TEST(FennickPipeline, AbortWhileTheSoundIsDecodedInChunks) {
    std::string error;
    AVFormatContext* fmt = OpenMediaInput(Path(ChunksOgg()), error);
    ASSERT_NE(fmt, nullptr) << error;
    const int stream = BestAudioStream(fmt);
    ASSERT_GE(stream, 0);
    const AVCodecParameters* par = fmt->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    ASSERT_GE(avcodec_parameters_to_context(dec, par), 0);
    dec->pkt_timebase = fmt->streams[stream]->time_base;
    ASSERT_GE(avcodec_open2(dec, codec, nullptr), 0);
    ASSERT_TRUE(ChunkedDecode::Suits(dec));
    threads::AbortFlag abort;
    {
        ChunkedDecode chunks(fmt, stream, dec, &abort, 0.25);
        ASSERT_TRUE(chunks.Start());
        AVFrame* frame = av_frame_alloc();
        int samples = 0;
        while (samples < 44100 && chunks.Receive(frame) == 0)
            samples += frame->nb_samples;
        EXPECT_GE(samples, 44100);
        abort.store(true);
        const auto abortedAt = std::chrono::steady_clock::now();
        int rc = 0, after = 0;
        while ((rc = chunks.Receive(frame)) == 0)
            after += frame->nb_samples;
        EXPECT_EQ(rc, AVERROR_EXIT);
        // No more than the rest of the chunk being handed out.
        EXPECT_LE(after, 44100 / 2);
        EXPECT_LT(std::chrono::steady_clock::now() - abortedAt, std::chrono::milliseconds(500));
        av_frame_free(&frame);
    }
    avcodec_free_context(&dec);
    CloseMediaInput(fmt);
}

// A picture's measure is the same whether it was decoded whole or at an
// eighth of its size (each pixel then one 8x8 block's mean, as a decoder at
// that size gives it), and fine grain alone never counts as a picture.
TEST(PictureMeasure, APictureDecodedSmallerMeasuresAsTheWhole) {
    constexpr int kW = 720, kH = 576; // 90x72 blocks
    struct Case {
        const char* name;
        int (*luma)(int x, int y);
        bool lively, vivid;
    };
    const Case cases[] = {
        {"flat", [](int, int) { return 16; }, false, false},
        {"fine grain", [](int x, int y) { return 40 + (((x * 7 + y * 13) % 5) - 2) * 12; }, false,
         false},
        {"faint ramp", [](int x, int) { return 100 + x / 120; }, true, false},
        {"picture", [](int x, int y) { return (x / 40 + y / 30) % 2 ? 200 : 30; }, true, true},
    };
    const auto frame = [](int w, int h, auto&& luma) {
        AVFrame* f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        EXPECT_GE(av_frame_get_buffer(f, 0), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(luma(x, y));
        return f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVFrame* whole = frame(kW, kH, c.luma);
        AVFrame* small = frame(kW / 8, kH / 8, [&](int bx, int by) {
            int sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += c.luma(bx * 8 + x, by * 8 + y);
            return (sum + 32) / 64;
        });
        PictureTally a, b;
        b.shrink = 3;
        a.Add(*whole);
        b.Add(*small);
        EXPECT_EQ(a.measured, 1);
        EXPECT_EQ(a.lively, c.lively ? 1 : 0);
        EXPECT_EQ(a.vivid, c.vivid ? 1 : 0);
        EXPECT_EQ(b.lively, a.lively);
        EXPECT_EQ(b.vivid, a.vivid);
        av_frame_free(&whole);
        av_frame_free(&small);
    }
}
