#pragma once
// AccurateRip's two sums by their published definition, sample by sample,
// for tests to check the control's against.

#include <cstdint>
#include <utility>
#include <vector>

namespace cdtest {

// Each stereo sample is one 32-bit word (left in the low half) times its
// 1-based position; v1 sums the low 32 bits of the products, v2 both
// halves. The disc's first track leaves out its first 5 frames less one
// sample, the last track its last 5 frames.
inline std::pair<std::uint32_t, std::uint32_t> ArSums(const std::vector<std::int16_t>& v,
                                                      bool first, bool last) {
    const std::uint64_t n = v.size() / 2;
    std::uint32_t lo = 0, hi = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t m = i + 1;
        if ((first && m < 5 * 588) || (last && m > n - 5 * 588))
            continue;
        const std::uint32_t word =
            static_cast<std::uint16_t>(v[2 * i]) |
            static_cast<std::uint32_t>(static_cast<std::uint16_t>(v[2 * i + 1])) << 16;
        const std::uint64_t p = word * m;
        lo += static_cast<std::uint32_t>(p);
        hi += static_cast<std::uint32_t>(p >> 32);
    }
    return {lo, lo + hi};
}

} // namespace cdtest
