// Runs a fuzz harness without libFuzzer, in the ordinary build and its
// sanitizer builds: every file of the seed folders as it is, then a fixed
// number of variants of each made by the mutations a fuzzer starts with
// (bytes flipped, inserted, removed, repeated; the end cut off). The same
// variants every run, so a failure is repeatable; a harness that aborts, or
// a sanitizer's report, fails the test.
//
//   fuzz_replay_NAME [--runs N] SEED_DIR...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::uint64_t g_state = 0x9E3779B97F4A7C15ull;
std::uint64_t Next() {
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return g_state;
}

// Bytes the parsers give meaning to, more often than chance would.
constexpr char kTokens[] = {'\0', '\n', '\r', '"', '\'', '<',    '>',    '=', '/', '&',
                            ';',  '#',  ' ',  '-', '9',  '\xff', '\x7f', '.', 'e'};

void Mutate(std::vector<std::uint8_t>& d) {
    const int steps = 1 + static_cast<int>(Next() % 4);
    for (int s = 0; s < steps; ++s) {
        const std::size_t at = d.empty() ? 0 : Next() % d.size();
        switch (Next() % 6) {
        case 0:
            if (!d.empty())
                d[at] ^= static_cast<std::uint8_t>(1u << (Next() % 8));
            break;
        case 1:
            d.insert(d.begin() + static_cast<long>(at),
                     static_cast<std::uint8_t>(kTokens[Next() % sizeof kTokens]));
            break;
        case 2:
            if (!d.empty())
                d.erase(d.begin() + static_cast<long>(at),
                        d.begin() + static_cast<long>(std::min(d.size(), at + 1 + Next() % 16)));
            break;
        case 3:
            if (!d.empty() && d.size() < (1u << 16)) {
                const std::size_t n = std::min<std::size_t>(d.size() - at, 1 + Next() % 64);
                std::vector<std::uint8_t> copy(d.begin() + static_cast<long>(at),
                                               d.begin() + static_cast<long>(at + n));
                d.insert(d.begin() + static_cast<long>(Next() % (d.size() + 1)), copy.begin(),
                         copy.end());
            }
            break;
        case 4:
            d.resize(d.empty() ? 0 : Next() % d.size());
            break;
        default:
            if (!d.empty())
                d[at] = static_cast<std::uint8_t>(Next());
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int runs = 500;
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            continue;
        }
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
            if (e.is_regular_file())
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds\n");
        return 2;
    }
    seeds.emplace_back(); // the empty input
    long total = 0;
    for (const auto& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++total;
        for (int r = 0; r < runs; ++r) {
            std::vector<std::uint8_t> d = seed;
            Mutate(d);
            LLVMFuzzerTestOneInput(d.data(), d.size());
            ++total;
        }
    }
    std::printf("%ld inputs from %zu seeds\n", total, seeds.size());
    return 0;
}
