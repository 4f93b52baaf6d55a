/*
 * Opens media files for reading under a deadline and an optional abort flag, which FFmpeg's
 * interrupt callback checks through state kept as the callback's opaque. OpenMediaInput first
 * checks that the path is a non-empty regular file, then tries FFmpeg's own readers. If that fails
 * on a file that looks like Ogg Vorbis, it retries through a WAV stream decoded by libvorbisfile.
 * Contexts opened here must be closed with CloseMediaInput, which frees that state after the
 * context. The stream pickers and the duration helper feed Probe, which sums a file up under a
 * five-second limit.
 */
#include "components/fennick/MediaProbe.h"

#include "components/fennick/PlainErrors.h"
#include "components/fennick/Upright.h"
#include "components/fennick/VorbisFallback.h"

#include <atomic>
#include <chrono>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace fennick {

namespace {

using Clock = std::chrono::steady_clock;

// Lives as the input's interrupt callback opaque until the context is closed.
struct InterruptState {
    // Pushed to time_point::max once stream info has been found, so that later reads are bounded
    // only by the abort flag.
    Clock::time_point deadline;
    const threads::AbortFlag* abort = nullptr;
    // The file as libvorbisfile reads it, when FFmpeg's own reader refused
    // it; freed with this state, after its format context.
    VorbisWavSourcePtr vorbis;
};

// A nonzero return makes FFmpeg's blocking call give up with AVERROR_EXIT. The abort flag is
// checked before the clock.
int Interrupted(void* opaque) {
    auto* s = static_cast<InterruptState*>(opaque);
    if (s->abort && s->abort->load(std::memory_order_relaxed))
        return 1;
    return Clock::now() > s->deadline ? 1 : 0;
}

// A stream counts only when this libavcodec build has a decoder for its codec.
bool Decodable(const AVStream* st) {
    return avcodec_find_decoder(st->codecpar->codec_id) != nullptr;
}

} // namespace

std::string AvError(int code) {
    // Zeroed so the result is a terminated string even when av_strerror writes nothing.
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

namespace {

// One attempt at opening: through FFmpeg's own readers, or, given a
// source, through the WAV stream that source makes of the file.
AVFormatContext* TryOpen(const std::string& path, VorbisWavSourcePtr source, const threads::AbortFlag* abortFlag,
                         double timeLimit, int& rc, std::string& error) {
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        rc = AVERROR(ENOMEM);
        error = "out of memory";
        return nullptr;
    }
    auto* state = new InterruptState;
    // For example, a timeLimit of 8.0 sets the deadline 8000 ms from now.
    state->deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(timeLimit * 1000));
    state->abort = static_cast<const threads::AbortFlag*>(abortFlag);
    ctx->interrupt_callback.callback = &Interrupted;
    ctx->interrupt_callback.opaque = state;
    const AVInputFormat* format = nullptr;
    // The source is moved into the state so that it outlives the custom I/O reading from it, and
    // the WAV demuxer is forced instead of probed.
    if (source) {
        ctx->pb = VorbisWavIo(*source);
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        format = av_find_input_format("wav");
        state->vorbis = std::move(source);
    }
    // Bounded probing: a damaged file cannot make the probe read for ever.
    AVDictionary* opts = nullptr;
    // The probe reads at most 10,000,000 bytes and analyzes at most 10,000,000 microseconds, which
    // is ten seconds.
    av_dict_set(&opts, "probesize", "10000000", 0);
    av_dict_set(&opts, "analyzeduration", "10000000", 0);
    rc = avformat_open_input(&ctx, path.c_str(), format, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        delete state;
        error = "cannot read \"" + path + "\": " + PlainOpenFailure(path, rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(ctx, nullptr);
    // Stream info found but no usable stream becomes AVERROR_INVALIDDATA, so rc is negative on
    // every failure path.
    if (rc < 0 || (BestAudioStream(ctx) < 0 && BestVideoStream(ctx) < 0)) {
        if (rc >= 0)
            rc = AVERROR_INVALIDDATA;
        error = "\"" + path + "\" holds no audio or video that can be decoded";
        CloseMediaInput(ctx);
        return nullptr;
    }
    // From here on the time limit no longer applies; only the abort flag does.
    state->deadline = Clock::time_point::max();
    return ctx;
}

} // namespace

AVFormatContext* OpenMediaInput(const std::string& path, std::string& error, const threads::AbortFlag* abortFlag,
                                double timeLimit) {
    struct stat sb {};
    // An empty path or a failed stat is reported as a missing file.
    if (path.empty() || ::stat(path.c_str(), &sb) != 0) {
        error = "cannot open \"" + path + "\": no such file";
        return nullptr;
    }
    // Directories, devices and zero-byte files are refused before FFmpeg touches them.
    if (!S_ISREG(sb.st_mode) || sb.st_size == 0) {
        error = "\"" + path + "\" is not a media file";
        return nullptr;
    }
    int rc = 0;
    AVFormatContext* ctx = TryOpen(path, nullptr, abortFlag, timeLimit, rc, error);
    // No retry after AVERROR_EXIT: the deadline has passed or abort is raised, so a second attempt
    // would stop at once.
    if (ctx || rc == AVERROR_EXIT || !LooksLikeOggVorbis(path))
        return ctx;
    // FFmpeg's Ogg reader is stricter than libvorbis about old encoders'
    // headers: what libvorbisfile plays is read through it instead.
    std::string ignored;
    // Its own reason is dropped; a failure here keeps the first attempt's error.
    VorbisWavSourcePtr vorbis = OpenVorbisWav(path, ignored);
    if (!vorbis)
        return nullptr; // FFmpeg's reason stands
    std::string fallbackError;
    // The fallback's error is discarded, so error still holds FFmpeg's reason if this attempt
    // fails too.
    ctx = TryOpen(path, std::move(vorbis), abortFlag, timeLimit, rc, fallbackError);
    return ctx;
}

void CloseMediaInput(AVFormatContext*& ctx) {
    if (!ctx)
        return;
    // Fetched before closing, since closing frees and nulls ctx. It is deleted afterwards so the
    // Vorbis source outlives the I/O that reads it.
    auto* state = static_cast<InterruptState*>(ctx->interrupt_callback.opaque);
    avformat_close_input(&ctx);
    delete state;
}

// The largest pixel area wins, and ties keep the earlier stream. For example, 1920x1080
// (2,073,600) beats 1280x720 (921,600).
int BestVideoStream(AVFormatContext* ctx) {
    int best = -1;
    std::int64_t bestArea = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC) || !Decodable(st) ||
            st->codecpar->width <= 0 || st->codecpar->height <= 0)
            continue;
        const std::int64_t area =
            static_cast<std::int64_t>(st->codecpar->width) * st->codecpar->height;
        if (area > bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

// Returns the first usable audio stream, not the best by any measure.
int BestAudioStream(AVFormatContext* ctx) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && Decodable(st) &&
            st->codecpar->sample_rate > 0 && st->codecpar->ch_layout.nb_channels > 0)
            return static_cast<int>(i);
    }
    return -1;
}

double ContainerDuration(AVFormatContext* ctx) {
    // ctx->duration is in AV_TIME_BASE units (microseconds). Stream durations are converted
    // through each stream's own time base. The result is 0 when neither is known.
    if (ctx->duration > 0 && ctx->duration != AV_NOPTS_VALUE)
        return ctx->duration / static_cast<double>(AV_TIME_BASE);
    double longest = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
            longest = std::max(longest, st->duration * av_q2d(st->time_base));
    }
    return longest;
}

ProbeResult Probe(const std::string& path) {
    ProbeResult r;
    std::string error;
    // No abort flag here; only the five-second limit bounds the probe.
    AVFormatContext* ctx = OpenMediaInput(path, error, nullptr, 5.0);
    if (!ctx) {
        r.error = error;
        return r;
    }
    r.duration = ContainerDuration(ctx);
    const int v = BestVideoStream(ctx);
    const int a = BestAudioStream(ctx);
    r.hasAudio = a >= 0;
    r.hasVideo = v >= 0;
    if (v >= 0) {
        AVStream* st = ctx->streams[v];
        r.width = st->codecpar->width;
        r.height = st->codecpar->height;
        // The size a player shows: a phone's portrait clip is tall.
        UprightSize(QuarterTurns(st), r.width, r.height);
        // frameRate stays 0 unless the guess has a positive numerator and denominator.
        const AVRational fr = av_guess_frame_rate(ctx, st, nullptr);
        if (fr.num > 0 && fr.den > 0)
            r.frameRate = av_q2d(fr);
    }
    // The negated test also catches NaN. Any unusable length resets every field, so a result
    // carrying an error has nothing else set.
    if (!(r.duration > 0) || !std::isfinite(r.duration)) {
        r = ProbeResult{};
        r.error = "the length of \"" + path + "\" cannot be read: the file is damaged or empty";
    }
    CloseMediaInput(ctx);
    return r;
}

} // namespace fennick
