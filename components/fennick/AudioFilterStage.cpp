#include "components/fennick/AudioFilterStage.h"

#include "components/fennick/DecodeStage.h"
#include "components/fennick/FilterChain.h"
#include "components/fennick/WriteError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace fennick::stage {

namespace {

// The highest sample rate a source may have: studio recordings go to
// 768 kHz.
constexpr int kMaxSourceRate = 768000;

} // namespace

void AudioFilterStage::SetUp(Source* source, const SoundShape& shape, const AVChannelLayout& layout,
                             double total, int padding, bool alone, Submit submit) {
    src_ = source;
    shape_ = shape;
    submit_ = std::move(submit);
    total_ = std::llround(total * shape.rate);
    // An encoder's delay (the samples it puts before the first input sample)
    // is written as a negative start time where the container has one. AVI
    // times its sound by the count of samples only, so there the delay would
    // make the sound late: the same number of samples is cut from the start
    // of the clip instead, and the sound decodes in step with the picture.
    const int lead = padding > 0 ? static_cast<int>(std::min<std::int64_t>(padding, total_)) : 0;
    total_ -= lead;
    done_ = false;
    if (!src_)
        return; // silence only

    const AVCodecContext* dec = src_->dec.get();
    inRate_ = dec->sample_rate;
    // A header's rate far beyond any recording's (a damaged or hostile
    // file) would be resampled to nothing after a long wait.
    if (inRate_ <= 0 || inRate_ > kMaxSourceRate)
        Fail("the sound of \"" + src_->path + "\" says it has " + std::to_string(inRate_) +
             " samples a second, which no recording has: the file is damaged");
    clipFirst_ = std::llround(src_->start * inRate_);
    clipEnd_ = std::llround(src_->stop * inRate_);

    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        Fail("out of memory");
    graph_->nb_threads = 1;
    char inLayoutText[128] = {};
    AVChannelLayout inLayout{};
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, dec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &dec->ch_layout);
    av_channel_layout_describe(&inLayout, inLayoutText, sizeof inLayoutText);
    av_channel_layout_uninit(&inLayout);
    char args[512];
    std::snprintf(args, sizeof args,
                  "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", inRate_, inRate_,
                  av_get_sample_fmt_name(dec->sample_fmt), inLayoutText);
    Check(avfilter_graph_create_filter(&in_, avfilter_get_by_name("abuffer"), "in", args, nullptr,
                                       graph_.get()),
          "cannot set up the audio filters");
    Check(avfilter_graph_create_filter(&out_, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                       nullptr, graph_.get()),
          "cannot set up the audio filters");
    char outLayout[128] = {};
    av_channel_layout_describe(&layout, outLayout, sizeof outLayout);
    char chain[512];
    int used =
        std::snprintf(chain, sizeof chain,
                      "aresample=%d,aformat=sample_fmts=%s:sample_rates=%d:channel_layouts=%s",
                      shape.rate, av_get_sample_fmt_name(shape.format), shape.rate, outLayout);
    if (lead > 0 && used > 0 && used < static_cast<int>(sizeof chain))
        std::snprintf(chain + used, sizeof chain - used, ",atrim=start_sample=%d", lead);
    LinkFilters(graph_.get(), in_, out_, chain, "cannot set up the audio filters");
    av_buffersink_set_frame_size(out_, shape.frame);
    // Sound alone to the end of its file ends where the sound does: the
    // container's length is an estimate for some files (an MP3 without a
    // frame count, or one whose count includes the encoder's padding), and
    // neither silence after the sound nor a cut before its end is wanted.
    // With a picture, the sound keeps to the clip's length.
    if (alone && src_->toEnd) {
        toEnd_ = true;
        clipEnd_ = std::numeric_limits<std::int64_t>::max();
        shortLastFrame_ = shape.variable || shape.smallLast;
    }
}

void AudioFilterStage::Push(AVFrame* frame) {
    Source& s = *src_;
    ++decoded_;
    std::int64_t pos = next_;
    std::int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts != AV_NOPTS_VALUE) {
        const std::int64_t stamped = std::llround(s.Seconds(ts) * inRate_);
        // Count samples once the sound has started; follow the timestamps
        // only across a real gap or jump, not their rounding jitter.
        if (next_ < 0 || std::llabs(stamped - next_) > inRate_ / 20)
            pos = stamped;
    }
    if (pos < 0 && next_ < 0)
        pos = 0;
    const int n = frame->nb_samples;
    next_ = pos + n;
    if (pos >= clipEnd_) {
        s.cutEnd = true;
        return;
    }
    const std::int64_t from = std::max<std::int64_t>(0, clipFirst_ - pos);
    // Written so that a clip to the file's end (its end the largest value)
    // and a frame stamped before the start (an Ogg file's negative first
    // position) never overflow.
    const std::int64_t to = clipEnd_ - n >= pos ? n : clipEnd_ - pos;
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
    push->pts = pos + from - clipFirst_;
    Check(av_buffersrc_add_frame_flags(in_, push, 0), "audio filters");
    if (pos + n >= clipEnd_)
        s.cutEnd = true;
}

void AudioFilterStage::Step(ChunkedDecode* chunks, const threads::AbortFlag* abort) {
    if (!src_) {
        EmitSilence(static_cast<int>(std::min<std::int64_t>(shape_.frame, total_ - samples_)));
        return;
    }
    FramePtr frame = NewFrame();
    if (NextFiltered(
            in_, out_, frame.get(), *src_, chunks, abort, graphEnd_, "audio filters",
            "cannot decode the sound", [this](AVFrame* decoded) { Push(decoded); }, [] {})) {
        Emit(frame.get());
        return;
    }
    // The source ran short of the clip (or resampling rounding): make the
    // length exact.
    while (samples_ < total_ && !toEnd_)
        EmitSilence(static_cast<int>(std::min<std::int64_t>(shape_.frame, total_ - samples_)));
    End();
}

void AudioFilterStage::End() {
    if (!done_) {
        done_ = true;
        submit_(nullptr);
    }
}

void AudioFilterStage::Emit(AVFrame* frame) {
    if (done_)
        return;
    // Sound that ends where it ends has no length to keep to.
    const std::int64_t left = toEnd_ ? std::numeric_limits<std::int64_t>::max() : total_ - samples_;
    if (frame->nb_samples > left)
        frame->nb_samples = static_cast<int>(left); // the last frame of the clip
    if (frame->nb_samples < shape_.frame && frame->nb_samples < left &&
        !(toEnd_ && shortLastFrame_)) {
        // The sound ended early: a short frame may only be the last one, so
        // fill it up with silence.
        const int want = static_cast<int>(std::min<std::int64_t>(shape_.frame, left));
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
        frame->pts = samples_;
        samples_ += frame->nb_samples;
        FramePtr job = NewFrame();
        av_frame_move_ref(job.get(), frame);
        submit_(std::move(job));
    }
    av_frame_unref(frame);
    if (samples_ >= total_ && !toEnd_)
        End();
}

void AudioFilterStage::EmitSilence(int samples) {
    if (done_)
        return;
    if (samples > 0) {
        FramePtr f = NewFrame();
        f->format = shape_.format;
        f->sample_rate = shape_.rate;
        av_channel_layout_default(&f->ch_layout, shape_.channels);
        f->nb_samples = samples;
        Check(av_frame_get_buffer(f.get(), 0), "out of memory");
        av_samples_set_silence(f->extended_data, 0, samples, shape_.channels, shape_.format);
        f->pts = samples_;
        samples_ += samples;
        submit_(std::move(f));
    }
    if (samples_ >= total_)
        End();
}

} // namespace fennick::stage
