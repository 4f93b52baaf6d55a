#pragma once
// A disc's identities, from its table of contents alone (a drive's and an
// image's alike): the MusicBrainz disc id, the freedb (CDDB) id and the
// AccurateRip ids; and AccurateRip's per-disc file: where it lives, how it
// reads and what it says of a ripped track.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace disclookup {

// A disc's table of contents: the start sector of each track (numbered
// from 1) and the lead-out sector, as the drive reports them (sector 0 is
// the first after the 2-second lead-in).
struct DiscToc {
    std::vector<std::int32_t> starts;
    std::vector<bool> audio;
    std::int32_t leadOut = 0;
};

struct ArDiscId {
    int trackCount = 0;
    std::uint32_t id1 = 0, id2 = 0, cddb = 0;
};

// The freedb (CDDB) disc id of every track of the table.
std::uint32_t FreedbId(const DiscToc& toc);
// "XXXXXXXX", lower-case hex, as gnudb and the database name it.
std::string FreedbText(std::uint32_t id);
// The MusicBrainz disc id of the audio session (libdiscid); empty for a
// table it refuses (no tracks, more than 99).
std::string MusicBrainzId(const DiscToc& toc);
// The audio session the database and MusicBrainz identify: a last data
// track (an enhanced CD) is left out, and the audio ends 11 400 sectors
// before it (the session gap).
DiscToc AudioSession(const DiscToc& toc);
ArDiscId AccurateRipId(const DiscToc& toc);
// "a/b/c/dBAR-NNN-XXXXXXXX-XXXXXXXX-XXXXXXXX.bin", relative to the service.
std::string AccurateRipPath(const ArDiscId& id);

// One pressing's entry for a track in the per-disc file.
struct ArEntry {
    int confidence = 0;
    std::uint32_t crc = 0;
    std::uint32_t frame450 = 0;
};
// The file's blocks, each for one pressing: tracks[i] of every block whose
// header matches id (none when the file lists other discs). False when the
// file is cut short.
bool ParseAccurateRipFile(const std::string& bytes, const ArDiscId& id,
                          std::vector<std::vector<ArEntry>>& blocks);

enum class ArVerdict { Match, NotInDatabase, Mismatch };
// The verdict for one track (index into the blocks' tracks) from its sums:
// matching either sum in any pressing is a match, its confidence the
// highest of the matching entries.
ArVerdict VerifyTrack(const std::vector<std::vector<ArEntry>>& blocks, size_t track,
                      std::uint32_t v1, std::uint32_t v2, int& confidence);
// The verdict in words, as the page and the tool show it.
std::string VerdictText(ArVerdict verdict, int confidence);

} // namespace disclookup
