#pragma once
// The encoding stage of a write: an encoder and the output stream it feeds,
// set up from the plan's settings, and the thread that encodes and muxes a
// few frames behind the one that decodes.

#include "components/fennick/AvHandles.h"
#include "components/fennick/DemuxStage.h"
#include "components/fennick/MediaWriter.h"
#include "components/fennick/WriteError.h"
#include "platform/threads/BoundedQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fennick::stage {

inline bool IsPcm(AVCodecID id) {
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The picture as the encoder takes it, and how the source's is turned and
// shaped on its way there.
struct VideoShape {
    AVRational rate{25, 1};
    int width = 0, height = 0;
    AVPixelFormat pix = AV_PIX_FMT_NONE;
    AVRational outSar{1, 1};
    int turns = 0;        // quarter turns that make the source upright
    AVRational sar{1, 1}; // the source's pixels' shape, upright
    int uprightWidth = 0, uprightHeight = 0;
};

// The sound as the encoder takes it, read here rather than from the
// encoder, which belongs to the encoding thread once the write runs.
struct SoundShape {
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int rate = 0, channels = 0;
    int frame = 0;          // samples a frame: the encoder's own, or large blocks
    bool variable = false;  // the encoder takes frames of any size
    bool smallLast = false; // it takes a short last frame as it is
};

class Encoder {
public:
    // Opens the video encoder for source's pictures; globalHeader: the
    // muxer wants the stream's headers apart.
    VideoShape OpenVideo(const VideoSettings& settings, const Source& source, bool globalHeader);
    // Opens the sound encoder for dec's sound (null: silence).
    SoundShape OpenAudio(const AudioSettings& settings, const AVCodecContext* dec,
                         bool globalHeader);

    AVCodecContext* Context() const { return ctx_.get(); }
    bool Opened() const { return ctx_ != nullptr; }

    // Encodes frame (null: flushes), handing each packet that comes out to
    // out, on the calling thread.
    template <class Out> void Encode(AVFrame* frame, Out&& out) {
        // A fixed quantiser is read from each picture, not from the
        // encoder's settings: without it the encoder falls back to its
        // finest one.
        if (frame && (ctx_->flags & AV_CODEC_FLAG_QSCALE))
            frame->quality = ctx_->global_quality;
        const std::int64_t amount = !frame                                   ? 0
                                    : ctx_->codec_type == AVMEDIA_TYPE_AUDIO ? frame->nb_samples
                                                                             : 1;
        int rc = avcodec_send_frame(ctx_.get(), frame);
        if (rc == AVERROR_EOF)
            return; // already flushed
        Check(rc, "the encoder failed");
        if (frame)
            given.fetch_add(amount);
        else
            flushed.store(true);
        for (;;) {
            rc = avcodec_receive_packet(ctx_.get(), packet_.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return;
            Check(rc, "the encoder failed");
            out(packet_.get());
        }
    }

    // What the encoder has been given (pictures, or samples of sound) and
    // whether it has been flushed, for the progress reports.
    std::atomic<std::int64_t> given{0};
    std::atomic<bool> flushed{false};
    // The output stream the encoder's packets go to.
    AVStream* stream = nullptr;

private:
    const AVCodec* Find(const std::string& name, const char* kind);
    void Open(const AVCodec* codec, const Options& options, const char* failure);

    CodecContextPtr ctx_;
    PacketPtr packet_;
};

// Takes a frame for the encoder, or null at the end of the stream.
using Submit = std::function<void(FramePtr)>;

// What the encoding thread is asked to do.
struct EncodeJob {
    Encoder* enc = nullptr;
    FramePtr frame; // null: the end of the stream
    // Instead of a frame: a packet encoded elsewhere (in the encoder's time
    // base), to be muxed as it is.
    PacketPtr packet;
    bool videoEnd = false; // the video is complete (after such packets)
};

// The thread that encodes and muxes, fed through one bounded queue in which
// the video and the sound each have their own bound. Once it runs, the
// encoders, the output streams and the muxer are its own until it is
// joined.
class EncodeThread {
public:
    using Run = std::function<void(EncodeJob&)>;
    ~EncodeThread() { Stop(); }

    // Starts the thread with room for depth pictures (and many more blocks
    // of sound) ahead; false where no thread can be had.
    bool Start(std::size_t depth, const threads::AbortFlag* abort, Run run);
    bool Running() const { return thread_.joinable(); }
    // Waits for room in lane (0: video, 1: sound); fails when the thread has
    // failed or the write is aborted.
    void Push(EncodeJob job, std::size_t lane);
    // Fails with the thread's reason once it has failed.
    void CheckFailed();
    // Waits for the thread to take the rest of the queue; what it owned is
    // the caller's again afterwards.
    void Finish();
    // Ends the thread without waiting for the queue to be encoded.
    void Stop();

private:
    void Loop();
    void Failed(std::string what);

    const threads::AbortFlag* abort_ = nullptr;
    Run run_;
    std::unique_ptr<threads::BoundedQueue<EncodeJob>> jobs_;
    std::mutex errorMutex_;
    std::string error_; // under errorMutex_
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

} // namespace fennick::stage
