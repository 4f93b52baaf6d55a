#include "components/fennick/DecodeStage.h"

#include "components/fennick/EncodeStage.h"
#include "components/fennick/WriteError.h"

#include <cerrno>

namespace fennick::stage {

namespace {

// Chunks of sound decoded by turns when that is forced (for tests): short,
// so that a short clip has many.
constexpr double kForcedChunkSeconds = 0.25;

} // namespace

bool DecodeNext(Source& s, ChunkedDecode* chunks, AVFrame* frame, const threads::AbortFlag* abort,
                const char* failure) {
    if (chunks) {
        const int rc = chunks->Receive(frame);
        if (rc >= 0)
            return true;
        if (rc == AVERROR_EOF) {
            s.decoderEnd = true;
            return false;
        }
        if (rc == AVERROR_EXIT)
            Fail("aborted");
        if (rc == AVERROR(ENOMEM))
            Fail("out of memory");
        Check(rc, failure);
        return false;
    }
    for (;;) {
        const int rc = avcodec_receive_frame(s.dec.get(), frame);
        if (rc >= 0)
            return true;
        if (rc == AVERROR_EOF) {
            s.decoderEnd = true;
            return false;
        }
        if (rc != AVERROR(EAGAIN))
            Check(rc, failure);
        if (Raised(abort))
            Fail("aborted");
        s.Feed();
    }
}

bool ChunksWanted(const WritePlan& plan) {
    // With a picture, the cores have the video to do. Sound that is
    // compressed has an encoding thread, and the encoder is the slower side:
    // a second decoder gains nothing; into PCM, decoding is most of the work.
    // And a second decoder only pays where a core would otherwise stand idle
    // (not, say, while other files are converted at the same time: the
    // caller counts those in plan.cores).
    const AVCodec* encoder = avcodec_find_encoder_by_name(plan.audio.encoder.c_str());
    if (plan.writeVideo || plan.audioParts == Split::kNever || !encoder || !IsPcm(encoder->id))
        return false;
    return plan.audioParts == Split::kEager || plan.cores > 1;
}

std::unique_ptr<ChunkedDecode> StartChunks(Source& s, const WritePlan& plan,
                                           const threads::AbortFlag* abort, double& seconds) {
    if (!ChunkedDecode::Suits(s.dec.get()))
        return nullptr;
    const bool eager = plan.audioParts == Split::kEager;
    seconds = eager ? kForcedChunkSeconds : ChunkedDecode::ChunkSeconds(s.dec.get());
    // A short clip is not worth a second decoder.
    if (!eager && s.stop - s.start < 4 * seconds)
        return nullptr;
    auto chunks =
        std::make_unique<ChunkedDecode>(s.fmt.get(), s.stream, s.dec.get(), abort, seconds);
    if (!chunks->Start())
        return nullptr;
    return chunks;
}

} // namespace fennick::stage
