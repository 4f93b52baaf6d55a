#pragma once
// How the stages of a write fail: by throwing, so that every failure takes
// the one way out, where the owners free what the write holds.

#include "components/fennick/AvHandles.h"
#include "components/fennick/PlainErrors.h"
#include "platform/threads/AbortFlag.h"

#include <string>
#include <utility>

namespace fennick::stage {

struct WriteError {
    std::string what;
};

[[noreturn]] inline void Fail(std::string what) {
    throw WriteError{std::move(what)};
}

inline void Check(int rc, const char* what) {
    if (rc < 0)
        Fail(PlainFailure(what, rc));
}

inline FramePtr NewFrame() {
    FramePtr f(av_frame_alloc());
    if (!f)
        Fail("out of memory");
    return f;
}

inline PacketPtr NewPacket() {
    PacketPtr p(av_packet_alloc());
    if (!p)
        Fail("out of memory");
    return p;
}

inline bool Raised(const threads::AbortFlag* abort) {
    return abort && abort->load(std::memory_order_relaxed);
}

} // namespace fennick::stage
