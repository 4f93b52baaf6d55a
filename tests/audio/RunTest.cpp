// The conversion run end to end: the page's Start through the media control
// and the encoder programs to the closing message, outputs read by ffprobe.

#include "audio/CAudioClipDlg.h"
#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "formats/EncoderCommand.h"
#include "platform/Paths.h"
#include "platform/widgets/CKSFileDialog.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/AddingDialog.h"
#include "tests/support/EncoderGate.h"
#include "tests/support/Recorders.h"
#include "tests/support/Wait.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace audiotest;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;
using testing_support::SystemRecorder;

namespace {

// Runs the whole conversion from the page's Start: tasks are added through the settings dialog,
// and the page drives the media control and the encoder programs. Each test waits for the run to
// end, then checks the closing message, the folder handed to the shell and the output files as
// ffprobe reads them. The fixture makes an output folder and a 2 s tone per test. TearDown fails a
// test that leaves anything in the temporary folder, and clears the install folder override that
// some tests use to swap encoder programs. kSuccess is the exact text expected when no task
// failed.
const QString kSuccess = QStringLiteral(
    "Conversion has been finished successfully! Programme will open the output folder for you "
    "to browse the converted files.\n\nEvery file was decoded back and checked.");

// SHA-1 of a file's bytes, or an empty array when it cannot be opened. It is used to show that
// sources stay byte for byte the same.
QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

class AudioRun : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealControl();
        out = dir.path() + "/out";
        QDir().mkpath(out);
        tone = dir.path() + "/tone.wav";
        MakeTone(tone, 2.0);
    }
    void TearDown() override {
        // Each run must remove everything it made in the temporary folder, even when it was
        // cancelled or a task failed.
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList()) << "left behind";
        platform::SetInstallDirForTesting({});
    }
    // Starts the page's run and waits for its end.
    void RunPage(CAudioPage& page) {
        // Each run writes into this test's own out folder, not the default under the install
        // folder.
        page.OutputEdit()->setText(out);
        page.OnStart();
        // An ASSERT here returns only from RunPage. The calling test goes on, and its later checks
        // fail instead.
        ASSERT_TRUE(WaitForRunEnd(page)) << "the run did not end";
    }
    // Builds the settings callback for one format. An id of 0 changes only the format; otherwise
    // list id is moved to entry pos.
    static std::function<void(CAudioSettingsDlg&)> Format(int format, int id = 0, int pos = -1) {
        return [=](CAudioSettingsDlg& d) {
            d.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(format);
            d.OnFormatChanged();
            if (id) {
                d.Combo(id)->setCurrentIndex(pos);
                // The AAC list needs its change handler so that the stored setting follows the new
                // entry, as DependentLists shows.
                if (id == CAudioSettingsDlg::IDC_AAC)
                    d.OnAacChanged();
            }
        };
    }
    QTemporaryDir dir;
    QString out, tone;
};

TEST_F(AudioRun, EveryFormatConvertsThroughStart) {
    using D = CAudioSettingsDlg;
    // Each case converts the same 2 s tone. It names the expected file, codec, rate and channels,
    // and how far the probed duration may stray from 2 s for that codec.
    struct Case {
        const char* name;
        std::function<void(CAudioSettingsDlg&)> settings;
        const char* output;
        const char* codec;
        int rate, channels;
        double tolerance;
    } cases[] = {
        {"wav 8 bit mono 22050",
         [](D& d) {
             // The format is left as it is and the WAV lists are set directly, for unsigned 8-bit
             // mono at 22050 Hz.
             d.Combo(D::IDC_WAV_CHANNELS)->setCurrentIndex(0);
             d.Combo(D::IDC_WAV_SIZE)->setCurrentIndex(0);
             d.Combo(D::IDC_WAV_RATE)->setCurrentText("22050");
         },
         "tone.WAV", "pcm_u8", 22050, 1, 0.001},
        {"mp3 joint 128", Format(kFormatMp3, D::IDC_MP3_MODE, 1), "tone.MP3", "mp3", 44100, 2,
         0.03},
        {"wma", Format(kFormatWma), "tone.WMA", "wmav2", 44100, 2, 0.1},
        {"ogg", Format(kFormatOgg), "tone.OGG", "vorbis", 44100, 2, 0.001},
        {"ape", Format(kFormatApe), "tone.APE", "ape", 44100, 2, 0.001},
        {"aac", Format(kFormatAac, D::IDC_AAC, 8), "tone.AAC", "aac", 44100, 2, 0.06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioPage page;
        // A fresh page per case, so each run sees only its own task.
        AddFile(page, tone, c.settings);
        MessageRecorder messages;
        ShellRecorder shell;
        RunPage(page);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, kSuccess);
        EXPECT_EQ(messages.shown[0].caption, "Congratulation");
        EXPECT_EQ(messages.shown[0].icon, platform::Icon::Information);
        // On success the output folder is opened.
        EXPECT_EQ(shell.opened, QStringList{out});
        const Probe p = ProbeAudio(out + "/" + c.output);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.sampleRate, c.rate);
        EXPECT_EQ(p.channels, c.channels);
        EXPECT_NEAR(p.duration, 2.0, c.tolerance);
        EXPECT_TRUE(page.StartButton()->isEnabled());
        EXPECT_FALSE(page.CancelButton()->isEnabled());
        // Only the output file: nothing half written beside it.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{c.output});
        // Removed so that the next case's listing holds only its own output.
        QFile::remove(out + "/" + c.output);
    }
}

TEST_F(AudioRun, Mp3FromTheSoundOfAVideoWithItsOwnRateAndMode) {
    const QString video = dir.path() + "/clip.mp4";
    MakeVideo(video, 2.0);
    CAudioPage page;
    AddFile(page, video, [](CAudioSettingsDlg& d) {
        d.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(kFormatMp3);
        d.Combo(CAudioSettingsDlg::IDC_MP3_VBR)->setCurrentIndex(1);
        d.Combo(CAudioSettingsDlg::IDC_MP3_MODE)->setCurrentIndex(2);
        d.Combo(CAudioSettingsDlg::IDC_MP3_RATE)->setCurrentText("22050");
    });
    MessageRecorder messages;
    ShellRecorder shell;
    // The encoder is watched with timer 333 every 2 s while it runs.
    bool sawPolling = false;
    QTimer watch;
    // Sampled every 5 ms while the run turns the event loop, so the page's 2000 ms poll on lane
    // 0's temporary MP3 is seen while it lasts.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (page.PollTimer().isActive() && page.PollTimer().interval() == 2000 &&
            page.PolledFile() == ::AudioRun::LaneFolder(0) + "/cstmp.MP3")
            sawPolling = true;
    });
    watch.start(5);
    RunPage(page);
    EXPECT_TRUE(sawPolling);
    // VBR on, mode entry 2 and rate 22050 appear as the encoder's options, followed by lane 0's
    // temporary WAV and MP3 paths.
    EXPECT_TRUE(page.LastEncoderCommand().endsWith("-v -m mono --resample 22050 " +
                                                   ::AudioRun::LaneFolder(0) + "/cstmp.WAV " +
                                                   ::AudioRun::LaneFolder(0) + "/cstmp.MP3"))
        << page.LastEncoderCommand().toStdString();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kSuccess);
    const Probe p = ProbeAudio(out + "/clip.MP3");
    EXPECT_EQ(p.codec, "mp3");
    EXPECT_EQ(p.sampleRate, 22050);
    // The probe confirms the requested 22050 Hz and a single channel.
    EXPECT_EQ(p.channels, 1);
    EXPECT_NEAR(p.duration, 2.0, 0.05);
}

TEST_F(AudioRun, AClipOfTenToTwentySecondsIsCutExactly) {
    const QString longTone = dir.path() + "/long.wav";
    // 25 s at 44100 Hz on one channel, so a clip from 10 s to 20 s falls well inside.
    MakeTone(longTone, 25.0, 44100, 1);
    CAudioPage page;
    DialogScript script;
    script.clip = [](CAudioClipDlg& c) {
        c.StartEdit()->setText("10");
        c.StopEdit()->setText("20");
        c.OnOK();
    };
    testing_support::ChooserRecorder chooser;
    // OnAddFile takes the page's own path: the chooser picks the long tone and the script fills in
    // the clip dialog.
    chooser.onFile = [&](CKSFileDialog& d) {
        d.SetPathName(longTone);
        return 1;
    };
    page.OnAddFile();
    ASSERT_EQ(page.Tasks().SlotCount(), 1);
    // The clip times are stored as the typed texts.
    EXPECT_EQ(page.Tasks()[0].clipStart, "10");
    EXPECT_EQ(page.Tasks()[0].clipStop, "20");
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    const Probe p = ProbeAudio(out + "/long.WAV");
    ASSERT_TRUE(p.ok);
    // Cutting at 10 and 20 must leave exactly 10 s, to within a millisecond.
    EXPECT_NEAR(p.duration, 10.0, 0.001);
}

// Cancel stops the step under way at once: nothing half made is kept and the
// next task is not started; a task finished before Cancel stays.
TEST_F(AudioRun, CancelStopsAtOnceAndKeepsOnlyFinishedOutputs) {
    const QString second = dir.path() + "/second.wav";
    MakeTone(second, 3);
    CAudioPage page;
    // Three tasks: two MP3s through the gated encoder, then an OGG that must never start.
    AddFile(page, tone, Format(kFormatMp3));
    AddFile(page, second, Format(kFormatMp3));
    AddFile(page, tone, Format(kFormatOgg));
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    // One task at a time, so the second task is the only one under way when Cancel comes.
    page.Run().SetParallelTasks(1);
    // The first encoder ends; the second has made its file but has not ended
    // when Cancel comes.
    testsupport::EncoderGate lame(QStringLiteral("lame"));
    // The install folder points at the gate's folder so the page runs the gated lame, and Let(1)
    // lets only the first call finish.
    platform::SetInstallDirForTesting(lame.Folder());
    lame.Let(1);
    page.OnStart();
    ASSERT_TRUE(page.IsRunning());
    EXPECT_TRUE(page.CancelButton()->isEnabled());
    EXPECT_FALSE(page.StartButton()->isEnabled());
    // Into the second task's encoder.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return lame.Arrived() == 2 || !page.IsRunning(); }, 60000));
    ASSERT_EQ(page.Run().CurrentIndex(), 1);
    // A polled file shows the page is already watching the second encoder's output.
    ASSERT_FALSE(page.PolledFile().isEmpty());
    QElapsedTimer took;
    took.start();
    page.OnCancel();
    // Cancel must return within a second, without waiting for the held encoder.
    EXPECT_LT(took.elapsed(), 1000);
    // The button's label is back to its idle text.
    EXPECT_EQ(page.CancelButton()->text(), "&Cancel");
    EXPECT_FALSE(page.IsRunning());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You have cancelled the conversion process by force!");
    EXPECT_EQ(messages.shown[0].caption, "Message");
    EXPECT_EQ(messages.shown[0].icon, platform::Icon::Information);
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(ProbeAudio(out + "/tone.MP3").codec, "mp3");
    // Only the first task's output is kept: the second's half-made MP3 is gone and the OGG never
    // appears.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"tone.MP3"});
    EXPECT_TRUE(page.StartButton()->isEnabled());
    EXPECT_FALSE(page.CancelButton()->isEnabled());
    // Cancelling leaves all three tasks in the table.
    EXPECT_EQ(page.Tasks().SlotCount(), 3);
}

TEST_F(AudioRun, RemovedTasksAreSkipped) {
    const QString first = dir.path() + "/first.wav";
    QFile::copy(tone, first);
    CAudioPage page;
    AddFile(page, first);
    AddFile(page, tone);
    page.List()->topLevelItem(0)->setSelected(true);
    // Slot 0 is emptied but stays in the table.
    page.OnRemove();
    MessageRecorder messages;
    ShellRecorder shell;
    int range = -1;
    // Runs on the first event loop turn after Start, while the run is under way, to read the batch
    // range it set.
    QTimer::singleShot(0, [&] { range = page.BatchBar()->maximum(); });
    RunPage(page);
    EXPECT_EQ(page.RunCount(), 1);
    // The batch range counts only non-empty slots, here one.
    EXPECT_EQ(range, 1);
    EXPECT_TRUE(QFile::exists(out + "/tone.WAV"));
    EXPECT_FALSE(QFile::exists(out + "/first.WAV"));
}

TEST_F(AudioRun, ASourceIsNeverOverwritten) {
    // The output folder is the source's own folder.
    const QString upper = out + "/SONG.WAV";
    MakeTone(upper, 1.0);
    const QString link = out + "/link.WAV";
    QFile::link(upper, link);
    const QString mp3 = out + "/music.MP3";
    MakeTone(mp3, 1.0);
    // Taken before the run, so any write to the sources shows as a changed hash.
    const QByteArray upperHash = Hash(upper), mp3Hash = Hash(mp3);

    CAudioPage page;
    AddFile(page, upper);                    // SONG.WAV -> SONG.WAV: itself
    AddFile(page, dir.path() + "/tone.wav"); // converts
    AddFile(page, mp3, Format(kFormatMp3));  // music.MP3 -> music.MP3: itself
    page.Tasks()[1].sourcePath = link;       // link.WAV -> out/link.WAV is the link itself
    // The row text is changed to match, though the run reads the table.
    page.List()->topLevelItem(1)->setText(0, link);
    AddFile(page, dir.path() + "/tone.wav", Format(kFormatOgg));
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    EXPECT_EQ(Hash(upper), upperHash);
    EXPECT_EQ(Hash(mp3), mp3Hash);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ProbeAudio(out + "/tone.OGG").codec, "vorbis");
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    EXPECT_NE(text, kSuccess);
    EXPECT_EQ(messages.shown[0].caption, "Conversion errors");
    // Three of the four tasks would write onto their own source, and each of them is refused.
    EXPECT_TRUE(text.contains("3 of 4 files could not be converted")) << text.toStdString();
    for (const QString& s : {upper, link, mp3})
        EXPECT_TRUE(text.contains(s + ": the output file")) << s.toStdString();
    // The output folder is still opened when some tasks fail.
    EXPECT_EQ(shell.opened, QStringList{out});
}

TEST_F(AudioRun, AFailingTaskIsReportedWhileTheOthersConvert) {
    // Our own folder of programs: a lame that always fails, the real others.
    QTemporaryDir install;
    QFile lame(install.path() + "/lame");
    ASSERT_TRUE(lame.open(QIODevice::WriteOnly));
    // A lame that prints to standard error and exits with code 3.
    lame.write("#!/bin/sh\necho 'lame: refusing' >&2\nexit 3\n");
    lame.close();
    lame.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // aacenc32 is linked from the real programs, so the AAC tasks can still convert.
    QFile::link(BinDir() + "/aacenc32", install.path() + "/aacenc32");

    QDir(dir.path()).mkpath("in");
    const QString in = dir.path() + "/in";
    QFile::copy(tone, in + "/good.wav");
    QFile::copy(tone, in + "/mp3.wav");
    QFile broken(in + "/broken.wav");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // 8000 repeated bytes written under a .wav name.
    broken.write(QByteArray(8000, '\x55'));
    broken.close();

    CAudioPage page;
    // From here on the run finds lame and aacenc32 in this folder.
    platform::SetInstallDirForTesting(install.path());
    // Folder tasks are not probed: the broken file reaches the run.
    for (const auto& [name, format] : std::vector<std::pair<QString, int>>{
             {"broken.wav", kFormatAac}, {"mp3.wav", kFormatMp3}, {"good.wav", kFormatAac}}) {
        // One folder-mode dialog per name, each with its own format, each appending one task.
        QStringList names{name};
        AudioTask t;
        AddingDialog<CAudioSettingsDlg> dlg(page.Media(), page.Tasks(), names);
        dlg.SetFolderMode(in);
        dlg.OnInitDialog();
        dlg.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(format);
        dlg.OnOK();
    }
    // Rows are the page's business; the run reads the table.
    ASSERT_EQ(page.Tasks().SlotCount(), 3);
    // An extra row with no task behind it, to show that rows do not drive the run.
    page.List()->addTopLevelItem(new QTreeWidgetItem({"rows"}));
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    EXPECT_EQ(ProbeAudio(out + "/good.AAC").codec, "aac");
    EXPECT_FALSE(QFile::exists(out + "/mp3.MP3"));
    EXPECT_FALSE(QFile::exists(out + "/broken.AAC"));
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    // broken.wav and mp3.wav fail, while good.wav still converts.
    EXPECT_TRUE(text.contains("2 of 3 files could not be converted")) << text.toStdString();
    EXPECT_TRUE(text.contains(in + "/broken.wav: ")) << text.toStdString();
    // The report quotes the encoder's exit code.
    EXPECT_TRUE(text.contains(in + "/mp3.wav: the encoder failed: the program ended with exit "
                                   "code 3"))
        << text.toStdString();
    EXPECT_EQ(shell.opened, QStringList{out});
}

TEST_F(AudioRun, AMissingEncoderFailsItsTask) {
    QTemporaryDir install; // no aacenc32 here, and none on PATH
    CAudioPage page;
    AddFile(page, tone, Format(kFormatAac));
    platform::SetInstallDirForTesting(install.path());
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The report names the program that could not be found.
    EXPECT_TRUE(messages.shown[0].text.contains("the encoder program aacenc32 was not found"))
        << messages.shown[0].text.toStdString();
}

TEST_F(AudioRun, ShutDownAfterAllAsksTheSystemAndShowsNothing) {
    CAudioPage page;
    AddFile(page, tone);
    // Entry 1 is Shut down computer, as the page test shows.
    page.AfterAll()->setCurrentIndex(1);
    MessageRecorder messages;
    ShellRecorder shell;
    SystemRecorder system;
    RunPage(page);
    // Power off is asked for once, and nothing else is shown or opened, yet the output is still
    // written.
    EXPECT_EQ(system.powerOffs, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_TRUE(QFile::exists(out + "/tone.WAV"));
}

TEST_F(AudioRun, StartingTwiceConvertsTheSameTasksAgain) {
    CAudioPage page;
    AddFile(page, tone, Format(kFormatApe));
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    // The first output is removed, so the second run must write it again from the same task.
    QFile::remove(out + "/tone.APE");
    RunPage(page);
    EXPECT_EQ(ProbeAudio(out + "/tone.APE").codec, "ape");
    // Each run ends with its own message.
    EXPECT_EQ(messages.shown.size(), 2u);
}

// Without a private folder for its temporary files the run does not start:
// nothing falls back to a shared folder.
TEST_F(AudioRun, NoPrivateTemporaryFolderRefusesTheRun) {
    QTemporaryDir blocked;
    // A file stands where each needed folder would go, so neither folder can be created.
    for (const char* name : {"quintrel", "cache"}) {
        QFile f(blocked.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // a file where a folder must go
    }
    // Saved so they can be put back at the end, since the environment is shared with the other
    // tests.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", blocked.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (blocked.path() + "/cache").toUtf8());
    // Drops the cached temporary folder so that the next lookup reads the blocked paths.
    platform::ResetTempDirForTesting();
    CAudioPage page;
    AddFile(page, tone, Format(kFormatMp3));
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    page.OnStart();
    // Start refuses before any task runs.
    EXPECT_FALSE(page.IsRunning());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains("No private folder for temporary files"));
    // Nothing was written to the output folder.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CACHE_HOME", cache);
    // The temporary folder is looked up again from the restored paths.
    platform::ResetTempDirForTesting();
}

TEST(TemporaryFolder, EachRunningProgramHasItsOwn) {
    // Starts with no cached folder, so TempDir makes a new one.
    platform::ResetTempDirForTesting();
    const QString first = platform::TempDir();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("run-"));
    // Masks the group and other bits of the Qt permission flags, none of which may be set.
    EXPECT_EQ(QFileInfo(first).permissions() & 0x0077, 0) << "only the owner may enter";
    EXPECT_EQ(platform::TempDir(), first); // the same for the program's whole life
    platform::ResetTempDirForTesting();
    // Reset removes the folder, as ending the program would.
    EXPECT_FALSE(QFileInfo::exists(first)) << "removed when the program ends";
    const QString second = platform::TempDir();
    EXPECT_NE(second, first);
    // The new folder has a different name under the same parent.
    EXPECT_EQ(QFileInfo(second).dir(), QFileInfo(first).dir());
}

} // namespace
