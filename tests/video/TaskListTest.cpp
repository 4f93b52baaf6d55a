// The video task list beyond its commands: files and folders dropped onto it
// go through the settings dialog, and its status column follows each run,
// a cancel included.

#include "platform/Paths.h"
#include "tests/support/DropEvents.h"
#include "tests/support/Wait.h"
#include "tests/support/WriteGate.h"
#include "tests/video/VideoTestSupport.h"
#include "toolkit/TaskPage.h"
#include "video/CVideoClipDlg.h"
#include "video/CVideoPage.h"
#include "video/CVideoSettingsDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace videotest;
using testing_support::DropFiles;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;
using D = CVideoSettingsDlg;

namespace {

const QString kCancelled = QStringLiteral("You have cancelled the conversion process by force!");

// AVI with the MPEG-4 picture compressor: quick to write.
void Avi(D& d) {
    d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoAvi);
    d.OnFormatChanged();
    d.Combo(D::IDC_COMPRESSOR)->setCurrentIndex(1);
    d.OnCompressorChanged();
    d.Combo(D::IDC_VIDEO_COMPRESSOR)->setCurrentText("MPEG-4 Part 2");
}

class VideoTaskList : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealControl();
        in = QDir::cleanPath(work.path()) + "/in";
        out = work.path() + "/out";
        QDir().mkpath(in);
        QDir().mkpath(out);
        MakeVideo(in + "/good.avi", 1);
    }
    void TearDown() override { platform::SetInstallDirForTesting({}); }

    static void Drop(CVideoPage& page, const QStringList& paths) {
        const auto result = DropFiles(page.List()->viewport(), paths);
        EXPECT_TRUE(result.enterAccepted && result.dropAccepted);
        QCoreApplication::processEvents();
    }
    static QString Status(CVideoPage& page, int row) {
        const QTreeWidget* list = page.List();
        return list->topLevelItem(row)->text(toolkit::StatusColumn(list));
    }
    void RunPage(CVideoPage& page) {
        page.OutputEdit()->setText(out);
        page.OnStart();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !page.IsRunning(); }, 120000))
            << "the run did not end";
    }
    // Adds the files through the settings dialog, each as an AVI.
    static void AddAvis(CVideoPage& page, std::initializer_list<QString> files) {
        FileAnswers chooser(files);
        DialogScript script;
        script.settings = [](D& d) {
            Avi(d);
            d.OnOK();
        };
        for (std::size_t i = 0; i < files.size(); ++i)
            page.OnAddFile();
        ASSERT_EQ(page.List()->topLevelItemCount(), static_cast<int>(files.size()));
    }
    // Once the write of the first task has filled good.avi's check file,
    // calls then with its path, on this (the user-interface) thread held
    // since that task's first report: the control's end of the write waits
    // in the queue meanwhile. Never when none is filled within 30 s.
    void OnceTheCheckFileIsFilled(CVideoPage& page, std::function<void(const QString&)> then) {
        auto once = std::make_shared<bool>(false);
        QObject::connect(&page.Run(), &VideoRun::TaskProgress, [=, this](int index, int percent) {
            if (index != 0 || percent != 0 || *once)
                return;
            *once = true;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 30000) {
                QThread::msleep(10);
                const QFileInfoList found =
                    QDir(out).entryInfoList({".good(NEW).*.check.AVI"}, QDir::Files | QDir::Hidden);
                if (!found.isEmpty() && found[0].size() > 0)
                    return then(found[0].filePath());
            }
        });
    }
    QTemporaryDir work;
    QString in, out;
};

// A file standing for an earlier output of that name; its text.
void WriteEarlier(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("earlier") == 7);
}
QByteArray TextOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One file dropped: the settings dialog in single-file mode with the file as
// its video and sound source, no chooser shown. A folder dropped: folder
// mode with its supported files, the others counted; the run then shows
// which converted and why the other failed, and the states stay.
TEST_F(VideoTaskList, DropsAddThroughTheDialogAndTheRunShowsEachState) {
    CVideoPage page;
    FileAnswers chooser; // counts real chooser runs: none is expected
    DialogScript script;
    QString source, sound;
    script.settings = [&](D& d) {
        source = d.Edit(D::IDC_VIDEO_SOURCE)->text();
        sound = d.Edit(D::IDC_AUDIO_SOURCE)->text();
        Avi(d);
        d.OnOK();
    };
    MessageRecorder messages;
    Drop(page, {in + "/good.avi"});
    EXPECT_EQ(script.settingsRuns, 1);
    EXPECT_EQ(source, in + "/good.avi");
    EXPECT_EQ(sound, in + "/good.avi");
    EXPECT_EQ(script.clipRuns, 1);
    EXPECT_TRUE(chooser.asked.empty());
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(Status(page, 0), "waiting");

    // A folder holding one more film, a file no decoder takes under a film's
    // name, and a text file.
    const QString folder = work.path() + "/more";
    QDir().mkpath(folder);
    MakeVideo(folder + "/second.avi", 1);
    MakeJunk(folder + "/junk.avi");
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    Drop(page, {folder});
    EXPECT_EQ(script.settingsRuns, 2);
    EXPECT_EQ(source, QDir::cleanPath(folder));
    ASSERT_EQ(page.List()->topLevelItemCount(), 3);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "1 file was left out because its type is not supported.");
    int junk = -1;
    for (int row = 0; row < 3; ++row)
        if (page.List()->topLevelItem(row)->text(0).endsWith("/junk.avi"))
            junk = row;
    ASSERT_GE(junk, 1);

    ShellRecorder shell;
    RunPage(page);
    const int column = toolkit::StatusColumn(page.List());
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Status(page, row), row == junk ? "failed" : "checked");
    }
    const QString reason = page.List()->topLevelItem(junk)->toolTip(column);
    EXPECT_FALSE(reason.isEmpty());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[1].text.contains(QDir::cleanPath(folder) + "/junk.avi: " + reason))
        << messages.shown[1].text.toStdString();
    QStringList outputs = QDir(out).entryList(QDir::Files);
    outputs.sort();
    EXPECT_EQ(outputs, (QStringList{"good(NEW).AVI", "second(NEW).AVI"}));
}

// Cancel while the second of three tasks is written: the first is done, the
// second and third cancelled, and the second is never reported finished.
TEST_F(VideoTaskList, ACancelledWriteIsCancelledNeverDone) {
    MakeVideo(in + "/long.avi", 2, 160, 120, 25, true);
    CVideoPage page;
    {
        FileAnswers chooser{in + "/good.avi", in + "/long.avi", in + "/good.avi"};
        DialogScript script;
        // The second as a DVD, a write of its own kind.
        int added = 0;
        script.settings = [&](D& d) {
            if (added++ == 1) {
                d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoMpg);
                d.OnFormatChanged();
                d.Combo(D::IDC_MPEG_QUALITY)->setCurrentIndex(4);
                d.OnMpegQualityChanged();
            } else {
                Avi(d);
            }
            d.OnOK();
        };
        for (int i = 0; i < 3; ++i)
            page.OnAddFile();
        ASSERT_EQ(page.List()->topLevelItemCount(), 3);
    }
    std::vector<std::pair<int, bool>> finished;
    QObject::connect(&page.Run(), &VideoRun::TaskFinished,
                     [&](int index, bool ok) { finished.emplace_back(index, ok); });
    bool cancelled = false;
    QString whileWriting;
    QObject::connect(&page.Run(), &VideoRun::TaskProgress, [&](int index, int percent) {
        if (index == 1 && percent > 0 && !cancelled) {
            cancelled = true;
            whileWriting = Status(page, 1);
            QTimer::singleShot(0, page.CancelButton(), [&] { page.CancelButton()->click(); });
        }
    });
    MessageRecorder messages;
    ShellRecorder shell;
    // The first write ends; the second is held before its file is put in
    // place, so it is still under way when the cancel comes.
    testsupport::WriteGate gate;
    gate.Let(1);
    RunPage(page);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(whileWriting.startsWith("converting (")) << whileWriting.toStdString();
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(Status(page, 0), "checked");
    EXPECT_EQ(Status(page, 1), "cancelled");
    EXPECT_EQ(Status(page, 2), "cancelled");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCancelled);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"good(NEW).AVI"});
}

// A file spoiled after its write has ended (cut to half its size, as a
// failing disk might leave it) fails its check: the status column shows the
// reason, the closing message lists it, the file is removed and the earlier
// output of that name stays; the other task is checked and put in place.
TEST_F(VideoTaskList, AFileSpoiledAfterItsWriteFailsItsCheckWithTheReason) {
    QFile::copy(in + "/good.avi", in + "/second.avi");
    CVideoPage page;
    AddAvis(page, {in + "/good.avi", in + "/second.avi"});
    const QString earlier = out + "/good(NEW).AVI";
    WriteEarlier(earlier);
    bool spoiled = false;
    OnceTheCheckFileIsFilled(page, [&](const QString& filled) {
        QFile f(filled); // cut before the check reads it
        spoiled = f.resize(f.size() / 2);
    });
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    ASSERT_TRUE(spoiled);
    const QString status = Status(page, 0);
    EXPECT_TRUE(
        QRegularExpression("^check failed: the file holds 0\\.\\d\\d s of (sound|pictures), "
                           "1\\.00 s expected$")
            .match(status)
            .hasMatch())
        << status.toStdString();
    EXPECT_EQ(page.List()->topLevelItem(0)->toolTip(toolkit::StatusColumn(page.List())), status);
    EXPECT_EQ(Status(page, 1), "checked");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith("1 of 2 files could not be converted:\n\n" + in +
                                                  "/good.avi: " + status + "\n"))
        << messages.shown[0].text.toStdString();
    QStringList outputs = QDir(out).entryList(QDir::Files | QDir::Hidden);
    outputs.sort();
    EXPECT_EQ(outputs, (QStringList{"good(NEW).AVI", "second(NEW).AVI"}));
    EXPECT_EQ(TextOf(earlier), "earlier");
}

// Cancel while the finished file is decoded back: the task is cancelled,
// never done, the file is removed and the earlier output stays. The cancel
// is queued while the control's end of the write waits behind the held
// user-interface thread, so it comes right after the check has begun.
TEST_F(VideoTaskList, ACancelDuringTheCheckKeepsTheEarlierOutput) {
    CVideoPage page;
    AddAvis(page, {in + "/good.avi"});
    const QString earlier = out + "/good(NEW).AVI";
    WriteEarlier(earlier);
    bool held = false;
    OnceTheCheckFileIsFilled(page, [&](const QString&) {
        held = true;
        QTimer::singleShot(0, page.CancelButton(), [&] { page.CancelButton()->click(); });
    });
    std::vector<std::pair<int, bool>> finished;
    QObject::connect(&page.Run(), &VideoRun::TaskFinished,
                     [&](int index, bool ok) { finished.emplace_back(index, ok); });
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    ASSERT_TRUE(held);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(Status(page, 0), "cancelled");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCancelled);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"good(NEW).AVI"});
    EXPECT_EQ(TextOf(earlier), "earlier");
}

// A cancel that comes after the write has put its file in place, while the
// control's report of the end is still on its way: that task is done, not
// cancelled, and its output stays.
TEST_F(VideoTaskList, ACancelAfterTheFileIsInPlaceCountsTheTaskDone) {
    QFile::copy(in + "/good.avi", in + "/second.avi");
    CVideoPage page;
    {
        FileAnswers chooser{in + "/good.avi", in + "/second.avi", in + "/good.avi"};
        DialogScript script;
        script.settings = [](D& d) {
            Avi(d);
            d.OnOK();
        };
        for (int i = 0; i < 3; ++i)
            page.OnAddFile();
        ASSERT_EQ(page.List()->topLevelItemCount(), 3);
    }
    // A checked output is put in place only after its check; this is about
    // the write that puts it there itself.
    page.Run().SetCheckOutputs(false);
    std::vector<std::pair<int, bool>> finished;
    QObject::connect(&page.Run(), &VideoRun::TaskFinished,
                     [&](int index, bool ok) { finished.emplace_back(index, ok); });
    const QString second = out + "/second(NEW).AVI";
    bool inPlace = false;
    QObject::connect(&page.Run(), &VideoRun::TaskProgress, [&](int index, int percent) {
        if (index != 1 || percent != 0)
            return;
        // The user-interface thread is held here, so the control's reports
        // wait in its queue while the file is finished.
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(second) && clock.elapsed() < 30000)
            QThread::msleep(10);
        inPlace = QFileInfo::exists(second);
        page.OnCancel();
    });
    MessageRecorder messages;
    ShellRecorder shell;
    RunPage(page);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
    EXPECT_EQ(Status(page, 0), "done");
    EXPECT_EQ(Status(page, 1), "done");
    EXPECT_EQ(Status(page, 2), "cancelled");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCancelled);
    QStringList outputs = QDir(out).entryList(QDir::Files | QDir::Hidden);
    outputs.sort();
    EXPECT_EQ(outputs, (QStringList{"good(NEW).AVI", "second(NEW).AVI"}));
}

} // namespace
