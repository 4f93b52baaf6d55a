// aacenc32: encodes a PCM WAV file to AAC-LC in an ADTS stream.
//
//   aacenc32 -cbr KBPS INPUT.wav OUTPUT.aac
//   aacenc32 -vbr PRESET INPUT.wav OUTPUT.aac

#include "tools/aacenc32/aac_writer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exit statuses as the usage text gives them: 0 on success, 1 when the encode fails, 2 when the
// command line is wrong.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Both bounds are inclusive: 8 and 512 pass the check in main, 7 and 513 are refused as a usage
// error.
constexpr int kMinKbps = 8;
constexpr int kMaxKbps = 512;

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: aacenc32 -cbr KBPS INPUT.wav OUTPUT.aac\n"
                 "       aacenc32 -vbr PRESET INPUT.wav OUTPUT.aac\n"
                 "\n"
                 "Encodes an integer PCM WAV file (8, 16, 24 or 32 bit, 1 to 8 channels) to\n"
                 "AAC-LC in an ADTS stream with libavcodec's AAC encoder.\n"
                 "\n"
                 "  -cbr KBPS   constant bitrate, %d to %d kbit/s. The encoder spends at most\n"
                 "              about 205 kbit/s per channel at 44.1 kHz and 225 at 48 kHz,\n"
                 "              so stereo noise at 448 comes out near 410 and 450 kbit/s;\n"
                 "              rates up to 384 are met on noise, the densest signal\n"
                 "  -vbr PRESET variable bitrate; the presets, by rising quality, and the\n"
                 "              encoder's global quality each one sets (-q:a in ffmpeg):\n",
                 kMinKbps, kMaxKbps);
    // The preset lines come from kPresets itself, so the help follows the table's names and
    // qualities in its order.
    for (const aacenc::Preset& p : aacenc::kPresets)
        std::fprintf(to, "                %-12s q %.2f\n", p.name, p.quality);
    std::fprintf(to,
                 "\n"
                 "The input must be a regular file holding samples; a FIFO or device is refused,\n"
                 "and so is an output that names the input (also through a link). The output is\n"
                 "written under a temporary name beside it and renamed when complete.\n"
                 "Exit status: 0 on success, 1 on an input or output error (no output file\n"
                 "is left behind, an existing one is untouched), 2 on a usage error.\n");
}

int Usage(const char* problem) {
    std::fprintf(stderr, "aacenc32: %s\n\n", problem);
    PrintUsage(stderr);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Help is given only when the flag is the sole argument; with more arguments it falls to the
    // count check below and becomes a usage error.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (argc != 5)
        return Usage("expected a mode, its value, an input and an output");
    // Set before anything reaches libav, so only its errors, not its warnings or notes, mix with
    // the tool's own output.
    av_log_set_level(AV_LOG_ERROR);
    aacenc::Settings settings;
    const std::string mode = argv[1];
    const std::string value = argv[2];
    if (mode == "-cbr") {
        char* end = nullptr;
        const long kbps = std::strtol(value.c_str(), &end, 10);
        // Each case is refused: empty text, trailing characters ("128k" leaves end at 'k') and
        // values strtol clamps to LONG_MAX or LONG_MIN, which fail the range.
        if (value.empty() || *end != '\0' || kbps < kMinKbps || kbps > kMaxKbps)
            return Usage(("bitrate out of range: " + value).c_str());
        settings.cbrKbps = static_cast<int>(kbps);
    } else if (mode == "-vbr") {
        settings.quality = aacenc::PresetQuality(value);
        // PresetQuality is negative for an unknown name; testing <= 0 also refuses a zero quality.
        if (settings.quality <= 0)
            return Usage(("unknown preset: " + value).c_str());
    } else {
        return Usage(("unknown mode: " + mode).c_str());
    }
    // Installed only once the arguments are good and before Encode, so an interrupted encode
    // removes its temporary file.
    aacenc::InstallSignalCleanup();
    std::string error;
    if (!aacenc::Encode(argv[3], argv[4], settings, error)) {
        // The progress line is closed first, so the message below starts a line of its own.
        aacenc::EndProgressLine();
        std::fprintf(stderr, "aacenc32: %s\n", error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}
