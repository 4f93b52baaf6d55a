// The audio output settings dialog and the clip dialog, driven through their
// handlers with the real media control answering durations and profiles.

#include "audio/CAudioClipDlg.h"
#include "audio/CAudioSettingsDlg.h"
#include "platform/widgets/CKSFileDialog.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/AddingDialog.h"
#include "tests/support/Recorders.h"
#include "wrappers/CFennick.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace audiotest;
using testing_support::ChooserRecorder;
using testing_support::MessageRecorder;

namespace {

// Drives the clip-time dialog and the audio settings dialog by calling their handlers directly,
// with a created media control answering the tone's duration and the WMA profile list. Before each
// test the fixture creates that control and writes a 2.5 s tone into a temporary folder. The tests
// then check what each dialog shows, which message it raises when it refuses, and which fields it
// writes into the shared task table when accepted. Tests that open the settings dialog for one
// chosen file go through SingleFile. Tests that need the nested clip dialog answered set up a
// DialogScript first.
class AudioDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        UseRealControl();
        // A failed create ends the test here, before any dialog asks the control for a duration.
        ASSERT_TRUE(automation::Succeeded(media.Create()));
        tone = dir.path() + "/tone.wav";
        // Every test below expects a total of exactly 2.5 s from this file, which the clip dialog
        // shows as 2.500000.
        MakeTone(tone, 2.5);
    }
    QTemporaryDir dir;
    QString tone;
    CFennick media;
    AudioTaskTable table;
    // Stays empty: single-file dialogs get no folder names, so the task comes only from the chosen
    // path.
    QStringList folderFiles;
};

TEST_F(AudioDialogs, ClipChecksRunInOrder) {
    const QString stopBig =
        QStringLiteral("The stop time of the audio clip can't be bigger than the total time.");
    // Each pair goes to a fresh dialog. Where more than one rule is broken, the single expected
    // message shows which check runs first: for -1 and abc only the start message appears,
    // although the stop text is not a number either.
    struct Case {
        const char* start;
        const char* stop;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"0", "2.500000", nullptr},
        {"1", "2", nullptr},
        {"10", "10", "The stop time of the audio clip can't be bigger than the total time."},
        {"1", "1", "The start time of the audio clip should be smaller than the stop time."},
        {"2.5", "2.5", "The start time of the audio clip can't be bigger than the total time."},
        {"0", "3", "The stop time of the audio clip can't be bigger than the total time."},
        {"-1", "abc", "The start time of the audio clip should be zero or bigger than zero."},
        {"0", "abc", "The stop time of the audio clip should be bigger than zero."},
        {"2", "1", "The start time of the audio clip should be smaller than the stop time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.stop);
        MessageRecorder messages;
        CAudioClipDlg dlg(media);
        dlg.sourcePath = tone;
        // OnInitDialog asks the control for the source's length and fills all three fields, so
        // every case starts from 0 to the full 2.500000.
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.TotalEdit()->text(), "2.500000");
        EXPECT_EQ(dlg.StartEdit()->text(), "0");
        EXPECT_EQ(dlg.StopEdit()->text(), "2.500000");
        dlg.StartEdit()->setText(c.start);
        dlg.StopEdit()->setText(c.stop);
        // OnOK either accepts and copies both texts into startText and stopText, or shows one
        // message and leaves the dialog open.
        dlg.OnOK();
        if (!c.message) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            // Accepted texts are stored as typed, so "1" stays "1" and is not reformatted like the
            // total.
            EXPECT_EQ(dlg.startText, c.start);
            EXPECT_EQ(dlg.stopText, c.stop);
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_TRUE(messages.shown[0].caption.isEmpty());
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            // A refused OK stores nothing: startText stays empty even though the fields now hold
            // new text.
            EXPECT_TRUE(dlg.startText.isEmpty());
            EXPECT_EQ(dlg.StopEdit()->text(), c.stop); // fields unchanged
        }
    }
}

TEST_F(AudioDialogs, ClipPreviewOpensTheSource) {
    testing_support::ShellRecorder shell;
    CAudioClipDlg dlg(media);
    dlg.sourcePath = tone;
    // Preview hands the whole source path to the shell recorder, not a clip of it.
    dlg.OnPreview();
    EXPECT_EQ(shell.opened, QStringList{tone});
}

// Opens the dialog in single-file mode with the chooser answering path.
struct SingleFile {
    // The chooser recorder lives only for this constructor. That is enough because OnInitDialog
    // opens the file chooser at once. The chooser's title and default extension are kept for the
    // tests to check. An empty path makes the chooser answer without setting a path, as when the
    // user cancels.
    SingleFile(AudioDialogs* t, CFennick& media, AudioTaskTable& table, const QStringList& files,
               const QString& path)
        : dlg(media, table, files) {
        ChooserRecorder chooser;
        chooser.onFile = [&](CKSFileDialog& d) {
            seenTitle = d.Title();
            seenExt = d.DefaultExtension();
            if (path.isEmpty())
                return 2;
            d.SetPathName(path);
            return 1;
        };
        dlg.OnInitDialog();
        (void)t;
    }
    AddingDialog<CAudioSettingsDlg> dlg;
    QString seenTitle, seenExt;
};

TEST_F(AudioDialogs, SettingsDefaultsMakeAWavTaskWithEveryField) {
    DialogScript script; // the clip dialog: OK at once
    SingleFile s(this, media, table, folderFiles, tone);
    EXPECT_EQ(s.seenTitle, "Please select an audio/video file to convert:");
    EXPECT_EQ(s.seenExt, "fn2");
    EXPECT_EQ(s.dlg.SourceEdit()->text(), tone);
    // OK runs the clip dialog once, which the script accepts unchanged. It then appends one task
    // built from each list's current entry.
    s.dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    EXPECT_EQ(script.clipRuns, 1);
    // These are the values the untouched lists yield. The clip covers the whole tone and WAV is
    // the chosen format, yet the other formats' fields are filled from their own defaults too.
    const AudioTask& t = table[0];
    EXPECT_EQ(t.sourcePath, tone);
    EXPECT_EQ(t.clipStart, "0");
    EXPECT_EQ(t.clipStop, "2.500000");
    EXPECT_EQ(t.format, kFormatWav);
    EXPECT_EQ(t.wavChannels, 1);
    EXPECT_EQ(t.wavSampleSize, 1);
    EXPECT_EQ(t.wavSampleRatePos, 7);
    EXPECT_EQ(t.wavSampleRate, 44100);
    EXPECT_EQ(t.mp3Bitrate, 128);
    EXPECT_EQ(t.mp3SampleRate, 44100);
    EXPECT_EQ(t.mp3ChannelMode, 0);
    EXPECT_EQ(t.mp3Vbr, 0);
    EXPECT_EQ(t.oggQuality, 1);
    EXPECT_EQ(t.oggSampleRate, 44100);
    EXPECT_EQ(t.oggChannels, 0);
    EXPECT_EQ(t.apeLevel, 1);
    EXPECT_EQ(t.aacSetting, 20);
    EXPECT_EQ(s.dlg.result(), QDialog::Accepted);
}

TEST_F(AudioDialogs, ClosedClipDialogMeansTheWholeFile) {
    DialogScript script;
    // Rejecting the clip dialog does not cancel the add: the task is still appended, with both
    // clip texts left empty.
    script.clip = [](CAudioClipDlg& d) { d.reject(); };
    SingleFile s(this, media, table, folderFiles, tone);
    s.dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    EXPECT_TRUE(table[0].clipStart.isEmpty());
    EXPECT_TRUE(table[0].clipStop.isEmpty());
}

TEST_F(AudioDialogs, FormatRuleEnablesOnlyTheChosenFormatsLists) {
    DialogScript script;
    SingleFile s(this, media, table, folderFiles, tone);
    using D = CAudioSettingsDlg;
    // Row f holds the lists that must be enabled only while entry f of the format combo is chosen.
    const std::vector<std::vector<int>> enabled = {
        {D::IDC_WAV_CHANNELS, D::IDC_WAV_RATE, D::IDC_WAV_SIZE},
        {D::IDC_MP3_BITRATE, D::IDC_MP3_RATE, D::IDC_MP3_MODE, D::IDC_MP3_VBR},
        {D::IDC_WMA_PROFILE},
        {D::IDC_OGG_QUALITY, D::IDC_OGG_RATE, D::IDC_OGG_CHANNELS},
        {D::IDC_APE_LEVEL},
        {D::IDC_AAC}};
    // Each format is chosen in turn and the lists of all six rows are checked, so a list left
    // enabled by the previous choice also fails.
    for (int format = 0; format < 6; ++format) {
        s.dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(format);
        s.dlg.OnFormatChanged();
        for (int f = 0; f < 6; ++f)
            for (int id : enabled[f])
                EXPECT_EQ(s.dlg.Combo(id)->isEnabled(), f == format) << format << " " << id;
    }
    // The OGG channel list is switched with its format but is not visible within the dialog.
    EXPECT_FALSE(s.dlg.Combo(D::IDC_OGG_CHANNELS)->isVisibleTo(&s.dlg));
}

TEST_F(AudioDialogs, DependentLists) {
    DialogScript script;
    SingleFile s(this, media, table, folderFiles, tone);
    using D = CAudioSettingsDlg;
    QComboBox* bitrate = s.dlg.Combo(D::IDC_MP3_BITRATE);
    QComboBox* rate = s.dlg.Combo(D::IDC_MP3_RATE);
    // MP3 is chosen first so its lists are enabled before their entries change.
    s.dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(kFormatMp3);
    s.dlg.OnFormatChanged();
    rate->setCurrentText("8000");
    bitrate->setCurrentText("8");
    // With bitrate 8 the handler moves a rate of 8000 up to 24000, and bitrate 16 then moves it to
    // 44100. The rate list follows the bitrate only through this handler.
    s.dlg.OnMp3BitrateChanged();
    EXPECT_EQ(rate->currentText(), "24000");
    bitrate->setCurrentText("16");
    s.dlg.OnMp3BitrateChanged();
    EXPECT_EQ(rate->currentText(), "44100");

    s.dlg.Combo(D::IDC_MP3_VBR)->setCurrentIndex(1);
    // Selecting the second VBR entry disables the bitrate list.
    s.dlg.OnMp3VbrChanged();
    EXPECT_FALSE(bitrate->isEnabled());
    s.dlg.OnFormatChanged(); // choosing MP3 again enables it whatever VBR says
    EXPECT_TRUE(bitrate->isEnabled());

    // Each AAC entry maps to the number AacSettingText shows. The CBR entries map to their kbps,
    // and the two VBR entries to 16 and 23.
    struct AacCase {
        const char* entry;
        const char* text;
    } aac[] = {{"CBR 448 kbps", "448"},
               {"CBR 32 kbps", "32"},
               {"VBR tape(lowest)", "16"},
               {"VBR transcoding(ultra)", "23"}};
    for (const AacCase& c : aac) {
        s.dlg.Combo(D::IDC_AAC)->setCurrentText(c.entry);
        s.dlg.OnAacChanged();
        EXPECT_EQ(s.dlg.AacSettingText(), c.text);
    }
    // OK reads the lists as they now stand: VBR on, bitrate 16 although that list is disabled, and
    // the last AAC entry's 23.
    s.dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    EXPECT_EQ(table[0].format, kFormatMp3);
    EXPECT_EQ(table[0].mp3Vbr, 1);
    EXPECT_EQ(table[0].mp3Bitrate, 16); // still the selected entry's number
    EXPECT_EQ(table[0].aacSetting, 23);
}

TEST_F(AudioDialogs, WmaProfilesAreTheControlsAudioProfiles) {
    DialogScript script;
    SingleFile s(this, media, table, folderFiles, tone);
    QComboBox* list = s.dlg.Combo(CAudioSettingsDlg::IDC_WMA_PROFILE);
    // The expected list is built the same way from the control: each profile whose name contains
    // Audio, in the control's order. lastIndex keeps the position of the last such profile in the
    // full list.
    const CFennickProfiles profiles = media.GetMediaProfiles();
    QStringList audio;
    int lastIndex = -1;
    for (short i = 0; i < profiles.GetCount(); ++i)
        if (profiles.NameAt(i).contains("Audio")) {
            audio << profiles.NameAt(i);
            lastIndex = i;
        }
    ASSERT_FALSE(audio.isEmpty());
    ASSERT_EQ(list->count(), audio.size());
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->itemText(i), audio[i]);
    // The last audio profile is the one preselected.
    EXPECT_EQ(list->currentIndex(), list->count() - 1);
    s.dlg.Combo(CAudioSettingsDlg::IDC_FORMAT)->setCurrentIndex(kFormatWma);
    s.dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    // The task stores the index in the control's full profile list, not the combo row, which is
    // why it is compared with lastIndex.
    EXPECT_EQ(table[0].wmaProfile, lastIndex);
}

TEST_F(AudioDialogs, WithoutAControlTheWmaListIsEmptyAndStoresMinusOne) {
    // Without Create the control offers no profiles, so the WMA list stays empty.
    CFennick none; // never created
    AudioTaskTable t;
    QStringList files{"a.mp3"};
    AddingDialog<CAudioSettingsDlg> dlg(none, t, files);
    // Folder tasks are not probed, so OnOK can accept although this control was never created.
    dlg.SetFolderMode("/music");
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Combo(CAudioSettingsDlg::IDC_WMA_PROFILE)->count(), 0);
    dlg.OnOK();
    ASSERT_EQ(t.SlotCount(), 1);
    // An empty profile list leaves no current entry, and that is stored as -1.
    EXPECT_EQ(t[0].wmaProfile, -1);
}

TEST_F(AudioDialogs, FolderModeJoinsFolderAndNames) {
    // The folder is joined to each name with one slash, so the root gives /a.mp3 and not //a.mp3.
    // Names keep their case, and an empty name list still accepts with no task added.
    struct Case {
        const char* folder;
        QStringList names;
        QStringList paths;
    } cases[] = {
        {"/", {"a.mp3"}, {"/a.mp3"}},
        {"/music", {"a.mp3", "B.WAV"}, {"/music/a.mp3", "/music/B.WAV"}},
        {"/music", {}, {}},
    };
    for (const Case& c : cases) {
        AudioTaskTable t;
        AddingDialog<CAudioSettingsDlg> dlg(media, t, c.names);
        dlg.SetFolderMode(c.folder);
        dlg.OnInitDialog();
        // In folder mode the source field shows the folder and can be neither edited nor browsed.
        EXPECT_EQ(dlg.SourceEdit()->text(), c.folder);
        EXPECT_FALSE(dlg.SourceEdit()->isEnabled());
        EXPECT_FALSE(dlg.BrowseButton()->isEnabled());
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(t.SlotCount(), c.paths.size());
        for (int i = 0; i < t.SlotCount(); ++i) {
            EXPECT_EQ(t[i].sourcePath, c.paths[i]);
            // Folder tasks get no clip dialog, so their clip texts stay empty.
            EXPECT_TRUE(t[i].clipStart.isEmpty());
        }
    }
}

TEST_F(AudioDialogs, RefusalsKeepTheDialogOpen) {
    // The script stays in place for both blocks, so any clip dialog would be counted.
    DialogScript script;
    {
        MessageRecorder messages;
        SingleFile s(this, media, table, folderFiles, QString()); // chooser cancelled
        // The cancelled chooser leaves no source, so OnOK must refuse with the error below.
        EXPECT_TRUE(s.dlg.SourceEdit()->text().isEmpty());
        s.dlg.OnOK();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Please select a media file to convert.");
        EXPECT_EQ(messages.shown[0].caption, "Task list is empty");
        EXPECT_EQ(messages.shown[0].icon, platform::Icon::Error);
        EXPECT_NE(s.dlg.result(), QDialog::Accepted);
    }
    {
        MessageRecorder messages;
        // 4096 bytes of one repeated character, which the control cannot read as audio.
        const QString junk = dir.path() + "/junk.mp3";
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        SingleFile s(this, media, table, folderFiles, junk);
        // The source is refused before the clip dialog would run, so clipRuns stays 0.
        s.dlg.OnOK();
        ASSERT_EQ(messages.shown.size(), 1u);
        // Its own text, then why on a line of its own.
        const QStringList lines = messages.shown[0].text.split('\n');
        ASSERT_EQ(lines.size(), 2) << messages.shown[0].text.toStdString();
        EXPECT_EQ(lines[0], "Can't support the audio file that you have just "
                            "imported! Please specify another audio file.");
        EXPECT_TRUE(lines[1].contains(junk)) << lines[1].toStdString();
        EXPECT_TRUE(messages.shown[0].caption.isEmpty());
        EXPECT_EQ(messages.shown[0].icon, platform::Icon::None);
        EXPECT_EQ(script.clipRuns, 0);
    }
    // Neither refusal added a task to the shared table.
    EXPECT_EQ(table.SlotCount(), 0);
}

TEST_F(AudioDialogs, AFullTableRefusesTheAddAndStaysIntact) {
    AudioTask t;
    t.sourcePath = "/x.wav";
    // Fill until exactly one slot is free, so adding two names overflows by one.
    while (table.FreeSlots() > 1)
        table.Append(t);
    MessageRecorder messages;
    QStringList two{"a.mp3", "b.mp3"};
    AddingDialog<CAudioSettingsDlg> dlg(media, table, two);
    dlg.SetFolderMode("/music");
    dlg.OnInitDialog();
    // The whole batch is refused: even the one name that would fit is not added.
    dlg.OnOK();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Task list is full");
    EXPECT_EQ(table.SlotCount(), AudioTaskTable::kSlots - 1);
    // The last filled slot, at kSlots - 2, still holds its task.
    EXPECT_EQ(table[AudioTaskTable::kSlots - 2].sourcePath, "/x.wav");
}

} // namespace
