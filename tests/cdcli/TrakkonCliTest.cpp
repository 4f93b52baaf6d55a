// trakkon-cli over an image drive: listing, rips checked with ffprobe and
// ffmpeg, the disc's ids and AccurateRip sums against values computed here
// from their definitions, and the exit codes of refusals and failures.

#include "tests/cdcommon/AccurateRipSums.h"
#include "tests/cdcommon/CdImage.h"
#include "tests/support/HttpServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int code;
    std::string out;
};

Result Shell(const std::string& cmd) {
    std::string out;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class TrakkonCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        image = cdtest::WriteImage(dir.path().toStdString(), cdtest::MixedDisc());
        // Only the image: real drives, if any, come first and are skipped here.
        cli = "QUINTREL_CD_IMAGES='" + image.cue + "' '" QUINTREL_TRAKKON_CLI "'";
        const Result drives = Shell(cli + " drives");
        ASSERT_EQ(0, drives.code) << drives.out;
        const size_t at = drives.out.rfind("CD: disc.cue (image)");
        ASSERT_NE(std::string::npos, at) << drives.out;
        const size_t lineStart = drives.out.rfind('\n', at);
        drive = std::stoi(drives.out.substr(lineStart == std::string::npos ? 0 : lineStart + 1));
    }
    std::string Out(const std::string& name) { return dir.path().toStdString() + "/" + name; }
    // The CLI with its per-user settings in the test's folder.
    std::string WithConfig(const std::string& ini) {
        QDir(dir.path()).mkpath("config/Quintrel");
        QFile f(dir.path() + "/config/Quintrel/cdrip.ini");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini.c_str());
        return "XDG_CONFIG_HOME='" + Out("config") + "' " + cli;
    }

    QTemporaryDir dir;
    cdtest::CdImage image;
    std::string cli;
    int drive = 0;
};

TEST_F(TrakkonCliTest, ListsTracksAndRipsToMp3) {
    const Result tracks = Shell(cli + " tracks " + std::to_string(drive));
    ASSERT_EQ(0, tracks.code) << tracks.out;
    EXPECT_NE(std::string::npos, tracks.out.find("0\tTrack 1\taudio\t0\n")) << tracks.out;
    EXPECT_NE(std::string::npos, tracks.out.find("1\tTrack 2\tdata\t225\n")) << tracks.out;
    EXPECT_NE(std::string::npos, tracks.out.find("2\tTrack 3\taudio\t450\n")) << tracks.out;

    const Result rip = Shell(cli + " rip " + std::to_string(drive) + " 0 '" + Out("t1.mp3") +
                             "' --bitrate-pos 14 --rate 48000");
    ASSERT_EQ(0, rip.code) << rip.out;
    EXPECT_NE(std::string::npos, rip.out.find("Ripping: 100%")) << rip.out;
    const Result probe =
        Shell("ffprobe -v error -show_entries stream=codec_name,sample_rate,bit_rate "
              "-of default=noprint_wrappers=1 '" +
              Out("t1.mp3") + "'");
    EXPECT_NE(std::string::npos, probe.out.find("codec_name=mp3")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("sample_rate=48000")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("bit_rate=192000")) << probe.out;
}

TEST_F(TrakkonCliTest, RefusalsAndFailuresExitNonZeroWithTheReason) {
    const std::string d = std::to_string(drive);
    EXPECT_EQ(64, Shell(cli + " rip " + d + " 0 '" + Out("x.aiff") + "'").code);
    EXPECT_EQ(64, Shell(cli).code);
    const Result refused = Shell(cli + " rip " + d + " 3 '" + Out("x.mp3") + "'");
    EXPECT_EQ(1, refused.code);
    EXPECT_NE(std::string::npos, refused.out.find("refused")) << refused.out;
    EXPECT_EQ(2, Shell(cli + " tracks 99").code);
    // An output folder that does not exist: the encoder cannot open the file.
    const Result failed = Shell(cli + " rip " + d + " 0 '" + Out("missing/x.ogg") + "'");
    EXPECT_EQ(4, failed.code);
    EXPECT_NE(std::string::npos, failed.out.find("could not open")) << failed.out;
    // The data track is skipped: EndRip without a file.
    EXPECT_EQ(0, Shell(cli + " rip " + d + " 1 '" + Out("data.mp3") + "'").code);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Out("data.mp3"))));
}

} // namespace

namespace {

// The decoded samples of a file, as 16-bit stereo at 44 100 Hz.
std::vector<std::int16_t> Decode(const std::string& path) {
    const Result raw =
        Shell("ffmpeg -v error -i '" + path + "' -f s16le -ac 2 -ar 44100 - 2>/dev/null");
    std::vector<std::int16_t> v(raw.out.size() / 2);
    std::memcpy(v.data(), raw.out.data(), v.size() * 2);
    return v;
}

std::string Hex8(std::uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "%08X", v);
    return t;
}

} // namespace

TEST_F(TrakkonCliTest, LosslessRipsAreTheImagesSamplesWithTags) {
    const std::string d = std::to_string(drive);
    const Result flac = Shell(cli + " rip " + d + " 2 '" + Out("t3.flac") + "'");
    ASSERT_EQ(0, flac.code) << flac.out;
    const Result wav = Shell(cli + " rip " + d + " 0 '" + Out("t1.wav") + "'");
    ASSERT_EQ(0, wav.code) << wav.out;
    EXPECT_EQ(image.RangeValues(2), Decode(Out("t3.flac")));
    EXPECT_EQ(image.RangeValues(0), Decode(Out("t1.wav")));
    const Result probe = Shell("ffprobe -v error -show_entries stream=codec_name:format_tags=track "
                               "-of default=noprint_wrappers=1 '" +
                               Out("t3.flac") + "'");
    EXPECT_NE(std::string::npos, probe.out.find("codec_name=flac")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("TAG:track=3")) << probe.out;
}

// Audio that sounds like noise is copied as it is too: the image's byte
// order is never guessed from the samples.
TEST(TrakkonCliNoise, ANoiseTrackRipsBitExact) {
    QTemporaryDir dir;
    cdtest::CdImage img = cdtest::WriteImage(dir.path().toStdString(), {{true, 150, 0, 440}});
    std::uint32_t x = 12345;
    for (std::int16_t& v : img.values) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<std::int16_t>(x >> 16);
    }
    std::ofstream(img.data, std::ios::binary)
        .write(reinterpret_cast<const char*>(img.values.data()),
               static_cast<std::streamsize>(img.values.size() * 2));
    const std::string cli = "QUINTREL_CD_IMAGES='" + img.cue + "' '" QUINTREL_TRAKKON_CLI "'";
    const std::string out = dir.path().toStdString() + "/noise.wav";
    const Result drives = Shell(cli + " drives");
    const size_t at = drives.out.rfind("CD: disc.cue (image)");
    ASSERT_NE(std::string::npos, at) << drives.out;
    const size_t lineStart = drives.out.rfind('\n', at);
    const std::string d = std::to_string(
        std::stoi(drives.out.substr(lineStart == std::string::npos ? 0 : lineStart + 1)));
    ASSERT_EQ(0, Shell(cli + " rip " + d + " 0 '" + out + "'").code);
    EXPECT_EQ(img.RangeValues(0), Decode(out));
}

TEST_F(TrakkonCliTest, AccurateRipSumsFollowTheDefinitionAndTheReadOffset) {
    const std::string d = std::to_string(drive);
    // Position 0 is the disc's first track, 2 its last: both edges apply.
    for (int pos : {0, 2}) {
        const auto [v1, v2] = cdtest::ArSums(image.RangeValues(pos), pos == 0, pos == 2);
        const Result r = Shell(cli + " accuraterip " + d + " " + std::to_string(pos));
        ASSERT_EQ(0, r.code) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("v1 " + Hex8(v1) + " v2 " + Hex8(v2) + "\n"))
            << pos << ": " << r.out;
    }
    // A drive reading 700 samples late (offset +700) or early: the rip and
    // its sums are those of the samples moved by that much, silence before
    // the disc's start and in place of the data track that follows.
    for (int offset : {700, -700}) {
        const std::string withOffset =
            WithConfig("[Rip]\nReadOffset=" + std::to_string(offset) + "\n");
        const std::string out = Out("off" + std::to_string(offset) + ".wav");
        ASSERT_EQ(0, Shell(withOffset + " rip " + d + " 0 '" + out + "'").code);
        const std::vector<std::int16_t> track = image.RangeValues(0);
        std::vector<std::int16_t> moved(track.size(), 0);
        for (long long i = 0; i < static_cast<long long>(track.size()); ++i) {
            const long long from = i + 2LL * offset;
            if (from >= 0 && from < image.starts[1] * cdtest::kValuesPerSector)
                moved[static_cast<size_t>(i)] = image.values[static_cast<size_t>(from)];
        }
        EXPECT_EQ(moved, Decode(out)) << offset;
        const auto [v1, v2] = cdtest::ArSums(moved, true, false);
        const Result r = Shell(withOffset + " accuraterip " + d + " 0");
        EXPECT_NE(std::string::npos, r.out.find("v1 " + Hex8(v1) + " v2 " + Hex8(v2)))
            << offset << ": " << r.out;
    }
}

namespace {

// The freedb id by its short definition: digit sums of each track's start
// in seconds (from the lead-in's start), the disc's length, the track count.
std::string FreedbOf(const std::vector<int>& starts) {
    auto digits = [](int n) {
        int s = 0;
        for (; n > 0; n /= 10)
            s += n % 10;
        return s;
    };
    int n = 0;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        n += digits((starts[i] + 150) / 75);
    const int t = (starts.back() + 150) / 75 - (starts.front() + 150) / 75;
    char id[16];
    std::snprintf(id, sizeof id, "%08x",
                  (n % 255) << 24 | t << 8 | static_cast<int>(starts.size() - 1));
    return id;
}

// MusicBrainz's disc id by its definition: SHA-1 of the first and last track
// numbers and 100 offsets (lead-out first, 150 added, zeros after the last
// track) in upper-case hex, in base64 with "._-" for "+/=".
std::string MusicBrainzOf(int last, int leadOut, const std::vector<int>& starts) {
    QByteArray text = QByteArray::number(1, 16).rightJustified(2, '0').toUpper() +
                      QByteArray::number(last, 16).rightJustified(2, '0').toUpper();
    for (int i = 0; i < 100; ++i) {
        const int v = i == 0 ? leadOut + 150 : i <= last ? starts[i - 1] + 150 : 0;
        text += QByteArray::number(v, 16).rightJustified(8, '0').toUpper();
    }
    QByteArray id = QCryptographicHash::hash(text, QCryptographicHash::Sha1).toBase64();
    id.replace('+', '.').replace('/', '_').replace('=', '-');
    return id.toStdString();
}

} // namespace

TEST(TrakkonCliDiscId, IdsOfDiscsOfOneTwoAndTwelveTracksAndOfDataTracks) {
    struct Case {
        const char* name;
        std::vector<cdtest::TrackLayout> layout;
        // The audio session MusicBrainz names: a last data track is left
        // out and the audio ends 11 400 sectors before it.
        bool enhanced;
    };
    std::vector<cdtest::TrackLayout> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back({true, 75 + 13 * i, 0, 300.0 + 20 * i});
    const Case cases[] = {
        {"one", {{true, 150, 0, 440}}, false},
        {"two", {{true, 150, 0, 440}, {true, 80, 0, 550}}, false},
        {"twelve", twelve, false},
        {"mixed", cdtest::MixedDisc(), false},
        {"enhanced", {{true, 150, 0, 440}, {true, 90, 0, 550}, {false, 30, 11400, 0}}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const cdtest::CdImage img = cdtest::WriteImage(dir.path().toStdString(), c.layout);
        const std::string cli = "QUINTREL_CD_IMAGES='" + img.cue + "' '" QUINTREL_TRAKKON_CLI "'";
        const Result drives = Shell(cli + " drives");
        const size_t at = drives.out.rfind("CD: disc.cue (image)");
        ASSERT_NE(std::string::npos, at) << drives.out;
        const size_t lineStart = drives.out.rfind('\n', at);
        const std::string d = std::to_string(
            std::stoi(drives.out.substr(lineStart == std::string::npos ? 0 : lineStart + 1)));
        const Result r = Shell(cli + " discid " + d);
        ASSERT_EQ(0, r.code) << c.name << ": " << r.out;
        const int tracks = static_cast<int>(img.starts.size()) - 1;
        const int last = c.enhanced ? tracks - 1 : tracks;
        const int leadOut = c.enhanced ? img.starts[tracks - 1] - 11400 : img.starts.back();
        EXPECT_EQ("musicbrainz: " + MusicBrainzOf(last, leadOut, img.starts) +
                      "\nfreedb: " + FreedbOf(img.starts) + "\n",
                  r.out)
            << c.name;
    }
}

// lookup prints what the services know of the disc, one "field: value" a
// line; when neither knows it, it says so and fails.
TEST_F(TrakkonCliTest, LookupPrintsTheFoundFieldsOrSaysNothingWasFound) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    const std::string a = server.Address().toStdString();
    const std::string withServer =
        WithConfig("[Lookup]\nMusicBrainz=" + a + "\nGnudb=" + a + "\nDeadlineMs=3000\n");
    const std::string d = std::to_string(drive);
    const Result id = Shell(withServer + " discid " + d);
    ASSERT_EQ(0, id.code) << id.out;
    const std::string mbid = id.out.substr(13, id.out.find('\n') - 13);
    const std::string freedb = id.out.substr(id.out.rfind(' ') + 1, 8);
    const QString mbPath = QString::fromStdString(
        "/ws/2/discid/" + mbid + "?inc=recordings+artist-credits&cdstubs=no&fmt=json");
    server.Answer(mbPath, {{"status", 404}, {"body", "{\"error\":\"Not Found\"}"}});
    // gnudb asks with every track's start (150 sectors on) and the length.
    std::string query = "/~cddb/cddb.cgi?cmd=cddb+query+" + freedb + "+3";
    for (int i = 0; i < 3; ++i)
        query += "+" + std::to_string(image.starts[i] + 150);
    query += "+" + std::to_string((image.starts[3] + 150) / 75) +
             "&hello=anonymous+localhost+Quintrel+1.0&proto=6";
    server.Answer(QString::fromStdString(query),
                  {{"body", "200 jazz " + QString::fromStdString(freedb) + " Trio / Live\r\n"}});
    server.Answer(QString::fromStdString("/~cddb/cddb.cgi?cmd=cddb+read+jazz+" + freedb +
                                         "&hello=anonymous+localhost+Quintrel+1.0&proto=6"),
                  {{"body", "210 jazz " + QString::fromStdString(freedb) +
                                "\r\nDTITLE=Trio / Live\r\nDYEAR=1961\r\nTTITLE0=Intro\r\n"
                                "TTITLE1=Data\r\nTTITLE2=Guest / Outro\r\n.\r\n"}});
    const Result found = Shell(withServer + " lookup " + d + " 2>/dev/null");
    ASSERT_EQ(0, found.code) << found.out;
    EXPECT_EQ("release: 1\nsource: gnudb\nid: jazz/" + freedb +
                  "\nalbumartist: Trio\nalbum: Live\nyear: 1961\n"
                  "title01: Intro\nartist01: Trio\ntitle02: Data\nartist02: Trio\n"
                  "title03: Outro\nartist03: Guest\n",
              found.out);

    const std::string elsewhere =
        WithConfig("[Lookup]\nMusicBrainz=" + a + "/none\nGnudb=" + a + "/none\n");
    const Result none = Shell(elsewhere + " lookup " + d);
    EXPECT_EQ(1, none.code);
    EXPECT_NE(std::string::npos, none.out.find("no disc information found")) << none.out;
}
