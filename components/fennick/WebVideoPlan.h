#pragma once
// The kinds played on the web and on phones: H.264 or H.265 with AAC in MP4
// (the index at the front, so that playing starts before the whole file has
// arrived), VP9 or AV1 with Opus in WebM. Each is a constant-quality encode
// with a speed preset; size and rate are the source's unless asked for.

#include "components/fennick/VideoPlan.h"

#include <string>

namespace fennick {

// The settings a web kind uses when the properties leave them open.
struct WebKindDefaults {
    int quality;        // the encoder's CRF
    const char* preset; // its speed preset
    int soundKbps;
};
// Null for a kind that is not one of them.
const WebKindDefaults* WebDefaults(int outputKind);

// Fills plan's format, video and sound for props.outputKind, one of the web
// kinds; the inputs are already set. False with the reason for a value out
// of the encoder's range.
bool WebVideo(const VideoProperties& props, WritePlan& plan, std::string& error);

} // namespace fennick
