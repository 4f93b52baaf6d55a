#include "components/fennick/LaterStretch.h"

#include "components/fennick/DemuxStage.h"
#include "components/fennick/MuxStage.h"
#include "components/fennick/VideoFilterStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <system_error>

namespace fennick::stage {

namespace {

// Encoders that may make a stretch of a stream on their own: no threads of
// their own, no B-frames, every picture in one packet, and streams that join
// at a keyframe.
bool EncodesInStretches(const AVCodecContext& enc) {
    static constexpr const char* kNames[] = {"wmv1", "wmv2", "msmpeg4v2", "msmpeg4"};
    return enc.codec && enc.max_b_frames == 0 &&
           std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* name) { return std::strcmp(enc.codec->name, name) == 0; });
}

} // namespace

bool LaterStretch::Place(const WritePlan& plan, const AVCodecContext& enc, std::int64_t total,
                         AVRational rate, std::int64_t& first, std::int64_t& warm) {
    const bool eager = plan.videoParts == Split::kEager;
    if (plan.videoParts == Split::kNever || !EncodesInStretches(enc) || (!eager && plan.cores < 2))
        return false;
    const int gop = enc.gop_size;
    if (gop <= 0)
        return false;
    // The later stretch starts where a keyframe falls anyway, about half
    // way once its warm-up interval is counted in (rounded down: the first
    // writer also has the sound and the muxing).
    first = (total + gop) / 2 / gop * gop;
    warm = first - std::min<std::int64_t>(gop, std::llround(av_q2d(rate)));
    const std::int64_t least = eager ? gop : 2 * std::int64_t{gop};
    if (first < least || total - first < least)
        return false;
    // A short or small picture is not worth a second writer (its set-up,
    // and a second rate control finding its pace): each stretch must hold
    // about five seconds of 640x480 pictures at 25 a second.
    constexpr double kLeastStretchPixels = 640.0 * 480 * 125;
    return eager ||
           static_cast<double>(total - first) * enc.width * enc.height >= kLeastStretchPixels;
}

bool LaterStretch::Start(const WritePlan& plan, const WriteHooks& hooks, std::int64_t first,
                         std::int64_t warm) {
    plan_ = &plan;
    first_ = first;
    warm_ = std::clamp<std::int64_t>(warm, 0, first);
    hooks_.abort = &stop_;
    hooks_.overlay = hooks.overlay;
    if (hooks.abort)
        follow_ = hooks.abort->OnRaise([this] { stop_.store(true); });
    const std::size_t slash = plan.output.find_last_of('/');
    std::string error;
    if (!spill_.Open(slash == std::string::npos ? "." : plan.output.substr(0, slash), error))
        return false;
    try {
        thread_ = std::thread([this] {
            try {
                Run();
                spill_.Finish();
            } catch (const WriteError& e) {
                spill_.Fail(e.what);
            } catch (const std::bad_alloc&) {
                spill_.Fail("out of memory");
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::int64_t LaterStretch::Encoded() const {
    return std::max<std::int64_t>(0, enc_.given.load() - (first_ - warm_));
}

void LaterStretch::Stop() {
    follow_.Reset();
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

// Makes the video of frames [first_, end of clip) only. Its encoder starts
// at frame warm_ (a keyframe interval before) and the packets before first_
// are dropped, so that its rate control has found its pace by the stretch
// (a fresh one spends too much at first).
void LaterStretch::Run() {
    const WritePlan& plan = *plan_;
    // This writer shares the cores with the first writer's threads: one
    // thread each for its decoder and filters is enough.
    Source source;
    OpenVideoSource(plan, &stop_, 1, source);
    // A muxer only to set the encoder up as it wants it; nothing is written
    // through it.
    Muxer muxer;
    muxer.Create(plan.format, plan.maxDelay, plan.output, "");
    const VideoShape shape = enc_.OpenVideo(plan.video, source, muxer.GlobalHeader());
    const auto put = [this](AVPacket* packet) { Put(packet); };
    const StretchStart start{first_, warm_, [this] { spill_.MarkReady(); }};
    // Declared after what its thread uses, so that it ends first.
    EncodeThread thread;
    VideoFilterStage video;
    video.SetUp(
        source, shape, plan.videoIn->fit, source.stop - source.start, true, hooks_.overlay,
        [&](FramePtr frame) {
            // Stamped from the warm-up's first picture.
            if (frame && frame->pts != AV_NOPTS_VALUE && frame->pts + warm_ >= first_)
                written_.Add(*frame);
            if (!thread.Running()) {
                enc_.Encode(frame.get(), put);
                return;
            }
            EncodeJob job;
            job.enc = &enc_;
            job.frame = std::move(frame);
            thread.Push(std::move(job), 0);
        },
        &start);
    // A second early: the frame-rate filter then chooses the pictures of the
    // stretch from the same source pictures as one writer would.
    const double at = source.start + static_cast<double>(warm_) / av_q2d(shape.rate) - 1.0;
    if (at > source.start)
        source.SeekTo(at);
    if (plan.encodeQueue > 0)
        thread.Start(static_cast<std::size_t>(plan.encodeQueue), &stop_,
                     [&](EncodeJob& job) { enc_.Encode(job.frame.get(), put); });
    while (!video.Done()) {
        if (Raised(&stop_))
            Fail("aborted");
        thread.CheckFailed();
        video.Step(&stop_);
    }
    thread.Finish();
}

void LaterStretch::Put(AVPacket* packet) {
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts += warm_;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += warm_;
    if (packet->pts != AV_NOPTS_VALUE && packet->pts < first_) {
        av_packet_unref(packet); // the warm-up: the earlier stretch has it
        return;
    }
    std::string error;
    const bool kept = spill_.Put(*packet, error);
    av_packet_unref(packet);
    if (!kept)
        Fail(error);
}

} // namespace fennick::stage
