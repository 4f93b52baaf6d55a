#pragma once
// Why a read or write failed, in words a person understands: FFmpeg's own
// texts ("End of file", "Invalid data found when processing input") name
// its internals, not what is wrong with the file.

#include <string>

namespace fennick {

// The reason for an FFmpeg error code, plain: "the file ends early", "the
// file is damaged or is not what its name says".
std::string PlainAvError(int code);

// A failed step of a write ("cannot set up the video filters") with its
// code, as one sentence; a step whose failure says something about the
// file says that instead ("the file cannot be read as video").
std::string PlainFailure(const char* what, int code);

// Why a file could not be opened, from its first bytes where they tell
// more than the code ("this kind of WAV file (big-endian) is not
// supported").
std::string PlainOpenFailure(const std::string& path, int code);

// The failure of a write whose sound had not one frame that decoded.
std::string NoSoundDecoded(const std::string& path, int lastPacketError);

} // namespace fennick
