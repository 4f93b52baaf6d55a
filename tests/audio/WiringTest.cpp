// The audio page and its settings dialog driven by real input events, so a
// broken signal connection fails here; the lists and the chooser's filter
// checked entry by entry; a WMA profile changes what is written.

#include "audio/CAudioPage.h"
#include "audio/CAudioSettingsDlg.h"
#include "platform/Paths.h"
#include "platform/widgets/CKSFileDialog.h"
#include "platform/widgets/DialogRunner.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/AddingDialog.h"
#include "tests/support/Recorders.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace audiotest;
using testing_support::ChooserRecorder;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;

namespace {

// Collects a combo box's item texts in index order, so a whole list can be compared at once,
// including its order and any duplicates.
QStringList Entries(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The chooser filter as pipe-separated pairs of a description and its semicolon-separated
// patterns, ending with an empty pair ("||"). The first test edits this base text rather than
// spelling out the full expected filter.
const char* const kSourceFilter =
    "All Audio/Video "
    "Formats|*.mp4;*.3gp;*.sdp;*.yuv;*.MP4;*.3GP;*.SDP;*.YUV;*.AAC;*.aac;*.qt;*.QT;*.ape;*.APE;*."
    "mov;*.MOV;*.ogg;*.OGG;*.ac3;*.AC3;*.vob;*.VOB;*.mp3;*.MP3;*.wav;*.WAV;*.wma;*.WMA;*.avi;*."
    "AVI;*.mpg;*.MPG;*.mpeg;*.MPEG;*.dat;*.DAT;*.wmv;*.WMV;*.asf;*.ASF;*.rm;*.RM;*.rmvb;*.RMVB;*."
    "rma;*.RMA;*.ram;*.RAM|(MP3 files)|*.mp3;*.MP3|(WAV files)|*.wav;*.WAV|(OGG "
    "files)|*.ogg;*.OGG|(APE files)|*.ape;*.APE|(Dolby AC3 files)|*.AC3;*.ac3|(AAC "
    "files)|*.AAC;*.aac|(WMA files)|*.wma;*.WMA|(Extract audio from AVI "
    "files)|*.AVI;*.avi|(Extract audio from MPG files)|*.mpg;*.MPG;*.mpeg;*.MPEG|(Extract audio "
    "from VCD files)|*.dat;*.DAT|(Extract audio from WMV files)|*.wmv;*.WMV|(Extract audio from "
    "ASF files)|*.asf;*.ASF|(Extract audio from Real "
    "files)|*.rmvb;*.RMVB;*.rm;*.RM;*.RMA;*.rma;*.ram;*.RAM|(Extract audio from QuickTime "
    "files)|*.qt;*.QT;*.mov;*.MOV|(Extract audio from DVD/VOB files)|*.vob;*.VOB|(Extract audio "
    "from 3GPP/MP4/SDP/YUV files)|*.mp4;*.3gp;*.sdp;*.yuv;*.MP4;*.3GP;*.SDP;*.YUV||";

// Each test gets its own temporary folder holding an output folder and a two-second tone to
// convert.
class AudioWiring : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealControl();
        out = dir.path() + "/out";
        QDir().mkpath(out);
        tone = dir.path() + "/tone.wav";
        MakeTone(tone, 2.0);
    }
    // Passes an empty value so the install directory set for testing does not carry into the next
    // test.
    void TearDown() override { platform::SetInstallDirForTesting({}); }
    QTemporaryDir dir;
    QString out, tone;
};

// Builds the settings dialog directly on a fresh media object and task table. Nothing is read back
// from the chooser's answer here; only what it was opened with is checked.
TEST_F(AudioWiring, ListsAndTheSourceChooserAreAsDesigned) {
    CFennick media;
    ASSERT_TRUE(automation::Succeeded(media.Create()));
    AudioTaskTable table;
    QStringList folderFiles;
    ChooserRecorder chooser;
    QString filter, title, extension;
    // Records the chooser's filter, title and default extension each time it opens. The checks
    // after OnInitDialog expect it to have opened during initialisation.
    chooser.onFile = [&](CKSFileDialog& d) {
        filter = d.Filter();
        title = d.Title();
        extension = d.DefaultExtension();
        return 2;
    };
    // The dialog gets the media object, task table and folder file list by reference, so all three
    // must outlive it.
    AddingDialog<CAudioSettingsDlg> dlg(media, table, folderFiles);
    dlg.OnInitDialog();
    // The chooser's own filter, and the newer formats after its own entries.
    EXPECT_EQ(filter,
              QString(kSourceFilter)
                  .replace("*.RAM|(MP3 files)",
                           "*.RAM;*.flac;*.FLAC;*.opus;*.OPUS;*.m4a;*.M4A;*.mp4;*.MP4;*.webm;*."
                           "WEBM;*.mkv;*.MKV|(MP3 files)")
                  .replace("*.YUV||", "*.YUV|(FLAC, Opus, M4A, WebM and MKV files)|*.flac;*.FLAC;"
                                      "*.opus;*.OPUS;*.m4a;*.M4A;*.mp4;*.MP4;*.webm;*.WEBM;*.mkv;"
                                      "*.MKV||"));
    EXPECT_EQ(title, "Please select an audio/video file to convert:");
    EXPECT_EQ(extension, "fn2");

    using D = CAudioSettingsDlg;
    // One shared rate list for the WAV and MP3 rate controls, so they must stay identical.
    const QStringList rates{"8000",  "11025", "12000", "16000", "22050",
                            "24000", "32000", "44100", "48000"};
    // Each row gives a control id, its exact entries in order, and the entry selected after
    // OnInitDialog. Bare numeric ids are checked the same way as named ones.
    const struct {
        int id;
        QStringList entries;
        QString selected;
    } lists[] = {
        {D::IDC_FORMAT,
         {"WAV Format", "MP3 Format", "WMA Format", "OGG Format", "APE Format", "AAC Format",
          "FLAC Format", "Opus Format", "M4A (AAC) Format"},
         "WAV Format"},
        {1302, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, "5"},
        {1304, {"32", "48", "64", "96", "128", "160", "192", "256"}, "128"},
        {1306, {"64", "96", "128", "160", "192", "256", "320"}, "192"},
        {D::IDC_WAV_CHANNELS, {"Mono", "Stereo"}, "Stereo"},
        {D::IDC_WAV_RATE, rates, "44100"},
        {D::IDC_WAV_SIZE, {"8 Bit", "16 Bit"}, "16 Bit"},
        {D::IDC_MP3_BITRATE,
         {"8", "16", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "160",
          "192", "224", "256", "320"},
         "128"},
        {D::IDC_MP3_RATE, rates, "44100"},
        {D::IDC_MP3_MODE, {"Stereo", "Joint Stereo", "Mono"}, "Stereo"},
        {D::IDC_MP3_VBR, {"Disable", "VBR Default"}, "Disable"},
        {D::IDC_OGG_QUALITY,
         {"Low", "Normal", "Better", "Very good", "Excellent", "Best"},
         "Normal"},
        {D::IDC_OGG_RATE,
         {"6000", "8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100", "48000",
          "96000"},
         "44100"},
        {D::IDC_OGG_CHANNELS, {"Stereo", "Mono"}, "Stereo"},
        {D::IDC_APE_LEVEL, {"Fast(Big files)", "Normal", "Slow", "Slowest(Small file)"}, "Normal"},
        {D::IDC_AAC,
         {"CBR 32 kbps",
          "CBR 40 kbps",
          "CBR 48 kbps",
          "CBR 56 kbps",
          "CBR 64 kbps",
          "CBR 80 kbps",
          "CBR 96 kbps",
          "CBR 112 kbps",
          "CBR 128 kbps",
          "CBR 144 kbps",
          "CBR 160 kbps",
          "CBR 192 kbps",
          "CBR 224 kbps",
          "CBR 256 kbps",
          "CBR 320 kbps",
          "CBR 448 kbps",
          "VBR tape(lowest)",
          "VBR radio(low)",
          "VBR internet(medium)",
          "VBR streaming(medium)",
          "VBR normal(high)",
          "VBR extreme(high)",
          "VBR audiophile(higest)",
          "VBR transcoding(ultra)"},
         "VBR normal(high)"},
    };
    for (const auto& l : lists) {
        // Tags any failure with the control id, because the loop body is the same for every row.
        SCOPED_TRACE(l.id);
        EXPECT_EQ(Entries(dlg.Combo(l.id)), l.entries);
        EXPECT_EQ(dlg.Combo(l.id)->currentText(), l.selected);
    }
}

// Add through the menu's action, the dialog's lists and OK by keyboard and
// mouse, Start and Remove by mouse: every link from a control to its handler.
TEST_F(AudioWiring, RealInputAddsConvertsAndRemoves) {
    // Drives one task through the page with simulated key and mouse input only, so a missing
    // signal connection leaves the handler unreached.
    CAudioPage page;
    page.OutputEdit()->setText(out);
    ChooserRecorder chooser;
    // The chooser reports the tone as picked; the page then goes on to the settings and clip
    // dialogs.
    chooser.onFile = [&](CKSFileDialog& d) {
        d.SetPathName(tone);
        return 1;
    };
    // Replaces modal execution for every dialog the page opens. Each is shown so that QTest events
    // reach it, and its result() is returned as the dialog's exit code.
    platform::InstallDialogRunner([](QDialog& dialog) {
        dialog.show();
        if (auto* s = qobject_cast<CAudioSettingsDlg*>(&dialog)) {
            // MP3 is one step down the format list; its lists come alive.
            QComboBox* format = s->Combo(CAudioSettingsDlg::IDC_FORMAT);
            format->setFocus();
            // Format starts at "WAV Format", the first entry, so one Down step selects "MP3
            // Format", the second entry.
            QTest::keyClick(format, Qt::Key_Down);
            EXPECT_EQ(format->currentText(), "MP3 Format");
            EXPECT_TRUE(s->Combo(CAudioSettingsDlg::IDC_MP3_BITRATE)->isEnabled());
            EXPECT_FALSE(s->Combo(CAudioSettingsDlg::IDC_WAV_RATE)->isEnabled());
            // The OK button is found by an object name equal to the number of IDOK. If it is
            // missing, the dialog is never accepted and the row check below fails.
            auto* ok = s->findChild<QPushButton*>(QString::number(CAudioSettingsDlg::IDOK));
            EXPECT_TRUE(ok);
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            // The clip dialog: OK by keyboard.
            QTest::keyClick(&dialog, Qt::Key_Return);
        }
        return dialog.result();
    });
    // The first Add menu action runs the whole add path: chooser, settings dialog, then clip
    // dialog.
    page.AddMenu()->actions().at(0)->trigger();
    // Removes the scripted runner so dialogs opened later are not driven by it.
    platform::InstallDialogRunner({});
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(page.Tasks()[0].format, kFormatMp3);

    MessageRecorder messages;
    ShellRecorder shell;
    page.show();
    QTest::mouseClick(page.StartButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(page));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Congratulation");
    // The output keeps the source's base name with an upper-case ".MP3" extension. Probing its
    // codec shows the MP3 choice made by keyboard actually reached the run.
    EXPECT_EQ(ProbeAudio(out + "/tone.MP3").codec, "mp3");

    page.List()->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(page.findChild<QPushButton*>(QString::number(CAudioPage::IDC_REMOVE)),
                      Qt::LeftButton);
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
    // After the removal, slot 0 of the task table can still be indexed and must read as empty.
    EXPECT_TRUE(page.Tasks()[0].IsEmpty());
}

// The WMA profile chosen for a task decides the bit rate written.
TEST_F(AudioWiring, AWmaProfileChangesTheBitRate) {
    CAudioPage page;
    CFennickProfiles profiles = page.Media().GetMediaProfiles();
    // Looks a profile up by its exact name. It returns -1 when the name is absent, which the
    // ASSERT_GE below turns into a failure naming that profile.
    const auto indexOf = [&](const char* name) {
        for (short i = 0; i < profiles.GetCount(); ++i)
            if (profiles.NameAt(i) == QLatin1String(name))
                return int(i);
        return -1;
    };
    const struct {
        const char* profile;
        const char* output;
        int kbps;
    } cases[] = {{"Audio 32 Kbps, 22 kHz, Mono", "low.WMA", 32},
                 {"Audio 160 Kbps, 44 kHz, Stereo", "high.WMA", 160}};
    for (const auto& c : cases) {
        // The source name is taken from the output name, so "low.WMA" converts from "low.wav" and
        // is expected as out/low.WMA.
        const QString source = dir.path() + "/" + QString(c.output).replace(".WMA", ".wav");
        QFile::copy(tone, source);
        AudioTask t;
        t.sourcePath = source;
        t.format = kFormatWma;
        t.wmaProfile = indexOf(c.profile);
        ASSERT_GE(t.wmaProfile, 0) << c.profile;
        // A task and its list row are added together so that task index and row index match, as
        // the run relies on.
        page.Tasks().Append(t);
        page.List()->addTopLevelItem(new QTreeWidgetItem({source}));
    }
    MessageRecorder messages;
    ShellRecorder shell;
    page.OutputEdit()->setText(out);
    page.OnStart();
    ASSERT_TRUE(WaitForRunEnd(page));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        QString json;
        ASSERT_EQ(RunProgram("ffprobe",
                             {"-v", "error", "-select_streams", "a:0", "-show_entries",
                              "stream=bit_rate", "-of", "json", out + "/" + c.output},
                             &json),
                  0);
        // Reads streams[0].bit_rate, which ffprobe gives as a string. A missing field parses as 0
        // and then fails the range check.
        const int bitRate = QJsonDocument::fromJson(json.toUtf8())
                                .object()["streams"]
                                .toArray()
                                .at(0)
                                .toObject()["bit_rate"]
                                .toString()
                                .toInt();
        // Tolerance is 10% of the target: for 32 kbps any value from 28.8 to 35.2 passes, and for
        // 160 kbps any value from 144 to 176.
        EXPECT_NEAR(bitRate / 1000.0, c.kbps, c.kbps * 0.1);
    }
}

} // namespace
