#pragma once
// The sound's filter stage: the clip cut from the decoded sound, resampled
// and mixed to the encoder's form, in frames of the encoder's size, padded
// with silence to the clip's exact length (or silence alone, for a video
// without sound), and handed on to be encoded.

#include "components/fennick/AvHandles.h"
#include "components/fennick/ChunkedDecode.h"
#include "components/fennick/DemuxStage.h"
#include "components/fennick/EncodeStage.h"

#include <cstdint>

namespace fennick::stage {

class AudioFilterStage {
public:
    // source: null for silence only. total: the clip's seconds. padding:
    // samples of the encoder's delay to cut from the clip's start (for a
    // container that times sound by its count of samples only). layout: the
    // encoder's channels. alone: no picture goes with the sound.
    void SetUp(Source* source, const SoundShape& shape, const AVChannelLayout& layout, double total,
               int padding, bool alone, Submit submit);

    // Makes and submits the next frame, or the end of the stream; chunks:
    // the source's sound decoded on two threads, when it is.
    void Step(ChunkedDecode* chunks, const threads::AbortFlag* abort);

    std::int64_t Samples() const { return samples_; }
    bool Done() const { return done_; }
    // Frames the source's decoder gave (none: a file whose every packet was
    // refused, such as PCM under an MP3 header).
    std::int64_t Decoded() const { return decoded_; }

private:
    void Push(AVFrame* frame);
    void Emit(AVFrame* frame);
    void EmitSilence(int samples);
    void End();

    Source* src_ = nullptr;
    SoundShape shape_;
    Submit submit_;
    FilterGraphPtr graph_;
    AVFilterContext* in_ = nullptr;
    AVFilterContext* out_ = nullptr;
    std::int64_t samples_ = 0, total_ = 0, decoded_ = 0;
    std::int64_t clipFirst_ = 0, clipEnd_ = 0, next_ = -1;
    int inRate_ = 0;
    bool done_ = true, graphEnd_ = false;
    // The sound ends where the source's does (see SetUp); and the encoder
    // takes a short last frame as it is.
    bool toEnd_ = false, shortLastFrame_ = false;
};

} // namespace fennick::stage
