#pragma once
// Names of ripped files from a template of fields, and the playlist and
// cue sheet written beside them.

#include <QString>
#include <QStringList>

#include <vector>

namespace disclookup {

inline constexpr const char* kDefaultNameTemplate = "%albumartist%/%album%/%tracknumber% - %title%";

struct NameFields {
    QString albumArtist, album, title, artist;
    int year = 0;
    int trackNumber = 0;
};

// The template with %albumartist%, %album%, %year%, %tracknumber% (two
// digits), %title% and %artist% filled in: a relative path without an
// extension, "/" between folders. Characters a file system refuses (and the
// ones other systems refuse, so the folder can be copied anywhere) become
// "_"; each name is cut to a length every system takes; an empty, "." or
// ".." name becomes "_". Empty when the track has no title: then the rip
// keeps the plain "Track<n>" names.
QString ExpandNameTemplate(const QString& nameTemplate, const NameFields& fields);

// One name made safe as above.
QString SafeName(const QString& name);

struct ListedTrack {
    QString path; // the track's file, relative to the list's folder
    QString title, artist;
    int seconds = 0;
};

// An extended M3U playlist in UTF-8.
QString M3u8Text(const std::vector<ListedTrack>& tracks);
// A cue sheet of the ripped files, one FILE each.
QString CueSheetText(const QString& albumArtist, const QString& album,
                     const std::vector<ListedTrack>& tracks, const QString& fileType);

} // namespace disclookup
