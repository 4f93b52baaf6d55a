// The check after each conversion, as the audio page shows it: an encoder
// that loses half of its file and exits 0 fails its task with the reason in
// the status column and the closing message; the earlier file of that name
// stays, and the next task is checked and put in place.

#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Recorders.h"
#include "toolkit/TaskPage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace audiotest;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;

namespace {

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(AudioCheck, AnEncoderThatLosesHalfItsFileFailsItsTaskWithTheReason) {
    UseRealControl();
    QTemporaryDir dir;
    const QString in = dir.path() + "/in", out = dir.path() + "/out", bin = dir.path() + "/bin";
    QDir().mkpath(in);
    QDir().mkpath(out);
    QDir().mkpath(bin);
    MakeTone(in + "/lost.wav", 4.0);
    MakeTone(in + "/kept.wav", 1.0);
    {
        // Found on the PATH (the program's folder has no lame): the real
        // encoder, then half of its file gone when it is the 4-second one
        // (over 20000 bytes), and success reported.
        QFile lame(bin + "/lame");
        ASSERT_TRUE(lame.open(QIODevice::WriteOnly));
        lame.write("#!/bin/sh\n/usr/bin/lame \"$@\" || exit $?\nfor last; do :; done\n"
                   "case \"$last\" in *cstmp*) ;; *) exit 0;; esac\n"
                   "[ \"$(stat -c %s \"$last\")\" -gt 20000 ] || exit 0\n"
                   "truncate -s $(( $(stat -c %s \"$last\") / 2 )) \"$last\"\n");
        lame.close();
        lame.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile earlier(out + "/lost.MP3");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier output");
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);

    CAudioPage page;
    const auto mp3 = [](CAudioSettingsDlg& d) {
        d.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(kFormatMp3);
        d.OnFormatChanged();
    };
    AddFile(page, in + "/lost.wav", mp3);
    AddFile(page, in + "/kept.wav", mp3);
    ASSERT_EQ(page.List()->topLevelItemCount(), 2);
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    page.show();
    QTest::mouseClick(page.StartButton(), Qt::LeftButton);
    const bool ended = WaitForRunEnd(page, 120000);
    qputenv("PATH", path);
    ASSERT_TRUE(ended);

    const QTreeWidget* list = page.List();
    const int column = toolkit::StatusColumn(list);
    const QString status = list->topLevelItem(0)->text(column);
    const QRegularExpression reason(
        "^check failed: the file holds (1\\.9|2\\.0)\\d s of sound, 4\\.00 s expected$");
    EXPECT_TRUE(reason.match(status).hasMatch()) << status.toStdString();
    EXPECT_EQ(list->topLevelItem(0)->toolTip(column), status);
    EXPECT_EQ(list->topLevelItem(1)->text(column), "checked");

    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, "Conversion errors");
    EXPECT_TRUE(text.startsWith("1 of 2 files could not be converted:\n\n" + in +
                                "/lost.wav: " + status + "\n"))
        << text.toStdString();
    // Nothing replaced the earlier file, nothing half made is left.
    EXPECT_EQ(ReadAll(out + "/lost.MP3"), "an earlier output");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"kept.MP3", "lost.MP3"}));
    EXPECT_EQ(ProbeAudio(out + "/kept.MP3").codec, "mp3");
    EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
}

} // namespace
