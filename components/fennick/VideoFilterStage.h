#pragma once
// The video's filter stage: the clip cut from the decoded pictures, fitted
// into the output's frame at the output's rate, with the picture laid over
// it, and handed on numbered, one frame of its own each, to be encoded.

#include "components/fennick/AvHandles.h"
#include "components/fennick/DemuxStage.h"
#include "components/fennick/EncodeStage.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace fennick {
struct OverlayImage;
}

namespace fennick::stage {

// Where the pictures of a later stretch's writer begin (see LaterStretch):
// its encoder starts at frame warm and the stretch at frame first; ready is
// called once decoding has landed there.
struct StretchStart {
    std::int64_t first = 0, warm = 0;
    std::function<void()> ready;
};

class VideoFilterStage {
public:
    // total: the clip's seconds. oneThread: the scaler shares the cores
    // with another writer. stretch: the pictures of a later stretch only.
    void SetUp(Source& source, const VideoShape& shape, int fit, double total, bool oneThread,
               std::function<std::shared_ptr<const OverlayImage>()> overlay, Submit submit,
               const StretchStart* stretch);

    // Makes and submits the next picture, or the end of the stream.
    void Step(const threads::AbortFlag* abort);

    // Stops short of frame end: a later stretch makes the pictures from
    // there (0: up to the clip's end).
    void EndAt(std::int64_t end) { endAt_ = end; }
    std::int64_t Frames() const { return frames_; }
    std::int64_t Total() const { return total_; }
    bool Done() const { return done_; }
    // The time base the pictures come out in: one tick a frame, unless the
    // graph chose otherwise.
    AVRational OutputTimeBase() const;

private:
    void Push(AVFrame* frame);
    void Emit(AVFrame* frame);
    void End();

    Source* src_ = nullptr;
    FilterGraphPtr graph_;
    AVFilterContext* in_ = nullptr;
    AVFilterContext* out_ = nullptr;
    ScalerPtr sws_; // to the encoder's pixel format, when the graph's is not
    AVPixelFormat convPix_ = AV_PIX_FMT_NONE;
    int convWidth_ = 0, convHeight_ = 0;
    bool fullRange_ = false;
    FramePtr last_, held_;
    std::int64_t frames_ = 0, total_ = 0, endAt_ = 0;
    bool done_ = true, graphEnd_ = false; // done until set up
    std::function<std::shared_ptr<const OverlayImage>()> overlay_;
    Submit submit_;
    const StretchStart* stretch_ = nullptr;
    bool positioned_ = false;
};

} // namespace fennick::stage
