#pragma once
// AccurateRip's two checksums of a ripped track, summed by the rip engine
// while it reads.

#include <cstddef>
#include <cstdint>

namespace trakkon {

// Samples of one CD frame; the first track's first 5 frames (less one
// sample) and the last track's last 5 frames are left out of the sums, since
// drives with different read offsets cannot all reach them.
inline constexpr int kArFrameSamples = 588;

// Sums one track's 16-bit stereo samples as they arrive, in any pieces.
class ArChecksum {
public:
    // samples: the track's length in stereo samples; first/last: the track
    // is the disc's first or last audio track.
    ArChecksum(std::int64_t samples, bool first, bool last);
    void Add(const unsigned char* bytes, size_t n);
    std::uint32_t V1() const { return lo_; }
    std::uint32_t V2() const { return lo_ + hi_; }

private:
    std::uint64_t from_, to_, multiplier_ = 1;
    std::uint32_t lo_ = 0, hi_ = 0;
    unsigned char partial_[4] = {};
    int partialBytes_ = 0;
};

} // namespace trakkon
