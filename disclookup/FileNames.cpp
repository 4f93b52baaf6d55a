/*
 * Turns a name template and a track's fields into a relative path of file-system-safe names, and
 * builds the text of an M3U playlist and a cue sheet for ripped tracks. ExpandNameTemplate splits
 * the template at "/", fills each piece's keys and passes each filled piece through SafeName.
 * SafeName replaces refused characters, strips trailing dots and spaces and cuts the name to a
 * byte bound. The two list writers only return text; nothing here touches the disk.
 */
#include "disclookup/FileNames.h"

namespace disclookup {

namespace {

// Bytes of one name: 255 is the common limit; the rip's temporary name
// adds a dot, a random part and ".part" with the extension.
constexpr int kMaxNameBytes = 200;

// The text is taken by value, so replace changes only the copy. Double quotes become single quotes
// so a title can never end the quoted cue string early.
QString CueQuote(QString text) {
    return "\"" + text.replace('"', '\'') + "\"";
}

} // namespace

// Order matters: replace, trim, drop trailing dots and spaces, cut to the byte bound, trim again,
// then map an empty, "." or ".." result to "_". Example: "  a:b. " becomes "  a_b. ", then "a_b.",
// then "a_b".
QString SafeName(const QString& name) {
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool refused = u < 0x20 || u == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += refused ? QChar('_') : c;
    }
    out = out.trimmed();
    // Windows refuses names ending in a dot or a space.
    while (out.endsWith('.') || out.endsWith(' '))
        out.chop(1);
    // Length is counted in UTF-8 bytes, not characters: 150 two-byte characters (300 bytes) lose
    // 50 characters here.
    while (out.toUtf8().size() > kMaxNameBytes) {
        // Never half a character: a surrogate pair goes whole.
        const int cut = out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() ? 2 : 1;
        out.chop(cut);
    }
    // A cut can leave a space at the new end, which this trim removes.
    out = out.trimmed();
    if (out.isEmpty() || out == "." || out == "..")
        return "_";
    return out;
}

QString ExpandNameTemplate(const QString& nameTemplate, const NameFields& f) {
    if (f.title.trimmed().isEmpty())
        return {};
    auto orDefault = [](const QString& v, const char* fallback) {
        return v.trimmed().isEmpty() ? QString(fallback) : v;
    };
    // An empty album artist falls back to the artist, and a blank result to "Unknown Artist".
    const QString albumArtist =
        orDefault(f.albumArtist.isEmpty() ? f.artist : f.albumArtist, "Unknown Artist");
    const QList<std::pair<QString, QString>> fields = {
        {"%albumartist%", albumArtist},
        {"%album%", orDefault(f.album, "Unknown Album")},
        {"%year%", f.year > 0 ? QString::number(f.year) : QString()},
        {"%tracknumber%", QString("%1").arg(f.trackNumber, 2, 10, QChar('0'))},
        {"%title%", f.title},
        {"%artist%", orDefault(f.artist, "Unknown Artist")},
    };
    QStringList parts;
    // Each folder of the template is filled on its own, so a "/" in a value
    // never makes a folder.
    for (const QString& piece : nameTemplate.split('/', Qt::SkipEmptyParts)) {
        QString name;
        // Keys match case-insensitively at each position; text that matches no key is copied one
        // character at a time.
        for (int i = 0; i < piece.size();) {
            bool matched = false;
            for (const auto& [key, value] : fields) {
                if (piece.mid(i, key.size()).compare(key, Qt::CaseInsensitive) == 0) {
                    name += value.trimmed().replace('/', '_');
                    i += key.size();
                    matched = true;
                    break;
                }
            }
            if (!matched)
                name += piece.at(i++);
        }
        parts << SafeName(name);
    }
    // Empty only when the template has no non-empty piece.
    return parts.isEmpty() ? QString() : parts.join('/');
}

QString M3u8Text(const std::vector<ListedTrack>& tracks) {
    QString text = "#EXTM3U\n";
    for (const ListedTrack& t : tracks) {
        // Example: seconds 245, artist "A", title "T" gives "#EXTINF:245,A - T"; with no artist it
        // is "#EXTINF:245,T".
        text += QString("#EXTINF:%1,%2%3\n")
                    .arg(t.seconds)
                    .arg(t.artist.isEmpty() ? QString() : t.artist + " - ")
                    .arg(t.title);
        text += t.path + "\n";
    }
    return text;
}

QString CueSheetText(const QString& albumArtist, const QString& album,
                     const std::vector<ListedTrack>& tracks, const QString& fileType) {
    QString text;
    if (!albumArtist.isEmpty())
        text += "PERFORMER " + CueQuote(albumArtist) + "\n";
    if (!album.isEmpty())
        text += "TITLE " + CueQuote(album) + "\n";
    int n = 0;
    for (const ListedTrack& t : tracks) {
        text += "FILE " + CueQuote(t.path) + " " + fileType + "\n";
        // Tracks are numbered from 1 in list order. Each track has its own FILE, so every index
        // starts at 00:00:00.
        text += QString("  TRACK %1 AUDIO\n").arg(++n, 2, 10, QChar('0'));
        if (!t.title.isEmpty())
            text += "    TITLE " + CueQuote(t.title) + "\n";
        if (!t.artist.isEmpty())
            text += "    PERFORMER " + CueQuote(t.artist) + "\n";
        text += "    INDEX 01 00:00:00\n";
    }
    return text;
}

} // namespace disclookup
