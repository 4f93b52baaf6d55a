#pragma once
// The write WriteAudioFile asks for: a compressed sound file of one of the
// AudioKinds, set up as a WritePlan without reading or writing anything.

#include "components/fennick/MediaWriter.h"

#include <string>

namespace fennick {

// Fills in everything but plan.output and the inputs. value is FLAC's
// compression level (0..8) or the bitrate in kbit/s; False with the reason
// when the kind or the value is out of range.
bool BuildAudioPlan(int kind, int value, WritePlan& plan, std::string& error);

} // namespace fennick
