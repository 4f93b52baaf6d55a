/*
 * Sums AccurateRip's two checksums over a track's stereo samples, each read as one little-endian
 * 32-bit word and weighted by its 1-based position; words split across Add calls are carried over.
 */
#include "cdcontrol/AccurateRip.h"

namespace trakkon {

ArChecksum::ArChecksum(std::int64_t samples, bool first, bool last) {
    const std::uint64_t n = samples > 0 ? static_cast<std::uint64_t>(samples) : 0;
    const std::uint64_t edge = 5 * kArFrameSamples;
    // Multipliers count from 1: the first sum taken is that of sample 2939.
    from_ = first ? edge : 0;
    // Example: a last track of 10000 samples sums positions up to 7060. If the track is 2940
    // samples or shorter, to_ is 0 and no position is summed.
    to_ = last ? (n > edge ? n - edge : 0) : n;
}

void ArChecksum::Add(const unsigned char* bytes, size_t n) {
    auto sum = [this](const unsigned char* s) {
        const std::uint32_t value =
            static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
            static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
        if (multiplier_ >= from_ && multiplier_ <= to_) {
            const std::uint64_t product =
                static_cast<std::uint64_t>(value) * (multiplier_ & 0xFFFFFFFFu);
            lo_ += static_cast<std::uint32_t>(product);
            hi_ += static_cast<std::uint32_t>(product >> 32);
        }
        ++multiplier_;
    };
    // Bytes left over from the last call complete the pending word first, so a sample split
    // between calls is summed once and in order.
    while (n > 0 && partialBytes_ > 0) {
        partial_[partialBytes_++] = *bytes++;
        --n;
        if (partialBytes_ == 4) {
            sum(partial_);
            partialBytes_ = 0;
        }
    }
    for (; n >= 4; n -= 4, bytes += 4)
        sum(bytes);
    for (; n > 0; --n)
        partial_[partialBytes_++] = *bytes++;
}

} // namespace trakkon
