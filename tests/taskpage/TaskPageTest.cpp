// The one task page, configured as the audio page and as the video page,
// driven with real input events: the add menu by keyboard, the dialogs'
// OK by mouse, Start and Cancel by mouse.

#include "toolkit/TaskPage.h"
#include "audio/CAudioPage.h"
#include "platform/widgets/CKSFileDialog.h"
#include "platform/widgets/DialogRunner.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/video/VideoTestSupport.h"
#include "video/CVideoPage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testing_support::ChooserRecorder;
using testing_support::MessageRecorder;

namespace {

// Adds source through the add button's menu (opened and chosen by keyboard),
// the file chooser answered with source and each dialog's OK clicked; then
// Start and, before the write can end, Cancel are clicked.
void AddStartAndCancel(CTaskPage& page, const QString& source, const QString& out) {
    page.OutputEdit()->setText(out);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    ChooserRecorder chooser;
    chooser.onFile = [&](CKSFileDialog& d) {
        d.SetPathName(source);
        return 1;
    };
    int dialogs = 0;
    platform::InstallDialogRunner([&](QDialog& dialog) {
        ++dialogs;
        dialog.show();
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        EXPECT_TRUE(ok) << dialog.objectName().toStdString();
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    });
    auto* add = page.findChild<QToolButton*>(QString::number(CTaskPage::IDC_ADD));
    ASSERT_TRUE(add);
    add->setFocus();
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(page.AddMenu()->isVisible());
        QTest::keyClick(page.AddMenu(), Qt::Key_Down);
        QTest::keyClick(page.AddMenu(), Qt::Key_Return);
    });
    QTest::keyClick(add, Qt::Key_Space);
    platform::InstallDialogRunner({});
    EXPECT_EQ(dialogs, 2); // the settings dialog, then the clip dialog
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(0), source);

    MessageRecorder messages;
    QTest::mouseClick(page.StartButton(), Qt::LeftButton);
    EXPECT_TRUE(page.IsRunning());
    EXPECT_FALSE(page.StartButton()->isEnabled());
    ASSERT_TRUE(page.CancelButton()->isEnabled());
    QTest::mouseClick(page.CancelButton(), Qt::LeftButton);

    EXPECT_FALSE(page.IsRunning());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "You have cancelled the conversion process by force!");
    EXPECT_EQ(messages.shown[0].caption, "Message");
    EXPECT_TRUE(page.StartButton()->isEnabled());
    EXPECT_FALSE(page.CancelButton()->isEnabled());
    EXPECT_EQ(toolkit::TaskStateOf(page.List(), 0), toolkit::TaskState::Cancelled);
    // Nothing half made under any name in the output folder.
    QTest::qWait(200);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(out).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

TEST(TaskPage, AsTheAudioPageAddsStartsAndCancels) {
    audiotest::UseRealControl();
    QTemporaryDir dir;
    const QString source = dir.path() + "/tone.wav";
    audiotest::MakeTone(source, 20);
    const QString out = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkdir(out));
    CAudioPage page;
    AddStartAndCancel(page, source, out);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(2), "WAV");
    EXPECT_TRUE(audiotest::LeftInTemporaryFolder().isEmpty());
}

TEST(TaskPage, AsTheVideoPageAddsStartsAndCancels) {
    videotest::UseRealControl();
    QTemporaryDir dir;
    const QString source = dir.path() + "/clip.avi";
    videotest::MakeVideo(source, 20, 320, 240, 25);
    const QString out = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkdir(out));
    CVideoPage page;
    AddStartAndCancel(page, source, out);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(1), source); // its own sound
    EXPECT_EQ(page.List()->topLevelItem(0)->text(3), "AVI");
}

// The add command's chooser takes several files at once: one settings dialog
// serves them all (no clip dialog), a file of another type is left out and
// said so, and each chosen file becomes a task with its own sound. One file
// chosen still goes through the clip dialog.
void AddSeveral(CTaskPage& page, const QStringList& supported, const QString& other) {
    ChooserRecorder chooser;
    QStringList answer;
    bool several = false;
    chooser.onFile = [&](CKSFileDialog& d) {
        several = d.IsMultipleSelection();
        d.SetPathNames(answer);
        return 1;
    };
    QStringList dialogs;
    platform::InstallDialogRunner([&](QDialog& dialog) {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1")))
            ok->click();
        return dialog.result();
    });
    MessageRecorder messages;
    answer = QStringList(supported) << other;
    page.OnAddFile();
    EXPECT_TRUE(several);
    ASSERT_EQ(dialogs.size(), 1) << dialogs.join(' ').toStdString();
    EXPECT_TRUE(dialogs[0].endsWith("SettingsDlg"));
    ASSERT_EQ(page.List()->topLevelItemCount(), supported.size());
    for (int row = 0; row < supported.size(); ++row)
        EXPECT_EQ(page.List()->topLevelItem(row)->text(0), supported[row]);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "1 file was left out because its type is not supported.");

    dialogs.clear();
    answer = {supported[0]};
    page.OnAddFile();
    EXPECT_EQ(dialogs.size(), 2) << dialogs.join(' ').toStdString(); // settings, then clip
    EXPECT_EQ(page.List()->topLevelItemCount(), supported.size() + 1);
    platform::InstallDialogRunner({});
}

TEST(TaskPage, AsTheAudioPageAddsSeveralChosenFilesThroughOneDialog) {
    audiotest::UseRealControl();
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        files << dir.filePath(name);
        audiotest::MakeTone(files.last(), 0.3);
    }
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    CAudioPage page;
    AddSeveral(page, files, notes.fileName());
}

TEST(TaskPage, AsTheVideoPageAddsSeveralChosenFilesThroughOneDialog) {
    videotest::UseRealControl();
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"a.avi", "b.avi"}) {
        files << dir.filePath(name);
        videotest::MakeVideo(files.last(), 0.5);
    }
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    CVideoPage page;
    AddSeveral(page, files, notes.fileName());
    // Each file is its own sound source.
    for (int row = 0; row < files.size(); ++row)
        EXPECT_EQ(page.List()->topLevelItem(row)->text(1), files[row]);
}

} // namespace
