// The CD page with disc information from a loopback server answering as
// MusicBrainz and AccurateRip do: the release list, the fields, named FLAC
// files with per-track verification and its summary; and a
// service that never answers, which the page does not wait for.

#include "cdpage/CCDPage.h"
#include "disclookup/DiscIdentity.h"
#include "tests/cdcommon/AccurateRipSums.h"
#include "tests/cdcommon/CdImage.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Recorders.h"

#include "platform/Paths.h"
#include "platform/automation/ComponentRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs the event loop in slices of at most 20 ms until done holds or ms milliseconds pass. done is
// asked once more at the end, so a condition met just at the deadline still counts; false means
// the wait timed out.
bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Builds one release shaped like a MusicBrainz discid answer: two tracks, Morning and Noon, both
// credited to Band, dated 2011, on a single medium whose disc list holds discId. Each release
// built with the test's computed id therefore belongs to the image's disc.
QJsonObject Release(const QString& id, const QString& album, const QString& discId) {
    QJsonArray tracks;
    for (const char* title : {"Morning", "Noon"})
        tracks.append(QJsonObject{
            {"title", title},
            {"artist-credit", QJsonArray{QJsonObject{{"name", "Band"}, {"joinphrase", ""}}}}});
    return {{"id", id},
            {"title", album},
            {"date", "2011"},
            {"artist-credit", QJsonArray{QJsonObject{{"name", "Band"}, {"joinphrase", ""}}}},
            {"media", QJsonArray{QJsonObject{{"discs", QJsonArray{QJsonObject{{"id", discId}}}},
                                             {"tracks", tracks}}}}};
}

// Fixture for a two-track image drive whose lookups all go to the local TestServer. SetUp also
// derives toc from the image, so the ids the page computes match the paths the test answers on.
class CDPageLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        // Two audio tracks. image.starts holds each track's start and then the lead-out, which is
        // why three entries are read below.
        image = cdtest::WriteImage(dir.path().toStdString(),
                                   {{true, 150, 0, 440}, {true, 120, 0, 660}});
        // The image drive list is taken from this variable, so it must be set before any page is
        // made; TearDown removes it.
        setenv("QUINTREL_CD_IMAGES", image.cue.c_str(), 1);
        automation::HRESULT hr = automation::E_FAIL;
        ASSERT_EQ(automation::SelfRegistration::Called,
                  automation::RegisterServer(QUINTREL_TRAKKON_LIBRARY, &hr));
        // The media control decodes each rip back for its check.
        ASSERT_EQ(automation::SelfRegistration::Called,
                  automation::RegisterServer(QUINTREL_FENNICK_LIBRARY, &hr));
        out = dir.path() + "/out";
        QDir().mkpath(out);
        // toc mirrors the image: starts[2], past the last track, is the lead-out, so MusicBrainzId
        // and AccurateRipId here give the ids the page will ask for.
        toc.starts = {image.starts[0], image.starts[1]};
        toc.audio = {true, true};
        toc.leadOut = image.starts[2];
    }
    void TearDown() override { unsetenv("QUINTREL_CD_IMAGES"); }
    // Points all four lookup services at the loopback server and sets the lookup deadline in
    // milliseconds. Both tests call it before MakePage creates the page.
    void Configure(int deadlineMs) {
        QFile ini(platform::ConfigDir() + "/cdrip.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        const QByteArray a = server.Address().toUtf8();
        ini.write("[Lookup]\nMusicBrainz=" + a + "\nGnudb=" + a + "\nCoverArt=" + a +
                  "\nAccurateRip=" + a + "\nDeadlineMs=" + QByteArray::number(deadlineMs) + "\n");
    }
    // The exact MusicBrainz request path for the image's disc. server.Answer matches on it, so a
    // change in the query the page sends needs a change here.
    QString MbPath() const {
        return QString::fromStdString("/ws/2/discid/" + disclookup::MusicBrainzId(toc) +
                                      "?inc=recordings+artist-credits&cdstubs=no&fmt=json");
    }
    // Chooses the last drive, since the image drive follows any real drives; with one drive or
    // none the index stays as it is. The output folder is set before any rip.
    std::unique_ptr<CCDPage> MakePage() {
        auto page = std::make_unique<CCDPage>();
        EXPECT_TRUE(page->HasControl());
        const int last = page->Drives()->count() - 1;
        if (last > 0)
            page->Drives()->setCurrentIndex(last);
        page->OutputEdit()->setText(out);
        return page;
    }

    TestServer server;
    QTemporaryDir dir;
    cdtest::CdImage image;
    disclookup::DiscToc toc;
    QString out;
    MessageRecorder messages;
    ShellRecorder shell;
};

TEST_F(CDPageLookupTest, ChosenReleaseNamesVerifiedFlacFiles) {
    Configure(3000);
    const QString id = QString::fromStdString(disclookup::MusicBrainzId(toc));
    const QJsonObject answer{{"releases", QJsonArray{Release("r-a", "First Pressing", id),
                                                     Release("r-b", "Second Pressing", id),
                                                     Release("r-c", "Third Pressing", id)}}};
    // All three releases carry the same disc id, so the page is expected to list all three, in the
    // answer's order.
    server.Answer(MbPath(), {{"body", QString(QJsonDocument(answer).toJson())}});
    // AccurateRip lists the first track as ripped, and other sums for the
    // second.
    const disclookup::ArDiscId ar = disclookup::AccurateRipId(toc);
    const auto [v1, v2] = cdtest::ArSums(image.RangeValues(0), true, false);
    QByteArray file;
    // Appends v as four bytes, lowest first: 0x12345678 becomes 78 56 34 12.
    auto le = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>(v >> (8 * i)));
    };
    // The body is a byte 2 for the two tracks and the three disc ids, then for each track a byte
    // and two words. The first track's entry holds v2 with 9, reported below as confidence 9; the
    // second's holds a fixed word the test expects to match none of its sums.
    file.append(char(2));
    le(ar.id1);
    le(ar.id2);
    le(ar.cddb);
    file.append(char(9));
    le(v2);
    le(0);
    file.append(char(4));
    le(0x12345678);
    le(0);
    server.Answer("/accuraterip/" + QString::fromStdString(disclookup::AccurateRipPath(ar)),
                  {{"bodyBase64", QString(file.toBase64())}});

    auto page = MakePage();
    // Waits until the lookup has ended with releases listed; the configured deadline is 3000 ms,
    // but the pump allows up to 60 s.
    ASSERT_TRUE(PumpUntil([&] { return !page->LookingUp() && page->Releases()->count() > 0; }));
    ASSERT_EQ(3, page->Releases()->count());
    EXPECT_EQ("Band – First Pressing (2011, MusicBrainz)", page->Releases()->itemText(0));
    // The second release chosen with the keyboard fills the fields.
    page->Releases()->setFocus();
    // One Down key moves the selection from index 0 to 1, so the fields below are Second
    // Pressing's.
    QTest::keyClick(page->Releases(), Qt::Key_Down);
    EXPECT_EQ("Second Pressing", page->AlbumEdit()->text());
    EXPECT_EQ("Band", page->AlbumArtistEdit()->text());
    EXPECT_EQ("2011", page->YearEdit()->text());
    ASSERT_EQ(2, page->DiscTracks()->topLevelItemCount());
    EXPECT_EQ("Noon", page->DiscTracks()->topLevelItem(1)->text(CCDPage::kColTitle));
    // A title edited in the list is the file's.
    page->DiscTracks()->topLevelItem(1)->setText(CCDPage::kColTitle, "Noon: Reprise");

    // FLAC is chosen after the title edit, then both disc tracks are queued from rows 0 and 1.
    page->Format()->setCurrentIndex(CCDPage::kFormatFlac);
    page->AfterAllList()->setCurrentIndex(CCDPage::kAfterEject);
    for (int row : {0, 1}) {
        page->TrackList()->setCurrentRow(row);
        page->OnAdd();
    }
    page->OnStart();
    // The success message can come before the verification text, so the status line is polled for
    // separately.
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ("Congratulation", messages.shown[0].caption);
    ASSERT_TRUE(PumpUntil([&] { return page->DiscStatus()->text().contains("ripped tracks"); }));
    EXPECT_EQ("1 of 2 ripped tracks verified as accurately ripped by AccurateRip.",
              page->DiscStatus()->text());
    EXPECT_EQ("accurately ripped (confidence 9)",
              page->DiscTracks()->topLevelItem(0)->text(CCDPage::kColVerified));
    EXPECT_EQ("does not match (the rip may hold errors)",
              page->DiscTracks()->topLevelItem(1)->text(CCDPage::kColVerified));
    // Files go under out/Band/Second Pressing, from the album artist and album fields. The colon
    // in "Noon: Reprise" comes out as an underscore, giving "02 - Noon_ Reprise.flac".
    EXPECT_EQ((QStringList{"01 - Morning.flac", "02 - Noon_ Reprise.flac", "Second Pressing.cue",
                           "Second Pressing.m3u8"}),
              QDir(out + "/Band/Second Pressing").entryList(QDir::Files, QDir::Name));
    // "Eject when done" was chosen: an image drive has no door, so the disc
    // is still listed after the run.
    EXPECT_EQ(2, page->TrackList()->count());
}

TEST_F(CDPageLookupTest, ServicesThatNeverAnswerLeaveTheFieldsWithinTheDeadline) {
    // An 800 ms deadline against a server that stays silent for 30 s: the page has to give up long
    // before any answer would come.
    Configure(800);
    server.Answer(MbPath(), {{"silentSeconds", 30}});
    QElapsedTimer t;
    t.start();
    auto page = MakePage();
    // The page is there at once, the lookup still under way.
    EXPECT_TRUE(page->LookingUp());
    // 5000 ms leaves room for a slow machine while staying far below the server's 30 s of silence.
    EXPECT_LT(t.elapsed(), 5000);
    // The pump allows 20 s, but 15 s is the asserted limit: the deadline, not the server, must end
    // the lookup.
    ASSERT_TRUE(PumpUntil([&] { return !page->LookingUp(); }, 20000));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_TRUE(page->DiscStatus()->text().startsWith("no disc information found"))
        << page->DiscStatus()->text().toStdString();
    // After the timeout nothing is filled in: no releases, an empty title, and the page does not
    // name files from disc information.
    EXPECT_EQ(0, page->Releases()->count());
    EXPECT_EQ("", page->DiscTracks()->topLevelItem(0)->text(CCDPage::kColTitle).toStdString());
    EXPECT_FALSE(page->NamesFiles());
}

} // namespace
