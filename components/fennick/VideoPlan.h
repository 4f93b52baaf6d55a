#pragma once
// The write a video job asks for: the control's properties and the job's
// inputs turned into a WritePlan, with nothing read or written on the way.

#include "components/fennick/Catalog.h"
#include "components/fennick/MediaWriter.h"
#include "components/fennick/PrxProfile.h"
#include "components/fennick/ids/FennickIds.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace fennick {

// The control's properties as a video write reads them, with their defaults.
struct VideoProperties {
    int outputKind = kAvi;     // any value: others are refused
    int width = 0, height = 0; // 0: the kind's own
    float frameRate = 0;       // AVI only; 0: the source's
    int mpegVbrLevel = 90;     // quality in percent
    bool mpegVbrOn = false;
    int mpegVideoKbps = 1150, mpegAudioKbps = 224;
    int customMpegType = 0; // 0 MPEG-1, 1 MPEG-2
    // The web kinds: constant quality (-1: the kind's own), the encoder's
    // speed preset ("": the kind's own), the sound's kbit/s (0: the kind's).
    int videoQuality = -1;
    std::string videoPreset;
    int soundKbps = 0;
    int videoCompressorIndex = 0, audioCompressorIndex = 0;
    bool videoCompressorOn = false, audioCompressorOn = false;
    int mediaProfileIndex = -1; // WMV; -1: the default video profile
    // WMV: the profile read from the MediaProfileFile property, when one is
    // named; it takes the place of the profile index.
    std::optional<PrxProfile> profileFile;

    std::optional<InputClip> videoIn, audioIn;
};

// The compressors an AVI write chooses from by index, and the settings
// chosen on their property pages, by encoder.
struct CompressorChoices {
    std::span<const VideoCompressor> video = VideoCompressors();
    std::span<const AudioCompressor> audio = AudioCompressors();
    std::map<std::string, int> settings;
};

// Fills in everything but plan.output (kept as given). False with the
// reason the control reports when the properties ask for no writable file.
bool BuildVideoPlan(const VideoProperties& props, const CompressorChoices& compressors,
                    WritePlan& plan, std::string& error);

} // namespace fennick
