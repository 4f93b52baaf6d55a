/*
 * Tests the main window as a widget in this process: its four tabs, their pages and colours, the
 * rotating banner, page switching, closing, accessible names, and keys pressed in its controls.
 * The last two tests register the real media control and put a task on the audio page. They append
 * the task both to the page's task table and to its list widget. Message boxes and shell opens are
 * captured by recorders. The tests check the recorders' shown and opened lists, and Answer chooses
 * the reply to a question.
 */
#include "app/CPageTabCtrl.h"
#include "app/CQuintrelDlg.h"
#include "audio/CAudioPage.h"
#include "platform/Paths.h"
#include "platform/automation/Component.h"
#include "platform/automation/ComponentRegistry.h"
#include "tests/support/EncoderGate.h"
#include "tests/support/Recorders.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Wait.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <QAccessible>
#include <QLabel>
#include <QTabBar>

#include <gtest/gtest.h>

TEST(MainWindow, OpensOnTheCdPageWithFourTabs) {
    CQuintrelDlg dlg;
    dlg.show();
    CPageTabCtrl* tabs = dlg.Tabs();
    ASSERT_EQ(tabs->TabBar()->count(), 4);
    const char* texts[] = {"CD to MP3/OGG", "Audio Converter", "Video Converter", "Update"};
    const char* pageIds[] = {"132", "130", "131", "134"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->TabBar()->tabText(i), QString::fromLatin1(texts[i]));
        EXPECT_FALSE(tabs->TabBar()->tabIcon(i).isNull());
        EXPECT_EQ(tabs->Page(i)->objectName(), QString::fromLatin1(pageIds[i]));
        EXPECT_EQ(tabs->Page(i)->isVisible(), i == 0);
        EXPECT_EQ(tabs->Page(i)->parentWidget(), tabs);
    }
    EXPECT_EQ(tabs->TabBar()->currentIndex(), 0);
    EXPECT_EQ(dlg.Banner()->text(), QStringLiteral("International advanced conversion engines!"));
    EXPECT_EQ(dlg.findChild<QWidget*>(QStringLiteral("1097")), dlg.Banner());
    EXPECT_EQ(dlg.findChild<QWidget*>(QStringLiteral("1093")), tabs);
    // The window and its pages share the window colour 214, 222, 247.
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(214, 222, 247));
    EXPECT_EQ(tabs->Page(1)->palette().color(QPalette::Window), QColor(214, 222, 247));
    // Pages sit below the tab headers, inside the tab control.
    const QRect header = tabs->TabBar()->tabRect(0);
    // QRect::bottom() is the last row inside the header, so +1 is the first row below it. For
    // example, a header 24 pixels high starting at row 0 ends on row 23, and the page starts on
    // row 24.
    EXPECT_EQ(tabs->Page(2)->geometry().top(), header.bottom() + 1);
    EXPECT_TRUE(tabs->rect().contains(tabs->Page(2)->geometry()));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()); // not resizable
}

TEST(MainWindow, SlogansRotateEverySixSeconds) {
    CQuintrelDlg dlg;
    EXPECT_TRUE(dlg.SloganTimer().isActive());
    // The slogan timer is already running after construction, before the window is shown, with a
    // 6000 ms interval.
    EXPECT_EQ(dlg.SloganTimer().interval(), 6000);
    const QString expected[] = {
        QStringLiteral("Support many kinds of CPU instruction sets!"),
        QStringLiteral("Powerful, all-in-one, multimedia converter!"),
        QStringLiteral("Excellent image and sound quality!"),
        QStringLiteral("Support many kinds of CPU instruction sets!"),
    };
    for (const QString& text : expected) {
        // OnTimer is called directly instead of waiting. Three slogans cycle, so the fourth tick
        // returns to the first, and the starting banner text does not come back in these ticks.
        dlg.OnTimer(CQuintrelDlg::kSloganTimer);
        EXPECT_EQ(dlg.Banner()->text(), text);
    }
    dlg.OnTimer(1); // other timers leave the banner alone
    EXPECT_EQ(dlg.Banner()->text(), expected[3]);
}

TEST(MainWindow, SwitchingPagesShowsExactlyOne) {
    CQuintrelDlg dlg;
    dlg.show();
    CPageTabCtrl* tabs = dlg.Tabs();
    tabs->TabBar()->setCurrentIndex(2);
    EXPECT_EQ(tabs->CurrentPage(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->Page(i)->isVisible(), i == 2);

    // Pressing the tab that is already selected changes nothing.
    QWidget* before = tabs->Page(2);
    tabs->OnTabPressed(2);
    EXPECT_EQ(tabs->CurrentPage(), 2);
    EXPECT_TRUE(before->isVisible());

    EXPECT_TRUE(dlg.ShowPageByTabText(QStringLiteral("Update")));
    EXPECT_TRUE(tabs->Page(3)->isVisible());
    EXPECT_FALSE(tabs->Page(2)->isVisible());
    EXPECT_FALSE(dlg.ShowPageByTabText(QStringLiteral("Nonexistent")));
}

TEST(MainWindow, TheCloseBoxClosesItWhenNothingRuns) {
    CQuintrelDlg dlg;
    dlg.show();
    // With nothing running, reject hides the window with the Rejected result.
    dlg.reject(); // what the close box does
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(MainWindow, EveryControlHasAnAccessibleName) {
    CQuintrelDlg dlg;
    dlg.show();
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        // Only visible controls that can take focus need a name; labels and other unfocusable
        // widgets are skipped.
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
            << w->metaObject()->className() << " " << qPrintable(w->objectName());
    }
}

namespace {

// Registers the media control from the runnable folder, so the pages can
// convert for real.
void UseRealControl() {
    // The component is loaded from the built library in the binary folder, and the install folder
    // is pointed there as well. Both settings outlast the test that calls this.
    ASSERT_TRUE(testsupport::RegisterComponent(QUINTREL_BIN_DIR "/libFennick.so"));
    platform::SetInstallDirForTesting(QStringLiteral(QUINTREL_BIN_DIR));
}

} // namespace

// Enter and Escape, pressed in every kind of control on every page, neither
// close the window nor press a button there; in a task list Enter opens the
// selected source, as a double-click does, and nothing else.
TEST(MainWindow, EnterAndEscapeDoNothingOnAnyPage) {
    UseRealControl();
    testing_support::MessageRecorder messages;
    testing_support::ShellRecorder shell;
    CQuintrelDlg dlg;
    dlg.show();
    QSignalSpy closed(&dlg, &QDialog::finished);
    // A task on the audio page that an accidental Remove would delete.
    auto* audio = qobject_cast<CAudioPage*>(dlg.Tabs()->Page(1));
    ASSERT_TRUE(audio);
    // The task goes into both the table and the list and is selected. A key that removed it or
    // opened it would then show up in the checks at the end.
    AudioTask task;
    task.sourcePath = QStringLiteral("/in/song.wav");
    task.format = kFormatWav;
    audio->Tasks().Append(task);
    audio->List()->addTopLevelItem(new QTreeWidgetItem({task.sourcePath}));
    audio->List()->topLevelItem(0)->setSelected(true);

    for (int page = 0; page < CPageTabCtrl::kPageCount; ++page) {
        dlg.Tabs()->TabBar()->setCurrentIndex(page);
        QList<QWidget*> targets;
        // For each kind of control, only the first visible, enabled, focusable one on the page is
        // taken; the break ends the search for that kind.
        for (const char* kind : {"QLineEdit", "QComboBox", "QTreeWidget", "QListWidget",
                                 "QPushButton", "QToolButton"}) {
            for (QWidget* w : dlg.Tabs()->Page(page)->findChildren<QWidget*>())
                if (w->inherits(kind) && w->isVisible() && w->isEnabled() &&
                    w->focusPolicy() != Qt::NoFocus) {
                    targets << w;
                    break;
                }
        }
        // Every page must offer at least one target, so no page passes unchecked.
        ASSERT_FALSE(targets.isEmpty()) << "page " << page;
        for (QWidget* w : targets) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                SCOPED_TRACE(std::string("page ") + std::to_string(page) + " " +
                             w->metaObject()->className() + " " + qPrintable(w->objectName()) +
                             " key " + std::to_string(key));
                w->setFocus();
                QTest::keyClick(w, key);
                EXPECT_TRUE(dlg.isVisible());
                // finished is emitted on accept and on reject alike, so a count of 0 means no key
                // ended the dialog.
                EXPECT_EQ(closed.count(), 0);
            }
        }
    }
    EXPECT_EQ(audio->Tasks()[0].sourcePath, task.sourcePath) << "a key removed the task";
    EXPECT_EQ(audio->List()->topLevelItemCount(), 1);
    // The text after << is built only when the expectation fails, which is when shown has an
    // element, so shown[0] is valid there.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
    // Two opens of the source: Return and Enter in the audio page's task list each open it once,
    // and Escape opens nothing.
    EXPECT_EQ(shell.opened, QStringList({task.sourcePath, task.sourcePath})); // Return, Enter
}

// Closing during a conversion asks first; agreeing stops the run and leaves
// no partial output and no temporary file.
TEST(MainWindow, ClosingDuringAConversionAsksAndStopsIt) {
    UseRealControl();
    QTemporaryDir dir;
    const QString source = dir.path() + "/long.wav";
    // ffmpeg makes a 3 s stereo 440 Hz sine wave to convert.
    ASSERT_EQ(
        testsupport::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                           "sine=frequency=440:duration=3", "-ac", "2", source}),
        0);
    const QString out = dir.path() + "/out";
    QDir().mkpath(out);

    testing_support::MessageRecorder messages;
    testing_support::ShellRecorder shell;
    CQuintrelDlg dlg;
    dlg.show();
    auto* audio = qobject_cast<CAudioPage*>(dlg.Tabs()->Page(1));
    AudioTask task;
    task.sourcePath = source;
    task.format = kFormatMp3;
    task.mp3Bitrate = 128;
    task.mp3SampleRate = 44100;
    task.mp3ChannelMode = 1;
    task.mp3Vbr = 0;
    audio->Tasks().Append(task);
    audio->List()->addTopLevelItem(new QTreeWidgetItem({source}));
    // The output goes to its own empty folder, so any file left there after the stop shows up.
    audio->OutputEdit()->setText(out);
    // The encoder makes its file, then is held running until the end.
    testsupport::EncoderGate lame(QStringLiteral("lame"));
    // The install folder is pointed at the gate's folder, so the conversion runs the held encoder.
    platform::SetInstallDirForTesting(lame.Folder());
    audio->OnStart();
    ASSERT_TRUE(audio->IsRunning());
    ASSERT_TRUE(dlg.IsBusy());

    // The first answer is No: the question is asked once, and both the window and the conversion
    // carry on.
    messages.Answer(platform::IDNO);
    dlg.reject();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A conversion is running. Stop it and quit?");
    EXPECT_EQ(messages.shown[0].buttons, platform::Buttons::YesNo);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(audio->IsRunning());

    // Into the encoder step, so both the write and the encoder are covered
    // by what the stop has to clean up.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return lame.Arrived() > 0; }, 60000));
    ASSERT_FALSE(audio->PolledFile().isEmpty());
    // Yes now closes the window and stops the run. A total of 2 messages means the stop itself
    // showed no further message.
    messages.Answer(platform::IDYES);
    dlg.reject();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(audio->IsRunning());
    EXPECT_EQ(messages.shown.size(), 2u) << "no cancel message on quitting";
    // Hidden files are listed too, so a leftover partial or temporary file whose name starts with
    // a dot is also found.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(platform::TempDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Sets the install folder back to empty so later tests do not find the held encoder.
    platform::SetInstallDirForTesting({});
}
