#pragma once
// The decoding stage of a write: frames out of a source's decoder, fed by
// its demuxer as the decoder asks, or out of the two decoders of a sound
// decoded in chunks.

#include "components/fennick/ChunkedDecode.h"
#include "components/fennick/DemuxStage.h"
#include "components/fennick/MediaWriter.h"

#include <memory>

namespace fennick::stage {

// The next decoded frame of source (from chunks when given): true with it
// in frame, false at the decoder's end (source.decoderEnd is then set).
// failure names what fails ("cannot decode the sound").
bool DecodeNext(Source& source, ChunkedDecode* chunks, AVFrame* frame,
                const threads::AbortFlag* abort, const char* failure);

// Whether the plan's sound should be decoded on two threads, decided before
// its decoder opens (see WritePlan::audioParts).
bool ChunksWanted(const WritePlan& plan);

// The second decoder of source's sound, running, where the clip is worth
// it; null: the source's decoder does it alone. seconds: the chunks' length.
std::unique_ptr<ChunkedDecode> StartChunks(Source& source, const WritePlan& plan,
                                           const threads::AbortFlag* abort, double& seconds);

} // namespace fennick::stage
