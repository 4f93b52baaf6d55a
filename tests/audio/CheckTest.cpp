// The check after each conversion, as the audio page shows it: encoders that
// spoil their files and exit 0 (half the file lost, silence, another rate,
// one flipped byte) fail their tasks, each with its reason in the status
// column and the closing message; the earlier file of that name stays, and
// the good task beside them is checked and put in place.

#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "platform/Paths.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/SpoilingEncoders.h"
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

TEST(AudioCheck, EncodersThatSpoilTheirFilesFailTheirTasksWithTheReason) {
    UseRealControl();
    QTemporaryDir dir;
    const QString in = dir.path() + "/in", out = dir.path() + "/out", bin = dir.path() + "/bin";
    QDir().mkpath(in);
    QDir().mkpath(out);
    QDir().mkpath(bin);
    // Found before the real ones: the program's folder is looked in first.
    ASSERT_TRUE(testsupport::WriteSpoilingLame(bin));
    ASSERT_TRUE(testsupport::WriteByteFlippingMac(bin, BinDir() + "/mac"));
    platform::SetInstallDirForTesting(bin);
    {
        QFile earlier(out + "/lost.MP3");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier output");
    }
    const struct Case {
        const char* name; // the source, by whose length the encoder spoils it
        double seconds;
        int format;
        const char* output;
        const char* status; // a pattern
    } cases[] = {
        {"lost", 4.0, kFormatMp3, "lost.MP3",
         "^check failed: the file holds (1\\.9|2\\.0)\\d s of sound, 4\\.00 s expected$"},
        {"quiet", 3.0, kFormatMp3, "quiet.MP3",
         "^check failed: the file holds silence where the source has sound$"},
        {"slow", 2.5, kFormatMp3, "slow.MP3",
         "^check failed: the sound is at 22050 Hz, 44100 Hz expected$"},
        {"flipped", 1.5, kFormatApe, "flipped.APE",
         "^check failed: (the file does not decode cleanly|the decoded sound differs from the "
         "sound written|the file holds .* s of sound)"},
        {"kept", 1.0, kFormatMp3, "kept.MP3", "^checked$"},
    };
    CAudioPage page;
    for (const Case& c : cases) {
        const QString source = in + "/" + c.name + ".wav";
        MakeTone(source, c.seconds);
        AddFile(page, source, [&c](CAudioSettingsDlg& d) {
            d.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(c.format);
            d.OnFormatChanged();
        });
    }
    ASSERT_EQ(page.List()->topLevelItemCount(), static_cast<int>(std::size(cases)));
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    page.show();
    QTest::mouseClick(page.StartButton(), Qt::LeftButton);
    const bool ended = WaitForRunEnd(page, 120000);
    UseRealControl();
    ASSERT_TRUE(ended);

    const QTreeWidget* list = page.List();
    const int column = toolkit::StatusColumn(list);
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString text = messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, "Conversion errors");
    EXPECT_TRUE(text.startsWith("4 of 5 files could not be converted:\n\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\nEvery file was decoded back and checked."))
        << text.toStdString();
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        const QString status = list->topLevelItem(row)->text(column);
        EXPECT_TRUE(QRegularExpression(c.status).match(status).hasMatch()) << status.toStdString();
        if (status == "checked")
            continue;
        EXPECT_EQ(list->topLevelItem(row)->toolTip(column), status);
        // The closing message lists the source with the same reason.
        EXPECT_TRUE(text.contains("\n" + in + "/" + c.name + ".wav: " + status + "\n"))
            << text.toStdString();
    }
    // Nothing replaced the earlier file, nothing half made is left.
    EXPECT_EQ(ReadAll(out + "/lost.MP3"), "an earlier output");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"kept.MP3", "lost.MP3"}));
    EXPECT_EQ(ProbeAudio(out + "/kept.MP3").codec, "mp3");
    EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
}

} // namespace
