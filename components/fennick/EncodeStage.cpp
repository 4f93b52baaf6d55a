#include "components/fennick/EncodeStage.h"

#include "components/fennick/Upright.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <system_error>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace fennick::stage {

namespace {

// Blocks of sound are small and many: the queue holds this many of them for
// each picture it may hold, so that the threads do not take turns at every
// block.
constexpr std::size_t kSoundPerPicture = 16;

AVSampleFormat PickSampleFormat(const AVCodec* codec) {
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_FLTP)
            return *f;
    return codec->sample_fmts[0];
}

// A lossless encoder is given samples as wide as the source's (24 bits in
// 32-bit words where the source has more than 16), so nothing is rounded.
void KeepSampleDepth(const AVCodecContext& dec, AVCodecContext& enc) {
    const AVSampleFormat packed = av_get_packed_sample_fmt(dec.sample_fmt);
    const int bits = dec.bits_per_raw_sample > 0   ? dec.bits_per_raw_sample
                     : packed == AV_SAMPLE_FMT_S32 ? 32
                                                   : 16;
    if (bits <= 16 || packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S16)
        return;
    if (packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL)
        return; // decoded from a lossy source: 16 bits hold all it has
    enc.sample_fmt = AV_SAMPLE_FMT_S32;
    enc.bits_per_raw_sample = std::min(bits, 24);
}

int PickSampleRate(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates)
        return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (std::abs(*r - wanted) < std::abs(best - wanted))
            best = *r;
    return best;
}

} // namespace

const AVCodec* Encoder::Find(const std::string& name, const char* kind) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        Fail(std::string("the ") + kind + " encoder " + name + " is not available");
    ctx_.reset(avcodec_alloc_context3(codec));
    if (!ctx_)
        Fail("out of memory");
    packet_ = NewPacket();
    return codec;
}

void Encoder::Open(const AVCodec* codec, const Options& options, const char* failure) {
    Dictionary opts(options);
    Check(avcodec_open2(ctx_.get(), codec, opts.Address()), failure);
}

VideoShape Encoder::OpenVideo(const VideoSettings& vs, const Source& source, bool globalHeader) {
    const AVCodec* codec = Find(vs.encoder, "video");
    VideoShape shape;
    AVRational rate{vs.rateNum, vs.rateDen};
    if (rate.num <= 0 || rate.den <= 0)
        rate = source.dec->framerate; // the source's own
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
        rate = AVRational{25, 1};
    if (vs.snapRate && codec->supported_framerates)
        rate =
            codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    shape.rate = rate;
    // The picture as it is shown: turned upright, in the shape its pixels give.
    const AVCodecContext* dec = source.dec.get();
    shape.turns = QuarterTurns(source.fmt->streams[source.stream]);
    shape.uprightWidth = dec->width;
    shape.uprightHeight = dec->height;
    UprightSize(shape.turns, shape.uprightWidth, shape.uprightHeight);
    shape.sar = dec->sample_aspect_ratio.num > 0 ? dec->sample_aspect_ratio : AVRational{1, 1};
    if (shape.turns % 2 == 1)
        shape.sar = av_inv_q(shape.sar);
    // No size asked for: the source's upright picture with square pixels.
    int wantWidth = vs.width, wantHeight = vs.height;
    if (wantWidth <= 0 || wantHeight <= 0) {
        wantHeight = shape.uprightHeight;
        wantWidth = static_cast<int>(std::lround(shape.uprightWidth * av_q2d(shape.sar)));
    }
    // Even sizes: every 4:2:0 encoder needs them.
    shape.width = std::max(2, wantWidth & ~1);
    shape.height = std::max(2, wantHeight & ~1);

    AVPixelFormat pix = vs.pixFmt.empty() ? AV_PIX_FMT_NONE : av_get_pix_fmt(vs.pixFmt.c_str());
    if (pix == AV_PIX_FMT_NONE)
        pix = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    shape.pix = pix;
    AVCodecContext* enc = ctx_.get();
    enc->width = shape.width;
    enc->height = shape.height;
    enc->pix_fmt = pix;
    enc->time_base = av_inv_q(rate);
    enc->framerate = rate;
    if (vs.displayAspectNum > 0 && vs.displayAspectDen > 0)
        av_reduce(&shape.outSar.num, &shape.outSar.den,
                  static_cast<std::int64_t>(vs.displayAspectNum) * shape.height,
                  static_cast<std::int64_t>(vs.displayAspectDen) * shape.width, 1000);
    enc->sample_aspect_ratio = shape.outSar;
    enc->thread_count = 0;
    if (vs.bitRate > 0)
        enc->bit_rate = vs.bitRate;
    if (vs.maxRate > 0)
        enc->rc_max_rate = vs.maxRate;
    if (vs.minRate > 0)
        enc->rc_min_rate = vs.minRate;
    if (vs.bufSize > 0)
        enc->rc_buffer_size = static_cast<int>(vs.bufSize);
    if (vs.gop > 0)
        enc->gop_size = vs.gop;
    if (vs.qscale > 0) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * vs.qscale;
    }
    if (globalHeader)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (pix == AV_PIX_FMT_YUVJ420P || pix == AV_PIX_FMT_YUVJ422P || pix == AV_PIX_FMT_YUVJ444P)
        enc->color_range = AVCOL_RANGE_JPEG;
    Open(codec, vs.options, "the video encoder refused the settings");
    return shape;
}

SoundShape Encoder::OpenAudio(const AudioSettings& as, const AVCodecContext* dec,
                              bool globalHeader) {
    const AVCodec* codec = Find(as.encoder, "audio");
    AVCodecContext* enc = ctx_.get();
    // Lossless keeps every channel (up to FLAC's eight); the others carry two.
    const int most = as.keepDepth ? 8 : 2;
    int channels =
        as.channels > 0 ? as.channels : (dec ? std::min(most, dec->ch_layout.nb_channels) : 2);
    channels = std::clamp(channels, 1, most);
    const int wantedRate = as.sampleRate > 0 ? as.sampleRate : (dec ? dec->sample_rate : 44100);
    const int rate = PickSampleRate(codec, wantedRate);
    enc->sample_fmt = PickSampleFormat(codec);
    if (!as.sampleFormat.empty())
        enc->sample_fmt = av_get_sample_fmt(as.sampleFormat.c_str());
    if (as.keepDepth && dec)
        KeepSampleDepth(*dec, *enc);
    enc->sample_rate = rate;
    if (as.keepDepth && dec && channels > 2 && dec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE &&
        dec->ch_layout.nb_channels == channels)
        Check(av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout), "out of memory");
    else
        av_channel_layout_default(&enc->ch_layout, channels);
    enc->time_base = AVRational{1, rate};
    enc->thread_count = 0;
    if (as.bitRate > 0)
        enc->bit_rate = as.bitRate;
    // MPEG audio at the half rates (16, 22.05, 24 kHz) goes up to 160 kbit/s
    // only: a higher rate asked for is the best there is.
    if (codec->id == AV_CODEC_ID_MP2 && rate < 32000)
        enc->bit_rate = std::min<std::int64_t>(enc->bit_rate, 160000);
    if (globalHeader)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Open(codec, as.options, "the audio encoder refused the settings");

    SoundShape shape;
    shape.format = enc->sample_fmt;
    shape.rate = rate;
    shape.channels = channels;
    // Fixed-size encoders get exactly their frame size; PCM gets large blocks.
    shape.variable =
        (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || enc->frame_size <= 0;
    shape.frame = shape.variable ? 4096 : enc->frame_size;
    shape.smallLast = codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    return shape;
}

bool EncodeThread::Start(std::size_t depth, const threads::AbortFlag* abort, Run run) {
    abort_ = abort;
    run_ = std::move(run);
    jobs_ = std::make_unique<threads::BoundedQueue<EncodeJob>>(
        std::vector<std::size_t>{depth, depth * kSoundPerPicture}, true);
    if (abort)
        jobs_->AbortOn(*abort);
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        jobs_.reset();
        return false;
    }
    return true;
}

void EncodeThread::Loop() {
    try {
        // Ends when all of it is encoded (closed), or stopped or aborted.
        while (std::optional<EncodeJob> job = jobs_->Pop()) {
            if (Raised(abort_))
                Fail("aborted");
            run_(*job);
        }
    } catch (const WriteError& e) {
        Failed(e.what);
    } catch (const std::bad_alloc&) {
        Failed("out of memory");
    }
}

void EncodeThread::Failed(std::string what) {
    {
        std::lock_guard lock(errorMutex_);
        error_ = std::move(what);
        failed_.store(true);
    }
    jobs_->Abort(); // a push waiting for room ends
}

void EncodeThread::Push(EncodeJob job, std::size_t lane) {
    // When the lane is full, this waits until the thread has taken half of
    // it; the queue is aborted when the thread fails or the write is aborted.
    if (!jobs_->Push(std::move(job), lane)) {
        CheckFailed();
        Fail("aborted");
    }
}

void EncodeThread::CheckFailed() {
    if (!failed_.load())
        return;
    std::lock_guard lock(errorMutex_);
    Fail(error_);
}

void EncodeThread::Finish() {
    if (!thread_.joinable())
        return;
    jobs_->Close();
    thread_.join();
    CheckFailed();
    if (Raised(abort_))
        Fail("aborted");
}

void EncodeThread::Stop() {
    if (thread_.joinable()) {
        jobs_->Abort();
        thread_.join();
    }
    jobs_.reset();
}

} // namespace fennick::stage
