// The disc lookup against a loopback server answering as MusicBrainz, gnudb,
// the Cover Art Archive and AccurateRip do: one release, three, none, a
// 503, a server that never answers; the cache; the database's verdicts.

#include "disclookup/DiscLookup.h"

#include "tests/cdcommon/ArFile.h"
#include "tests/support/HttpServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace disclookup;

namespace {

// Three tracks of a little over three minutes.
DiscToc Toc() {
    DiscToc toc;
    toc.starts = {0, 15000, 30000};
    toc.audio = {true, true, true};
    toc.leadOut = 45000;
    return toc;
}

QJsonObject Release(const QString& id, const QString& title, const QString& artist,
                    const QStringList& tracks, const QString& discId) {
    QJsonArray list;
    for (int i = 0; i < tracks.size(); ++i)
        list.append(QJsonObject{
            {"number", QString::number(i + 1)},
            {"position", i + 1},
            {"title", tracks[i]},
            {"artist-credit", QJsonArray{QJsonObject{{"name", artist}, {"joinphrase", ""}}}}});
    // A second medium that is another disc of the release.
    const QJsonObject other{{"position", 2},
                            {"discs", QJsonArray{QJsonObject{{"id", "other-disc"}}}},
                            {"tracks", QJsonArray{QJsonObject{{"title", "Wrong disc"}}}}};
    const QJsonObject medium{
        {"position", 1}, {"discs", QJsonArray{QJsonObject{{"id", discId}}}}, {"tracks", list}};
    return {{"id", id},
            {"title", title},
            {"date", "1997-05-21"},
            {"country", "GB"},
            {"artist-credit", QJsonArray{QJsonObject{{"name", artist}, {"joinphrase", " & "}},
                                         QJsonObject{{"name", "Guests"}, {"joinphrase", ""}}}},
            {"media", QJsonArray{other, medium}}};
}

QJsonObject Body(const QByteArray& text, int status = 200) {
    return {{"status", status}, {"body", QString::fromUtf8(text)}};
}

class DiscLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        settings.musicBrainz = settings.gnudb = settings.coverArt = settings.accurateRip =
            server.Address().toStdString();
        settings.deadlineMs = 2000;
        // The cache folder is made on first use, with its parents.
        settings.cacheDir = cache.path().toStdString() + "/quintrel/discs";
    }
    QString MbPath() const {
        return QString::fromStdString("/ws/2/discid/" + MusicBrainzId(Toc()) +
                                      "?inc=recordings+artist-credits&cdstubs=no&fmt=json");
    }
    QString GnudbPath(const QString& cmd) const {
        return "/~cddb/cddb.cgi?cmd=" + cmd + "&hello=anonymous+localhost+Quintrel+1.0&proto=6";
    }
    QString QueryPath() const {
        return GnudbPath("cddb+query+" + QString::fromStdString(FreedbText(FreedbId(Toc()))) +
                         "+3+150+15150+30150+602");
    }

    TestServer server;
    QTemporaryDir cache;
    LookupSettings settings;
};

TEST_F(DiscLookupTest, MusicBrainzReleasesFillTheFieldsAndAreCached) {
    const std::string id = MusicBrainzId(Toc());
    const QJsonObject one{
        {"releases", QJsonArray{Release("r-1", "Album", "Band", {"One", "Two", "Three"},
                                        QString::fromStdString(id))}}};
    server.Answer(MbPath(), Body(QJsonDocument(one).toJson()));
    const LookupResult r = LookUp(Toc(), settings);
    ASSERT_EQ(1u, r.releases.size()) << r.error;
    const ReleaseInfo& info = r.releases[0];
    EXPECT_EQ("musicbrainz", info.source);
    EXPECT_EQ("r-1", info.id);
    EXPECT_EQ("Band & Guests", info.albumArtist);
    EXPECT_EQ("Album", info.album);
    EXPECT_EQ(1997, info.year);
    ASSERT_EQ(3u, info.tracks.size()); // the disc's own medium, not the other
    EXPECT_EQ("Three", info.tracks[2].title);
    EXPECT_EQ("Band", info.tracks[2].artist);
    // The service asks every program to name itself.
    const auto requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_TRUE(requests[0].Values("User-Agent").value(0).startsWith("Quintrel/"));

    // Asked again, the answer comes from the cache: the service is down now.
    server.Answer(MbPath(), Body("busy", 503));
    EXPECT_EQ(1u, LookUp(Toc(), settings).releases.size());
    EXPECT_EQ(1u, server.Requests().size());

    // Three releases of the disc are offered in the service's order.
    settings.cacheDir.clear();
    QJsonArray three;
    for (const char* rid : {"a", "b", "c"})
        three.append(Release(rid, QString("Album ") + rid, "Band", {"One", "Two", "Three"},
                             QString::fromStdString(id)));
    server.Answer(MbPath(), Body(QJsonDocument(QJsonObject{{"releases", three}}).toJson()));
    const LookupResult r3 = LookUp(Toc(), settings);
    ASSERT_EQ(3u, r3.releases.size());
    EXPECT_EQ("Album c", r3.releases[2].album);
}

TEST_F(DiscLookupTest, GnudbAnswersWhenMusicBrainzKnowsNothing) {
    server.Answer(MbPath(), Body("{\"error\":\"Not found\"}", 404));
    // Two inexact matches, each read as an xmcd entry.
    server.Answer(QueryPath(),
                  Body("211 Found inexact matches, list follows (until terminating `.')\r\n"
                       "rock 0a0b0c03 Band / Album\r\nmisc 0a0b0c04 Other / Disc\r\n.\r\n"));
    server.Answer(GnudbPath("cddb+read+rock+0a0b0c03"),
                  Body("210 rock 0a0b0c03 CD database entry follows (until terminating `.')\r\n"
                       "# xmcd\r\nDTITLE=Band / Album\r\nDYEAR=2001\r\nTTITLE0=First\r\n"
                       "TTITLE1=Guest / Second\r\nTTITLE2=Thi\r\nTTITLE2=rd\r\n.\r\n"));
    server.Answer(
        GnudbPath("cddb+read+misc+0a0b0c04"),
        Body("210 misc 0a0b0c04 CD database entry follows\r\nDTITLE=Other / Disc\r\n.\r\n"));
    const LookupResult r = LookUp(Toc(), settings);
    ASSERT_EQ(2u, r.releases.size()) << r.error;
    const ReleaseInfo& info = r.releases[0];
    EXPECT_EQ("gnudb", info.source);
    EXPECT_EQ("Band", info.albumArtist);
    EXPECT_EQ("Album", info.album);
    EXPECT_EQ(2001, info.year);
    ASSERT_EQ(3u, info.tracks.size());
    EXPECT_EQ("Band", info.tracks[0].artist);
    EXPECT_EQ("Guest", info.tracks[1].artist);
    EXPECT_EQ("Second", info.tracks[1].title);
    EXPECT_EQ("Third", info.tracks[2].title);

    // Neither knows the disc: nothing, and no failure to report.
    settings.cacheDir.clear();
    server.Answer(QueryPath(), Body("202 No match found\r\n"));
    const LookupResult none = LookUp(Toc(), settings);
    EXPECT_TRUE(none.releases.empty());
    EXPECT_EQ("", none.error);
}

TEST_F(DiscLookupTest, FailingAndSilentServicesEndWithinTheDeadline) {
    server.Answer(MbPath(), Body("busy", 503));
    server.Answer(QueryPath(), Body("busy", 503));
    const LookupResult busy = LookUp(Toc(), settings);
    EXPECT_TRUE(busy.releases.empty());
    EXPECT_NE(std::string::npos, busy.error.find("503")) << busy.error;

    // A server that takes the connection and never answers.
    server.Answer(MbPath(), QJsonObject{{"silentSeconds", 30}});
    server.Answer(QueryPath(), QJsonObject{{"silentSeconds", 30}});
    settings.deadlineMs = 700;
    QElapsedTimer t;
    t.start();
    const LookupResult silent = LookUp(Toc(), settings);
    EXPECT_TRUE(silent.releases.empty());
    EXPECT_FALSE(silent.error.empty());
    // Two requests of 0.7 s each and the one-a-second wait, far below 30 s.
    EXPECT_LT(t.elapsed(), 10000);

    // Cancelled from another thread: the request ends at once.
    std::atomic<bool> cancel{true};
    settings.cancel = &cancel;
    settings.deadlineMs = 20000;
    t.restart();
    EXPECT_TRUE(LookUp(Toc(), settings).releases.empty());
    EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(DiscLookupTest, FrontCoverFollowsTheRedirectAndIsWrittenWhole) {
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'j');
    server.Answer("/release/r-1/front",
                  QJsonObject{{"status", 307},
                              {"headers", QJsonArray{QJsonArray{"Location", "/img/r-1.jpg"}}}});
    server.Answer("/img/r-1.jpg", QJsonObject{{"bodyBase64", QString(jpeg.toBase64())}});
    QTemporaryDir out;
    const std::string path = out.filePath("cover.jpg").toStdString();
    std::string error;
    ASSERT_TRUE(FetchFrontCover("r-1", path, settings, error)) << error;
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(jpeg, f.readAll());
    // No cover, or something that is no picture: no file at all.
    server.Answer("/release/r-2/front", Body("<html>not a picture</html>"));
    const std::string none = out.filePath("none.jpg").toStdString();
    EXPECT_FALSE(FetchFrontCover("r-2", none, settings, error));
    EXPECT_FALSE(FetchFrontCover("r-3", none, settings, error));
    EXPECT_EQ(1u, QDir(out.path()).entryList(QDir::Files).size());
}

TEST_F(DiscLookupTest, AccurateRipVerdictsFromTheDatabaseFile) {
    const DiscToc toc = Toc();
    const ArDiscId id = AccurateRipId(toc);
    // The ids by their definition: sums of the start sectors and the
    // lead-out; the second weights each by its track number (at least 1).
    EXPECT_EQ(0u + 15000 + 30000 + 45000, id.id1);
    EXPECT_EQ(1u * 1 + 15000u * 2 + 30000u * 3 + 45000u * 4, id.id2);
    EXPECT_EQ(3, id.trackCount);
    const QString path = "/accuraterip/" + QString::fromStdString(AccurateRipPath(id));
    EXPECT_EQ(QString("/accuraterip/0/9/f/dBAR-003-00015f90-000493e1-%1.bin")
                  .arg(QString::fromStdString(FreedbText(id.cddb))),
              path);

    ArDiscId other = id;
    other.id2 += 1;
    // Two pressings and a block of another disc; track 3 is nowhere listed
    // as ours sums it.
    const QByteArray file =
        cdtest::ArFile(id, {{12, 0x11111111}, {5, 0x22222222}, {7, 0x33333333}}) +
        cdtest::ArFile(other, {{99, 0xAAAAAAAA}, {99, 0xBBBBBBBB}, {99, 0xCCCCCCCC}}) +
        cdtest::ArFile(id, {{30, 0x11111111}, {2, 0x44444444}, {1, 0x55555555}});
    server.Answer(path, QJsonObject{{"bodyBase64", QString(file.toBase64())}});
    std::vector<std::vector<ArEntry>> blocks;
    std::string error;
    ASSERT_EQ(ArLookup::Found, FetchAccurateRip(toc, settings, blocks, error)) << error;
    ASSERT_EQ(2u, blocks.size());
    struct Case {
        size_t track;
        std::uint32_t v1, v2;
        const char* text;
    };
    const Case cases[] = {
        {0, 0x11111111, 0x99999999, "accurately ripped (confidence 30)"},
        {1, 0x12345678, 0x44444444, "accurately ripped (confidence 2)"}, // by its v2 sum
        {2, 0x12345678, 0x87654321, "does not match (the rip may hold errors)"},
        {5, 0x11111111, 0x11111111, "not in the database"},
    };
    for (const Case& c : cases) {
        int confidence = 0;
        const ArVerdict verdict = VerifyTrack(blocks, c.track, c.v1, c.v2, confidence);
        EXPECT_EQ(c.text, VerdictText(verdict, confidence)) << c.track;
    }

    // A disc the database does not have, and a file cut short.
    server.Answer(path, Body("", 404));
    EXPECT_EQ(ArLookup::NotInDatabase, FetchAccurateRip(toc, settings, blocks, error));
    server.Answer(path, QJsonObject{{"bodyBase64", QString(file.left(20).toBase64())}});
    EXPECT_EQ(ArLookup::Failed, FetchAccurateRip(toc, settings, blocks, error));
    EXPECT_NE(std::string::npos, error.find("damaged")) << error;
    int confidence = 0;
    EXPECT_EQ(ArVerdict::NotInDatabase, VerifyTrack({}, 0, 1, 2, confidence));
}

} // namespace
