#pragma once
// Why a read or write failed, in words a person understands: FFmpeg's own
// texts ("End of file", "Invalid data found when processing input") name
// its internals, not what is wrong with the file.

#include <string>

namespace fennick {

// The reason for an FFmpeg error code, plain: "the file ends early", "the
// file is damaged or is not what its name says".
std::string PlainAvError(int code);

// The failure of a write whose sound had not one frame that decoded.
std::string NoSoundDecoded(const std::string& path, int lastPacketError);

} // namespace fennick
