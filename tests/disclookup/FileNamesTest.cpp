// File names from the template, and the playlist and cue sheet beside them.

#include "disclookup/FileNames.h"

#include <gtest/gtest.h>

using namespace disclookup;

namespace {

// Each case expands one template with one set of fields, and the expected text pins how
// separators, refused characters, empty fields and all-dot parts are handled.
TEST(FileNamesTest, TemplateFieldsAndRefusedCharacters) {
    // As the cases read them, the fields are album artist, album, title, artist, year and track
    // number; track 3 comes out as "03".
    const NameFields full{"Band", "Album", "Song", "Guest", 1999, 3};
    struct Case {
        const char* name;
        QString tmpl;
        NameFields fields;
        QString expected;
    };
    NameFields odd = full;
    odd.albumArtist = "AC/DC";
    odd.album = "What? <Live> \"at\" C:\\Stage*|";
    odd.title = "..";
    // Empty artist and album fall back to "Unknown Artist" and "Unknown Album", and year 0 leaves
    // nothing, not even the space before it.
    NameFields missing;
    missing.title = "Only a title";
    missing.trackNumber = 12;
    // Tab, newline and DEL each become "_".
    NameFields control = full;
    control.title = QString("Tab\there\nnew") + QChar(0x7F);
    // An all-dot folder becomes "_", and the title loses its outer spaces and its trailing dot.
    NameFields dots = full;
    dots.album = "...";
    dots.title = " Trailing dot. ";
    const Case cases[] = {
        {"default", kDefaultNameTemplate, full, "Band/Album/03 - Song"},
        {"every field", "%year% %album%/%artist% - %TITLE% (%tracknumber%)", full,
         "1999 Album/Guest - Song (03)"},
        // A "/" in a value never makes a folder; refused characters become "_".
        {"odd characters", kDefaultNameTemplate, odd, "AC_DC/What_ _Live_ _at_ C__Stage__/03 -"},
        {"missing fields", kDefaultNameTemplate + QString(" %year%"), missing,
         "Unknown Artist/Unknown Album/12 - Only a title"},
        {"control characters", "%title%", control, "Tab_here_new_"},
        {"dots", kDefaultNameTemplate, dots, "Band/_/03 - Trailing dot"},
        // A template cannot climb out of the output folder.
        {"climbing", "/../%title%/..", full, "_/Song/_"},
        {"no title", kDefaultNameTemplate, NameFields{"Band", "Album", "", "", 0, 1}, ""},
    };
    // The case name goes with each failure so the failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected.toStdString(), ExpandNameTemplate(c.tmpl, c.fields).toStdString())
            << c.name;
}

TEST(FileNamesTest, LongTitlesAreCutToWholeCharacters) {
    // 300 one-byte characters are cut to 200.
    NameFields f{"Band", "Album", QString(300, 'x'), "", 0, 1};
    const QString name = ExpandNameTemplate("%title%", f);
    EXPECT_EQ(QString(200, 'x'), name);
    // Three-byte and four-byte characters are never cut in half.
    f.title = QString(150, QChar(0x20AC)) + QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(60);
    // "01 " plus 450 bytes of three-byte and 240 bytes of four-byte characters must be cut near
    // the 200-byte limit.
    const QString wide = ExpandNameTemplate("%tracknumber% %title%", f);
    EXPECT_LE(wide.toUtf8().size(), 200);
    // The lower bound leaves room for the bytes of a character that would not fit whole.
    EXPECT_GE(wide.toUtf8().size(), 196);
    EXPECT_EQ(wide, QString::fromUtf8(wide.toUtf8())); // valid UTF-8 both ways
    // A trailing high surrogate would mean a four-byte character split between its two UTF-16
    // halves.
    EXPECT_FALSE(wide.back().isHighSurrogate());
}

TEST(FileNamesTest, PlaylistAndCueSheet) {
    const std::vector<ListedTrack> tracks = {{"01 - One.flac", "One", "Band", 201},
                                             {"02 - Two \"live\".flac", "Two", "", 63}};
    // A track with no artist gets only its title after the length.
    EXPECT_EQ("#EXTM3U\n#EXTINF:201,Band - One\n01 - One.flac\n#EXTINF:63,Two\n"
              "02 - Two \"live\".flac\n",
              M3u8Text(tracks));
    // A double quote in a FILE name becomes a single quote because the name is itself quoted, and
    // a track with no artist gets no PERFORMER line.
    EXPECT_EQ("PERFORMER \"Band\"\nTITLE \"Album\"\n"
              "FILE \"01 - One.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
              "    PERFORMER \"Band\"\n    INDEX 01 00:00:00\n"
              "FILE \"02 - Two 'live'.flac\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n"
              "    INDEX 01 00:00:00\n",
              CueSheetText("Band", "Album", tracks, "WAVE"));
}

} // namespace
