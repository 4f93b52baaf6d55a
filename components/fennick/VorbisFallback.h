#pragma once
// Ogg Vorbis files that FFmpeg's Ogg reader refuses ("Header processing
// failed") while libvorbisfile, and every player built on it, plays them:
// files of old encoders with headers FFmpeg is strict about. Such a file
// is decoded by libvorbisfile and handed to FFmpeg as a 16-bit WAV stream
// through an I/O context of its own, so the rest of the media control
// reads it like any other file.

#include <memory>
#include <string>

struct AVIOContext;

namespace fennick {

struct VorbisWavSource;
struct VorbisWavSourceDeleter {
    void operator()(VorbisWavSource* source) const;
};
using VorbisWavSourcePtr = std::unique_ptr<VorbisWavSource, VorbisWavSourceDeleter>;

// Whether the file begins with an Ogg page holding a Vorbis identification
// header (what the fallback is for); it is opened only when it is a
// regular file.
bool LooksLikeOggVorbis(const std::string& path);

// The file through libvorbisfile, or null with the reason.
VorbisWavSourcePtr OpenVorbisWav(const std::string& path, std::string& error);

// The WAV stream's I/O context (owned by the source, which must outlive
// every format context that reads it).
AVIOContext* VorbisWavIo(VorbisWavSource& source);

} // namespace fennick
