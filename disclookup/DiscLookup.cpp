/*
 * Finds a disc's release data, its cover and its AccurateRip file over HTTP. LookUp asks
 * MusicBrainz by disc id first; only when that yields no release does it query gnudb by freedb id
 * and read up to five matches. All metadata requests go through CachedGet, which serves from or
 * stores into a per-key, per-address file cache. MusicBrainz requests additionally wait on a
 * process-wide one-per-second gate. The cancel flag in the settings is polled during that wait and
 * between steps, and results are written to disk via temporary-plus-rename.
 */
#include "disclookup/DiscLookup.h"

#include "disclookup/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace disclookup {

namespace {

using Clock = std::chrono::steady_clock;

// A null cancel pointer means the lookup cannot be cancelled.
bool Cancelled(const LookupSettings& s) {
    return s.cancel && s.cancel->load();
}

// MusicBrainz allows one request a second from a program; requests of all
// lookups in this process wait their turn. The wait ends early on cancel.
bool WaitForMusicBrainz(const LookupSettings& s) {
    static std::mutex mutex;
    static Clock::time_point last{};
    // The lock is held through the wait, so concurrent callers go one at a time, each at least a
    // second after the previous.
    std::unique_lock lock(mutex);
    const auto due = last + std::chrono::seconds(1);
    // Polling every 20 ms lets a cancel end the wait within about that long.
    while (Clock::now() < due) {
        if (Cancelled(s))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The time is stamped when a request is let through, not when its answer arrives.
    last = Clock::now();
    return true;
}

// Answers are kept per disc id and per address asked: another service
// (a setting changed) is asked afresh.
std::string CachePath(const LookupSettings& s, const std::string& key, const std::string& url) {
    if (s.cacheDir.empty())
        return {};
    // The hash keeps answers from different addresses for the same key apart. Characters other
    // than letters, digits, '-', '.' and '_' become '_', so key "a b" and a url hashing to
    // 0x1234abcd give "a_b-1234abcd".
    std::uint32_t hash = 2166136261u; // FNV-1a: the same name in every run
    for (unsigned char c : url)
        hash = (hash ^ c) * 16777619u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    std::string name;
    for (char c : key)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'
                    ? c
                    : '_';
    return s.cacheDir + "/" + name + suffix;
}

// Writes bytes to path whole or not at all: a temporary beside it, renamed.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error) {
    std::string pattern = path + ".XXXXXX";
    // mkstemp fills in the X's with a unique name in the target's directory, so the rename stays
    // on one file system and replaces path in one step.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as EIO rather than retried forever.
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            ::unlink(pattern.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // close can report a deferred write error; on any failure the temporary is removed and path is
    // left untouched.
    if (::close(fd) != 0 || std::rename(pattern.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

// A GET whose successful answer is kept under key; a kept answer is given
// again without asking the service.
HttpAnswer CachedGet(const LookupSettings& s, const std::string& key, const std::string& url,
                     bool musicBrainz) {
    const std::string cache = CachePath(s, key, url);
    if (!cache.empty()) {
        std::ifstream in(cache, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            // A read that fails partway falls through to asking the service.
            if (in.good() || in.eof())
                return {200, text.str(), {}};
        }
    }
    // Only requests that reach the network wait for MusicBrainz; cache hits do not.
    if (musicBrainz && !WaitForMusicBrainz(s))
        return {0, {}, "cancelled"};
    HttpAnswer answer = HttpGet({url, s.userAgent, s.deadlineMs, 4u << 20, s.cancel});
    // Only 200 answers are stored, so a 404 or an error is asked again next time.
    if (answer.status == 200 && !cache.empty()) {
        std::string ignored;
        std::error_code ec;
        std::filesystem::create_directories(s.cacheDir, ec);
        WriteWhole(cache, answer.body, ignored); // a cache that cannot be written only costs time
    }
    return answer;
}

// Concatenates each credit's name and joinphrase, e.g. "A" + " & " then "B" + "" gives "A & B".
std::string Credit(const QJsonArray& credits) {
    std::string text;
    for (const QJsonValue& c : credits) {
        const QJsonObject o = c.toObject();
        text += o.value("name").toString().toStdString();
        text += o.value("joinphrase").toString().toStdString();
    }
    return text;
}

// Trailing CR matters: getline leaves it on lines ending in CRLF.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

// "Artist / Title" as gnudb writes both; a text without the separator is
// all title.
void SplitSlash(const std::string& text, std::string& artist, std::string& title) {
    // Splits at the first " / ": "Band / Album / Part" gives artist "Band", title "Album / Part".
    // Without it, artist is left as the caller set it.
    const size_t at = text.find(" / ");
    if (at == std::string::npos) {
        title = Trim(text);
        return;
    }
    artist = Trim(text.substr(0, at));
    title = Trim(text.substr(at + 3));
}

std::vector<std::string> Lines(const std::string& body) {
    std::vector<std::string> lines;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(Trim(line));
    return lines;
}

std::string GnudbUrl(const LookupSettings& s, const std::string& command) {
    return s.gnudb + "/~cddb/cddb.cgi?cmd=" + command +
           "&hello=anonymous+localhost+Quintrel+1.0&proto=6";
}

} // namespace

// Unparsable JSON gives no releases, and releases without an id are dropped.
std::vector<ReleaseInfo> ParseMusicBrainz(const std::string& json, const std::string& discId) {
    std::vector<ReleaseInfo> out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    for (const QJsonValue& r : doc.object().value("releases").toArray()) {
        const QJsonObject release = r.toObject();
        ReleaseInfo info;
        info.source = "musicbrainz";
        info.id = release.value("id").toString().toStdString();
        info.album = release.value("title").toString().toStdString();
        info.albumArtist = Credit(release.value("artist-credit").toArray());
        info.country = release.value("country").toString().toStdString();
        // The first four characters of "1999-05-01" give 1999; a missing or non-numeric date gives
        // 0.
        info.year = release.value("date").toString().left(4).toInt();
        // The medium this disc is; a release of several discs lists each.
        const QJsonArray media = release.value("media").toArray();
        QJsonObject medium;
        // Every medium is checked, so if several list the disc id, the last one wins.
        for (const QJsonValue& m : media) {
            for (const QJsonValue& d : m.toObject().value("discs").toArray())
                if (d.toObject().value("id").toString().toStdString() == discId)
                    medium = m.toObject();
        }
        // With no medium naming the disc, a single-medium release is assumed to be it; otherwise
        // the release keeps no tracks.
        if (medium.isEmpty() && media.size() == 1)
            medium = media.first().toObject();
        for (const QJsonValue& t : medium.value("tracks").toArray()) {
            const QJsonObject track = t.toObject();
            TrackInfo ti;
            ti.title = track.value("title").toString().toStdString();
            ti.artist = Credit(track.value("artist-credit").toArray());
            if (ti.artist.empty())
                ti.artist = info.albumArtist;
            info.tracks.push_back(std::move(ti));
        }
        if (!info.id.empty())
            out.push_back(std::move(info));
    }
    return out;
}

// Comment lines and lines without '=' are skipped. Keys repeated across lines are appended, and
// "TTITLE3" fills titles[3]. Gaps leave empty titles, which still become tracks.
ReleaseInfo ParseXmcd(const std::string& text) {
    ReleaseInfo info;
    info.source = "gnudb";
    std::string dtitle;
    std::vector<std::string> titles;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // A long value continues on lines of the same key.
        if (key == "DTITLE") {
            dtitle += value;
        } else if (key == "DYEAR") {
            info.year = std::atoi(value.c_str());
        } else if (key.rfind("TTITLE", 0) == 0) {
            const int n = std::atoi(key.c_str() + 6);
            if (n >= 0 && n < 99) {
                if (titles.size() <= static_cast<size_t>(n))
                    titles.resize(static_cast<size_t>(n) + 1);
                titles[static_cast<size_t>(n)] += value;
            }
        }
    }
    SplitSlash(dtitle, info.albumArtist, info.album);
    for (const std::string& t : titles) {
        TrackInfo track;
        // A track's artist is the album artist unless its own title carries " / ".
        track.artist = info.albumArtist;
        SplitSlash(t, track.artist, track.title);
        info.tracks.push_back(std::move(track));
    }
    return info;
}

// Any MusicBrainz release ends the lookup. A 404 means the disc is unknown and is not reported as
// an error; other failures are kept to report only if gnudb finds nothing either.
LookupResult LookUp(const DiscToc& toc, const LookupSettings& s) {
    LookupResult result;
    const std::string mbid = MusicBrainzId(toc);
    std::string mbError;
    if (!mbid.empty() && !s.musicBrainz.empty()) {
        const HttpAnswer a = CachedGet(s, "mb-" + mbid + ".json",
                                       s.musicBrainz + "/ws/2/discid/" + UrlEncode(mbid) +
                                           "?inc=recordings+artist-credits&cdstubs=no&fmt=json",
                                       true);
        if (a.status == 200) {
            result.releases = ParseMusicBrainz(a.body, mbid);
            if (!result.releases.empty())
                return result;
        } else if (a.status != 404) {
            mbError = "MusicBrainz: " +
                      (a.status ? "the service answered " + std::to_string(a.status) : a.error);
        }
    }
    // Cancelled or without a gnudb address, only the MusicBrainz error is returned.
    if (Cancelled(s) || s.gnudb.empty()) {
        result.error = mbError;
        return result;
    }
    // gnudb names the disc by its freedb id, track offsets and length.
    const std::string freedb = FreedbText(FreedbId(toc));
    // With starts {0, 15000} and lead-out 30000 this builds "cddb+query+06019002+2+150+15150+402":
    // sector offsets are from the lead-in and the length is in seconds.
    std::string query = "cddb+query+" + freedb + "+" + std::to_string(toc.starts.size());
    for (std::int32_t start : toc.starts)
        query += "+" + std::to_string(start + 150);
    query += "+" + std::to_string((toc.leadOut + 150) / 75);
    const HttpAnswer q = CachedGet(s, "gnudb-" + freedb + "-" + std::to_string(toc.starts.size()),
                                   GnudbUrl(s, query), false);
    std::string gnudbError;
    if (q.status != 200) {
        gnudbError =
            "gnudb: " + (q.status ? "the service answered " + std::to_string(q.status) : q.error);
    } else {
        const std::vector<std::string> lines = Lines(q.body);
        std::vector<std::pair<std::string, std::string>> matches; // category, id
        // Code 200 carries one match after "200 " on its first line; 210 and 211 list matches on
        // following lines up to "."; 202 means no match. Any other code becomes the error.
        const int code = lines.empty() ? 0 : std::atoi(lines[0].c_str());
        auto match = [&matches](const std::string& line) {
            std::istringstream in(line);
            std::string category, id;
            if (in >> category >> id)
                matches.emplace_back(category, id);
        };
        if (code == 200 && lines[0].size() > 4)
            match(lines[0].substr(4));
        else if (code == 210 || code == 211)
            for (size_t i = 1; i < lines.size() && lines[i] != "."; ++i)
                match(lines[i]);
        else if (code != 202)
            gnudbError = "gnudb: " + (lines.empty() ? std::string("an empty answer") : lines[0]);
        // At most five matches are read, each one request.
        if (matches.size() > 5)
            matches.resize(5);
        for (const auto& [category, id] : matches) {
            if (Cancelled(s))
                break;
            const HttpAnswer r = CachedGet(
                s, "gnudb-" + category + "-" + id,
                GnudbUrl(s, "cddb+read+" + UrlEncode(category) + "+" + UrlEncode(id)), false);
            // A read answer must begin with code 210; the xmcd text follows its first line.
            if (r.status != 200 || std::atoi(r.body.c_str()) != 210)
                continue;
            ReleaseInfo info = ParseXmcd(r.body.substr(r.body.find('\n') + 1));
            info.id = category + "/" + id;
            // An entry with neither album nor tracks is dropped.
            if (!info.album.empty() || !info.tracks.empty())
                result.releases.push_back(std::move(info));
        }
    }
    // Errors are reported only when no release was found, joined by "; ".
    if (result.releases.empty()) {
        result.error = mbError;
        if (!gnudbError.empty())
            result.error += (result.error.empty() ? "" : "; ") + gnudbError;
    }
    return result;
}

bool FetchFrontCover(const std::string& releaseId, const std::string& path, const LookupSettings& s,
                     std::string& error) {
    const HttpAnswer a = HttpGet({s.coverArt + "/release/" + UrlEncode(releaseId) + "/front",
                                  s.userAgent, s.deadlineMs, 16u << 20, s.cancel});
    if (a.status != 200) {
        error = a.status == 404 ? "the release has no front cover"
                : a.status      ? "the cover service answered " + std::to_string(a.status)
                                : a.error;
        return false;
    }
    // The body's leading bytes must be a JPEG or PNG signature, so an error page sent with status
    // 200 is not saved as a cover.
    const bool picture = (a.body.size() > 3 && a.body.compare(0, 3, "\xFF\xD8\xFF") == 0) ||
                         (a.body.size() > 8 && a.body.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0);
    if (!picture) {
        error = "the cover service sent no JPEG or PNG picture";
        return false;
    }
    // The picture reaches path whole or not at all.
    return WriteWhole(path, a.body, error);
}

ArLookup FetchAccurateRip(const DiscToc& toc, const LookupSettings& s,
                          std::vector<std::vector<ArEntry>>& blocks, std::string& error) {
    blocks.clear();
    const ArDiscId id = AccurateRipId(toc);
    const HttpAnswer a = HttpGet({s.accurateRip + "/accuraterip/" + AccurateRipPath(id),
                                  s.userAgent, s.deadlineMs, 1u << 20, s.cancel});
    if (a.status == 404)
        return ArLookup::NotInDatabase;
    if (a.status != 200) {
        error = a.status ? "the database answered " + std::to_string(a.status) : a.error;
        return ArLookup::Failed;
    }
    if (!ParseAccurateRipFile(a.body, id, blocks)) {
        error = "the database's file for the disc is damaged";
        return ArLookup::Failed;
    }
    // A 404 and a file whose blocks all name other discs are both treated as the disc being
    // absent.
    return blocks.empty() ? ArLookup::NotInDatabase : ArLookup::Found;
}

} // namespace disclookup
