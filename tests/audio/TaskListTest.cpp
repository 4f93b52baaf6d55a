// The audio task list beyond its commands: files and folders dropped onto it
// go through the settings dialog, and its status column follows each run.

#include "audio/CAudioClipDlg.h"
#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "platform/Paths.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/DropEvents.h"
#include "tests/support/Recorders.h"
#include "tests/support/Wait.h"
#include "toolkit/TaskPage.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace audiotest;
using testing_support::ChooserRecorder;
using testing_support::DropFiles;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;

namespace {

const QString kCancelled = QStringLiteral("You have cancelled the conversion process by force!");

class AudioTaskList : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealControl();
        in = QDir::cleanPath(dir.path()) + "/in";
        out = dir.path() + "/out";
        QDir().mkpath(in);
        QDir().mkpath(out);
        MakeTone(in + "/a.wav", 0.5);
        QFile::copy(in + "/a.wav", in + "/b.wav");
        QFile notes(in + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    void TearDown() override { platform::SetInstallDirForTesting({}); }

    // Drops paths onto the page's list and lets the queued add run.
    static testing_support::DropResult Drop(CAudioPage& page, const QStringList& paths) {
        const auto result = DropFiles(page.List()->viewport(), paths);
        QCoreApplication::processEvents();
        return result;
    }
    static QString Status(CAudioPage& page, int row) {
        const QTreeWidget* list = page.List();
        return list->topLevelItem(row)->text(toolkit::StatusColumn(list));
    }
    QTemporaryDir dir;
    QString in, out;
};

TEST_F(AudioTaskList, DroppedFilesAndFoldersGoThroughTheSettingsDialog) {
    CAudioPage page;
    ChooserRecorder chooser; // a real chooser would fail the test by opening
    DialogScript script;
    QString source;
    bool folderMode = false;
    script.settings = [&](CAudioSettingsDlg& d) {
        source = d.SourceEdit()->text();
        folderMode = d.IsFolderMode();
        d.OnOK();
    };
    MessageRecorder messages;

    // One file: single-file mode with the file chosen, then its clip dialog.
    auto result = Drop(page, {in + "/a.wav"});
    EXPECT_TRUE(result.enterAccepted);
    EXPECT_TRUE(result.dropAccepted);
    EXPECT_EQ(script.settingsRuns, 1);
    EXPECT_FALSE(folderMode);
    EXPECT_EQ(source, in + "/a.wav");
    EXPECT_EQ(script.clipRuns, 1);
    EXPECT_EQ(chooser.fileRuns, 0);
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(0), in + "/a.wav");
    EXPECT_EQ(Status(page, 0), "waiting");
    EXPECT_TRUE(messages.shown.empty());

    // A folder: folder mode with its supported names; the text file is
    // left out and counted.
    Drop(page, {in});
    EXPECT_EQ(script.settingsRuns, 2);
    EXPECT_TRUE(folderMode);
    EXPECT_EQ(source, in);
    QStringList names = page.FolderFiles();
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(page.List()->topLevelItemCount(), 3);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "1 file was left out because its type is not supported.");

    // Files from two folders: folder mode under the folder holding both.
    QDir().mkpath(dir.path() + "/other");
    QFile::copy(in + "/a.wav", dir.path() + "/other/c.wav");
    Drop(page, {in + "/b.wav", dir.path() + "/other/c.wav"});
    EXPECT_EQ(script.settingsRuns, 3);
    EXPECT_TRUE(folderMode);
    EXPECT_EQ(source, QDir::cleanPath(dir.path()));
    ASSERT_EQ(page.List()->topLevelItemCount(), 5);
    EXPECT_EQ(page.List()->topLevelItem(3)->text(0), in + "/b.wav");
    EXPECT_EQ(page.List()->topLevelItem(4)->text(0), QDir::cleanPath(dir.path()) + "/other/c.wav");

    // Nothing supported: only the message, no dialog.
    Drop(page, {in + "/notes.txt"});
    EXPECT_EQ(script.settingsRuns, 3);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(page.List()->topLevelItemCount(), 5);

    // Dragging something that holds no file is refused.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(page.List()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // While a run is under way the list takes no drops, as Add is off.
    page.OutputEdit()->setText(out);
    ShellRecorder shell;
    page.OnStart();
    ASSERT_TRUE(page.IsRunning());
    result = Drop(page, {in + "/a.wav"});
    EXPECT_FALSE(result.enterAccepted);
    EXPECT_FALSE(result.dropAccepted);
    EXPECT_EQ(script.settingsRuns, 3);
    ASSERT_TRUE(WaitForRunEnd(page));
}

// A batch with one task that fails: the column shows each task converting
// in turn, then done or failed with the reason as the cell's tooltip; the
// states stay after the end message, and the next Start converts the live
// tasks again from waiting.
TEST_F(AudioTaskList, StatusColumnFollowsARunWithAFailure) {
    QFile broken(in + "/broken.wav");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(8000, '\x55'));
    broken.close();

    CAudioPage page;
    const QTreeWidget* list = page.List();
    EXPECT_EQ(list->headerItem()->text(toolkit::StatusColumn(list)), "Status");
    EXPECT_EQ(toolkit::StatusColumn(list), 3);
    AddFile(page, in + "/a.wav");
    {
        // Folder tasks are not probed: the broken file reaches the run.
        DialogScript script;
        ChooserRecorder chooser;
        MessageRecorder messages;
        Drop(page, {in + "/broken.wav", in + "/b.wav"});
        ASSERT_EQ(page.List()->topLevelItemCount(), 3);
    }
    ASSERT_EQ(page.List()->topLevelItem(1)->text(0), in + "/broken.wav");

    // What the column says as each task starts and progresses.
    QStringList seen;
    QObject::connect(&page.Run(), &AudioRun::TaskStarted, &page, [&](int index, int) {
        seen << QStringLiteral("%1 %2").arg(index).arg(Status(page, index));
    });
    int measured = 0; // progress reports after the start, each shown as its percent
    QObject::connect(&page.Run(), &AudioRun::TaskProgress, &page, [&](int index, int percent) {
        if (percent <= 0)
            return;
        ++measured;
        EXPECT_EQ(Status(page, index), QStringLiteral("converting (%1%)").arg(percent));
    });
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    page.Run().SetParallelTasks(2);
    page.OnStart();
    // Two at once: the third waits for one of them to end.
    EXPECT_EQ(Status(page, 0), "converting (0%)");
    EXPECT_EQ(Status(page, 1), "converting (0%)");
    EXPECT_EQ(Status(page, 2), "waiting");
    ASSERT_TRUE(WaitForRunEnd(page));
    EXPECT_TRUE(seen.contains("0 converting (0%)")) << seen.join(", ").toStdString();
    EXPECT_GT(measured, 0);
    EXPECT_TRUE(seen.contains("2 converting (0%)")) << seen.join(", ").toStdString();

    EXPECT_EQ(Status(page, 0), "checked");
    EXPECT_EQ(Status(page, 1), "failed");
    EXPECT_EQ(Status(page, 2), "checked");
    const int column = toolkit::StatusColumn(list);
    const QString reason = list->topLevelItem(1)->toolTip(column);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(list->topLevelItem(0)->toolTip(column).isEmpty());
    // The end message names the failure with the same reason.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(in + "/broken.wav: " + reason))
        << messages.shown[0].text.toStdString();

    // The status is the cell's own text to assistive technology.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(page.List());
    ASSERT_TRUE(tree && tree->tableInterface());
    QAccessibleInterface* cell = tree->tableInterface()->cellAt(1, column);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "failed");

    // Removing the failed task: the next Start converts the other two.
    page.List()->clearSelection();
    page.List()->topLevelItem(1)->setSelected(true);
    page.OnRemove();
    seen.clear();
    page.OnStart();
    EXPECT_EQ(page.RunCount(), 2);
    ASSERT_TRUE(WaitForRunEnd(page));
    EXPECT_EQ(Status(page, 0), "checked");
    EXPECT_EQ(Status(page, 1), "checked");
    EXPECT_TRUE(seen.contains("1 converting (0%)")) << seen.join(", ").toStdString();
}

// A cancel leaves the tasks it stopped, and those never started, cancelled;
// never done. A task ended before it stays done.
TEST_F(AudioTaskList, CancelledTasksShowCancelled) {
    MakeTone(in + "/long.wav", 20);
    CAudioPage page;
    AddFile(page, in + "/a.wav");
    AddFile(page, in + "/long.wav", [](CAudioSettingsDlg& d) {
        d.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(kFormatMp3);
    });
    AddFile(page, in + "/b.wav");
    // The first two start together; the third starts when the short first
    // one ends, while the second is still converting.
    page.Run().SetParallelTasks(2);
    QObject::connect(&page.Run(), &AudioRun::TaskStarted, &page, [&](int index, int) {
        if (index == 2)
            QMetaObject::invokeMethod(
                &page, [&] { page.CancelButton()->click(); }, Qt::QueuedConnection);
    });
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    page.OnStart();
    ASSERT_TRUE(WaitForRunEnd(page));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCancelled);
    EXPECT_EQ(Status(page, 0), "checked");
    EXPECT_EQ(Status(page, 1), "cancelled");
    EXPECT_EQ(Status(page, 2), "cancelled");
}

} // namespace
