// Encoder command lines, output names and typed numbers.

#include "batch/Numbers.h"
#include "formats/AudioTask.h"
#include "formats/EncoderCommand.h"
#include "platform/Paths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A Windows-style path; the expected texts show it passed into the command unchanged.
const QString kWav = QStringLiteral("C:\\cstmp.WAV");

// text is the whole command line including the program path, while args holds only the arguments
// after it.
struct CommandCase {
    const char* name;
    EncoderCommand command;
    const char* text;
    QStringList args;
};

TEST(EncoderCommand, TextAndArgumentsFollowTheDocumentedForms) {
    // Traced from the expected results: Mp3Command's sixth argument picks the mode (0 stereo, 1
    // joint, 2 mono), and a seventh of 1 swaps "-b <rate>" for "-v". ApeCommand puts input and
    // output before the level option (0 gives -c1000, 3 gives -c4000). AacCommand turns 16, 20 and
    // 23 into named -vbr presets, and 128 and 448 into -cbr bitrates.
    const CommandCase cases[] = {
        {"mp3 cbr joint",
         Mp3Command("C:\\WINDOWS\\lame.exe", kWav, "C:\\cstmp.MP3", 128, 44100, 1, 0),
         "C:\\WINDOWS\\lame.exe -b 128 -m joint --resample 44100 C:\\cstmp.WAV C:\\cstmp.MP3",
         {"-b", "128", "-m", "joint", "--resample", "44100", kWav, "C:\\cstmp.MP3"}},
        {"mp3 vbr mono",
         Mp3Command("C:\\WINDOWS\\lame.exe", kWav, "C:\\cstmp.MP3", 320, 22050, 2, 1),
         "C:\\WINDOWS\\lame.exe -v -m mono --resample 22050 C:\\cstmp.WAV C:\\cstmp.MP3",
         {"-v", "-m", "mono", "--resample", "22050", kWav, "C:\\cstmp.MP3"}},
        {"mp3 stereo",
         Mp3Command("/usr/bin/lame", "/t/cstmp.WAV", "/t/cstmp.MP3", 8, 24000, 0, 0),
         "/usr/bin/lame -b 8 -m stereo --resample 24000 /t/cstmp.WAV /t/cstmp.MP3",
         {"-b", "8", "-m", "stereo", "--resample", "24000", "/t/cstmp.WAV", "/t/cstmp.MP3"}},
        {"ogg best",
         OggCommand("C:\\WINDOWS\\oggenc.exe", kWav, "C:\\cstmp.OGG", 5, 0, 44100),
         "C:\\WINDOWS\\oggenc.exe -q 10 -o C:\\cstmp.OGG --resample 44100 C:\\cstmp.WAV",
         {"-q", "10", "-o", "C:\\cstmp.OGG", "--resample", "44100", kWav}},
        {"ogg low",
         OggCommand("oggenc", kWav, "o.OGG", 0, 1, 8000),
         "oggenc -q 1 -o o.OGG --resample 8000 C:\\cstmp.WAV",
         {"-q", "1", "-o", "o.OGG", "--resample", "8000", kWav}},
        {"ape slowest",
         ApeCommand("C:\\WINDOWS\\mac.exe", kWav, "C:\\cstmp.APE", 3),
         "C:\\WINDOWS\\mac.exe C:\\cstmp.WAV C:\\cstmp.APE -c4000",
         {kWav, "C:\\cstmp.APE", "-c4000"}},
        {"ape fast",
         ApeCommand("mac", kWav, "o.APE", 0),
         "mac C:\\cstmp.WAV o.APE -c1000",
         {kWav, "o.APE", "-c1000"}},
        {"aac cbr",
         AacCommand("C:\\WINDOWS\\aacenc32.exe", kWav, "C:\\cstmp.AAC", 128),
         "C:\\WINDOWS\\aacenc32.exe -cbr 128 C:\\cstmp.WAV C:\\cstmp.AAC",
         {"-cbr", "128", kWav, "C:\\cstmp.AAC"}},
        {"aac vbr normal",
         AacCommand("C:\\WINDOWS\\aacenc32.exe", kWav, "C:\\cstmp.AAC", 20),
         "C:\\WINDOWS\\aacenc32.exe -vbr normal C:\\cstmp.WAV C:\\cstmp.AAC",
         {"-vbr", "normal", kWav, "C:\\cstmp.AAC"}},
        {"aac vbr tape",
         AacCommand("a", "i", "o", 16),
         "a -vbr tape i o",
         {"-vbr", "tape", "i", "o"}},
        {"aac vbr transcoding",
         AacCommand("a", "i", "o", 23),
         "a -vbr transcoding i o",
         {"-vbr", "transcoding", "i", "o"}},
        {"aac 448", AacCommand("a", "i", "o", 448), "a -cbr 448 i o", {"-cbr", "448", "i", "o"}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.command.text, QString::fromLatin1(c.text));
        EXPECT_EQ(c.command.args, c.args);
    }
}

TEST(EncoderCommand, OggQualityPositions) {
    // Positions 0 to 4 give 2*pos+1, and positions 5 and 6 both stop at 10. args[1] is the value
    // after "-q".
    const int expected[] = {1, 3, 5, 7, 9, 10, 10};
    for (int pos = 0; pos < 7; ++pos)
        EXPECT_EQ(OggCommand("o", "i", "x", pos, 0, 44100).args[1], QString::number(expected[pos]));
}

// Lines as lame and oggenc write them on their error output; everything
// else (banners, histograms, escape sequences, the empty first update) is
// no progress.
TEST(EncoderCommand, ProgressIsReadFromTheEncodersOwnLines) {
    // For lame, "1149/2298" is frames done over total, so 0.5; a blank total gives no progress.
    // For oggenc, "12.3%" reads as 0.123.
    const struct {
        const char* line;
        double lame, oggenc; // -1: no progress
    } cases[] = {
        {"  1149/2298   (50%)|    0:01/    0:02|    0:01/    0:02|   35.123x|    0:01 ", 0.5, -1},
        {"     0/2298   ( 0%)|    0:00/    0:00|    0:00/    0:00|   0.0000x|    0:00 ", 0, -1},
        {"     0/       ( 0%)|    0:00/     :  |    0:00/     :  |         x|     :  ", -1, -1},
        {"  2298/2298   (100%)|", 1, -1},
        {"\t[ 12.3%] [ 0m05s remaining] |", -1, 0.123},
        {"\t[100.0%] [ 0m00s remaining] \\", -1, 1},
        {"    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA ", -1, -1},
        {" 128 [0] \x1b[K", -1, -1},
        {"Encoding \"t.wav\" to ", -1, -1},
        {"", -1, -1},
    };
    for (const auto& c : cases) {
        const QByteArray line(c.line);
        // Both parsers see every line, so each case also checks that one encoder's line is not
        // taken as progress by the other parser.
        const std::optional<double> lame = LameProgress(line), ogg = PercentProgress(line);
        EXPECT_EQ(lame.has_value(), c.lame >= 0) << c.line;
        // The value is compared only when both sides have one; a presence mismatch has already
        // been reported above.
        if (lame && c.lame >= 0) {
            EXPECT_DOUBLE_EQ(*lame, c.lame) << c.line;
        }
        EXPECT_EQ(ogg.has_value(), c.oggenc >= 0) << c.line;
        if (ogg && c.oggenc >= 0) {
            EXPECT_DOUBLE_EQ(*ogg, c.oggenc) << c.line;
        }
    }
}

TEST(EncoderCommand, TemporaryFilesLieInThePrivateFolderWhateverTheInstallDir) {
    QTemporaryDir dir;
    platform::SetInstallDirForTesting(dir.path());
    const QString tmp = platform::TempDir();
    ASSERT_FALSE(tmp.isEmpty());
    // The name is "cstmp." plus the extension, inside TempDir, whatever InstallDir is set to.
    EXPECT_EQ(TemporaryFile("WAV"), tmp + "/cstmp.WAV");
    EXPECT_EQ(TemporaryFile("AAC"), tmp + "/cstmp.AAC");
    // Clears the override so later tests see the default install folder.
    platform::SetInstallDirForTesting({});
}

TEST(EncoderCommand, EncodersAreFoundInInstallDirBeforePath) {
    QTemporaryDir dir;
    platform::SetInstallDirForTesting(dir.path());
    // Not in InstallDir: taken from PATH.
    EXPECT_EQ(FindEncoder("lame"), QStringLiteral("/usr/bin/lame"));
    QFile own(dir.path() + "/lame");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("#!/bin/sh\n");
    own.close();
    // Not executable: still PATH's.
    EXPECT_EQ(FindEncoder("lame"), QStringLiteral("/usr/bin/lame"));
    // Once the owner can execute it, the copy in InstallDir is chosen over the one on PATH.
    own.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FindEncoder("lame"), dir.path() + "/lame");
    EXPECT_TRUE(FindEncoder("no-such-encoder-here").isEmpty());
    platform::SetInstallDirForTesting({});
}

TEST(AudioTask, OutputNamesAndSourceExtensions) {
    struct Case {
        const char* folder;
        const char* source;
        int format;
        const char* output;
    } cases[] = {
        {"/music", "/a/song.mp3", kFormatMp3, "/music/song.MP3"},
        {"/music", "/a/song.mp3", kFormatWav, "/music/song.WAV"},
        {"/music", "/a/my.song.wma", kFormatOgg, "/music/my.song.OGG"},
        {"/", "/a/song.ape", kFormatAac, "/song.AAC"},
        {"/music", "/a.b/song", kFormatApe, "/music/song.APE"}, // no dot in the name
        {"/music", "/a/.hidden", kFormatWma, "/music/.WMA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputFileFor(c.folder, c.source, c.format), QString::fromLatin1(c.output))
            << c.source;
    EXPECT_EQ(SourceExtension("/a/b.rmvb"), "RMVB");
    // With no dot anywhere, the whole path comes back upper-cased.
    EXPECT_EQ(SourceExtension("/a/song"), "/A/SONG");
}

TEST(AudioTask, TableHandsOutSlotsInOrderAndNeverReusesThem) {
    AudioTaskTable table;
    AudioTask t;
    t.sourcePath = "/a.wav";
    ASSERT_TRUE(table.Append(t));
    ASSERT_TRUE(table.Append(t));
    // Removing empties slot 0 but does not shrink SlotCount, and later appends take new slots at
    // the end. The loop stops when Append returns false, after kSlots slots.
    table.Remove(0);
    EXPECT_TRUE(table[0].IsEmpty());
    EXPECT_EQ(table.SlotCount(), 2);
    while (table.Append(t)) {
    }
    EXPECT_EQ(table.SlotCount(), AudioTaskTable::kSlots);
    EXPECT_EQ(table[AudioTaskTable::kSlots - 1].sourcePath, "/a.wav");
}

TEST(Numbers, LeadingPartOfTheText) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"10", 10},   {"215.500000", 215.5}, {"-3.5s", -3.5}, {"abc", 0}, {"", 0},
                 {" 12x", 12}, {".5", 0.5},           {"+7.", 7},      {"1e3", 1}, {"-", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingDecimal(c.text), c.value) << c.text;
    EXPECT_EQ(LeadingInteger("128 kbps"), 128);
    EXPECT_EQ(LeadingInteger("x"), 0);
    // 99999999999 is above INT_MAX (2147483647), and the result is clamped to it.
    EXPECT_EQ(LeadingInteger("99999999999"), INT_MAX);
}

} // namespace
