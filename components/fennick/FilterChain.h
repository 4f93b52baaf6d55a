#pragma once
// Links a chain of filters, as text, between a graph's source and sink.

#include "components/fennick/AvHandles.h"
#include "components/fennick/WriteError.h"

#include <string>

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

} // namespace fennick::stage
