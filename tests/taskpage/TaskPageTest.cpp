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

} // namespace
