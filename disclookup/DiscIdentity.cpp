/*
 * Derives a disc's identities from its table of contents and checks rips against AccurateRip data.
 * FreedbId uses every track, while MusicBrainzId and the AccurateRip ids first pass the table
 * through AudioSession, which drops a trailing data track. The drive's sector numbers get 150
 * added wherever a service counts from the lead-in. The fetched AccurateRip file is cut into
 * blocks by ParseAccurateRipFile, and VerifyTrack judges one track's sums against those blocks.
 */
#include "disclookup/DiscIdentity.h"

#include <discid/discid.h>

#include <algorithm>
#include <cstdio>

namespace disclookup {

namespace {

// Sums decimal digits, e.g. 202 gives 4; zero or a negative number gives 0.
int DigitSum(int n) {
    int s = 0;
    for (; n > 0; n /= 10)
        s += n % 10;
    return s;
}

// Reads four bytes little-endian; the caller must ensure at + 3 is inside b.
std::uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

} // namespace

// Example: starts {0, 15000}, lead-out 30000. The seconds are 2 and 202, with digit sums 2 and 4,
// so n = 6. t = 402 − 2 = 400. The id is 6 << 24 | 400 << 8 | 2 = 0x06019002.
std::uint32_t FreedbId(const DiscToc& toc) {
    if (toc.starts.empty())
        return 0;
    // The disc's times count from the lead-in's start, 150 sectors earlier.
    int n = 0;
    for (std::int32_t s : toc.starts)
        n += DigitSum((s + 150) / 75);
    const int t = (toc.leadOut + 150) / 75 - (toc.starts.front() + 150) / 75;
    // The top byte is the digit sum mod 255, the middle 16 bits are the playing seconds, and the
    // low byte is the track count.
    return static_cast<std::uint32_t>(n % 255) << 24 | static_cast<std::uint32_t>(t & 0xFFFF) << 8 |
           static_cast<std::uint32_t>(toc.starts.size() & 0xFF);
}

std::string FreedbText(std::uint32_t id) {
    // 8 hex digits plus the terminating NUL fit in 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

std::string MusicBrainzId(const DiscToc& toc) {
    const DiscToc s = AudioSession(toc);
    if (s.starts.empty() || s.starts.size() > 99)
        return {};
    // libdiscid counts sectors from the lead-in's start.
    int offsets[100] = {};
    // libdiscid takes the lead-out in slot 0 and tracks 1..n after it, which is why the array
    // holds 100 entries for at most 99 tracks.
    offsets[0] = s.leadOut + 150;
    for (size_t i = 0; i < s.starts.size(); ++i)
        offsets[i + 1] = s.starts[i] + 150;
    DiscId* disc = discid_new();
    if (!disc)
        return {};
    std::string id;
    // If libdiscid rejects the offsets, the id stays empty.
    if (discid_put(disc, 1, static_cast<int>(s.starts.size()), offsets))
        id = discid_get_id(disc);
    discid_free(disc);
    return id;
}

DiscToc AudioSession(const DiscToc& toc) {
    DiscToc session = toc;
    // Trimmed only when there are several tracks, the first is audio and the last is data.
    // Example: data track at 200000 gives an audio lead-out of 188600.
    if (toc.starts.size() > 1 && !toc.audio.empty() && !toc.audio.back() && toc.audio.front()) {
        session.leadOut = toc.starts.back() - 11400;
        session.starts.pop_back();
        session.audio.pop_back();
    }
    return session;
}

// With starts {0, 15000} and lead-out 30000: id1 = 0 + 15000 + 30000 = 45000. id2 = 1·1 + 15000·2
// + 30000·3 = 120001, since a start of 0 counts as 1.
ArDiscId AccurateRipId(const DiscToc& toc) {
    ArDiscId id;
    const DiscToc s = AudioSession(toc);
    id.trackCount = static_cast<int>(s.starts.size());
    for (size_t i = 0; i < s.starts.size(); ++i) {
        const auto start = static_cast<std::uint32_t>(s.starts[i]);
        id.id1 += start;
        id.id2 += (start > 0 ? start : 1) * static_cast<std::uint32_t>(i + 1);
    }
    const auto leadOut = static_cast<std::uint32_t>(s.leadOut);
    id.id1 += leadOut;
    id.id2 += leadOut * static_cast<std::uint32_t>(s.starts.size() + 1);
    // The database names a disc by the freedb id of the whole disc.
    id.cddb = FreedbId(toc);
    return id;
}

std::string AccurateRipPath(const ArDiscId& id) {
    char path[96];
    // The three directories are id1's lowest three hex digits, lowest first. For id1 45000
    // (0xafc8), id2 120001 and cddb 0x06019002 this gives
    // "8/c/f/dBAR-002-0000afc8-0001d4c1-06019002.bin".
    std::snprintf(path, sizeof path, "%x/%x/%x/dBAR-%03d-%08x-%08x-%08x.bin", id.id1 & 0xF,
                  (id.id1 >> 4) & 0xF, (id.id1 >> 8) & 0xF, id.trackCount, id.id1, id.id2, id.cddb);
    return path;
}

bool ParseAccurateRipFile(const std::string& bytes, const ArDiscId& id,
                          std::vector<std::vector<ArEntry>>& blocks) {
    // Each block is a 13-byte header (track count byte, id1, id2, cddb) followed by count 9-byte
    // entries (confidence byte, crc, frame450), all little-endian.
    blocks.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 13)
            return false;
        const int count = static_cast<unsigned char>(bytes[at]);
        const std::uint32_t id1 = Le32(bytes, at + 1), id2 = Le32(bytes, at + 5),
                            cddb = Le32(bytes, at + 9);
        at += 13;
        // The whole block must be present before any entry is read; a short tail returns false,
        // with blocks keeping whatever matched earlier.
        if (bytes.size() - at < static_cast<size_t>(count) * 9)
            return false;
        std::vector<ArEntry> tracks;
        for (int i = 0; i < count; ++i, at += 9)
            tracks.push_back(
                {static_cast<unsigned char>(bytes[at]), Le32(bytes, at + 1), Le32(bytes, at + 5)});
        // Blocks for other discs are read past and dropped, so the next header is still found.
        if (count == id.trackCount && id1 == id.id1 && id2 == id.id2 && cddb == id.cddb)
            blocks.push_back(std::move(tracks));
    }
    return true;
}

ArVerdict VerifyTrack(const std::vector<std::vector<ArEntry>>& blocks, size_t track,
                      std::uint32_t v1, std::uint32_t v2, int& confidence) {
    confidence = 0;
    bool listed = false, matched = false;
    for (const auto& block : blocks) {
        // A block too short for this track neither lists nor matches it.
        if (track >= block.size())
            continue;
        const ArEntry& e = block[track];
        listed = true;
        if (e.crc == v1 || e.crc == v2) {
            matched = true;
            confidence = std::max(confidence, e.confidence);
        }
    }
    if (matched)
        return ArVerdict::Match;
    // Listed in some block but matching none gives Mismatch; in no block at all gives
    // NotInDatabase.
    return listed ? ArVerdict::Mismatch : ArVerdict::NotInDatabase;
}

std::string VerdictText(ArVerdict verdict, int confidence) {
    switch (verdict) {
    case ArVerdict::Match:
        return "accurately ripped (confidence " + std::to_string(confidence) + ")";
    case ArVerdict::Mismatch:
        return "does not match (the rip may hold errors)";
    default:
        return "not in the database";
    }
}

} // namespace disclookup
