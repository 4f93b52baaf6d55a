/*
 * Describes WMV encoding profiles and stores them as small XML-like files. Fixed tables list the
 * offered audio formats and the video and audio codecs. WritePrx writes a profile with escaped
 * attributes to a hidden file in the target's folder and renames it over the target. ReadPrx loads
 * a file under a size cap, and ParsePrx reads its flat list of elements, checking each stream
 * attribute against a range and the codec tables. Every failure is a sentence that names the path.
 */
#include "components/fennick/PrxProfile.h"

#include "platform/files/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fennick {

const std::vector<PrxAudioFormat>& PrxAudioFormats() {
    // Mono first, then stereo; within each by rate, then bitrate, so that
    // entry 29 (the default) is the common 128 kbps, 44.1 kHz stereo.
    static const std::vector<PrxAudioFormat> formats = [] {
        // Each row expands into one entry per bitrate, 41 entries in all, numbered 0 to 40.
        const struct {
            int channels, rate;
            std::vector<int> kbps;
        } rows[] = {
            {1, 8000, {24}},
            {1, 11025, {24}},
            {1, 16000, {24, 32}},
            {1, 22050, {32, 48}},
            {1, 32000, {32, 48}},
            {1, 44100, {48, 64, 96}},
            {1, 48000, {64, 96}},
            {2, 11025, {32}},
            {2, 16000, {32, 48}},
            {2, 22050, {32, 48, 64}},
            {2, 32000, {48, 64, 80, 96}},
            {2, 44100, {32, 48, 64, 80, 96, 112, 128, 160, 192, 256, 320}},
            {2, 48000, {64, 96, 128, 160, 192, 256, 320}},
        };
        std::vector<PrxAudioFormat> f;
        for (const auto& row : rows)
            for (int k : row.kbps) {
                char name[96];
                std::snprintf(name, sizeof name, "%d kbps, %d Hz, %s", k, row.rate,
                              row.channels == 1 ? "mono" : "stereo");
                // The bitrate is stored in bits per second: 128 becomes 128000.
                f.push_back({name, k * 1000L, row.rate, row.channels});
            }
        return f;
    }();
    return formats;
}

const std::vector<PrxCodec>& PrxVideoCodecs() {
    // The encoders' rate control offers a constant rate, a fixed quantiser
    // and a bounded peak alike.
    static const std::vector<PrxCodec> codecs = {
        {"WMV2", "Windows Media Video 8", "wmv2", true},
        {"WMV1", "Windows Media Video 7", "wmv1", true},
        {"MP43", "Microsoft MPEG-4 Video V3", "msmpeg4", true},
    };
    return codecs;
}

const std::vector<PrxCodec>& PrxAudioCodecs() {
    static const std::vector<PrxCodec> codecs = {
        {"WMA2", "Windows Media Audio 2", "wmav2", false},
        {"WMA1", "Windows Media Audio 1", "wmav1", false},
    };
    return codecs;
}

// Exact, case-sensitive match on the tag; the pointer points into the function-static table and
// stays valid for the life of the program.
const PrxCodec* FindPrxCodec(const std::vector<PrxCodec>& codecs, const std::string& tag) {
    for (const PrxCodec& c : codecs)
        if (c.tag == tag)
            return &c;
    return nullptr;
}

namespace {

// Replaces all five XML-special characters, so a value can sit inside either kind of quote.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Accepts only the five named entities that Escape writes, so "a&amp;b" becomes "a&b". A numeric
// reference, an unknown name or an & with no ; after it fails the whole value.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const std::size_t end = s.find(';', i);
        if (end == std::string::npos)
            return false;
        const std::string ent = s.substr(i + 1, end - i - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else
            return false;
        // i moves to the ';', and the loop's ++i steps past it.
        i = end;
    }
    return true;
}

using Attributes = std::map<std::string, std::string>;

struct Element {
    std::string name;
    Attributes attrs;
    bool selfClosing = false;
    bool closing = false;
};

// Reads the elements of our own, flat format: tags with attributes; the
// declaration and comments are skipped, text between tags is ignored.
bool ParseElements(const std::string& text, std::vector<Element>& out) {
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i);
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        if (text.compare(i, 2, "<?") == 0) {
            const std::size_t end = text.find("?>", i);
            if (end == std::string::npos)
                return false;
            i = end + 2;
            continue;
        }
        Element e;
        ++i;
        if (i < text.size() && text[i] == '/') {
            e.closing = true;
            ++i;
        }
        const auto isName = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':';
        };
        while (i < text.size() && isName(text[i]))
            e.name += text[i++];
        if (e.name.empty())
            return false;
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            // A tag that runs to the end of the text is malformed.
            if (i >= text.size())
                return false;
            if (text[i] == '>') {
                ++i;
                break;
            }
            if (text.compare(i, 2, "/>") == 0) {
                e.selfClosing = true;
                i += 2;
                break;
            }
            std::string key;
            while (i < text.size() && isName(text[i]))
                key += text[i++];
            if (key.empty() || i >= text.size() || text[i] != '=')
                return false;
            ++i;
            if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
                return false;
            const char quote = text[i++];
            // The value ends at the next quote of the same kind, so the other kind may appear
            // inside it.
            const std::size_t end = text.find(quote, i);
            if (end == std::string::npos)
                return false;
            std::string value;
            if (!Unescape(text.substr(i, end - i), value))
                return false;
            e.attrs[key] = value;
            i = end + 1;
        }
        out.push_back(std::move(e));
    }
    return true;
}

// A value as a message quotes it: control characters (a NUL above all,
// which would end the message wherever it travels as C text) written as
// \xNN, and a long value cut.
std::string Visible(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size() && i < 64; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (value.size() > 64)
        out += "...";
    return out;
}

// A limit as people write it: 20000000, not 2e+07.
std::string PlainNumber(double v) {
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// A stream's number: present, a plain decimal number, inside [lo, hi];
// whole when integral. Otherwise false with the reason in error.
bool Number(const Attributes& a, const char* key, double lo, double hi, bool integral, double& out,
            std::string& error) {
    const auto it = a.find(key);
    if (it == a.end()) {
        error = std::string("lacks the attribute \"") + key + "\"";
        return false;
    }
    const char* s = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    const bool plain =
        *s != '\0' && it->second.find_first_not_of("+-.0123456789eE") == std::string::npos;
    if (!plain || end == s || *end != '\0' || errno != 0 || !(v >= lo && v <= hi) ||
        (integral && v != std::floor(v))) {
        error = std::string("has ") + key + "=\"" + Visible(it->second) + "\" (expected " +
                (integral ? "a whole number" : "a number") + " from " + PlainNumber(lo) + " to " +
                PlainNumber(hi) + ")";
        return false;
    }
    out = v;
    return true;
}

// The range is checked on the double before the cast, so the value fits T whenever lo and hi do.
template <class T>
bool Integer(const Attributes& a, const char* key, double lo, double hi, T& out,
             std::string& error) {
    double v = 0;
    if (!Number(a, key, lo, hi, true, v, error))
        return false;
    out = static_cast<T>(v);
    return true;
}

bool Codec(const Attributes& a, const std::vector<PrxCodec>& codecs, std::string& out,
           std::string& error) {
    const auto it = a.find("codec");
    if (it == a.end()) {
        error = "lacks the attribute \"codec\"";
        return false;
    }
    if (!FindPrxCodec(codecs, it->second)) {
        error = "names the unknown codec \"" + Visible(it->second) + "\"";
        return false;
    }
    out = it->second;
    return true;
}

// "/a" gives "/", "a" gives ".", and "x/y/z" gives "x/y".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in '/' gives an empty name, which WritePrx rejects.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Numbers are written with the stream's default formatting, which for the frame rate keeps six
// significant digits. The file takes its final name only after its content is synced.
bool WritePrx(const std::string& path, const PrxProfile& p, std::string& error) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << "<profile version=\"1\" name=\"" << Escape(p.name) << "\" description=\""
        << Escape(p.description) << "\">\n";
    if (p.video) {
        const PrxVideoStream& v = *p.video;
        xml << "  <video codec=\"" << Escape(v.codec) << "\" bitrate=\"" << v.bitrate
            << "\" quality=\"" << v.quality << "\" width=\"" << v.width << "\" height=\""
            << v.height << "\" framerate=\"" << v.frameRate << "\" keyframeinterval=\""
            << v.keyFrameInterval << "\" buffer=\"" << v.buffer << "\" mode=\"" << v.mode
            << "\" vbrquality=\"" << v.vbrQuality << "\" maxbitrate=\"" << v.maxBitrate
            << "\" maxbuffer=\"" << v.maxBuffer << "\" smpte=\"" << (v.smpte ? 1 : 0)
            << "\" language=\"" << v.language << "\"/>\n";
    }
    if (p.audio) {
        const PrxAudioStream& a = *p.audio;
        xml << "  <audio codec=\"" << Escape(a.codec) << "\" bitrate=\"" << a.bitrate
            << "\" samplerate=\"" << a.sampleRate << "\" channels=\"" << a.channels
            << "\" buffer=\"" << a.buffer << "\" smpte=\"" << (a.smpte ? 1 : 0) << "\" language=\""
            << a.language << "\"/>\n";
    }
    xml << "</profile>\n";
    const std::string text = xml.str();

    const std::string base = BaseName(path);
    if (base.empty() || base == "." || base == "..") {
        error = "\"" + path + "\" is no file name";
        return false;
    }
    struct stat st {};
    // stat follows links: a link to a regular file passes, and the rename below replaces the link
    // itself, not its target.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "\"" + path + "\" exists and is not a file";
        return false;
    }
    // A hidden name that does not end in .prx: no chooser offers it.
    std::string temp = FolderOf(path) + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file in the folder of \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a profile is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // fsync comes before the rename, so the name never points at content that is not yet on disk.
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    // errno is saved before close can change it.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        error = "cannot write \"" + path + "\": " + std::strerror(saved);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool ReadPrx(const std::string& path, PrxProfile& profile, std::string& error) {
    // A profile is a few hundred bytes; anything past 1 MiB is not one.
    constexpr std::size_t kLimit = 1u << 20;
    std::string text, openError;
    // Each status gets its own sentence; every other status takes the reader's own reason.
    switch (files::ReadRegularFile(path, kLimit, text, openError)) {
    case files::OpenStatus::Ok:
        break;
    case files::OpenStatus::TooLarge:
        error = "\"" + path + "\" is too large for a WMV profile";
        return false;
    case files::OpenStatus::Missing:
        error = "the profile \"" + path + "\" does not exist";
        return false;
    default:
        error = "cannot read the profile: " + openError;
        return false;
    }
    return ParsePrx(text, path, profile, error);
}

// The first element must be an opening profile tag; a self-closing one passes too. Later closing
// tags and unknown element names are skipped. The result is built in a local profile, so the
// caller's profile is changed only on success.
bool ParsePrx(const std::string& text, const std::string& path, PrxProfile& profile,
              std::string& error) {
    std::vector<Element> elements;
    if (!ParseElements(text, elements) || elements.empty() || elements.front().name != "profile" ||
        elements.front().closing) {
        error = "\"" + path + "\" is not a WMV profile";
        return false;
    }
    PrxProfile p;
    const Attributes& root = elements.front().attrs;
    if (auto it = root.find("name"); it != root.end())
        p.name = it->second;
    if (auto it = root.find("description"); it != root.end())
        p.description = it->second;
    std::string why;
    // The first problem found ends the scan; why holds it.
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (e.closing)
            continue;
        const Attributes& at = e.attrs;
        if (e.name == "video") {
            if (p.video) {
                why = "holds two video streams";
                break;
            }
            PrxVideoStream v;
            // The checks stop at the first failure, so the message names the first bad attribute
            // in this order.
            const bool ok = Codec(at, PrxVideoCodecs(), v.codec, why) &&
                            Integer(at, "bitrate", 4000, 20000000, v.bitrate, why) &&
                            Integer(at, "quality", 1, 100, v.quality, why) &&
                            Integer(at, "width", 1, 1000, v.width, why) &&
                            Integer(at, "height", 1, 1000, v.height, why) &&
                            Number(at, "framerate", 0.001, 72, false, v.frameRate, why) &&
                            Integer(at, "keyframeinterval", 0, 100, v.keyFrameInterval, why) &&
                            Integer(at, "buffer", 1, 100000, v.buffer, why) &&
                            Integer(at, "mode", 0, 3, v.mode, why) &&
                            Integer(at, "vbrquality", 0, 100, v.vbrQuality, why) &&
                            Integer(at, "maxbitrate", 4000, 60000000, v.maxBitrate, why) &&
                            Integer(at, "maxbuffer", 1, 100000, v.maxBuffer, why) &&
                            Integer(at, "smpte", 0, 1, v.smpte, why) &&
                            Integer(at, "language", 0, 1000, v.language, why);
            if (!ok) {
                why = "its video stream " + why;
                break;
            }
            p.video = v;
        } else if (e.name == "audio") {
            if (p.audio) {
                why = "holds two audio streams";
                break;
            }
            PrxAudioStream a;
            // The WMA encoders refuse less than 24 kbps.
            const bool ok = Codec(at, PrxAudioCodecs(), a.codec, why) &&
                            Integer(at, "bitrate", 24000, 320000, a.bitrate, why) &&
                            Integer(at, "samplerate", 8000, 48000, a.sampleRate, why) &&
                            Integer(at, "channels", 1, 2, a.channels, why) &&
                            Integer(at, "buffer", 1, 100000, a.buffer, why) &&
                            Integer(at, "smpte", 0, 1, a.smpte, why) &&
                            Integer(at, "language", 0, 1000, a.language, why);
            if (!ok) {
                why = "its audio stream " + why;
                break;
            }
            p.audio = a;
        }
    }
    if (!why.empty()) {
        error = "the profile \"" + path + "\" " + why;
        return false;
    }
    // A profile must hold at least one stream; root attributes alone are not enough.
    if (!p.video && !p.audio) {
        error = "the profile \"" + path + "\" describes no stream";
        return false;
    }
    profile = std::move(p);
    return true;
}

} // namespace fennick
