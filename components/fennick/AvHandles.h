#pragma once
// Owning handles for FFmpeg's objects, one kind each: whatever way a write
// ends, each is freed once, by its owner.

#include "components/fennick/MediaProbe.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace fennick {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

struct FilterInOutDeleter {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

struct ScalerDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;

// A file opened for reading by OpenMediaInput, with its time limit's state.
struct MediaInputDeleter {
    void operator()(AVFormatContext* f) const { CloseMediaInput(f); }
};
using MediaInputPtr = std::unique_ptr<AVFormatContext, MediaInputDeleter>;

// A muxer's context and the file it writes through, when it has one. A
// file still open here is one whose write failed: closed without a check.
struct OutputDeleter {
    void operator()(AVFormatContext* f) const {
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

// Options for an FFmpeg call, freed with what the call left of them.
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&d_); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    template <class Pairs> explicit Dictionary(const Pairs& pairs) {
        for (const auto& [k, v] : pairs)
            av_dict_set(&d_, k.c_str(), v.c_str(), 0);
    }
    AVDictionary** Address() { return &d_; }

private:
    AVDictionary* d_ = nullptr;
};

} // namespace fennick
