#pragma once
// The later stretch of a video made in two (see WritePlan::videoParts): a
// writer of its own, on a thread of its own, decodes, filters and encodes
// the pictures from a keyframe position on and puts their packets into a
// spill, while the first writer makes the earlier stretch; the first writer
// then takes them in order and muxes them after its own.

#include "components/fennick/EncodeStage.h"
#include "components/fennick/MediaWriter.h"
#include "components/fennick/OutputMeasure.h"
#include "components/fennick/PacketSpill.h"
#include "platform/threads/AbortFlag.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace fennick::stage {

class LaterStretch {
public:
    // Where the later stretch of a video of total pictures at rate, from
    // enc, begins (first) and where its encoder starts warming up (warm);
    // false where the video is better made in one stretch.
    static bool Place(const WritePlan& plan, const AVCodecContext& enc, std::int64_t total,
                      AVRational rate, std::int64_t& first, std::int64_t& warm);

    LaterStretch() = default;
    ~LaterStretch() { Stop(); }
    LaterStretch(const LaterStretch&) = delete;
    LaterStretch& operator=(const LaterStretch&) = delete;

    // Starts the stretch's writer; hooks' abort ends it too. False where it
    // cannot be started: the video is then made in one stretch.
    bool Start(const WritePlan& plan, const WriteHooks& hooks, std::int64_t first,
               std::int64_t warm);
    // Waits until the stretch has found its first picture (true), or has
    // failed, or abort is raised (false).
    bool WaitReady(const threads::AbortFlag* abort) { return spill_.WaitReady(abort); }
    // The stretch's next packet, in its encoder's time base and stamped
    // with its frame number: 1 with one, 0 at the end, -1 with a reason.
    int Take(AVPacket* packet, const threads::AbortFlag* abort, std::string& error) {
        return spill_.Take(packet, abort, error);
    }
    // Pictures of the stretch encoded so far, its warm-up left out.
    std::int64_t Encoded() const;
    // What the stretch's pictures show, its warm-up left out; once it has
    // ended (Stop).
    const PictureTally& Written() const { return written_; }
    // Ends the stretch's writer and waits for it.
    void Stop();

private:
    void Run();
    void Put(AVPacket* packet);

    const WritePlan* plan_ = nullptr;
    WriteHooks hooks_;
    std::int64_t first_ = 0, warm_ = 0;
    PacketSpill spill_;
    // The stretch's own abort: raised by Stop and by the write's abort,
    // which it follows through follow_.
    threads::AbortFlag stop_;
    threads::AbortFlag::Waker follow_;
    // Its encoder; the stretch's thread's own while it runs.
    Encoder enc_;
    PictureTally written_; // the stretch's thread's while it runs
    std::thread thread_;
};

} // namespace fennick::stage
