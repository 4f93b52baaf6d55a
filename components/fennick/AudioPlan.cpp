#include "components/fennick/AudioPlan.h"

#include "components/fennick/ids/FennickIds.h"

namespace fennick {

bool BuildAudioPlan(int kind, int value, WritePlan& plan, std::string& error) {
    plan.writeAudio = true;
    plan.writeVideo = false;
    AudioSettings& a = plan.audio;
    switch (kind) {
    case kAudioFlac:
        if (value < 0 || value > 8) {
            error = "the FLAC compression level " + std::to_string(value) + " is not 0 to 8";
            return false;
        }
        plan.format = "flac";
        a.encoder = "flac";
        // Lossless: the source's rate and sample size go through untouched.
        a.keepDepth = true;
        a.options = {{"compression_level", std::to_string(value)}};
        return true;
    case kAudioOpus:
        if (value < 6 || value > 510) {
            error = "the Opus bitrate " + std::to_string(value) + " kbit/s is not 6 to 510";
            return false;
        }
        plan.format = "ogg";
        a.encoder = "libopus";
        a.sampleRate = 48000; // Opus's own rate: no player resamples then
        a.sampleFormat = "flt";
        a.bitRate = value * 1000LL;
        return true;
    case kAudioM4a:
        if (value < 8 || value > 512) {
            error = "the AAC bitrate " + std::to_string(value) + " kbit/s is not 8 to 512";
            return false;
        }
        plan.format = "ipod";
        a.encoder = "aac";
        a.bitRate = value * 1000LL;
        // The index first, so that a player can start before the whole file
        // has arrived.
        plan.muxOptions = {{"movflags", "+faststart"}};
        return true;
    default:
        error = "no sound file kind " + std::to_string(kind);
        return false;
    }
}

} // namespace fennick
