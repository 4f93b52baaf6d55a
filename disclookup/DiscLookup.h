#pragma once
// Looks a disc up by its table of contents: MusicBrainz's web service
// first (JSON, at most one request a second), gnudb's CDDB protocol over
// HTTP when MusicBrainz knows nothing; the front cover from the Cover Art
// Archive; and AccurateRip's per-disc file. Every request has a deadline and
// can be cancelled; answers are kept per disc id in a cache folder. Blocking
// calls: the CD page runs them on a worker thread, the tool directly.

#include "disclookup/DiscIdentity.h"

#include <atomic>
#include <string>
#include <vector>

namespace disclookup {

struct LookupSettings {
    // Service addresses without a trailing "/".
    std::string musicBrainz = "https://musicbrainz.org";
    std::string gnudb = "https://gnudb.gnudb.org";
    std::string coverArt = "https://coverartarchive.org";
    std::string accurateRip = "http://www.accuraterip.com";
    long deadlineMs = 5000;
    // Answers kept per disc id; empty: nothing is kept.
    std::string cacheDir;
    std::string userAgent = "Quintrel/1.0 ( https://quintrel.org )";
    const std::atomic<bool>* cancel = nullptr;
};

struct TrackInfo {
    std::string title, artist;
};

struct ReleaseInfo {
    std::string source; // "musicbrainz" or "gnudb"
    std::string id;     // the MusicBrainz release id, or "category/discid"
    std::string albumArtist, album, country;
    int year = 0;
    std::vector<TrackInfo> tracks; // in disc order
};

struct LookupResult {
    std::vector<ReleaseInfo> releases;
    // Why nothing was found when a service failed (empty: no service knows
    // the disc).
    std::string error;
};

LookupResult LookUp(const DiscToc& toc, const LookupSettings& settings);

// The release's front cover from the Cover Art Archive, into path (written
// whole under a temporary name first). False with the reason otherwise.
bool FetchFrontCover(const std::string& releaseId, const std::string& path,
                     const LookupSettings& settings, std::string& error);

enum class ArLookup { Found, NotInDatabase, Failed };
// The disc's entries in the AccurateRip database. A missing file (404) is
// NotInDatabase; no answer or a damaged file is Failed, with the reason.
ArLookup FetchAccurateRip(const DiscToc& toc, const LookupSettings& settings,
                          std::vector<std::vector<ArEntry>>& blocks, std::string& error);

// Parsers of the services' answers, for the tests' hostile inputs too.
std::vector<ReleaseInfo> ParseMusicBrainz(const std::string& json, const std::string& discId);
ReleaseInfo ParseXmcd(const std::string& text);

} // namespace disclookup
