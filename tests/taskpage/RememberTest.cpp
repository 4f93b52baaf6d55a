// What the pages remember between starts: written, read back by a new page
// (as after a restart), checked in the file itself, and a damaged file
// ignored.

#include "audio/CAudioPage.h"
#include "batch/BatchRun.h"
#include "platform/Settings.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Recorders.h"
#include "toolkit/TaskPage.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Remembering on for the test, from an empty file.
struct Remembering {
    Remembering() {
        QFile::remove(platform::SettingsFile());
        QFile::remove(platform::SettingsFile() + QStringLiteral(".damaged"));
        platform::EnableRememberedSettings(true);
    }
    ~Remembering() {
        platform::EnableRememberedSettings(false);
        QFile::remove(platform::SettingsFile());
    }
};

QByteArray FileText() {
    QFile f(platform::SettingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Remembered, OutputFolderComesBackAndShuttingDownNever) {
    Remembering on;
    QTemporaryDir out;
    const QString defaultFolder = CAudioPage().OutputEdit()->text();
    {
        CAudioPage page;
        page.OutputEdit()->setText(out.path());
        // Changing the after-all choice stores the page's choices.
        page.AfterAll()->setCurrentIndex(batch::kAfterAllShutDown);
    }
    EXPECT_TRUE(FileText().contains("AfterAll=0")) << FileText().constData();
    {
        CAudioPage page;
        EXPECT_EQ(page.OutputEdit()->text(), out.path());
        EXPECT_EQ(page.AfterAll()->currentIndex(), int(batch::kAfterAllNothing));
    }
    // A remembered folder that has gone since leaves the default.
    const QString gone = out.path();
    out.remove();
    CAudioPage page;
    EXPECT_EQ(page.OutputEdit()->text(), defaultFolder);
    EXPECT_NE(page.OutputEdit()->text(), gone);
}

TEST(Remembered, ADamagedFileIsMovedAsideAndTheDefaultsUsed) {
    Remembering on;
    const QString defaultFolder = CAudioPage().OutputEdit()->text();
    for (const QByteArray& damage : {QByteArray("[Page130\nOutputFolder=/tmp\n"),
                                     QByteArray("\xff\xfe[\x01\x02\nAfterAll=1\n", 14)}) {
        SCOPED_TRACE(damage.toHex().toStdString());
        QFile f(platform::SettingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(damage), damage.size());
        f.close();
        CAudioPage page;
        EXPECT_EQ(page.OutputEdit()->text(), defaultFolder);
        EXPECT_EQ(page.AfterAll()->currentIndex(), 0);
        // Kept aside for a look; what the page stores now is read back.
        EXPECT_TRUE(QFile::exists(platform::SettingsFile() + QStringLiteral(".damaged")));
        page.AfterAll()->setCurrentIndex(batch::kAfterAllShutDown);
        EXPECT_TRUE(FileText().contains("[Page130]")) << FileText().constData();
    }
}

TEST(Remembered, TheSettingsDialogsLastChoicesComeBack) {
    audiotest::UseRealControl();
    Remembering on;
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    audiotest::MakeTone(tone, 0.5);

    CAudioPage page;
    int formatBefore = -1, chosen = -1;
    audiotest::AddFile(page, tone, [&](CAudioSettingsDlg& dlg) {
        QComboBox* format = dlg.Combo(CAudioSettingsDlg::IDC_FORMAT);
        formatBefore = format->currentIndex();
        chosen = (formatBefore + 1) % format->count();
        format->setCurrentIndex(chosen);
        emit format->activated(chosen);
    });
    ASSERT_NE(chosen, formatBefore);
    int formatSeen = -1;
    audiotest::AddFile(page, tone, [&](CAudioSettingsDlg& dlg) {
        formatSeen = dlg.Combo(CAudioSettingsDlg::IDC_FORMAT)->currentIndex();
    });
    EXPECT_EQ(formatSeen, chosen);
    // The two tasks were made with the chosen format.
    EXPECT_EQ(page.Tasks()[0].format, page.Tasks()[1].format);
}

// The check box of the page: off by its mnemonic, the batch's outputs are put
// in place unchecked ("done", never "checked"); the choice is still off after
// a restart, and back on the next batch's files are checked again.
TEST(Remembered, TheOutputCheckBoxDecidesAndIsKept) {
    audiotest::UseRealControl();
    Remembering on;
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    audiotest::MakeTone(tone, 0.5);
    int batches = 0;
    QString said; // the closing message
    const auto convert = [&](CAudioPage& page) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(++batches));
        EXPECT_TRUE(QDir().mkdir(out));
        page.OutputEdit()->setText(out);
        testing_support::MessageRecorder messages;
        QTest::mouseClick(page.StartButton(), Qt::LeftButton);
        EXPECT_TRUE(audiotest::WaitForRunEnd(page, 60000));
        said = messages.shown.empty() ? QString() : messages.shown.back().text;
        return toolkit::TaskStateOf(page.List(), 0);
    };
    {
        CAudioPage page;
        QCheckBox* box = page.CheckOutputsBox();
        EXPECT_TRUE(box->isChecked()); // on until the user says otherwise
        audiotest::AddFile(page, tone);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        // Named for a screen reader, and next after the after-all list on Tab.
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(box);
        EXPECT_EQ(named->role(), QAccessible::CheckBox);
        EXPECT_EQ(named->text(QAccessible::Name),
                  QStringLiteral("Check each file after converting"));
        auto* after = page.findChild<QComboBox*>(QString::number(toolkit::kIdAfter));
        ASSERT_TRUE(after);
        after->setFocus();
        QTest::keyClick(after, Qt::Key_Tab);
        EXPECT_TRUE(box->hasFocus());
        QTest::keyClick(&page, Qt::Key_K, Qt::AltModifier);
        // A mnemonic presses its button visibly: the click follows shortly.
        EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isChecked(); }, 2000));
        EXPECT_EQ(convert(page), toolkit::TaskState::Done);
        EXPECT_EQ(page.List()->topLevelItem(0)->text(toolkit::StatusColumn(page.List())),
                  QStringLiteral("done"));
        // The closing message as it was before outputs were checked.
        EXPECT_EQ(said, QStringLiteral("Conversion has been finished successfully! Programme will "
                                       "open the output folder for you to browse the converted "
                                       "files."));
    }
    EXPECT_TRUE(FileText().contains("CheckOutputs=false")) << FileText().constData();
    CAudioPage page;
    EXPECT_FALSE(page.CheckOutputsBox()->isChecked());
    page.CheckOutputsBox()->click();
    audiotest::AddFile(page, tone);
    page.show();
    EXPECT_EQ(convert(page), toolkit::TaskState::Checked);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(toolkit::StatusColumn(page.List())),
              QStringLiteral("checked"));
    EXPECT_TRUE(said.endsWith(QStringLiteral("\n\nEvery file was decoded back and checked.")))
        << said.toStdString();
}
