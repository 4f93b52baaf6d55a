#include "components/fennick/MediaWriter.h"

#include "components/fennick/AvHandles.h"
#include "components/fennick/ChunkedDecode.h"
#include "components/fennick/MediaProbe.h"
#include "components/fennick/Overlay.h"
#include "components/fennick/PacketSpill.h"
#include "components/fennick/PlainErrors.h"
#include "platform/threads/AbortFlag.h"
#include "platform/threads/BoundedQueue.h"
#include "components/fennick/Upright.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace fennick {

std::string CreateTemporaryFor(const std::string& output, std::string& error,
                               files::HeldLock* lock) {
    const std::size_t slash = output.find_last_of('/');
    const std::string dir =
        slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    static constexpr char kSuffix[] = ".part";
    std::string path = dir + "." + name + ".XXXXXX" + kSuffix;
    // Those a killed write left here go first: they are locked by no one.
    files::SweepStaleTemporaries(dir, files::IsPartTemporary);
    const int fd = ::mkstemps(path.data(), sizeof kSuffix - 1);
    if (fd < 0) {
        error = "cannot create a file in \"" + (dir.empty() ? std::string(".") : dir) +
                "\": " + std::strerror(errno);
        return {};
    }
    // mkstemp makes the file private; the output gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Held while the write runs, so that no sweep takes the file for a dead
    // write's.
    if (lock)
        *lock = files::HeldLock(fd);
    else
        ::close(fd);
    return path;
}

namespace {

// Thrown inside the write to take the single cleanup path.
struct WriteError {
    std::string what;
};

// The highest sample rate a source may have: studio recordings go to
// 768 kHz.
constexpr int kMaxSourceRate = 768000;

[[noreturn]] void Fail(std::string what) {
    throw WriteError{std::move(what)};
}

void Check(int rc, const char* what) {
    if (rc < 0)
        Fail(PlainFailure(what, rc));
}

FramePtr NewFrame() {
    FramePtr f(av_frame_alloc());
    if (!f)
        Fail("out of memory");
    return f;
}

int OutputInterrupted(void* opaque) {
    const auto* flag = static_cast<const threads::AbortFlag*>(opaque);
    return flag && flag->load(std::memory_order_relaxed) ? 1 : 0;
}

// A demuxer and decoder for one stream of one input file, with its clip.
struct Source {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    int stream = -1;
    AVRational tb{1, 1};
    double origin = 0; // the container's start time, seconds
    double start = 0, stop = 0;
    bool demuxEnd = false, decoderEnd = false, cutEnd = false;
    // The clip runs to the end of the file (its stop, if any, is at or past
    // the container's length, which is only an estimate for some files).
    bool toEnd = false;
    AVPacket* pkt = nullptr;
    std::string path;
    int lastPacketError = 0; // the decoder's answer to the last packet it refused

    ~Source() {
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        CloseMediaInput(fmt);
    }

    // threads: the decoder's (0: as many as it likes). chunkable: a codec
    // that may be decoded in chunks on two threads gets no threads of its
    // own.
    void Open(const InputClip& clip, AVMediaType type, const threads::AbortFlag* abort,
              int threads = 0, bool chunkable = false) {
        std::string error;
        path = clip.path;
        fmt = OpenMediaInput(clip.path, error, abort);
        if (!fmt)
            Fail(error);
        stream = type == AVMEDIA_TYPE_VIDEO ? BestVideoStream(fmt) : BestAudioStream(fmt);
        if (stream < 0)
            return;
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (static_cast<int>(i) != stream)
                fmt->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = fmt->streams[stream];
        tb = st->time_base;
        origin = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time / double(AV_TIME_BASE) : 0;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        dec = avcodec_alloc_context3(codec);
        if (!dec)
            Fail("out of memory");
        Check(avcodec_parameters_to_context(dec, st->codecpar), "cannot set up the decoder");
        dec->pkt_timebase = st->time_base;
        dec->thread_count =
            chunkable && ChunkedDecode::SuitsCodec(st->codecpar->codec_id) ? 1 : threads;
        if (type == AVMEDIA_TYPE_VIDEO)
            dec->framerate = av_guess_frame_rate(fmt, st, nullptr);
        Check(avcodec_open2(dec, codec, nullptr), "cannot open the decoder");
        pkt = av_packet_alloc();
        if (!pkt)
            Fail("out of memory");

        start = std::max(0.0, clip.start);
        const double length = ContainerDuration(fmt);
        // A stop within a millisecond of the end is the end.
        toEnd = !(clip.stop > 0 && (length <= 0 || clip.stop < length - 1e-3));
        stop = toEnd ? length : clip.stop;
        // Land before the cut; frames before it are decoded and dropped.
        if (start > 0)
            SeekTo(start - (type == AVMEDIA_TYPE_VIDEO ? 0.0 : 0.5));
    }

    // Decoding goes on from the last keyframe at or before seconds.
    void SeekTo(double seconds) {
        const std::int64_t ts = static_cast<std::int64_t>((seconds + origin) * AV_TIME_BASE);
        if (avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0) >= 0)
            avcodec_flush_buffers(dec);
    }

    // Sends the next packet of the stream to the decoder (or the end).
    void Feed() {
        while (!demuxEnd) {
            const int rc = av_read_frame(fmt, pkt);
            if (rc == AVERROR_EXIT)
                Fail("aborted");
            if (rc < 0) {
                demuxEnd = true;
                avcodec_send_packet(dec, nullptr);
                return;
            }
            if (pkt->stream_index != stream) {
                av_packet_unref(pkt);
                continue;
            }
            const int sent = avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
            // A damaged packet is skipped, as players do.
            if (sent == AVERROR(ENOMEM))
                Fail("out of memory");
            if (sent < 0 && sent != AVERROR(EAGAIN))
                lastPacketError = sent;
            return;
        }
    }

    double Seconds(std::int64_t ts) const { return ts * av_q2d(tb) - origin; }
};

// A video output keeps its source's title and date where its container has
// room for them (ASF, AVI); the container's own entries come before the
// stream's. ASF readers look for the year under its own name.
void KeepTitleAndDate(const Source& from, AVFormatContext* out) {
    const bool asf = std::strcmp(out->oformat->name, "asf") == 0;
    for (const char* key : {"title", "date"}) {
        const AVDictionaryEntry* e = av_dict_get(from.fmt->metadata, key, nullptr, 0);
        if (!e)
            e = av_dict_get(from.fmt->streams[from.stream]->metadata, key, nullptr, 0);
        const bool year = asf && std::strcmp(key, "date") == 0;
        if (e && *e->value)
            av_dict_set(&out->metadata, year ? "WM/Year" : key, e->value, 0);
    }
}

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

// The encoder's buffer model and the like, for muxers that write them
// (the MPEG program stream's buffer sizes).
void CopyCodedSideData(const AVCodecContext* enc, AVStream* st) {
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = enc->coded_side_data[i];
        std::uint8_t* dst = av_stream_new_side_data(st, sd.type, sd.size);
        if (!dst)
            Fail("out of memory");
        std::memcpy(dst, sd.data, sd.size);
    }
}

class Writer {
public:
    Writer(const WritePlan& plan, const WriteHooks& hooks) : plan_(plan), hooks_(hooks) {}
    ~Writer() { Cleanup(); }

    void Run();
    // Makes the video of frames [first, end of clip) only, putting its
    // packets (in the encoder's time base) into spill: the later stretch of
    // a write encoded in two (see WritePlan::videoParts); its hooks' abort
    // ends it early.
    // Its encoder starts at frame warm (a keyframe interval before first)
    // and the packets before first are dropped, so that its rate control
    // has found its pace by the stretch (a fresh one spends too much at
    // first).
    void RunLaterStretch(std::int64_t first, std::int64_t warm, PacketSpill* spill);

private:
    struct Partner;
    // ---- set-up ------------------------------------------------------------
    void OpenInputs();
    void OpenOutput();
    void SetUpVideo();
    void SetUpAudio();
    // ---- the video path ----------------------------------------------------
    bool StepVideo();
    void PushVideoFrame(AVFrame* frame);
    void EmitVideo(AVFrame* frame);
    // ---- the audio path ----------------------------------------------------
    bool StepAudio();
    void PushAudioFrame(AVFrame* frame);
    void EmitAudio(AVFrame* frame);
    void EmitSilence(int samples);
    // ---- encoding ------------------------------------------------------------
    // Hands a frame over to be encoded (null: the end of its stream), through
    // the queue to the encoding thread when there is one.
    void Submit(AVCodecContext* enc, AVStream* st, FramePtr frame);
    // Encodes a frame (null: flushes). Its packets are muxed, or with
    // queued passed on to the encoding thread to be muxed there.
    void Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame, bool queued = false);
    // Muxes a packet of enc (in its time base) into st, or puts it into the
    // spill as a later stretch's writer.
    void Mux(AVCodecContext* enc, AVStream* st, AVPacket* packet);
    void StartEncoder();
    void EncoderLoop();
    void EncoderFailed(std::string what);
    void CheckEncoder();
    void FinishEncoder();
    void StopEncoder();
    void Progress(bool force);
    void Cleanup();
    // ---- the video in two stretches --------------------------------------------
    void StartPartner();
    bool StepPartner();
    void StopPartner();
    std::int64_t VideoEncoded() const;
    // ---- the sound decoded on two threads ---------------------------------------
    bool ChunksWanted() const;
    void StartChunkedDecode();

    bool Aborted() const { return hooks_.abort && hooks_.abort->load(std::memory_order_relaxed); }

    const WritePlan& plan_;
    const WriteHooks& hooks_;
    std::string temp_;
    files::HeldLock tempLock_;

    std::unique_ptr<Source> vsrc_, asrc_;
    AVFormatContext* out_ = nullptr;

    // Video.
    AVCodecContext* venc_ = nullptr;
    AVStream* vst_ = nullptr;
    AVFilterGraph* vgraph_ = nullptr;
    AVFilterContext* vin_ = nullptr;
    AVFilterContext* vout_ = nullptr;
    SwsContext* sws_ = nullptr;
    FramePtr vlast_, vheld_;
    AVPixelFormat convPix_ = AV_PIX_FMT_NONE; // the encoder's, when sws_ converts to it
    int convWidth_ = 0, convHeight_ = 0;
    AVRational vrate_{25, 1};
    std::int64_t vframes_ = 0, vtotal_ = 0;
    bool vdone_ = true, vgraphEnd_ = false;
    bool encPixIsWorking_ = true, fullRange_ = false;

    // Audio.
    AVCodecContext* aenc_ = nullptr;
    AVStream* ast_ = nullptr;
    AVFilterGraph* agraph_ = nullptr;
    AVFilterContext* ain_ = nullptr;
    AVFilterContext* aout_ = nullptr;
    std::int64_t asamples_ = 0, atotal_ = 0;
    // Frames the sound's decoder gave (none: a file whose every packet was
    // refused, such as PCM under an MP3 header).
    std::int64_t adecoded_ = 0;
    std::int64_t aclipFirst_ = 0, aclipEnd_ = 0, anext_ = -1;
    int ainRate_ = 0, aframe_ = 0;
    // The encoder's sound format, read here rather than from the encoder,
    // which belongs to the encoding thread once the write runs.
    AVSampleFormat aencFmt_ = AV_SAMPLE_FMT_NONE;
    int aencRate_ = 0, aencChannels_ = 0;
    bool adone_ = true, agraphEnd_ = false;
    // The sound ends where the source's does (see SetUpAudio); and the
    // encoder takes a short last frame as it is.
    bool soundToEnd_ = false, shortLastFrame_ = false;

    double total_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
    AVPacket* opkt_ = nullptr;
    // The sound's packets when it is encoded on this thread (see Submit).
    AVPacket* apkt_ = nullptr;

    // The encoding thread and its queue. Once the thread runs, the encoders,
    // the output streams and the muxer are its own until it is joined.
    struct EncodeJob {
        AVCodecContext* enc = nullptr;
        AVStream* st = nullptr;
        FramePtr frame; // null: the end of the stream
        // Instead of a frame: a packet encoded elsewhere (in the encoder's
        // time base), to be muxed as it is.
        PacketPtr packet;
        bool videoEnd = false; // the video is complete (after such packets)
    };
    void SubmitJob(EncodeJob job);
    // Does what a job asks, on the thread that calls it.
    void RunJob(EncodeJob& job);
    // A job for an encoded packet of enc, with an empty packet to fill.
    static EncodeJob PacketJob(AVCodecContext* enc, AVStream* st);
    std::thread encoder_;
    // Jobs for the encoding thread, in one order; the video and the sound
    // each have their own bound (see SubmitJob). Aborted by the write's
    // abort and by a failure of the encoding thread.
    std::unique_ptr<threads::BoundedQueue<EncodeJob>> jobs_;
    std::mutex encoderErrorMutex_;
    std::string encoderError_; // under encoderErrorMutex_
    std::atomic<bool> encoderFailed_{false};
    // What the encoders have been given, for the progress reports.
    std::atomic<std::int64_t> vencoded_{0}, aencoded_{0};
    std::atomic<bool> vflushed_{false}, aflushed_{false};

    // The later stretch of the video, made at once by a writer of its own.
    std::unique_ptr<Partner> partner_;
    std::int64_t splitAt_ = 0; // its first frame; 0: no second stretch
    bool handedOver_ = false;  // this writer's own encoder has ended at splitAt_
    // As the later stretch's writer: its first frame, where its packets go,
    // and what ends it early besides the abort.
    std::int64_t stretchFirst_ = 0, warmFirst_ = 0;
    PacketSpill* spillOut_ = nullptr;
    bool positioned_ = false;
    // Set while the video comes in two stretches: the end of this writer's
    // own encoder is not the end of the video.
    std::atomic<bool> vsplit_{false};
    double lastPosition_ = 0;

    // The sound of a write without a picture, decoded on two threads (see
    // WritePlan::audioParts); null: by the source's decoder alone.
    std::unique_ptr<ChunkedDecode> achunks_;
    bool chunksWanted_ = false; // decided once, before the decoder opens
};

struct Writer::Partner {
    WritePlan plan;
    WriteHooks hooks;
    PacketSpill spill;
    // The later stretch's own abort: raised by StopPartner and by the
    // write's abort, which it follows through follow.
    threads::AbortFlag stop;
    threads::AbortFlag::Waker follow;
    std::atomic<bool> failed{false};
    std::int64_t warmFrames = 0;
    std::unique_ptr<Writer> writer;
    std::thread thread;
};

// Encoders that may make a stretch of a stream on their own: no threads of
// their own, no B-frames, every picture in one packet, and streams that join
// at a keyframe.
bool EncodesInStretches(const AVCodecContext* enc) {
    static constexpr const char* kNames[] = {"wmv1", "wmv2", "msmpeg4v2", "msmpeg4"};
    return enc && enc->codec && enc->max_b_frames == 0 &&
           std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* name) { return std::strcmp(enc->codec->name, name) == 0; });
}

bool IsPcm(AVCodecID id) {
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// Chunks of sound decoded by turns when that is forced (for tests): short,
// so that a short clip has many.
constexpr double kForcedChunkSeconds = 0.25;

// Blocks of sound are small and many: the queue holds this many of them for
// each picture it may hold, so that the threads do not take turns at every
// block.
constexpr std::size_t kSoundPerPicture = 16;

void Writer::OpenInputs() {
    const threads::AbortFlag* abort = hooks_.abort;
    if (plan_.writeVideo) {
        if (!plan_.videoIn)
            Fail("no video input has been set");
        vsrc_ = std::make_unique<Source>();
        // A later stretch's writer shares the cores with the first writer's
        // threads: one thread each for its decoder and filters is enough.
        vsrc_->Open(*plan_.videoIn, AVMEDIA_TYPE_VIDEO, abort, spillOut_ ? 1 : 0);
        if (vsrc_->stream < 0)
            Fail("\"" + plan_.videoIn->path + "\" has no video");
        if (vsrc_->stop - vsrc_->start <= 0)
            Fail("the video clip is empty");
    }
    if (plan_.writeAudio) {
        const InputClip* clip = plan_.audioIn ? &*plan_.audioIn : nullptr;
        if (!clip && plan_.videoIn)
            clip = &*plan_.videoIn;
        if (!clip)
            Fail("no audio input has been set");
        asrc_ = std::make_unique<Source>();
        chunksWanted_ = ChunksWanted();
        asrc_->Open(*clip, AVMEDIA_TYPE_AUDIO, abort, 0, chunksWanted_);
        if (asrc_->stream < 0) {
            if (!plan_.writeVideo)
                Fail("\"" + clip->path + "\" has no sound");
            asrc_.reset(); // no sound: silence or a video-only file
        } else if (asrc_->stop - asrc_->start <= 0) {
            Fail("the audio clip is empty");
        }
    }
    total_ = vsrc_ ? vsrc_->stop - vsrc_->start : asrc_->stop - asrc_->start;
}

void Writer::OpenOutput() {
    Check(avformat_alloc_output_context2(&out_, nullptr, plan_.format.c_str(), temp_.c_str()),
          "cannot create the output");
    if (plan_.maxDelay >= 0)
        out_->max_delay = static_cast<int>(plan_.maxDelay);
    if (vsrc_)
        SetUpVideo();
    if (plan_.writeAudio && (asrc_ || !vsrc_ || plan_.silenceWithoutAudio))
        SetUpAudio();

    AVIOInterruptCB cb{&OutputInterrupted, const_cast<threads::AbortFlag*>(hooks_.abort)};
    // The file protocol named outright: the name is opened as the bytes it is,
    // whatever it holds.
    const int rc = avio_open2(&out_->pb, ("file:" + temp_).c_str(), AVIO_FLAG_WRITE, &cb, nullptr);
    if (rc < 0)
        Fail("cannot create \"" + temp_ + "\": " + PlainAvError(rc));
    if (vsrc_)
        KeepTitleAndDate(*vsrc_, out_);
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : plan_.muxOptions)
        av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    const int hrc = avformat_write_header(out_, &opts);
    av_dict_free(&opts);
    Check(hrc, "cannot write the file header");
}

void Writer::SetUpVideo() {
    const VideoSettings& vs = plan_.video;
    const AVCodec* codec = avcodec_find_encoder_by_name(vs.encoder.c_str());
    if (!codec)
        Fail("the video encoder " + vs.encoder + " is not available");
    venc_ = avcodec_alloc_context3(codec);
    if (!venc_)
        Fail("out of memory");

    AVRational rate{vs.rateNum, vs.rateDen};
    if (rate.num <= 0 || rate.den <= 0)
        rate = vsrc_->dec->framerate; // the source's own
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
        rate = AVRational{25, 1};
    if (vs.snapRate && codec->supported_framerates)
        rate =
            codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    vrate_ = rate;
    // The picture as it is shown: turned upright, in the shape its pixels give.
    const AVCodecContext* dec = vsrc_->dec;
    const int turns = QuarterTurns(vsrc_->fmt->streams[vsrc_->stream]);
    int uprightWidth = dec->width, uprightHeight = dec->height;
    UprightSize(turns, uprightWidth, uprightHeight);
    AVRational sar = dec->sample_aspect_ratio.num > 0 ? dec->sample_aspect_ratio : AVRational{1, 1};
    if (turns % 2 == 1)
        sar = av_inv_q(sar);
    // No size asked for: the source's upright picture with square pixels.
    int wantWidth = vs.width, wantHeight = vs.height;
    if (wantWidth <= 0 || wantHeight <= 0) {
        wantHeight = uprightHeight;
        wantWidth = static_cast<int>(std::lround(uprightWidth * av_q2d(sar)));
    }
    // Even sizes: every 4:2:0 encoder needs them.
    const int width = std::max(2, wantWidth & ~1);
    const int height = std::max(2, wantHeight & ~1);

    AVPixelFormat pix = vs.pixFmt.empty() ? AV_PIX_FMT_NONE : av_get_pix_fmt(vs.pixFmt.c_str());
    if (pix == AV_PIX_FMT_NONE)
        pix = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    venc_->width = width;
    venc_->height = height;
    venc_->pix_fmt = pix;
    venc_->time_base = av_inv_q(rate);
    venc_->framerate = rate;
    AVRational outSar{1, 1};
    if (vs.displayAspectNum > 0 && vs.displayAspectDen > 0)
        av_reduce(&outSar.num, &outSar.den, static_cast<std::int64_t>(vs.displayAspectNum) * height,
                  static_cast<std::int64_t>(vs.displayAspectDen) * width, 1000);
    venc_->sample_aspect_ratio = outSar;
    venc_->thread_count = 0;
    if (vs.bitRate > 0)
        venc_->bit_rate = vs.bitRate;
    if (vs.maxRate > 0)
        venc_->rc_max_rate = vs.maxRate;
    if (vs.minRate > 0)
        venc_->rc_min_rate = vs.minRate;
    if (vs.bufSize > 0)
        venc_->rc_buffer_size = static_cast<int>(vs.bufSize);
    if (vs.gop > 0)
        venc_->gop_size = vs.gop;
    if (vs.qscale > 0) {
        venc_->flags |= AV_CODEC_FLAG_QSCALE;
        venc_->global_quality = FF_QP2LAMBDA * vs.qscale;
    }
    if (out_->oformat->flags & AVFMT_GLOBALHEADER)
        venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (pix == AV_PIX_FMT_YUVJ420P || pix == AV_PIX_FMT_YUVJ422P || pix == AV_PIX_FMT_YUVJ444P)
        venc_->color_range = AVCOL_RANGE_JPEG;
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : vs.options)
        av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    const int rc = avcodec_open2(venc_, codec, &opts);
    av_dict_free(&opts);
    Check(rc, "the video encoder refused the settings");

    vst_ = avformat_new_stream(out_, nullptr);
    if (!vst_)
        Fail("out of memory");
    Check(avcodec_parameters_from_context(vst_->codecpar, venc_), "cannot set up the video stream");
    vst_->time_base = venc_->time_base;
    CopyCodedSideData(venc_, vst_);
    vst_->avg_frame_rate = rate;
    vst_->sample_aspect_ratio = venc_->sample_aspect_ratio;
    if (vs.codecTag.size() == 4)
        vst_->codecpar->codec_tag =
            MKTAG(vs.codecTag[0], vs.codecTag[1], vs.codecTag[2], vs.codecTag[3]);

    // The graph: the fit, ending in 4:2:0 where the picture is laid over,
    // and the frame rate before it where the rate drops frames (so they are
    // never scaled) and after it where the rate repeats them (so each
    // picture is scaled once). The frames that come out are the same.
    vgraph_ = avfilter_graph_alloc();
    if (!vgraph_)
        Fail("out of memory");
    // The scaler works in slices, one thread for each core; the rest of the
    // chain is cheap.
    vgraph_->nb_threads = spillOut_ ? 1 : 0;
    char args[512];
    const AVRational storedSar = turns % 2 == 1 ? av_inv_q(sar) : sar;
    std::snprintf(args, sizeof args,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", dec->width,
                  dec->height, dec->pix_fmt, vsrc_->tb.num, vsrc_->tb.den, storedSar.num,
                  storedSar.den);
    Check(avfilter_graph_create_filter(&vin_, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                       vgraph_),
          "cannot set up the video filters");
    Check(avfilter_graph_create_filter(&vout_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                       nullptr, vgraph_),
          "cannot set up the video filters");

    fullRange_ = pix == AV_PIX_FMT_YUVJ420P;
    const AVPixelFormat work = fullRange_ ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    encPixIsWorking_ = pix == work;
    std::string chain;
    char buf[512];
    char fps[64];
    std::snprintf(fps, sizeof fps, "fps=fps=%d/%d:round=near", rate.num, rate.den);
    const bool repeats =
        dec->framerate.num > 0 && dec->framerate.den > 0 && av_cmp_q(rate, dec->framerate) > 0;
    if (!repeats)
        (chain += fps) += ',';
    chain += UprightFilters(turns);
    // The fit is worked out on the shapes the pictures are shown in: the
    // source's pixels and the output's need not be square (disc formats).
    const int fit = plan_.videoIn->fit;
    const double srcAspect = uprightWidth * av_q2d(sar) / uprightHeight;
    const double dstAspect = width * av_q2d(outSar) / height;
    const auto even = [](double v) {
        return std::max(2, static_cast<int>(std::lround(v / 2)) * 2);
    };
    if (fit == 2 || fit == 3) {
        // Keep: the whole picture inside, bars around; crop: the frame
        // filled, the overhang cut off.
        const bool wider = srcAspect > dstAspect;
        int sw = width, sh = height;
        if (wider == (fit == 2))
            sh = even(height * dstAspect / srcAspect);
        else
            sw = even(width * srcAspect / dstAspect);
        if (fit == 2) {
            sw = std::min(sw, width);
            sh = std::min(sh, height);
            std::snprintf(buf, sizeof buf, "scale=w=%d:h=%d,pad=w=%d:h=%d:x=%d:y=%d:color=black,",
                          sw, sh, width, height, (width - sw) / 4 * 2, (height - sh) / 4 * 2);
        } else {
            sw = std::max(sw, width);
            sh = std::max(sh, height);
            std::snprintf(buf, sizeof buf, "scale=w=%d:h=%d,crop=w=%d:h=%d,", sw, sh, width,
                          height);
        }
    } else {
        std::snprintf(buf, sizeof buf, "scale=w=%d:h=%d,", width, height);
    }
    chain += buf;
    std::snprintf(buf, sizeof buf, "setsar=%d/%d,", outSar.num, outSar.den);
    chain += buf;
    chain += "format=pix_fmts=";
    chain += av_get_pix_fmt_name(work);
    if (repeats)
        (chain += ',') += fps;

    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = vin_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = vout_;
    int prc = avfilter_graph_parse_ptr(vgraph_, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    Check(prc, "cannot set up the video filters");
    Check(avfilter_graph_config(vgraph_, nullptr), "cannot set up the video filters");

    if (!encPixIsWorking_) {
        sws_ = sws_getContext(width, height, work, width, height, pix, SWS_BICUBIC, nullptr,
                              nullptr, nullptr);
        if (!sws_)
            Fail("cannot convert to the encoder's pixel format");
        convPix_ = pix;
        convWidth_ = width;
        convHeight_ = height;
    }
    vtotal_ = std::max<std::int64_t>(1, std::llround(total_ * av_q2d(rate)));
    vdone_ = false;
}

void Writer::SetUpAudio() {
    const AudioSettings& as = plan_.audio;
    const AVCodec* codec = avcodec_find_encoder_by_name(as.encoder.c_str());
    if (!codec)
        Fail("the audio encoder " + as.encoder + " is not available");
    aenc_ = avcodec_alloc_context3(codec);
    if (!aenc_)
        Fail("out of memory");
    const AVCodecContext* dec = asrc_ ? asrc_->dec : nullptr;
    // Lossless keeps every channel (up to FLAC's eight); the others carry two.
    const int most = as.keepDepth ? 8 : 2;
    int channels =
        as.channels > 0 ? as.channels : (dec ? std::min(most, dec->ch_layout.nb_channels) : 2);
    channels = std::clamp(channels, 1, most);
    const int wantedRate = as.sampleRate > 0 ? as.sampleRate : (dec ? dec->sample_rate : 44100);
    const int rate = PickSampleRate(codec, wantedRate);
    aenc_->sample_fmt = PickSampleFormat(codec);
    if (!as.sampleFormat.empty())
        aenc_->sample_fmt = av_get_sample_fmt(as.sampleFormat.c_str());
    if (as.keepDepth && dec)
        KeepSampleDepth(*dec, *aenc_);
    aenc_->sample_rate = rate;
    if (as.keepDepth && dec && channels > 2 && dec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE &&
        dec->ch_layout.nb_channels == channels)
        Check(av_channel_layout_copy(&aenc_->ch_layout, &dec->ch_layout), "out of memory");
    else
        av_channel_layout_default(&aenc_->ch_layout, channels);
    aencFmt_ = aenc_->sample_fmt;
    aencRate_ = rate;
    aencChannels_ = channels;
    aenc_->time_base = AVRational{1, rate};
    aenc_->thread_count = 0;
    if (as.bitRate > 0)
        aenc_->bit_rate = as.bitRate;
    // MPEG audio at the half rates (16, 22.05, 24 kHz) goes up to 160 kbit/s
    // only: a higher rate asked for is the best there is.
    if (codec->id == AV_CODEC_ID_MP2 && rate < 32000)
        aenc_->bit_rate = std::min<std::int64_t>(aenc_->bit_rate, 160000);
    if (out_->oformat->flags & AVFMT_GLOBALHEADER)
        aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : as.options)
        av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    const int orc = avcodec_open2(aenc_, codec, &opts);
    av_dict_free(&opts);
    Check(orc, "the audio encoder refused the settings");
    ast_ = avformat_new_stream(out_, nullptr);
    if (!ast_)
        Fail("out of memory");
    Check(avcodec_parameters_from_context(ast_->codecpar, aenc_), "cannot set up the audio stream");
    ast_->time_base = aenc_->time_base;
    CopyCodedSideData(aenc_, ast_);

    // Fixed-size encoders get exactly their frame size; PCM gets large blocks.
    const bool variable =
        (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || aenc_->frame_size <= 0;
    aframe_ = variable ? 4096 : aenc_->frame_size;
    atotal_ = std::llround(total_ * rate);
    // An encoder's delay (the samples it puts before the first input sample)
    // is written as a negative start time where the container has one. AVI
    // times its sound by the count of samples only, so there the delay would
    // make the sound late: the same number of samples is cut from the start
    // of the clip instead, and the sound decodes in step with the picture.
    int lead = 0;
    if (plan_.format == "avi" && aenc_->initial_padding > 0)
        lead = static_cast<int>(std::min<std::int64_t>(aenc_->initial_padding, atotal_));
    atotal_ -= lead;
    adone_ = false;
    if (!asrc_)
        return; // silence only

    ainRate_ = dec->sample_rate;
    // A header's rate far beyond any recording's (a damaged or hostile
    // file) would be resampled to nothing after a long wait.
    if (ainRate_ <= 0 || ainRate_ > kMaxSourceRate)
        Fail("the sound of \"" + asrc_->path + "\" says it has " + std::to_string(ainRate_) +
             " samples a second, which no recording has: the file is damaged");
    aclipFirst_ = std::llround(asrc_->start * ainRate_);
    aclipEnd_ = std::llround(asrc_->stop * ainRate_);
    // Sound alone to the end of its file ends where the sound does: the
    // container's length is an estimate for some files (an MP3 without a
    // frame count, or one whose count includes the encoder's padding), and
    // neither silence after the sound nor a cut before its end is wanted.
    // With a picture, the sound keeps to the clip's length.
    if (!vsrc_ && asrc_->toEnd) {
        soundToEnd_ = true;
        aclipEnd_ = std::numeric_limits<std::int64_t>::max();
        shortLastFrame_ = variable || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    }

    agraph_ = avfilter_graph_alloc();
    if (!agraph_)
        Fail("out of memory");
    agraph_->nb_threads = 1;
    char layout[128] = {};
    AVChannelLayout inLayout{};
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, dec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &dec->ch_layout);
    av_channel_layout_describe(&inLayout, layout, sizeof layout);
    av_channel_layout_uninit(&inLayout);
    char args[512];
    std::snprintf(args, sizeof args,
                  "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", ainRate_,
                  ainRate_, av_get_sample_fmt_name(dec->sample_fmt), layout);
    Check(avfilter_graph_create_filter(&ain_, avfilter_get_by_name("abuffer"), "in", args, nullptr,
                                       agraph_),
          "cannot set up the audio filters");
    Check(avfilter_graph_create_filter(&aout_, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                       nullptr, agraph_),
          "cannot set up the audio filters");
    char outLayout[128] = {};
    av_channel_layout_describe(&aenc_->ch_layout, outLayout, sizeof outLayout);
    char chain[512];
    int used =
        std::snprintf(chain, sizeof chain,
                      "aresample=%d,aformat=sample_fmts=%s:sample_rates=%d:channel_layouts=%s",
                      rate, av_get_sample_fmt_name(aenc_->sample_fmt), rate, outLayout);
    if (lead > 0 && used > 0 && used < static_cast<int>(sizeof chain))
        std::snprintf(chain + used, sizeof chain - used, ",atrim=start_sample=%d", lead);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = ain_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = aout_;
    const int prc = avfilter_graph_parse_ptr(agraph_, chain, &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    Check(prc, "cannot set up the audio filters");
    Check(avfilter_graph_config(agraph_, nullptr), "cannot set up the audio filters");
    av_buffersink_set_frame_size(aout_, aframe_);
}

// ---- video -------------------------------------------------------------------

void Writer::PushVideoFrame(AVFrame* frame) {
    Source& s = *vsrc_;
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) {
        // No timing at all: take frames in order at the source's rate.
        ts = 0;
    }
    const double t = s.Seconds(ts);
    const std::int64_t startTs =
        static_cast<std::int64_t>(std::llround((s.start + s.origin) / av_q2d(s.tb)));
    if (t >= s.stop - 1e-6) {
        s.cutEnd = true;
        return;
    }
    if (t < s.start - 1e-6) {
        // Before the cut: keep it, the last one shows at the clip's start.
        if (!vheld_)
            vheld_ = NewFrame();
        av_frame_unref(vheld_.get());
        av_frame_move_ref(vheld_.get(), frame);
        return;
    }
    if (vheld_ && vheld_->buf[0]) {
        if (t > s.start + 1e-6) {
            vheld_->pts = 0;
            Check(av_buffersrc_add_frame(vin_, vheld_.get()), "video filters");
        }
        av_frame_unref(vheld_.get());
    }
    frame->pts = ts - startTs;
    Check(av_buffersrc_add_frame_flags(vin_, frame, 0), "video filters");
}

bool Writer::StepVideo() {
    if (splitAt_ > 0 && vframes_ >= splitAt_)
        return StepPartner();
    FramePtr frame = NewFrame();
    for (;;) {
        const int rc = av_buffersink_get_frame(vout_, frame.get());
        if (rc >= 0) {
            EmitVideo(frame.get());
            return true;
        }
        if (rc == AVERROR_EOF) {
            if (vframes_ == 0)
                Fail("no picture of \"" + plan_.videoIn->path + "\" could be decoded for the clip");
            // The source ended before the clip did: hold the last picture (up
            // to the later stretch, which holds it from there).
            const std::int64_t end = splitAt_ > 0 ? splitAt_ : vtotal_;
            while (vframes_ < end && vlast_)
                EmitVideo(nullptr);
            if (splitAt_ > 0)
                return true;
            if (!vdone_) {
                vdone_ = true;
                Submit(venc_, vst_, nullptr);
            }
            return true;
        }
        if (rc != AVERROR(EAGAIN))
            Check(rc, "video filters");
        Source& s = *vsrc_;
        if (s.decoderEnd || s.cutEnd) {
            if (!vgraphEnd_) {
                if (vheld_ && vheld_->buf[0]) {
                    vheld_->pts = 0;
                    Check(av_buffersrc_add_frame(vin_, vheld_.get()), "video filters");
                }
                Check(av_buffersrc_add_frame(vin_, nullptr), "video filters");
                vgraphEnd_ = true;
            }
            continue;
        }
        // Decode until a frame comes out, then filter it.
        FramePtr decoded = NewFrame();
        for (;;) {
            const int drc = avcodec_receive_frame(s.dec, decoded.get());
            if (drc >= 0) {
                PushVideoFrame(decoded.get());
                break;
            }
            if (drc == AVERROR_EOF) {
                s.decoderEnd = true;
                break;
            }
            if (drc != AVERROR(EAGAIN))
                Check(drc, "cannot decode the video");
            if (Aborted())
                Fail("aborted");
            s.Feed();
        }
    }
}

void Writer::EmitVideo(AVFrame* frame) {
    if (vframes_ >= vtotal_) {
        if (!vdone_) {
            vdone_ = true;
            Submit(venc_, vst_, nullptr);
        }
        return;
    }
    if (spillOut_ && !positioned_) {
        // A later stretch's first picture tells where decoding landed: at or
        // before the stretch's first frame, or the stretch cannot be made.
        if (!frame || frame->pts == AV_NOPTS_VALUE || frame->pts > warmFirst_)
            Fail("the video could not be picked up at frame " + std::to_string(stretchFirst_));
        positioned_ = true;
        vframes_ = std::max<std::int64_t>(0, frame->pts);
        spillOut_->MarkReady();
    }
    if (frame) {
        if (!vlast_)
            vlast_ = NewFrame();
        av_frame_unref(vlast_.get());
        Check(av_frame_ref(vlast_.get(), frame), "out of memory");
        av_frame_unref(frame);
    }
    if (spillOut_ && vframes_ < warmFirst_) {
        ++vframes_; // before the stretch: made by the other writer
        return;
    }
    // The fps filter repeats pictures by reference: the overlay goes on a copy.
    AVFrame* pic = vlast_.get();
    std::shared_ptr<const OverlayImage> overlay = hooks_.overlay ? hooks_.overlay() : nullptr;
    FramePtr blended;
    if (overlay) {
        blended = NewFrame();
        Check(av_frame_ref(blended.get(), pic), "out of memory");
        Check(av_frame_make_writable(blended.get()), "out of memory");
        BlendOverlay(*overlay, blended.get(), fullRange_);
        pic = blended.get();
    }
    // The encoder gets a frame of its own: it may still hold the one before
    // while the next is made.
    FramePtr job;
    if (sws_) {
        job = NewFrame();
        job->format = convPix_;
        job->width = convWidth_;
        job->height = convHeight_;
        Check(av_frame_get_buffer(job.get(), 0), "out of memory");
        sws_scale(sws_, pic->data, pic->linesize, 0, pic->height, job->data, job->linesize);
    } else if (blended) {
        job = std::move(blended);
    } else {
        job = NewFrame();
        Check(av_frame_ref(job.get(), pic), "out of memory");
    }
    // A later stretch's encoder counts from 0 as any encoder does (its rate
    // control spends by the frame number); its packets get their place back
    // as they are kept.
    job->pts = vframes_++ - warmFirst_;
    // A later stretch begins with a keyframe whatever its warm-up was.
    job->pict_type = spillOut_ && job->pts + warmFirst_ == stretchFirst_ ? AV_PICTURE_TYPE_I
                                                                         : AV_PICTURE_TYPE_NONE;
    Submit(venc_, vst_, std::move(job));
    if (vframes_ >= vtotal_) {
        vdone_ = true;
        Submit(venc_, vst_, nullptr);
    }
}

// ---- audio -------------------------------------------------------------------

void Writer::PushAudioFrame(AVFrame* frame) {
    Source& s = *asrc_;
    ++adecoded_;
    std::int64_t pos = anext_;
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts != AV_NOPTS_VALUE) {
        const std::int64_t stamped = std::llround(s.Seconds(ts) * ainRate_);
        // Count samples once the sound has started; follow the timestamps
        // only across a real gap or jump, not their rounding jitter.
        if (anext_ < 0 || std::llabs(stamped - anext_) > ainRate_ / 20)
            pos = stamped;
    }
    if (pos < 0 && anext_ < 0)
        pos = 0;
    const int n = frame->nb_samples;
    anext_ = pos + n;
    if (pos >= aclipEnd_) {
        s.cutEnd = true;
        return;
    }
    const std::int64_t from = std::max<std::int64_t>(0, aclipFirst_ - pos);
    // Written so that a clip to the file's end (its end the largest value)
    // and a frame stamped before the start (an Ogg file's negative first
    // position) never overflow.
    const std::int64_t to = aclipEnd_ - n >= pos ? n : aclipEnd_ - pos;
    if (to <= from)
        return;
    AVFrame* push = frame;
    FramePtr part;
    if (from > 0 || to < n) {
        part = NewFrame();
        part->format = frame->format;
        part->sample_rate = frame->sample_rate;
        Check(av_channel_layout_copy(&part->ch_layout, &frame->ch_layout), "out of memory");
        part->nb_samples = static_cast<int>(to - from);
        Check(av_frame_get_buffer(part.get(), 0), "out of memory");
        av_samples_copy(part->extended_data, frame->extended_data, 0, static_cast<int>(from),
                        part->nb_samples, frame->ch_layout.nb_channels,
                        static_cast<AVSampleFormat>(frame->format));
        push = part.get();
    }
    push->pts = pos + from - aclipFirst_;
    Check(av_buffersrc_add_frame_flags(ain_, push, 0), "audio filters");
    if (pos + n >= aclipEnd_)
        s.cutEnd = true;
}

bool Writer::StepAudio() {
    if (!asrc_) {
        EmitSilence(static_cast<int>(std::min<std::int64_t>(aframe_, atotal_ - asamples_)));
        return true;
    }
    FramePtr frame = NewFrame();
    for (;;) {
        const int rc = av_buffersink_get_frame(aout_, frame.get());
        if (rc >= 0) {
            EmitAudio(frame.get());
            return true;
        }
        if (rc == AVERROR_EOF) {
            // The source ran short of the clip (or resampling rounding):
            // make the length exact.
            while (asamples_ < atotal_ && !soundToEnd_)
                EmitSilence(static_cast<int>(std::min<std::int64_t>(aframe_, atotal_ - asamples_)));
            if (!adone_) {
                adone_ = true;
                Submit(aenc_, ast_, nullptr);
            }
            return true;
        }
        if (rc != AVERROR(EAGAIN))
            Check(rc, "audio filters");
        Source& s = *asrc_;
        if (s.decoderEnd || s.cutEnd) {
            if (!agraphEnd_) {
                Check(av_buffersrc_add_frame(ain_, nullptr), "audio filters");
                agraphEnd_ = true;
            }
            continue;
        }
        FramePtr decoded = NewFrame();
        if (achunks_) {
            const int drc = achunks_->Receive(decoded.get());
            if (drc >= 0)
                PushAudioFrame(decoded.get());
            else if (drc == AVERROR_EOF)
                s.decoderEnd = true;
            else if (drc == AVERROR_EXIT)
                Fail("aborted");
            else if (drc == AVERROR(ENOMEM))
                Fail("out of memory");
            else
                Check(drc, "cannot decode the sound");
            continue;
        }
        for (;;) {
            const int drc = avcodec_receive_frame(s.dec, decoded.get());
            if (drc >= 0) {
                PushAudioFrame(decoded.get());
                break;
            }
            if (drc == AVERROR_EOF) {
                s.decoderEnd = true;
                break;
            }
            if (drc != AVERROR(EAGAIN))
                Check(drc, "cannot decode the sound");
            if (Aborted())
                Fail("aborted");
            s.Feed();
        }
    }
}

void Writer::EmitAudio(AVFrame* frame) {
    if (adone_)
        return;
    // Sound that ends where it ends has no length to keep to.
    const std::int64_t left =
        soundToEnd_ ? std::numeric_limits<std::int64_t>::max() : atotal_ - asamples_;
    if (frame->nb_samples > left)
        frame->nb_samples = static_cast<int>(left); // the last frame of the clip
    if (frame->nb_samples < aframe_ && frame->nb_samples < left &&
        !(soundToEnd_ && shortLastFrame_)) {
        // The sound ended early: a short frame may only be the last one, so
        // fill it up with silence.
        const int want = static_cast<int>(std::min<std::int64_t>(aframe_, left));
        FramePtr full = NewFrame();
        full->format = frame->format;
        full->sample_rate = frame->sample_rate;
        Check(av_channel_layout_copy(&full->ch_layout, &frame->ch_layout), "out of memory");
        full->nb_samples = want;
        Check(av_frame_get_buffer(full.get(), 0), "out of memory");
        const int channels = frame->ch_layout.nb_channels;
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        av_samples_copy(full->extended_data, frame->extended_data, 0, 0, frame->nb_samples,
                        channels, fmt);
        av_samples_set_silence(full->extended_data, frame->nb_samples, want - frame->nb_samples,
                               channels, fmt);
        av_frame_unref(frame);
        av_frame_move_ref(frame, full.get());
    }
    if (frame->nb_samples > 0) {
        frame->pts = asamples_;
        asamples_ += frame->nb_samples;
        FramePtr job = NewFrame();
        av_frame_move_ref(job.get(), frame);
        Submit(aenc_, ast_, std::move(job));
    }
    av_frame_unref(frame);
    if (asamples_ >= atotal_ && !soundToEnd_) {
        adone_ = true;
        Submit(aenc_, ast_, nullptr);
    }
}

void Writer::EmitSilence(int samples) {
    if (adone_)
        return;
    if (samples > 0) {
        FramePtr f = NewFrame();
        f->format = aencFmt_;
        f->sample_rate = aencRate_;
        av_channel_layout_default(&f->ch_layout, aencChannels_);
        f->nb_samples = samples;
        Check(av_frame_get_buffer(f.get(), 0), "out of memory");
        av_samples_set_silence(f->extended_data, 0, samples, aencChannels_, aencFmt_);
        f->pts = asamples_;
        asamples_ += samples;
        Submit(aenc_, ast_, std::move(f));
    }
    if (asamples_ >= atotal_) {
        adone_ = true;
        Submit(aenc_, ast_, nullptr);
    }
}

// ---- encoding and muxing -----------------------------------------------------

void Writer::Submit(AVCodecContext* enc, AVStream* st, FramePtr frame) {
    if (frame && hooks_.written)
        hooks_.written(*frame, enc == venc_);
    if (enc == aenc_ && venc_ && encoder_.joinable()) {
        // With a picture to encode as well, the sound is encoded here, where
        // decoding leaves time over, and only muxed by the encoding thread.
        // The muxer gets the same packets in the same order.
        Encode(enc, st, frame.get(), true);
        return;
    }
    EncodeJob job;
    job.enc = enc;
    job.st = st;
    job.frame = std::move(frame);
    SubmitJob(std::move(job));
}

void Writer::SubmitJob(EncodeJob job) {
    if (!encoder_.joinable()) {
        RunJob(job);
        return;
    }
    // When the stream's share is full, this waits until the encoder has
    // taken half of it; the queue is aborted when the encoder fails or the
    // write is aborted.
    const std::size_t lane = job.enc == venc_ ? 0 : 1;
    if (!jobs_->Push(std::move(job), lane)) {
        CheckEncoder();
        Fail("aborted");
    }
}

void Writer::RunJob(EncodeJob& job) {
    if (job.videoEnd)
        vflushed_.store(true);
    else if (job.packet)
        Mux(job.enc, job.st, job.packet.get());
    else
        Encode(job.enc, job.st, job.frame.get());
}

Writer::EncodeJob Writer::PacketJob(AVCodecContext* enc, AVStream* st) {
    EncodeJob job;
    job.enc = enc;
    job.st = st;
    job.packet.reset(av_packet_alloc());
    if (!job.packet)
        Fail("out of memory");
    return job;
}

void Writer::StartEncoder() {
    if (plan_.encodeQueue <= 0)
        return;
    // Sound alone into PCM: storing the samples costs less than handing
    // them to another thread would.
    if (!venc_ && aenc_ && IsPcm(aenc_->codec_id))
        return;
    const std::size_t depth = static_cast<std::size_t>(plan_.encodeQueue);
    jobs_ = std::make_unique<threads::BoundedQueue<EncodeJob>>(
        std::vector<std::size_t>{depth, depth * kSoundPerPicture}, true);
    if (hooks_.abort)
        jobs_->AbortOn(*hooks_.abort);
    try {
        encoder_ = std::thread([this] { EncoderLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had: this one encodes as well.
    }
}

void Writer::EncoderLoop() {
    try {
        // Ends when all of it is encoded (closed), or stopped or aborted.
        while (std::optional<EncodeJob> job = jobs_->Pop()) {
            if (Aborted())
                Fail("aborted");
            RunJob(*job);
        }
    } catch (const WriteError& e) {
        EncoderFailed(e.what);
    } catch (const std::bad_alloc&) {
        EncoderFailed("out of memory");
    }
}

void Writer::EncoderFailed(std::string what) {
    {
        std::lock_guard lock(encoderErrorMutex_);
        encoderError_ = std::move(what);
        encoderFailed_.store(true);
    }
    jobs_->Abort(); // a push waiting for room ends
}

void Writer::CheckEncoder() {
    if (!encoderFailed_.load())
        return;
    std::lock_guard lock(encoderErrorMutex_);
    Fail(encoderError_);
}

// Waits for the encoder to take the rest of the queue; the muxer is this
// thread's again afterwards.
void Writer::FinishEncoder() {
    if (!encoder_.joinable())
        return;
    jobs_->Close();
    encoder_.join();
    CheckEncoder();
    if (Aborted())
        Fail("aborted");
}

// Ends the encoding thread without waiting for the queue to be encoded.
void Writer::StopEncoder() {
    if (encoder_.joinable()) {
        jobs_->Abort();
        encoder_.join();
    }
    jobs_.reset();
}

void Writer::Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame, bool queued) {
    // A fixed quantiser is read from each picture, not from the encoder's
    // settings: without it the encoder falls back to its finest one.
    if (frame && (enc->flags & AV_CODEC_FLAG_QSCALE))
        frame->quality = enc->global_quality;
    const int samples = frame ? frame->nb_samples : 0;
    int rc = avcodec_send_frame(enc, frame);
    if (rc == AVERROR_EOF)
        return; // already flushed
    Check(rc, "the encoder failed");
    if (enc == venc_) {
        if (frame)
            vencoded_.fetch_add(1);
        else if (!vsplit_.load())
            vflushed_.store(true);
    } else if (frame) {
        aencoded_.fetch_add(samples);
    } else {
        aflushed_.store(true);
    }
    AVPacket* packet = queued ? apkt_ : opkt_;
    for (;;) {
        rc = avcodec_receive_packet(enc, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        Check(rc, "the encoder failed");
        if (!queued) {
            Mux(enc, st, packet);
            continue;
        }
        EncodeJob job = PacketJob(enc, st);
        av_packet_move_ref(job.packet.get(), packet);
        SubmitJob(std::move(job));
    }
}

void Writer::Mux(AVCodecContext* enc, AVStream* st, AVPacket* packet) {
    if (spillOut_) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += warmFirst_;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += warmFirst_;
        if (packet->pts != AV_NOPTS_VALUE && packet->pts < stretchFirst_) {
            av_packet_unref(packet); // the warm-up: the earlier stretch has it
            return;
        }
        std::string error;
        const bool kept = spillOut_->Put(*packet, error);
        av_packet_unref(packet);
        if (!kept)
            Fail(error);
        return;
    }
    av_packet_rescale_ts(packet, enc->time_base, st->time_base);
    packet->stream_index = st->index;
    if (hooks_.muxed)
        hooks_.muxed(*packet, *st);
    const int rc = av_interleaved_write_frame(out_, packet);
    if (rc < 0) {
        if (Aborted())
            Fail("aborted");
        Fail("cannot write \"" + plan_.output + "\": " + PlainAvError(rc));
    }
}

void Writer::Progress(bool force) {
    if (!hooks_.progress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastProgress_ < std::chrono::milliseconds(250))
        return;
    lastProgress_ = now;
    double pos = total_;
    if (venc_ && !vflushed_.load())
        pos = std::min(pos, VideoEncoded() / av_q2d(vrate_));
    if (aenc_ && !aflushed_.load())
        pos = std::min(pos, aencoded_.load() / double(aencRate_));
    // Never back: a later stretch given up takes its frames' share with it.
    lastPosition_ = std::max(lastPosition_, std::clamp(pos, 0.0, total_));
    hooks_.progress(lastPosition_, total_);
}

void Writer::Run() {
    opkt_ = av_packet_alloc();
    apkt_ = av_packet_alloc();
    if (!opkt_ || !apkt_)
        Fail("out of memory");
    struct stat st {};
    if (::stat(plan_.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        Fail("\"" + plan_.output + "\" is not a regular file");
    OpenInputs();
    if (Aborted())
        Fail("aborted");
    std::string error;
    temp_ = CreateTemporaryFor(plan_.output, error, &tempLock_);
    if (temp_.empty())
        Fail(error);
    if (hooks_.temporary)
        hooks_.temporary(temp_);
    OpenOutput();
    lastProgress_ = std::chrono::steady_clock::now();
    // This thread decodes and filters; the encoders and the muxer run on
    // another, a few frames behind.
    StartEncoder();
    StartPartner();
    StartChunkedDecode();
    while (!vdone_ || !adone_) {
        if (Aborted())
            Fail("aborted");
        CheckEncoder();
        // The stream that is behind goes next, so the muxer interleaves
        // without buffering much. The order depends on nothing but the
        // frames, so the output is the same with or without the queue.
        const double vt = vdone_ ? 1e300 : vframes_ / av_q2d(vrate_);
        const double at = adone_ ? 1e300 : asamples_ / double(aencRate_);
        if (vt <= at)
            StepVideo();
        else
            StepAudio();
        Progress(false);
    }
    FinishEncoder();
    // Sound alone with not one frame decoded would be an empty file that
    // looks like a success.
    if (asrc_ && !vsrc_ && adecoded_ == 0)
        Fail(NoSoundDecoded(asrc_->path, asrc_->lastPacketError));
    // Sound was decoded and asked for, and none came out: a failure too.
    if (asrc_ && !vsrc_ && adecoded_ > 0 && asamples_ == 0 && asrc_->stop > asrc_->start)
        Fail("no sound came out of \"" + asrc_->path + "\": the file is damaged");
    Check(av_write_trailer(out_), "cannot finish the file");
    const int rc = avio_closep(&out_->pb);
    if (rc < 0 || (out_->pb && out_->pb->error < 0))
        Fail("cannot write \"" + plan_.output + "\": " + PlainAvError(rc));
    if (hooks_.beforeCommit) {
        Progress(true);
        hooks_.beforeCommit();
    }
    {
        std::unique_lock<std::mutex> commit;
        if (hooks_.commitLock)
            commit = std::unique_lock(*hooks_.commitLock);
        if (Aborted())
            Fail("aborted");
        if (std::rename(temp_.c_str(), plan_.output.c_str()) != 0)
            Fail("cannot rename the finished file to \"" + plan_.output + "\"");
        temp_.clear();
    }
    if (hooks_.temporary)
        hooks_.temporary({});
    Progress(true);
}

// ---- the sound decoded on two threads ---------------------------------------

bool Writer::ChunksWanted() const {
    // With a picture, the cores have the video to do. Sound that is
    // compressed has an encoding thread, and the encoder is the slower side:
    // a second decoder gains nothing; into PCM, decoding is most of the work.
    // And a second decoder only pays where a core would otherwise stand idle
    // (not, say, while other files are converted at the same time: the
    // caller counts those in plan_.cores).
    const AVCodec* encoder = avcodec_find_encoder_by_name(plan_.audio.encoder.c_str());
    if (plan_.writeVideo || plan_.audioParts == Split::kNever || !encoder || !IsPcm(encoder->id))
        return false;
    return plan_.audioParts == Split::kEager || plan_.cores > 1;
}

void Writer::StartChunkedDecode() {
    if (!asrc_ || !chunksWanted_ || !ChunkedDecode::Suits(asrc_->dec))
        return;
    const double seconds =
        plan_.audioParts == Split::kEager ? kForcedChunkSeconds
                                          : ChunkedDecode::ChunkSeconds(asrc_->dec);
    // A short clip is not worth a second decoder.
    if (plan_.audioParts != Split::kEager && asrc_->stop - asrc_->start < 4 * seconds)
        return;
    auto chunks = std::make_unique<ChunkedDecode>(asrc_->fmt, asrc_->stream, asrc_->dec,
                                                  hooks_.abort, seconds);
    if (!chunks->Start())
        return;
    achunks_ = std::move(chunks);
    if (hooks_.soundInChunks)
        hooks_.soundInChunks(seconds);
}

// ---- the video in two stretches ----------------------------------------------

void Writer::StartPartner() {
    if (spillOut_ || !venc_ || !encoder_.joinable() || plan_.videoParts == Split::kNever ||
        !EncodesInStretches(venc_) || (plan_.videoParts != Split::kEager && plan_.cores < 2))
        return;
    const int gop = venc_->gop_size;
    // Frames are counted in the graph's output: one tick a frame.
    if (gop <= 0 || av_cmp_q(av_buffersink_get_time_base(vout_), av_inv_q(vrate_)) != 0)
        return;
    // The later stretch starts where a keyframe falls anyway, about half
    // way once its warm-up interval is counted in (rounded down: this writer
    // also has the sound and the muxing).
    const std::int64_t split = (vtotal_ + gop) / 2 / gop * gop;
    const std::int64_t warm = split - std::min<std::int64_t>(gop, std::llround(av_q2d(vrate_)));
    const std::int64_t least = plan_.videoParts == Split::kEager ? gop : 2 * std::int64_t{gop};
    if (split < least || vtotal_ - split < least)
        return;
    // A short or small picture is not worth a second writer (its set-up,
    // and a second rate control finding its pace): each stretch must hold
    // about five seconds of 640x480 pictures at 25 a second.
    constexpr double kLeastStretchPixels = 640.0 * 480 * 125;
    if (plan_.videoParts != Split::kEager &&
        static_cast<double>(vtotal_ - split) * venc_->width * venc_->height < kLeastStretchPixels)
        return;

    auto p = std::make_unique<Partner>();
    p->plan = plan_;
    p->plan.writeAudio = false;
    p->plan.audioIn.reset();
    p->plan.videoParts = Split::kNever;
    p->hooks.abort = &p->stop;
    if (hooks_.abort)
        p->follow = hooks_.abort->OnRaise([raw = p.get()] { raw->stop.store(true); });
    p->hooks.overlay = hooks_.overlay;
    p->warmFrames = split - warm;
    const std::size_t slash = plan_.output.find_last_of('/');
    std::string error;
    if (!p->spill.Open(slash == std::string::npos ? "." : plan_.output.substr(0, slash), error))
        return; // made in one stretch, as before
    p->writer = std::make_unique<Writer>(p->plan, p->hooks);
    Partner* raw = p.get();
    try {
        p->thread = std::thread([raw, split, warm] {
            try {
                raw->writer->RunLaterStretch(split, warm, &raw->spill);
                raw->spill.Finish();
                return;
            } catch (const WriteError& e) {
                raw->failed.store(true);
                raw->spill.Fail(e.what);
            } catch (const std::bad_alloc&) {
                raw->failed.store(true);
                raw->spill.Fail("out of memory");
            }
        });
    } catch (const std::system_error&) {
        return;
    }
    vsplit_.store(true);
    partner_ = std::move(p);
    splitAt_ = split;
    if (hooks_.laterStretch)
        hooks_.laterStretch(split);
}

bool Writer::StepPartner() {
    Partner& p = *partner_;
    if (!handedOver_) {
        // The later stretch has found its first picture long ago, unless
        // its source cannot be picked up there: then this writer goes on
        // alone.
        // Woken by its first picture, its failure, or an abort (which fails
        // it).
        const bool ready = p.spill.WaitReady(hooks_.abort);
        if (Aborted())
            Fail("aborted");
        CheckEncoder();
        if (!ready) {
            StopPartner();
            return StepVideo();
        }
        handedOver_ = true;
        Submit(venc_, vst_, nullptr); // this writer's encoder ends here
    }
    EncodeJob job = PacketJob(venc_, vst_);
    std::string error;
    const int got = p.spill.Take(job.packet.get(), hooks_.abort, error);
    if (got < 0)
        Fail(error);
    if (got == 0) {
        vframes_ = vtotal_;
        vdone_ = true;
        job.packet.reset();
        job.videoEnd = true;
        SubmitJob(std::move(job));
        return true;
    }
    // One packet a picture, stamped with its frame number.
    vframes_ = std::max(vframes_, job.packet->pts + 1);
    SubmitJob(std::move(job));
    return true;
}

void Writer::StopPartner() {
    if (!partner_)
        return;
    partner_->follow.Reset();
    partner_->stop.store(true);
    if (partner_->thread.joinable())
        partner_->thread.join();
    partner_.reset();
    splitAt_ = 0;
    vsplit_.store(false);
}

std::int64_t Writer::VideoEncoded() const {
    std::int64_t n = vencoded_.load();
    if (partner_ && partner_->writer) // its warm-up is not the video's
        n += std::max<std::int64_t>(0, partner_->writer->vencoded_.load() - partner_->warmFrames);
    return n;
}

void Writer::RunLaterStretch(std::int64_t first, std::int64_t warm, PacketSpill* spill) {
    stretchFirst_ = first;
    warmFirst_ = std::clamp<std::int64_t>(warm, 0, first);
    spillOut_ = spill;
    opkt_ = av_packet_alloc();
    if (!opkt_)
        Fail("out of memory");
    OpenInputs();
    // An output context only to set the encoder up as the muxer wants it;
    // nothing is written through it.
    Check(avformat_alloc_output_context2(&out_, nullptr, plan_.format.c_str(), nullptr),
          "cannot create the output");
    SetUpVideo();
    // A second early: the frame-rate filter then chooses the pictures of the
    // stretch from the same source pictures as one writer would.
    const double at = vsrc_->start + static_cast<double>(warmFirst_) / av_q2d(vrate_) - 1.0;
    if (at > vsrc_->start)
        vsrc_->SeekTo(at);
    StartEncoder();
    while (!vdone_) {
        if (Aborted())
            Fail("aborted");
        CheckEncoder();
        StepVideo();
    }
    FinishEncoder();
}

void Writer::Cleanup() {
    StopEncoder();
    StopPartner();
    achunks_.reset(); // before the source it reads
    if (out_) {
        if (out_->pb)
            avio_closep(&out_->pb);
        avformat_free_context(out_);
        out_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
        if (hooks_.temporary)
            hooks_.temporary({});
    }
    avfilter_graph_free(&vgraph_);
    avfilter_graph_free(&agraph_);
    avcodec_free_context(&venc_);
    avcodec_free_context(&aenc_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_packet_free(&opkt_);
    av_packet_free(&apkt_);
    vsrc_.reset();
    asrc_.reset();
}

} // namespace

bool RunWrite(const WritePlan& plan, const WriteHooks& hooks, std::string& error) {
    Writer writer(plan, hooks);
    try {
        writer.Run();
        error.clear();
        return true;
    } catch (const WriteError& e) {
        error = e.what;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return false;
}

} // namespace fennick
