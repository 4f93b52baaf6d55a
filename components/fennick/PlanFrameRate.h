#pragma once
// The frame rate a write plan asks of the writer, shared by the kinds whose
// rate is the task's own (AVI and the web kinds).

#include "components/fennick/MediaWriter.h"

#include <cmath>

namespace fennick {

// fps as the writer's fraction; 29.97 and 23.976 as the NTSC rates exactly.
// Outside 0 to 240 the rate is the source's (0).
inline void PlanFrameRate(float fps, VideoSettings& v) {
    if (!(fps > 0 && fps <= 240)) {
        v.rateNum = 0;
        return;
    }
    v.rateNum = static_cast<int>(std::lround(fps * 1000));
    v.rateDen = 1000;
    if (std::fabs(fps - 29.97f) < 0.006f) {
        v.rateNum = 30000;
        v.rateDen = 1001;
    } else if (std::fabs(fps - 23.976f) < 0.006f) {
        v.rateNum = 24000;
        v.rateDen = 1001;
    }
}

} // namespace fennick
