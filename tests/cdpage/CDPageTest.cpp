// The CD page over an image drive: the track list, runs of the rip list to
// the completion message, Cancel, Refresh, Ogg output and the option dialogs.

#include "cdpage/CCDPage.h"
#include "cdpage/RipOptionsDlg.h"
#include "platform/widgets/DialogRunner.h"
#include "tests/cdcommon/CdImage.h"

#include "platform/Settings.h"
#include "platform/automation/ComponentRegistry.h"
#include "tests/support/Recorders.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace testing_support;

namespace {

// Runs ffprobe on file and returns its codec_name and channels lines as key=value text, one set
// per stream. If ffprobe cannot be started the result is empty, so every find on it fails.
std::string Probe(const QString& file) {
    std::string out;
    const std::string cmd = "ffprobe -v error -show_entries stream=codec_name,channels "
                            "-of default=noprint_wrappers=1 '" +
                            file.toStdString() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

// Like Probe, but with the caller's -show_entries selection, such as format_tags or
// stream=bit_rate.
std::string ProbeEntries(const QString& file, const std::string& entries) {
    std::string out;
    const std::string cmd = "ffprobe -v error -show_entries " + entries +
                            " -of default=noprint_wrappers=1 '" + file.toStdString() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

// Fixture over the mixed image disc, whose second track is data. The dialog runner and the shared
// rip options are reset between tests.
class CDPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TheRipOptions is shared by the page and the dialogs; resetting it keeps one test's MP3
        // or Ogg settings from reaching the next.
        TheRipOptions() = RipOptions{};
        image = cdtest::WriteImage(dir.path().toStdString(), cdtest::MixedDisc());
        // Set before MakePage because the drives are listed when the page is built; tests that
        // swap images set it again before their own MakePage.
        setenv("QUINTREL_CD_IMAGES", image.cue.c_str(), 1);
        automation::HRESULT hr = automation::E_FAIL;
        ASSERT_EQ(automation::SelfRegistration::Called,
                  automation::RegisterServer(QUINTREL_TRAKKON_LIBRARY, &hr));
        // The media control decodes each rip back for its check.
        ASSERT_EQ(automation::SelfRegistration::Called,
                  automation::RegisterServer(QUINTREL_FENNICK_LIBRARY, &hr));
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(out);
    }
    void TearDown() override {
        // Removes any runner a test installed, since its lambda captured that test's locals by
        // reference.
        platform::InstallDialogRunner({});
        unsetenv("QUINTREL_CD_IMAGES");
    }
    // The page whose drive is the image (real drives come first).
    std::unique_ptr<CCDPage> MakePage() {
        auto page = std::make_unique<CCDPage>();
        EXPECT_TRUE(page->HasControl());
        const int last = page->Drives()->count() - 1;
        if (last > 0) {
            // After switching to the image drive, OnRefresh and OnCDRomStatus(true) make the page
            // read the disc now rather than wait for the status timer.
            page->Drives()->setCurrentIndex(last);
            page->OnRefresh();
            page->OnCDRomStatus(true);
        }
        page->OutputEdit()->setText(out);
        return page;
    }
    // Selects row in the track list and adds that track to the rip list, as the Add button would.
    // The same row may be added more than once.
    void AddTrack(CCDPage& page, int row) {
        page.TrackList()->setCurrentRow(row);
        page.OnAdd();
    }
    // The disc information's Check column, one entry a row.
    static QStringList CheckColumn(const CCDPage& page) {
        QStringList shown;
        for (int i = 0; i < page.DiscTracks()->topLevelItemCount(); ++i)
            shown << page.DiscTracks()->topLevelItem(i)->text(CCDPage::kColCheck);
        return shown;
    }
    // Runs the event loop in 20 ms slices until done holds or ms pass, then asks done once more
    // for the result.
    bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QTemporaryDir dir;
    cdtest::CdImage image;
    QString out;
    MessageRecorder messages;
    ShellRecorder shell;
};

TEST_F(CDPageTest, TrackListSkipsTheDataTrack) {
    auto page = MakePage();
    // Only tracks 1 and 3 are listed because track 2 is data. Each item keeps the zero-based track
    // index in UserRole, so Track 3 holds 2.
    ASSERT_EQ(2, page->TrackList()->count());
    EXPECT_EQ("Track 1", page->TrackList()->item(0)->text());
    EXPECT_EQ("Track 3", page->TrackList()->item(1)->text());
    EXPECT_EQ(2, page->TrackList()->item(1)->data(Qt::UserRole).toInt());
    EXPECT_EQ(0, page->TrackList()->currentRow());
    EXPECT_EQ("Output format: MP3", page->Format()->itemText(0));
    EXPECT_EQ("Output format: OGG", page->Format()->itemText(1));
    EXPECT_FALSE(page->CancelButton()->isEnabled());

    // Start with an empty rip list.
    page->OnStart();
    // An empty rip list gives one error message, and the run never begins.
    ASSERT_EQ(1u, messages.shown.size());
    EXPECT_EQ("Task list is empty", messages.shown[0].caption);
    EXPECT_EQ(platform::Icon::Error, messages.shown[0].icon);
    EXPECT_FALSE(page->IsRunning());

    // Add, add again, remove.
    AddTrack(*page, 1);
    // Adding the same track twice gives two entries; removing the last one leaves the current row
    // on the one before it.
    AddTrack(*page, 1);
    ASSERT_EQ(2, page->RipList()->count());
    EXPECT_EQ("Track 3", page->RipList()->item(1)->text());
    page->RipList()->setCurrentRow(1);
    page->OnRemove();
    EXPECT_EQ(1, page->RipList()->count());
    EXPECT_EQ(0, page->RipList()->currentRow());
}

TEST_F(CDPageTest, StartRipsThreeEntriesToTheCompletionMessage) {
    auto page = MakePage();
    AddTrack(*page, 0);
    AddTrack(*page, 1);
    // Three entries, with track 1 queued twice; the list bar's maximum is the entry count.
    AddTrack(*page, 0);
    page->OnStart();
    ASSERT_TRUE(page->IsRunning());
    EXPECT_FALSE(page->StartButton()->isEnabled());
    EXPECT_TRUE(page->CancelButton()->isEnabled());
    EXPECT_EQ(3, page->ListBar()->maximum());
    std::vector<int> listPositions{page->ListBar()->value()};
    // Records each distinct list bar value seen while pumping. The sequence 0, 1, 2, 0 shows the
    // bar advancing once per finished entry and being reset at the end.
    ASSERT_TRUE(PumpUntil([&] {
        if (listPositions.back() != page->ListBar()->value())
            listPositions.push_back(page->ListBar()->value());
        return !messages.shown.empty();
    }));
    EXPECT_EQ("Congratulation", messages.shown[0].caption);
    // Each ripped file was decoded back and checked, and the message says so.
    EXPECT_EQ("Conversion has been finished successfully! Programme will open the output folder "
              "for you to browse the converted files.\n\nEvery file was decoded back and checked.",
              messages.shown[0].text);
    // Opening the output folder goes through the shell, which ShellRecorder captures instead of
    // launching anything.
    EXPECT_EQ(QStringList{out}, shell.opened);
    EXPECT_FALSE(page->IsRunning());
    for (QWidget* w : page->RunningSet())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(page->CancelButton()->isEnabled());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), listPositions);
    EXPECT_EQ(0, page->ListBar()->value());
    // Files are named TrackN.mp3 after the disc track number; the data track 2 is never written.
    EXPECT_NE(std::string::npos, Probe(out + "/Track1.mp3").find("codec_name=mp3"));
    EXPECT_NE(std::string::npos, Probe(out + "/Track3.mp3").find("codec_name=mp3"));
    EXPECT_FALSE(QFile::exists(out + "/Track2.mp3"));
    // The disc information shows each ripped track's check.
    EXPECT_EQ("Check", page->DiscTracks()->headerItem()->text(CCDPage::kColCheck));
    // Both rows of the disc information read "checked" after the run.
    EXPECT_EQ((QStringList{"checked", "checked"}), CheckColumn(*page));
}

TEST_F(CDPageTest, CancelStopsTheRunWithItsMessage) {
    QTemporaryDir longDir;
    // A first track of 75 * 120 sectors, two minutes at 75 sectors a second, so that Cancel lands
    // in the middle of a rip.
    cdtest::CdImage longImage = cdtest::WriteImage(longDir.path().toStdString(),
                                                   {{true, 75 * 120, 0, 500}, {true, 75, 0, 300}});
    setenv("QUINTREL_CD_IMAGES", longImage.cue.c_str(), 1);
    auto page = MakePage();
    AddTrack(*page, 0);
    AddTrack(*page, 1);
    page->OnStart();
    // Cancel is only pressed once the track bar has moved, so a rip is under way.
    ASSERT_TRUE(PumpUntil([&] { return page->TrackBar()->value() > 0; }));
    page->OnCancel();
    // The message comes from OnCancel itself, and the bars and buttons are already back when it
    // returns.
    ASSERT_EQ(1u, messages.shown.size());
    EXPECT_EQ("You have cancelled the conversion process by force!", messages.shown[0].text);
    EXPECT_EQ("Message", messages.shown[0].caption);
    EXPECT_FALSE(page->IsRunning());
    EXPECT_TRUE(page->StartButton()->isEnabled());
    EXPECT_EQ(0, page->TrackBar()->value());
    // Pumps for 700 ms with a condition that never holds, giving any late completion time to show
    // a second message. None may appear, and the second track is never written.
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(1u, messages.shown.size());
    EXPECT_FALSE(QFile::exists(out + "/Track2.mp3"));
}

TEST_F(CDPageTest, OggOutputWithItsDialog) {
    auto page = MakePage();
    // Index 1 is the OGG format, so Advanced opens the Ogg dialog.
    page->Format()->setCurrentIndex(1);
    QString shown;
    // The runner stands in for showing the dialog: it records the dialog's object name, picks the
    // second channel entry and accepts. Any other dialog is refused with 0.
    platform::InstallDialogRunner([&](QDialog& d) {
        shown = d.objectName();
        auto* ogg = dynamic_cast<COggOptionsDlg*>(&d);
        if (!ogg)
            return 0;
        ogg->Channels()->setCurrentIndex(1);
        ogg->OnOK();
        return 1;
    });
    page->OnAdvanced();
    EXPECT_EQ("156", shown);
    // Channel index 1 is stored as is, and the ripped file is then expected to be mono.
    EXPECT_EQ(1, TheRipOptions().oggChannels);
    AddTrack(*page, 1);
    page->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ("Congratulation", messages.shown[0].caption);
    const std::string probe = Probe(out + "/Track3.ogg");
    EXPECT_NE(std::string::npos, probe.find("codec_name=vorbis")) << probe;
    EXPECT_NE(std::string::npos, probe.find("channels=1")) << probe;
}

TEST_F(CDPageTest, RefreshWaitsForAReadyDisc) {
    auto page = MakePage();
    AddTrack(*page, 0);
    // Moving the cue away makes the disc unreadable. Refresh then empties both lists and stays
    // pending.
    std::filesystem::rename(image.cue, image.cue + ".away");
    page->OnRefresh();
    EXPECT_EQ(0, page->TrackList()->count());
    EXPECT_EQ(0, page->RipList()->count());
    EXPECT_TRUE(page->RefreshPending());
    // A not-ready status leaves the refresh pending rather than dropping it.
    page->OnCDRomStatus(false);
    EXPECT_TRUE(page->RefreshPending());
    std::filesystem::rename(image.cue + ".away", image.cue);
    // The control's own status timer carries the refresh out.
    ASSERT_TRUE(PumpUntil([&] { return !page->RefreshPending(); }, 5000));
    EXPECT_EQ(2, page->TrackList()->count());
}

// Choosing another drive lists its disc and empties the rip list; Start then
// rips that disc, each file tagged with its track number and the disc's
// CD-Text, without a year: ID3 frames in MP3, Vorbis comments in Ogg.
TEST_F(CDPageTest, AnotherDriveIsListedAndRippedWithItsTags) {
    QTemporaryDir textDir;
    // A four-second first track and a CD-Text block with album, performer and one track entry, so
    // the second track has no title of its own.
    cdtest::CdImage texted = cdtest::WriteImage(
        textDir.path().toStdString(), {{true, 75 * 4, 0, 500}, {true, 150, 0, 700}}, "t.bin",
        "texted.cue", {"An Album", "The Band", {{"Opening", "Singer"}}});
    // Two colon-separated images: the texted disc is listed before the mixed one, so it is the
    // second-to-last drive.
    setenv("QUINTREL_CD_IMAGES", (texted.cue + ":" + image.cue).c_str(), 1);
    auto page = MakePage(); // the last drive: the mixed disc
    ASSERT_EQ(2, page->TrackList()->count());
    AddTrack(*page, 1);
    const int textDrive = page->Drives()->count() - 2;
    // Switching drives empties the rip list, so the mixed disc's queued entry is not ripped.
    page->Drives()->setCurrentIndex(textDrive);
    EXPECT_EQ(0, page->RipList()->count());
    ASSERT_EQ(2, page->TrackList()->count());
    EXPECT_EQ("Track 2", page->TrackList()->item(1)->text());
    AddTrack(*page, 0);
    AddTrack(*page, 1);
    page->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ("Congratulation", messages.shown[0].caption);

    // "duration=4." checks the first track's four seconds without depending on the fraction.
    const std::string first = ProbeEntries(out + "/Track1.mp3", "format=duration:format_tags");
    for (const char* want :
         {"title=Opening", "artist=Singer", "album=An Album", "track=1", "duration=4."})
        EXPECT_NE(std::string::npos, first.find(want)) << want << "\n" << first;
    const std::string second = ProbeEntries(out + "/Track2.mp3", "format_tags");
    for (const char* want : {"artist=The Band", "album=An Album", "track=2"})
        EXPECT_NE(std::string::npos, second.find(want)) << want << "\n" << second;
    // No year is written: neither a date tag nor an ID3 TYER frame.
    for (const std::string& tags : {first, second}) {
        EXPECT_EQ(std::string::npos, tags.find("date=")) << tags;
        EXPECT_EQ(std::string::npos, tags.find("TYER")) << tags;
    }
    // Track 2 has no CD-Text title, so no title tag is written. Its artist comes from the album
    // performer, as the expected "artist=The Band" shows.
    EXPECT_EQ(std::string::npos, second.find("title=")) << second;

    // Ogg files carry the same as Vorbis comments (FFmpeg says "track").
    page->Format()->setCurrentIndex(1);
    // Cleared so that PumpUntil waits for this run's message, not the last one's.
    messages.shown.clear();
    page->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ("Congratulation", messages.shown[0].caption);
    const std::string ogg = ProbeEntries(out + "/Track1.ogg", "stream_tags");
    for (const char* want : {"TITLE=Opening", "ARTIST=Singer", "ALBUM=An Album", "track=1"})
        EXPECT_NE(std::string::npos, ogg.find(want)) << want << "\n" << ogg;
    EXPECT_EQ(std::string::npos, ogg.find("DATE")) << ogg;
}

// A track that cannot be read fails on its own: the run goes on and ends
// with the list of what was not ripped and why, instead of the success
// message.
TEST_F(CDPageTest, AnUnreadableTrackIsListedInTheEndMessage) {
    auto page = MakePage();
    AddTrack(*page, 1);
    // Track 3 is queued first, so the failing entry runs before the one that succeeds.
    AddTrack(*page, 0);
    // The data ends with the first track.
    std::filesystem::resize_file(image.data,
                                 std::uintmax_t(image.starts[1]) * cdtest::kSectorBytes);
    page->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    ASSERT_EQ(1u, messages.shown.size());
    EXPECT_EQ("Conversion errors", messages.shown[0].caption);
    // The end message counts the failures against the entries and names each failed file with its
    // reason and the time where reading failed.
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        "1 of 2 files could not be converted:\n\nTrack3.mp3: Track 3 could not be read at 0:00"))
        << messages.shown[0].text.toStdString();
    EXPECT_FALSE(page->IsRunning());
    // Both bars are reset after a run with errors, as after a successful one.
    EXPECT_EQ(0, page->ListBar()->value());
    EXPECT_EQ(0, page->TrackBar()->value());
    EXPECT_TRUE(QFile::exists(out + "/Track1.mp3"));
    EXPECT_FALSE(QFile::exists(out + "/Track3.mp3"));
}

// A check that fails shows on its own track with its reason, the others
// "checked"; the next rip clears what the last one showed, and with the
// check off the column stays empty. The second track's channels cancel out
// when mixed to mono: its mono MP3 is silent where the disc has sound.
TEST_F(CDPageTest, EachTrackShowsItsCheckAsItEnds) {
    QTemporaryDir phaseDir;
    cdtest::CdImage phased = cdtest::WriteImage(
        phaseDir.path().toStdString(),
        {{true, 75 * 2, 0, 440}, {true, 75 * 2, 0, 550, true}, {true, 75, 0, 660}});
    setenv("QUINTREL_CD_IMAGES", phased.cue.c_str(), 1);
    auto page = MakePage();
    // One disc row per audio track, three here. Only the first two are queued, so the third row's
    // Check stays empty.
    ASSERT_EQ(3, page->DiscTracks()->topLevelItemCount());
    AddTrack(*page, 0);
    AddTrack(*page, 1);
    TheRipOptions().mp3Channels = 3; // "Mono"
    std::vector<QStringList> seen;
    // Snapshots the Check column at each TaskFinished. The expected snapshots show the page has
    // already filled the finished track's row when this runs.
    QObject::connect(&page->Run(), &batch::BatchRun::TaskFinished,
                     [&] { seen.push_back(CheckColumn(*page)); });
    page->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ("Conversion errors", messages.shown[0].caption);
    const QString failed = "check failed: the file holds silence where the source has sound";
    // Shown as each track ends, not only at the end of the run.
    EXPECT_EQ((std::vector<QStringList>{{"checked", "", ""}, {"checked", failed, ""}}), seen);
    QTreeWidgetItem* second = page->DiscTracks()->topLevelItem(1);
    // The full reason is also set as the cell's tooltip.
    EXPECT_EQ(failed, second->toolTip(CCDPage::kColCheck));
    const std::string mono = Probe(out + "/Track1.mp3");
    EXPECT_NE(std::string::npos, mono.find("channels=1")) << mono;
    // A track whose check fails leaves no Track2.mp3 behind.
    EXPECT_FALSE(QFile::exists(out + "/Track2.mp3"));

    // Stereo again, the check off: the earlier outcomes go, none comes.
    TheRipOptions().mp3Channels = 0;
    // The setting is stored as false only around OnStart, then removed and remembered settings
    // switched off again, so no later test sees it.
    platform::EnableRememberedSettings(true);
    platform::OpenSettings()->setValue(QLatin1String(platform::kCheckOutputsKey), false);
    messages.shown.clear();
    seen.clear();
    page->OnStart(); // the setting is read here
    platform::OpenSettings()->remove(QLatin1String(platform::kCheckOutputsKey));
    platform::EnableRememberedSettings(false);
    // OnStart clears the Check column and its tooltip at once, before any track has finished.
    EXPECT_EQ((QStringList{"", "", ""}), CheckColumn(*page));
    EXPECT_TRUE(second->toolTip(CCDPage::kColCheck).isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ("Congratulation", messages.shown[0].caption);
    // Two tasks finished, the column stayed empty, and Track2.mp3 now exists because no check
    // rejected it.
    EXPECT_EQ(2u, seen.size());
    EXPECT_EQ((QStringList{"", "", ""}), CheckColumn(*page));
    EXPECT_TRUE(QFile::exists(out + "/Track2.mp3"));
}

// A request the control refuses (here: the disc it holds has no third track
// any more) ends the run with a message; both bars return to 0.
TEST_F(CDPageTest, ARefusedRequestEndsTheRunWithTheBarsAtZero) {
    auto page = MakePage();
    AddTrack(*page, 0);
    AddTrack(*page, 1);
    QTemporaryDir oneDir;
    // A one-track disc is copied over the mixed image's files, so the drive now holds one track
    // while the rip list still names tracks 1 and 3.
    cdtest::CdImage one = cdtest::WriteImage(oneDir.path().toStdString(), {{true, 150, 0, 300}});
    std::filesystem::copy_file(one.cue, image.cue,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(one.data, image.data,
                               std::filesystem::copy_options::overwrite_existing);
    // Only the control rereads the drive; the page's lists are not refreshed, so Track 3 stays
    // queued.
    ASSERT_TRUE(page->Trakkon().RefreshCDRom(static_cast<short>(page->Drives()->currentIndex())));
    std::vector<int> listPositions;
    // Records every list bar change. The sequence 1 then 0 means the first entry finished and the
    // refusal reset the bar without advancing it.
    QObject::connect(page->ListBar(), &QProgressBar::valueChanged,
                     [&](int v) { listPositions.push_back(v); });
    page->OnStart();
    ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
    ASSERT_EQ(1u, messages.shown.size());
    EXPECT_EQ("Conversion errors", messages.shown[0].caption);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        "Track 3 could not be ripped: the CD control did not accept the request."))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ((std::vector<int>{1, 0}), listPositions);
    EXPECT_EQ(0, page->TrackBar()->value());
    EXPECT_FALSE(page->IsRunning());
    EXPECT_TRUE(page->StartButton()->isEnabled());
    EXPECT_FALSE(page->CancelButton()->isEnabled());
    EXPECT_TRUE(QFile::exists(out + "/Track1.mp3"));
}

// The MP3 options reach the control and show in the file: the bitrate, the
// quality preset (Insane is 320 kbit/s whatever the bitrate), the VBR mode
// (a Xing header) and the VBR quality (VBR 5 gives a larger file than VBR 9).
TEST_F(CDPageTest, Mp3OptionsShapeTheRippedFile) {
    // Each case sets the four MP3 option indices and what ffprobe should report as the bit rate.
    // nullptr marks the VBR cases, whose file sizes are compared instead.
    struct Case {
        int bitrate, quality, vbrMode, vbrQuality;
        const char* bitRate; // ffprobe's stream bit_rate, or nullptr for VBR
    };
    const Case cases[] = {{14, 0, 0, 0, "bit_rate=192000"},
                          {11, 10, 0, 0, "bit_rate=320000"},
                          {11, 0, 3, 0, nullptr},
                          {11, 0, 3, 4, nullptr}};
    auto page = MakePage();
    AddTrack(*page, 0);
    std::vector<qint64> vbrSizes;
    for (const Case& c : cases) {
        // Labels failures with quality * 100 + bitrate, for example 1011 for the second case.
        SCOPED_TRACE(c.quality * 100 + c.bitrate);
        TheRipOptions().mp3Bitrate = c.bitrate;
        TheRipOptions().mp3Quality = c.quality;
        TheRipOptions().mp3VbrMode = c.vbrMode;
        TheRipOptions().mp3VbrQuality = c.vbrQuality;
        messages.shown.clear();
        page->OnStart();
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        // Every case rewrites Track1.mp3, so each run must finish before the file is read.
        ASSERT_EQ("Congratulation", messages.shown[0].caption);
        QFile file(out + "/Track1.mp3");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A Xing header in the first 64 KiB is expected exactly when a VBR mode is set.
        const bool xing = file.read(64 * 1024).contains("Xing");
        EXPECT_EQ(c.vbrMode != 0, xing);
        if (c.bitRate) {
            const std::string probe = ProbeEntries(out + "/Track1.mp3", "stream=bit_rate");
            EXPECT_NE(std::string::npos, probe.find(c.bitRate)) << probe;
        } else {
            vbrSizes.push_back(file.size());
        }
    }
    // There are two VBR cases; VBR quality 0 must give a larger file than VBR quality 4.
    ASSERT_EQ(2u, vbrSizes.size());
    EXPECT_GT(vbrSizes[0], vbrSizes[1]);
}

TEST_F(CDPageTest, PageWithoutTheControl) {
    // Without the registered control class the page still builds, with no drives. Refresh, status
    // and play then leave the track list empty.
    automation::ComponentRegistry().UnregisterClass(trakkon::CLSID_Trakkon);
    CCDPage page;
    EXPECT_FALSE(page.HasControl());
    EXPECT_EQ(0, page.Drives()->count());
    EXPECT_EQ(0, page.TrackList()->count());
    page.OnRefresh();
    page.OnCDRomStatus(true);
    page.OnPlay();
    EXPECT_EQ(0, page.TrackList()->count());
}

TEST(RipOptionsDlgTest, Mp3DialogBitrateRuleDefaultAndCancel) {
    RipOptions options;
    {
        CMp3OptionsDlg dlg(options);
        // Eighteen bitrate entries, with a default of 128 bps at 44100 Hz.
        EXPECT_EQ(18, dlg.Bitrate()->count());
        EXPECT_EQ("128 bps", dlg.Bitrate()->currentText());
        EXPECT_EQ("44100", dlg.SampleRate()->currentText());
        EXPECT_TRUE(dlg.Bitrate()->isEnabled());
        // VBR New disables the bitrate list until OnDefault restores the defaults and enables it
        // again.
        dlg.VbrMode()->setCurrentIndex(3); // "VBR New"
        dlg.OnVbrModeChanged();
        EXPECT_FALSE(dlg.Bitrate()->isEnabled());
        dlg.Bitrate()->setCurrentIndex(2);
        dlg.OnDefault();
        EXPECT_TRUE(dlg.Bitrate()->isEnabled());
        EXPECT_EQ("128 bps", dlg.Bitrate()->currentText());
        dlg.SampleRate()->setCurrentIndex(4);
        dlg.VbrMode()->setCurrentIndex(3);
        // Cancel discards the sample rate and VBR mode changes, so the options keep position 7 and
        // mode 0.
        dlg.OnCancel();
    }
    EXPECT_EQ(7, options.mp3SampleRatePos);
    EXPECT_EQ(0, options.mp3VbrMode);
    {
        CMp3OptionsDlg dlg(options);
        dlg.SampleRate()->setCurrentIndex(4);
        dlg.VbrMode()->setCurrentIndex(3);
        dlg.Channels()->setCurrentIndex(3);
        // OK stores the sample rate both as its position 4 and as the value 22050, and leaves the
        // bitrate index 11 untouched.
        dlg.OnOK();
    }
    EXPECT_EQ(22050, options.mp3SampleRate);
    EXPECT_EQ(4, options.mp3SampleRatePos);
    EXPECT_EQ(3, options.mp3VbrMode);
    EXPECT_EQ(3, options.mp3Channels);
    EXPECT_EQ(11, options.mp3Bitrate);
    CMp3OptionsDlg again(options);
    // A dialog opened on options with a VBR mode starts with the bitrate list disabled.
    EXPECT_FALSE(again.Bitrate()->isEnabled());
}

TEST(RipOptionsDlgTest, OggDialogListsAndDefault) {
    RipOptions options;
    COggOptionsDlg dlg(options);
    // The defaults are minimum 80, nominal 160 and maximum 350; item 8 of the maximum list is 196.
    EXPECT_EQ(" 80 bps", dlg.Minimum()->currentText());
    EXPECT_EQ("160 bps", dlg.Nominal()->currentText());
    EXPECT_EQ("350 bps", dlg.Maximum()->currentText());
    EXPECT_EQ("196 bps", dlg.Maximum()->itemText(8));
    EXPECT_EQ("44100", dlg.SampleRate()->currentText());
    dlg.Minimum()->setCurrentIndex(0);
    dlg.SampleRate()->setCurrentIndex(10);
    // OnDefault puts the minimum back at position 4.
    dlg.OnDefault();
    EXPECT_EQ(4, dlg.Minimum()->currentIndex());
    dlg.SampleRate()->setCurrentIndex(10);
    dlg.Maximum()->setCurrentIndex(8);
    dlg.OnOK();
    // Sample rate position 10 is stored together with its value 96000.
    EXPECT_EQ(96000, options.oggSampleRate);
    EXPECT_EQ(10, options.oggSampleRatePos);
    EXPECT_EQ(8, options.oggMax); // the position, not "196"
}

} // namespace
