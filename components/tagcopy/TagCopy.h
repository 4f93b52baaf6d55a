#pragma once
// Carries a source file's tags into a converted file: title, artist, album,
// date, genre and track number, and the cover picture where both files can
// hold one. Sources are read in whatever format TagLib knows (FLAC, Ogg
// Vorbis, Opus, MP3, M4A, WMA, APE, WAV); outputs are written as the tag kind
// their format holds: ID3v2.3 plus ID3v1 for MP3, Vorbis comments for Ogg
// Vorbis, ASF attributes for WMA, APEv2 for Monkey's Audio, Vorbis comments
// and picture blocks for FLAC, Vorbis comments with a picture comment for Ogg
// Opus, iTunes-style atoms for M4A. WAV and ADTS AAC outputs hold none. Plain C++ over TagLib;
// paths are the file system's bytes.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tagcopy {

struct Picture {
    std::string mime;        // "image/jpeg", "image/png", ...
    std::string description; // may be empty
    std::string data;        // the picture file's bytes
};

struct Tags {
    // By TagLib's property names: TITLE, ARTIST, ALBUM, DATE, GENRE and
    // TRACKNUMBER; a field may hold several values. Fields without a value
    // are absent.
    std::map<std::string, std::vector<std::string>> fields;
    // The front cover, else the first picture the source holds.
    std::optional<Picture> cover;

    bool Empty() const { return fields.empty() && !cover; }
};

// The property names carried, in the order above.
const std::vector<std::string>& CarriedFields();

// What a file's tags say, as UTF-8 texts; empty when it has none or cannot
// be read.
Tags ReadTags(const std::string& path);

// The tag kinds an output can be given.
enum class TagKind { None, Id3, Vorbis, Asf, Ape, Flac, Opus, Mp4 };
// The kind an output file of this extension (any case, without the dot)
// holds: MP3 Id3, OGG Vorbis, WMA/WMV/ASF Asf, APE Ape, FLAC Flac, OPUS Opus,
// M4A Mp4; None for WAV, AAC (ADTS) and anything else.
TagKind KindForExtension(const std::string& extension);

// Writes tags into the file as kind, in place, keeping the fields it already
// has that tags does not name (an encoder's own note). False with the reason.
bool WriteTags(const std::string& path, TagKind kind, const Tags& tags, std::string& error);

// Copies source's tags into target without putting target at risk: they are
// written into a copy beside it, which replaces target in one step only when
// complete. True when target now carries them, or when there is nothing to
// carry (kind None, or a source without tags); false with the reason, and
// target left exactly as it was.
bool CopyTags(const std::string& source, const std::string& target, TagKind kind,
              std::string& error);

} // namespace tagcopy
