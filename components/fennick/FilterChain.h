#pragma once
// A chain of filters between a graph's source and sink: linked from its
// text, and fed from a source's decoder as the sink asks.

#include "components/fennick/AvHandles.h"
#include "components/fennick/DecodeStage.h"
#include "components/fennick/WriteError.h"

#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace fennick::stage {

// Links chain between the graph's source in and sink out and configures
// the graph; failure names what fails.
inline void LinkFilters(AVFilterGraph* graph, AVFilterContext* in, AVFilterContext* out,
                        const std::string& chain, const char* failure) {
    FilterInOutPtr outputs(avfilter_inout_alloc());
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        Fail("out of memory");
    outputs->name = av_strdup("in");
    outputs->filter_ctx = in;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = out;
    AVFilterInOut* ins = inputs.release();
    AVFilterInOut* outs = outputs.release();
    const int rc = avfilter_graph_parse_ptr(graph, chain.c_str(), &ins, &outs, nullptr);
    // What the parse left of the lists is still to be freed.
    inputs.reset(ins);
    outputs.reset(outs);
    Check(rc, failure);
    Check(avfilter_graph_config(graph, nullptr), failure);
}

// The next frame out of the graph's sink out, into frame: the source's
// frames are decoded (by chunks, when given) and handed to push, which gives
// them to the graph's source in, until one comes out. Once the source's clip
// or decoder has ended, lastInput is called and the graph told so (ended
// records it). True with a frame, false at the graph's end. failure names
// what fails in the filters, decoding in the decoder.
template <class Push, class LastInput>
bool NextFiltered(AVFilterContext* in, AVFilterContext* out, AVFrame* frame, Source& source,
                  ChunkedDecode* chunks, const threads::AbortFlag* abort, bool& ended,
                  const char* failure, const char* decoding, Push&& push, LastInput&& lastInput) {
    for (;;) {
        const int rc = av_buffersink_get_frame(out, frame);
        if (rc >= 0)
            return true;
        if (rc == AVERROR_EOF)
            return false;
        if (rc != AVERROR(EAGAIN))
            Check(rc, failure);
        if (source.decoderEnd || source.cutEnd) {
            if (!ended) {
                lastInput();
                Check(av_buffersrc_add_frame(in, nullptr), failure);
                ended = true;
            }
            continue;
        }
        FramePtr decoded = NewFrame();
        if (DecodeNext(source, chunks, decoded.get(), abort, decoding))
            push(decoded.get());
    }
}

} // namespace fennick::stage
