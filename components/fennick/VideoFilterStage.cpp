#include "components/fennick/VideoFilterStage.h"

#include "components/fennick/DecodeStage.h"
#include "components/fennick/FilterChain.h"
#include "components/fennick/Overlay.h"
#include "components/fennick/Upright.h"
#include "components/fennick/WriteError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

namespace fennick::stage {

namespace {

// The fit (0 stretch, 2 keep aspect with bars, 3 crop to fill), worked out
// on the shapes the pictures are shown in: the source's pixels and the
// output's need not be square (disc formats).
std::string FitFilters(const VideoShape& shape, int fit) {
    const int width = shape.width, height = shape.height;
    const double srcAspect = shape.uprightWidth * av_q2d(shape.sar) / shape.uprightHeight;
    const double dstAspect = width * av_q2d(shape.outSar) / height;
    const auto even = [](double v) {
        return std::max(2, static_cast<int>(std::lround(v / 2)) * 2);
    };
    char buf[512];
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
    return buf;
}

} // namespace

void VideoFilterStage::SetUp(Source& source, const VideoShape& shape, int fit, double total,
                             bool oneThread,
                             std::function<std::shared_ptr<const OverlayImage>()> overlay,
                             Submit submit, const StretchStart* stretch) {
    src_ = &source;
    overlay_ = std::move(overlay);
    submit_ = std::move(submit);
    stretch_ = stretch;
    const AVCodecContext* dec = source.dec.get();
    // The graph: the fit, ending in 4:2:0 where the picture is laid over,
    // and the frame rate before it where the rate drops frames (so they are
    // never scaled) and after it where the rate repeats them (so each
    // picture is scaled once). The frames that come out are the same.
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        Fail("out of memory");
    // The scaler works in slices, one thread for each core; the rest of the
    // chain is cheap.
    graph_->nb_threads = oneThread ? 1 : 0;
    char args[512];
    const AVRational storedSar = shape.turns % 2 == 1 ? av_inv_q(shape.sar) : shape.sar;
    std::snprintf(args, sizeof args,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", dec->width,
                  dec->height, dec->pix_fmt, source.tb.num, source.tb.den, storedSar.num,
                  storedSar.den);
    Check(avfilter_graph_create_filter(&in_, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                       graph_.get()),
          "cannot set up the video filters");
    Check(avfilter_graph_create_filter(&out_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                       nullptr, graph_.get()),
          "cannot set up the video filters");

    fullRange_ = shape.pix == AV_PIX_FMT_YUVJ420P;
    const AVPixelFormat work = fullRange_ ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    std::string chain;
    char buf[512];
    char fps[64];
    const AVRational rate = shape.rate;
    std::snprintf(fps, sizeof fps, "fps=fps=%d/%d:round=near", rate.num, rate.den);
    const bool repeats =
        dec->framerate.num > 0 && dec->framerate.den > 0 && av_cmp_q(rate, dec->framerate) > 0;
    if (!repeats)
        (chain += fps) += ',';
    chain += UprightFilters(shape.turns);
    chain += FitFilters(shape, fit);
    std::snprintf(buf, sizeof buf, "setsar=%d/%d,", shape.outSar.num, shape.outSar.den);
    chain += buf;
    chain += "format=pix_fmts=";
    chain += av_get_pix_fmt_name(work);
    if (repeats)
        (chain += ',') += fps;
    LinkFilters(graph_.get(), in_, out_, chain, "cannot set up the video filters");

    if (shape.pix != work) {
        sws_.reset(sws_getContext(shape.width, shape.height, work, shape.width, shape.height,
                                  shape.pix, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!sws_)
            Fail("cannot convert to the encoder's pixel format");
        convPix_ = shape.pix;
        convWidth_ = shape.width;
        convHeight_ = shape.height;
    }
    total_ = std::max<std::int64_t>(1, std::llround(total * av_q2d(rate)));
    done_ = false;
}

AVRational VideoFilterStage::OutputTimeBase() const {
    return av_buffersink_get_time_base(out_);
}

void VideoFilterStage::Push(AVFrame* frame) {
    Source& s = *src_;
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
        if (!held_)
            held_ = NewFrame();
        av_frame_unref(held_.get());
        av_frame_move_ref(held_.get(), frame);
        return;
    }
    if (held_ && held_->buf[0]) {
        if (t > s.start + 1e-6) {
            held_->pts = 0;
            Check(av_buffersrc_add_frame(in_, held_.get()), "video filters");
        }
        av_frame_unref(held_.get());
    }
    frame->pts = ts - startTs;
    Check(av_buffersrc_add_frame_flags(in_, frame, 0), "video filters");
}

void VideoFilterStage::End() {
    if (!done_) {
        done_ = true;
        submit_(nullptr);
    }
}

void VideoFilterStage::Step(const threads::AbortFlag* abort) {
    FramePtr frame = NewFrame();
    const auto push = [this](AVFrame* decoded) { Push(decoded); };
    // The last picture before the cut shows at the clip's start.
    const auto lastInput = [this] {
        if (held_ && held_->buf[0]) {
            held_->pts = 0;
            Check(av_buffersrc_add_frame(in_, held_.get()), "video filters");
        }
    };
    if (NextFiltered(in_, out_, frame.get(), *src_, nullptr, abort, graphEnd_, "video filters",
                     "cannot decode the video", push, lastInput)) {
        Emit(frame.get());
        return;
    }
    if (frames_ == 0)
        Fail("no picture of \"" + src_->path + "\" could be decoded for the clip");
    // The source ended before the clip did: hold the last picture (up to the
    // later stretch, which holds it from there).
    const std::int64_t end = endAt_ > 0 ? endAt_ : total_;
    while (frames_ < end && last_)
        Emit(nullptr);
    if (endAt_ == 0)
        End();
}

void VideoFilterStage::Emit(AVFrame* frame) {
    if (frames_ >= total_) {
        End();
        return;
    }
    const std::int64_t warm = stretch_ ? stretch_->warm : 0;
    if (stretch_ && !positioned_) {
        // A later stretch's first picture tells where decoding landed: at or
        // before the stretch's first frame, or the stretch cannot be made.
        if (!frame || frame->pts == AV_NOPTS_VALUE || frame->pts > warm)
            Fail("the video could not be picked up at frame " + std::to_string(stretch_->first));
        positioned_ = true;
        frames_ = std::max<std::int64_t>(0, frame->pts);
        stretch_->ready();
    }
    if (frame) {
        if (!last_)
            last_ = NewFrame();
        av_frame_unref(last_.get());
        Check(av_frame_ref(last_.get(), frame), "out of memory");
        av_frame_unref(frame);
    }
    if (stretch_ && frames_ < warm) {
        ++frames_; // before the stretch: made by the other writer
        return;
    }
    // The fps filter repeats pictures by reference: the overlay goes on a copy.
    AVFrame* pic = last_.get();
    std::shared_ptr<const OverlayImage> overlay = overlay_ ? overlay_() : nullptr;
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
        sws_scale(sws_.get(), pic->data, pic->linesize, 0, pic->height, job->data, job->linesize);
    } else if (blended) {
        job = std::move(blended);
    } else {
        job = NewFrame();
        Check(av_frame_ref(job.get(), pic), "out of memory");
    }
    // A later stretch's encoder counts from 0 as any encoder does (its rate
    // control spends by the frame number); its packets get their place back
    // as they are kept.
    job->pts = frames_++ - warm;
    // A later stretch begins with a keyframe whatever its warm-up was.
    job->pict_type =
        stretch_ && job->pts + warm == stretch_->first ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    submit_(std::move(job));
    if (frames_ >= total_)
        End();
}

} // namespace fennick::stage
