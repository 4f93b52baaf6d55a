// The video output settings dialog and the video clip dialog, driven through
// their handlers and by real key and mouse events, with the real media
// control answering durations, frame sizes, compressors and profiles.

#include "platform/Paths.h"
#include "tests/support/AddingDialog.h"
#include "tests/video/VideoTestSupport.h"
#include "toolkit/CBalloonTip.h"
#include "video/CVideoClipDlg.h"
#include "video/CVideoSettingsDlg.h"
#include "wrappers/CFennick.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

using namespace videotest;
using testing_support::MessageRecorder;
using D = CVideoSettingsDlg;
using C = CVideoClipDlg;

namespace {

// Fixture whose media files are made once for the whole suite in a shared temporary directory;
// each test gets a fresh media control, task table and folder name list.
class VideoDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Kept on the heap so the files outlive single tests and are removed only when
        // TearDownTestSuite deletes the directory.
        dir = new QTemporaryDir;
        video = dir->path() + "/trip.avi";
        // The 160 x 120 frame and 15 fps are the values the settings tests later expect in the
        // width, height and rate boxes.
        MakeVideo(video, 2, 160, 120, 15, true);
        tone = dir->path() + "/voice.wav";
        // Three seconds of sound with no picture; the clip tests expect its total to read
        // "3.000000".
        MakeTone(tone, 3);
        junk = dir->path() + "/broken.avi";
        // A file the control cannot read, used wherever a check must reject the video or audio
        // source.
        MakeJunk(junk);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        UseRealControl();
        // Every test needs a created control; a failure here stops the test before any list is
        // filled from a missing control.
        ASSERT_TRUE(automation::Succeeded(media.Create()));
    }

    // Opens the dialog in single-file mode, the chooser answering path
    // (empty: cancelled).
    void OpenWith(CVideoSettingsDlg& dlg, const QString& path) {
        // The answers apply only while this object lives, so the one chooser asked inside
        // OnInitDialog is the only ask recorded.
        FileAnswers answers{path};
        dlg.OnInitDialog();
        // In single-file mode, opening the dialog asks for the video exactly once.
        ASSERT_EQ(answers.asked.size(), 1u);
        asked = answers.asked[0];
    }
    QString Total(const QString& file) {
        // "%lf" prints six decimals, e.g. 3 seconds gives "3.000000", the form in which the
        // dialogs show and store totals.
        return QString::asprintf("%lf", media.QueryDuration(file));
    }

    static QTemporaryDir* dir;
    static QString video, tone, junk;
    CFennick media;
    VideoTaskTable table;
    QStringList folderFiles;
    FileAnswers::Asked asked;
};
QTemporaryDir* VideoDialogs::dir = nullptr;
QString VideoDialogs::video, VideoDialogs::tone, VideoDialogs::junk;

QStringList Entries(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The ids of the dialog's controls that take input and are enabled.
std::set<int> EnabledIds(const QWidget& dlg) {
    std::set<int> out;
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        // Names that are not numbers, controls that never take focus and ids of 2 or less are left
        // out, so the set holds only input controls.
        if (ok && w->isEnabled() && w->focusPolicy() != Qt::NoFocus && id > 2)
            out.insert(id);
    }
    return out;
}

TEST_F(VideoDialogs, OpeningFillsTheListsAndOkStoresTheDefaults) {
    DialogScript script; // the clip dialog: OK at once
    AddingDialog<D> dlg(media, table, folderFiles);
    OpenWith(dlg, video);
    // The recorded ask gives the chooser's title, default extension, filters and preselected
    // filter.
    EXPECT_EQ(asked.title, "Please select a video file to convert:");
    EXPECT_EQ(asked.defaultExtension, "fn2");
    EXPECT_EQ(asked.filters.size(), 12); // and the newer formats' entry
    EXPECT_TRUE(asked.selectedFilter.startsWith("All Video Formats (*.mp4 *.3gp"));

    EXPECT_EQ(Entries(dlg.Combo(D::IDC_FORMAT)),
              QStringList({"AVI Format", "MPG Format (VCD/SVCD/DVD/CUSTOM MPG)", "WMV Format",
                           "MP4 (H.264 + AAC)", "MP4 (H.265 + AAC)", "WebM (VP9 + Opus)",
                           "WebM (AV1 + Opus)"}));
    EXPECT_EQ(Entries(dlg.Combo(D::IDC_RESIZE)), QStringList({"Resize preserving the aspect ratio",
                                                              "Stretched to fit", "Resize crop"}));
    EXPECT_EQ(Entries(dlg.Combo(D::IDC_COMPRESSOR)),
              QStringList({"Disable video & audio compressor", "Enable video compressor only",
                           "Enable audio compressor only", "Enable video & audio compressor"}));
    EXPECT_EQ(Entries(dlg.Combo(D::IDC_MPEG_QUALITY)),
              QStringList({"VCD PAL Mode", "VCD NTSC Mode", "SVCD PAL Mode", "SVCD NTSC Mode",
                           "DVD PAL Mode", "DVD NTSC Mode", "CUSTOM MPEG1", "CUSTOM MPEG2"}));
    EXPECT_EQ(Entries(dlg.Combo(D::IDC_ENCODING_MODE)), QStringList({"VBR Mode", "CBR Mode"}));
    // The starting position of each list; the encoding list starts on its second entry, "CBR
    // Mode".
    const std::pair<int, int> defaults[] = {
        {D::IDC_FORMAT, 0},          {D::IDC_RESIZE, 0},        {D::IDC_COMPRESSOR, 0},
        {D::IDC_MPEG_QUALITY, 0},    {D::IDC_ENCODING_MODE, 1}, {D::IDC_VIDEO_COMPRESSOR, 0},
        {D::IDC_AUDIO_COMPRESSOR, 0}};
    for (const auto& [id, index] : defaults)
        EXPECT_EQ(dlg.Combo(id)->currentIndex(), index) << id;

    // The compressor lists are the control's, in its order.
    QStringList videos, audios;
    // Built from the control itself, so the expected lists follow whatever compressors the control
    // reports.
    const CFennickCompressors vc = media.GetVideoCompressors();
    for (short i = 0; i < vc.GetCount(); ++i)
        videos << vc.NameAt(i);
    const CFennickCompressors ac = media.GetAudioCompressors();
    for (short i = 0; i < ac.GetCount(); ++i)
        audios << ac.NameAt(i);
    ASSERT_FALSE(videos.isEmpty());
    ASSERT_FALSE(audios.isEmpty());
    EXPECT_EQ(Entries(dlg.Combo(D::IDC_VIDEO_COMPRESSOR)), videos);
    EXPECT_EQ(Entries(dlg.Combo(D::IDC_AUDIO_COMPRESSOR)), audios);

    // The WMV list: every profile without "Audio" in its name, storing its
    // index among all profiles; the last one selected.
    QComboBox* wmv = dlg.Combo(D::IDC_WMV_QUALITY);
    const CFennickProfiles profiles = media.GetMediaProfiles();
    QStringList names;
    QList<int> indexes;
    for (short i = 0; i < profiles.GetCount(); ++i)
        if (!profiles.NameAt(i).contains("Audio")) {
            names << profiles.NameAt(i);
            indexes << i;
        }
    ASSERT_FALSE(names.isEmpty());
    // Fewer entries than profiles shows the "Audio" filter actually left something out.
    ASSERT_LT(names.size(), profiles.GetCount()); // some were left out
    EXPECT_EQ(Entries(wmv), names);
    // Item data holds the position in the full profile list, not in the combo, so the two differ
    // once a profile was skipped.
    for (int i = 0; i < wmv->count(); ++i)
        EXPECT_EQ(wmv->itemData(i).toInt(), indexes[i]);
    EXPECT_EQ(wmv->currentIndex(), wmv->count() - 1);

    EXPECT_EQ(dlg.Edit(D::IDC_VIDEO_SOURCE)->text(), video);
    EXPECT_EQ(dlg.Edit(D::IDC_AUDIO_SOURCE)->text(), video);
    EXPECT_EQ(dlg.Edit(D::IDC_FRAME_RATE)->text(), "15.00");
    EXPECT_EQ(dlg.Edit(D::IDC_WIDTH)->text(), "160");
    EXPECT_EQ(dlg.Edit(D::IDC_HEIGHT)->text(), "120");
    EXPECT_EQ(dlg.Edit(D::IDC_MPEG_WIDTH)->text(), "352");
    EXPECT_EQ(dlg.Edit(D::IDC_MPEG_HEIGHT)->text(), "288");
    EXPECT_EQ(dlg.Edit(D::IDC_MPEG_BITRATE)->text(), "1152");
    // The path boxes can only be filled through choosers.
    for (int id : {D::IDC_VIDEO_SOURCE, D::IDC_AUDIO_SOURCE, D::IDC_LOGO, D::IDC_PROFILE_FILE})
        EXPECT_TRUE(dlg.Edit(id)->isReadOnly()) << id;
    EXPECT_TRUE(dlg.Edit(D::IDC_LOGO)->text().isEmpty());

    // OK runs the clip dialog once and appends one task built from the boxes.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Appended(), 1);
    EXPECT_EQ(script.clipRuns, 1);
    ASSERT_EQ(table.SlotCount(), 1);
    const VideoTask& t = table[0];
    EXPECT_EQ(t.sourcePath, video);
    EXPECT_EQ(t.audioSource, video);
    // Untouched clip times cover the whole file: start "0" and stop at the duration in Total's
    // form.
    EXPECT_EQ(t.videoClipStart, "0");
    EXPECT_EQ(t.videoClipStop, Total(video));
    EXPECT_EQ(t.audioClipStart, "0");
    EXPECT_EQ(t.audioClipStop, Total(video));
    EXPECT_TRUE(t.logoPicture.isEmpty());
    EXPECT_EQ(t.fit, 0);
    EXPECT_EQ(t.format, kVideoAvi);
    EXPECT_EQ(t.width, 160);
    EXPECT_EQ(t.height, 120);
    EXPECT_FLOAT_EQ(t.frameRate, 15.0f);
    EXPECT_EQ(t.compressorChoice, 0);
    EXPECT_EQ(t.videoCompressor, 0);
    EXPECT_EQ(t.audioCompressor, 0);
    EXPECT_EQ(t.mpegMode, 0);
    EXPECT_EQ(t.mpegRateControl, 1);
    // The stored profile is the full-list index of the last WMV entry, matching the item data
    // checked above.
    EXPECT_EQ(t.wmvProfile, indexes.last());
    EXPECT_TRUE(t.profileFile.isEmpty());
    EXPECT_EQ(t.mpegWidth, 352);
    EXPECT_EQ(t.mpegHeight, 288);
    EXPECT_EQ(t.mpegBitrate, 1152);
}

TEST_F(VideoDialogs, WithoutAControlTheListsAreEmpty) {
    CFennick none; // never created
    QStringList names{"a.avi"};
    AddingDialog<D> dlg(none, table, names);
    // Folder mode asks no chooser, so the missing control never has to probe a file.
    dlg.SetFolderMode("/films", "/films/a.avi");
    dlg.OnInitDialog();
    for (int id : {D::IDC_VIDEO_COMPRESSOR, D::IDC_AUDIO_COMPRESSOR, D::IDC_WMV_QUALITY})
        EXPECT_EQ(dlg.Combo(id)->count(), 0) << id;
    dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    // An empty combo's current index is -1, and OK stores that index as it is.
    EXPECT_EQ(table[0].wmvProfile, -1);
    EXPECT_EQ(table[0].videoCompressor, -1);
}

TEST_F(VideoDialogs, FormatCompressorAndMpegRules) {
    DialogScript script;
    AddingDialog<D> dlg(media, table, folderFiles);
    OpenWith(dlg, video);
    // Controls enabled in every format and compressor state.
    const std::set<int> always = {D::IDC_BROWSE_VIDEO, D::IDC_BROWSE_AUDIO, D::IDC_BROWSE_LOGO,
                                  D::IDC_VIDEO_SOURCE, D::IDC_AUDIO_SOURCE, D::IDC_LOGO,
                                  D::IDC_RESIZE,       D::IDC_FORMAT,       D::IDC_CREATE_PROFILE};
    const std::set<int> frame = {D::IDC_WIDTH, D::IDC_HEIGHT, D::IDC_FRAME_RATE};
    struct Case {
        const char* what;
        int format, compressor, mpeg, encoding;
        bool profileSet;
        std::set<int> enabled; // besides the ones always enabled
    } cases[] = {
        {"AVI, no compressor", 0, 0, 0, 1, false, {D::IDC_COMPRESSOR}},
        {"AVI, video compressor",
         0,
         1,
         0,
         1,
         false,
         {D::IDC_COMPRESSOR, D::IDC_VIDEO_COMPRESSOR, D::IDC_COMPRESSOR_SETTINGS}},
        {"AVI, audio compressor", 0, 2, 0, 1, false, {D::IDC_COMPRESSOR, D::IDC_AUDIO_COMPRESSOR}},
        {"AVI, both",
         0,
         3,
         6,
         1,
         false,
         {D::IDC_COMPRESSOR, D::IDC_VIDEO_COMPRESSOR, D::IDC_COMPRESSOR_SETTINGS,
          D::IDC_AUDIO_COMPRESSOR}},
        {"MPG, DVD", 1, 3, 5, 1, false, {D::IDC_MPEG_QUALITY, D::IDC_ENCODING_MODE}},
        {"MPG, custom 1 CBR",
         1,
         0,
         6,
         1,
         false,
         {D::IDC_MPEG_QUALITY, D::IDC_ENCODING_MODE, D::IDC_MPEG_WIDTH, D::IDC_MPEG_HEIGHT,
          D::IDC_MPEG_BITRATE}},
        {"MPG, custom 2 VBR",
         1,
         0,
         7,
         0,
         false,
         {D::IDC_MPEG_QUALITY, D::IDC_ENCODING_MODE, D::IDC_MPEG_WIDTH, D::IDC_MPEG_HEIGHT}},
        {"WMV",
         2,
         3,
         6,
         1,
         false,
         {D::IDC_WMV_QUALITY, D::IDC_PROFILE_FILE, D::IDC_BROWSE_PROFILE}},
        {"WMV, custom profile", 2, 3, 6, 1, true, {D::IDC_PROFILE_FILE, D::IDC_BROWSE_PROFILE}},
        {"MP4 H.264", kVideoMp4H264, 3, 6, 1, false, {}},
        {"WebM AV1", kVideoWebmAv1, 3, 6, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.Edit(D::IDC_PROFILE_FILE)->setText(c.profileSet ? "/p/mine.prx" : "");
        // Compressor, MPEG mode and encoding are set first and the format last, so the format
        // handler decides the final state from all three.
        dlg.Combo(D::IDC_COMPRESSOR)->setCurrentIndex(c.compressor);
        dlg.OnCompressorChanged();
        dlg.Combo(D::IDC_MPEG_QUALITY)->setCurrentIndex(c.mpeg);
        dlg.OnMpegQualityChanged();
        dlg.Combo(D::IDC_ENCODING_MODE)->setCurrentIndex(c.encoding);
        dlg.OnEncodingModeChanged();
        dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(c.format);
        dlg.OnFormatChanged();
        std::set<int> want = always;
        want.insert(c.enabled.begin(), c.enabled.end());
        // AVI and every format from MP4 H.264 on take a frame size and rate; MPG and WMV do not.
        if (c.format == kVideoAvi || c.format >= kVideoMp4H264)
            want.insert(frame.begin(), frame.end());
        // A web kind: its own group's lists, and no other group's.
        for (const char* key : {"quality", "preset", "audiokbps"})
            if (QComboBox* list = dlg.SettingCombo(c.format, key))
                want.insert(list->objectName().toInt());
        // The sets must match exactly, so a control left enabled by an earlier row fails this row
        // too.
        EXPECT_EQ(EnabledIds(dlg), want);
    }

    // The bitrate follows the encoding mode in a custom mode only.
    dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoMpg);
    dlg.OnFormatChanged();
    QWidget* bitrate = dlg.Edit(D::IDC_MPEG_BITRATE);
    // Trace: custom MPEG1 (6) with CBR (1) turns the bitrate on and VBR (0) turns it off, custom
    // MPEG2 (7) with CBR turns it on, SVCD PAL (2) is a fixed mode where neither encoding turns it
    // on, and custom MPEG2 with VBR turns it off again.
    const struct {
        int mpeg, encoding;
        bool bitrateOn;
    } steps[] = {{6, 1, true},  {6, 0, false}, {7, 1, true},
                 {2, 1, false}, {2, 0, false}, {7, 0, false}};
    for (const auto& s : steps) {
        dlg.Combo(D::IDC_MPEG_QUALITY)->setCurrentIndex(s.mpeg);
        dlg.OnMpegQualityChanged();
        dlg.Combo(D::IDC_ENCODING_MODE)->setCurrentIndex(s.encoding);
        dlg.OnEncodingModeChanged();
        EXPECT_EQ(bitrate->isEnabled(), s.bitrateOn) << s.mpeg << " " << s.encoding;
    }
}

// Each MP4 and WebM kind has a group built from its descriptor: its lists
// with their entries and defaults, shown while its format is chosen; OK
// keeps the choices in the task.
TEST_F(VideoDialogs, AWebKindsGroupComesFromItsDescriptor) {
    DialogScript script;
    AddingDialog<D> dlg(media, table, folderFiles);
    OpenWith(dlg, video);
    // The kinds with settings are the MP4 and WebM ones, and there must be four of them.
    std::vector<const formats::VideoKind*> web;
    for (const formats::VideoKind& k : formats::VideoKinds())
        if (!k.settings.empty())
            web.push_back(&k);
    ASSERT_EQ(web.size(), 4u);
    for (const formats::VideoKind* k : web) {
        SCOPED_TRACE(k->id);
        dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(k->format);
        dlg.OnFormatChanged();
        // Only the chosen kind's group box is visible; each group is found by the numeric id its
        // format entry gives.
        for (const formats::VideoKind* other : web) {
            auto* box = dlg.findChild<QWidget*>(
                QString::number(formats::VideoFormatAt(other->format)->groupId));
            ASSERT_TRUE(box);
            EXPECT_EQ(box->isVisibleTo(&dlg), other == k);
        }
        // Each list mirrors its descriptor entry: the same entries in the same order, with the
        // descriptor's default position selected.
        for (const formats::VideoSetting& s : k->settings) {
            QComboBox* list = dlg.SettingCombo(k->format, s.key);
            ASSERT_TRUE(list) << s.key;
            EXPECT_EQ(Entries(list), s.entries);
            EXPECT_EQ(list->currentIndex(), s.defaultPosition);
        }
    }
    // H.265 at its best quality, a faster preset and more sound.
    dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoMp4Hevc);
    dlg.OnFormatChanged();
    // Quality position 0 is stored as the value 22, while preset and sound rate are chosen by
    // their text.
    dlg.SettingCombo(kVideoMp4Hevc, "quality")->setCurrentIndex(0);
    dlg.SettingCombo(kVideoMp4Hevc, "preset")->setCurrentText("fast");
    dlg.SettingCombo(kVideoMp4Hevc, "audiokbps")->setCurrentText("256");
    dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    const VideoTask& t = table[0];
    EXPECT_EQ(t.format, kVideoMp4Hevc);
    EXPECT_EQ(t.videoQuality, 22);
    EXPECT_EQ(t.videoPreset, "fast");
    EXPECT_EQ(t.soundKbps, 256);
    // Web formats keep the source's frame size, here 160 x 120.
    EXPECT_EQ(t.width, 160);
    EXPECT_EQ(t.height, 120);
    // The output name adds "(NEW)" to the source's base name in the given folder and writes the
    // extension in capitals.
    EXPECT_EQ(VideoOutputFileFor("/out", t.sourcePath, t.format), "/out/trip(NEW).MP4");
}

TEST_F(VideoDialogs, OkChecksRunInOrderAndTakeNoSlotUntilAllPass) {
    const QString noVideo = "Please choose a video file to convert.";
    const QString tooFast = "The Video Bitrate must be smaller than 8000 kbps which is the best "
                            "quality of DVD format!";
    const QString badVideo = "Can't support the video file that you have just imported! Please "
                             "specify another video file.";
    const QString badAudio = "Can't support the audio file that you have just imported! Please "
                             "specify another audio file.";
    // Checks run in order: a video must be chosen, the MPEG bitrate may not exceed 8000, then the
    // video file and then the audio file must be readable. An empty path fails first even at 9000,
    // and the junk file with 8001 reports the bitrate rather than the file. The bitrate is checked
    // in every format, "8001.9x" reads as 8001, and junk as both sources reports the video.
    struct Case {
        QString videoPath; // empty: the chooser was cancelled
        QString audioPath; // empty: the video file's
        const char* bitrate;
        int format;
        QString message; // empty: accepted
        const char* caption;
        platform::Icon icon;
    } cases[] = {
        {"", "", "9000", kVideoAvi, noVideo, "Task list is empty", platform::Icon::Error},
        {junk, "", "8001", kVideoAvi, tooFast, "Error", platform::Icon::Warning},
        {video, "", "8001", kVideoMpg, tooFast, "Error", platform::Icon::Warning},
        {video, "", "8001.9x", kVideoWmv, tooFast, "Error", platform::Icon::Warning},
        {junk, "", "8000", kVideoAvi, badVideo, "", platform::Icon::None},
        {junk, junk, "1152", kVideoAvi, badVideo, "", platform::Icon::None},
        {video, junk, "1152", kVideoAvi, badAudio, "", platform::Icon::None},
        {video, "", "8000", kVideoAvi, "", "", platform::Icon::None},
        {video, tone, "8000.9", kVideoAvi, "", "", platform::Icon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoPath.toStdString() + " " + c.audioPath.toStdString() + " " + c.bitrate);
        // A fresh table, script and recorder for each row, so counts from one row cannot leak into
        // the next.
        VideoTaskTable t;
        DialogScript script;
        MessageRecorder messages;
        AddingDialog<D> dlg(media, t, folderFiles);
        OpenWith(dlg, c.videoPath);
        // Without an audio answer, the audio box keeps the video file chosen on opening.
        if (!c.audioPath.isEmpty()) {
            FileAnswers answers{c.audioPath};
            dlg.OnBrowseAudio();
        }
        dlg.Edit(D::IDC_MPEG_BITRATE)->setText(c.bitrate);
        dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(c.format);
        dlg.OnFormatChanged();
        dlg.OnOK();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            ASSERT_EQ(t.SlotCount(), 1);
            // Both accepted rows store 8000: 8000 passes, and the fraction of "8000.9" is dropped.
            EXPECT_EQ(t[0].mpegBitrate, 8000);
            EXPECT_EQ(t[0].audioSource, c.audioPath.isEmpty() ? c.videoPath : c.audioPath);
            EXPECT_EQ(script.clipRuns, 1);
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            // Its own text; a file that cannot be read adds why on a second line.
            const QStringList lines = messages.shown[0].text.split('\n');
            EXPECT_EQ(lines[0], c.message);
            if (c.message == badVideo || c.message == badAudio) {
                ASSERT_EQ(lines.size(), 2);
                EXPECT_TRUE(lines[1].contains(junk)) << lines[1].toStdString();
            } else {
                EXPECT_EQ(lines.size(), 1);
            }
            EXPECT_EQ(messages.shown[0].caption, c.caption);
            EXPECT_EQ(messages.shown[0].icon, c.icon);
            // A refused OK takes no slot and never reaches the clip dialog.
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(t.SlotCount(), 0);
            EXPECT_EQ(dlg.Appended(), 0);
            EXPECT_EQ(script.clipRuns, 0);
        }
    }
}

TEST_F(VideoDialogs, ChoosersFillAndEmptyTheirBoxes) {
    DialogScript script;
    AddingDialog<D> dlg(media, table, folderFiles);
    // An empty answer is a cancelled chooser, which leaves every source and frame box empty.
    OpenWith(dlg, QString());
    for (int id :
         {D::IDC_VIDEO_SOURCE, D::IDC_AUDIO_SOURCE, D::IDC_FRAME_RATE, D::IDC_WIDTH, D::IDC_HEIGHT})
        EXPECT_TRUE(dlg.Edit(id)->text().isEmpty()) << id;

    // A file without a picture: the unknown size and rate read as 320 x 240 at 25.
    {
        FileAnswers answers{tone};
        // Choosing the tone as the video also puts it in the audio box.
        dlg.OnBrowseVideo();
    }
    EXPECT_EQ(dlg.Edit(D::IDC_AUDIO_SOURCE)->text(), tone);
    EXPECT_EQ(dlg.Edit(D::IDC_WIDTH)->text(), "320");
    EXPECT_EQ(dlg.Edit(D::IDC_HEIGHT)->text(), "240");
    EXPECT_EQ(dlg.Edit(D::IDC_FRAME_RATE)->text(), "25");

    {
        // The second answer is empty: cancelling the audio chooser clears the box rather than
        // keeping the earlier choice, and the video box is untouched either way.
        FileAnswers answers{video, ""};
        dlg.OnBrowseAudio();
        EXPECT_EQ(dlg.Edit(D::IDC_AUDIO_SOURCE)->text(), video);
        EXPECT_EQ(dlg.Edit(D::IDC_VIDEO_SOURCE)->text(), tone);
        dlg.OnBrowseAudio();
        EXPECT_TRUE(dlg.Edit(D::IDC_AUDIO_SOURCE)->text().isEmpty());
        EXPECT_EQ(dlg.Edit(D::IDC_VIDEO_SOURCE)->text(), tone);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[0].title, "Please choose a corresponding audio source:");
        EXPECT_EQ(answers.asked[0].defaultExtension, "fn2");
        EXPECT_EQ(answers.asked[0].filters.size(), 18); // and the newer formats' entry
        EXPECT_EQ(answers.asked[0].filters[1], "(MP3 files) (*.mp3 *.MP3)");
    }

    dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoWmv);
    dlg.OnFormatChanged();
    QWidget* quality = dlg.Combo(D::IDC_WMV_QUALITY);
    {
        // A chosen profile file turns the WMV quality list off; cancelling clears the file and
        // turns the list on again.
        FileAnswers answers{"/p/mine.prx", ""};
        dlg.OnBrowseProfile();
        EXPECT_EQ(dlg.Edit(D::IDC_PROFILE_FILE)->text(), "/p/mine.prx");
        EXPECT_FALSE(quality->isEnabled());
        dlg.OnBrowseProfile();
        EXPECT_TRUE(dlg.Edit(D::IDC_PROFILE_FILE)->text().isEmpty());
        EXPECT_TRUE(quality->isEnabled());
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[0].title, "Custom WMV profile:");
        EXPECT_EQ(answers.asked[0].filters, QStringList{"WMV profile(*.prx) (*.prx)"});
        // The profile chooser starts in the WMVFiles folder under the install directory.
        EXPECT_TRUE(answers.asked[0].initialName.startsWith(platform::InstallDir() + "/WMVFiles"));
    }
    {
        FileAnswers answers{"/p/mine.prx"};
        // Choose the profile again so the task carries it.
        dlg.OnBrowseProfile();
    }
    FileAnswers audio{tone};
    dlg.OnBrowseAudio();
    dlg.OnOK();
    ASSERT_EQ(table.SlotCount(), 1);
    EXPECT_EQ(table[0].sourcePath, tone);
    EXPECT_EQ(table[0].format, kVideoWmv);
    EXPECT_EQ(table[0].profileFile, "/p/mine.prx");
    // The stored frame values are the 320 x 240 at 25 shown for the picture-less tone.
    EXPECT_EQ(table[0].width, 320);
    EXPECT_EQ(table[0].height, 240);
    EXPECT_FLOAT_EQ(table[0].frameRate, 25.0f);
}

TEST_F(VideoDialogs, NumbersAreReadFromTheLeadingPartOfTheText) {
    // Each box is read from its leading number. The exact texts "0", "0" and "0.00" are stored as
    // 320 x 240 at 25, while "00", "0.0" and "0.0" stay zero. Integers stop at the first non-digit
    // after an optional blank and sign: "720px" gives 720, "480.7" gives 480, "-1.5" gives -1,
    // "1e3" gives 1, and "abc" and "x1" give 0. The rate takes fractions such as ".5" and "29.97
    // fps".
    struct Case {
        const char *width, *height, *rate, *mpegWidth, *mpegHeight, *bitrate;
        int w, h;
        float fps;
        int mw, mh, kbps;
    } cases[] = {
        {"0", "0", "0.00", "352", "288", "1152", 320, 240, 25, 352, 288, 1152},
        {"00", "0.0", "0.0", "0", "", "0.9", 0, 0, 0, 0, 0, 0},
        {"720px", " 576", "29.97 fps", "480.7", "-576", "2500.99", 720, 576, 29.97f, 480, -576,
         2500},
        {"abc", "+64", ".5", "x1", "1e3", "-1.5", 0, 64, 0.5f, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.rate + " " + c.bitrate);
        VideoTaskTable t;
        DialogScript script;
        AddingDialog<D> dlg(media, t, folderFiles);
        OpenWith(dlg, video);
        const std::pair<int, const char*> texts[] = {{D::IDC_WIDTH, c.width},
                                                     {D::IDC_HEIGHT, c.height},
                                                     {D::IDC_FRAME_RATE, c.rate},
                                                     {D::IDC_MPEG_WIDTH, c.mpegWidth},
                                                     {D::IDC_MPEG_HEIGHT, c.mpegHeight},
                                                     {D::IDC_MPEG_BITRATE, c.bitrate}};
        // All six boxes are overwritten after opening, replacing what the video filled in.
        for (const auto& [id, text] : texts)
            dlg.Edit(id)->setText(text);
        dlg.OnOK();
        ASSERT_EQ(t.SlotCount(), 1);
        EXPECT_EQ(t[0].width, c.w);
        EXPECT_EQ(t[0].height, c.h);
        EXPECT_FLOAT_EQ(t[0].frameRate, c.fps);
        EXPECT_EQ(t[0].mpegWidth, c.mw);
        EXPECT_EQ(t[0].mpegHeight, c.mh);
        EXPECT_EQ(t[0].mpegBitrate, c.kbps);
    }
}

TEST_F(VideoDialogs, CompressorSettingsShowsThePageOrSaysThereIsNone) {
    DialogScript script;
    AddingDialog<D> dlg(media, table, folderFiles);
    OpenWith(dlg, video);
    QComboBox* list = dlg.Combo(D::IDC_VIDEO_COMPRESSOR);
    // The control gives a page to compressors with a setting only.
    const struct {
        const char* name;
        bool hasPage;
    } cases[] = {{"MPEG-4 Part 2", true}, {"HuffYUV", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Found by name so list order does not matter; a compressor that is not listed fails here.
        const int at = list->findText(c.name);
        ASSERT_GE(at, 0);
        list->setCurrentIndex(at);
        MessageRecorder messages;
        // The change in otherRuns tells whether a property page dialog was run.
        const int pagesBefore = script.otherRuns;
        dlg.OnCompressorSettings();
        EXPECT_EQ(script.otherRuns - pagesBefore, c.hasPage ? 1 : 0);
        if (c.hasPage) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, "This compressor has no property page.");
            EXPECT_EQ(messages.shown[0].caption, "Tips");
            EXPECT_EQ(messages.shown[0].icon, platform::Icon::Information);
        }
    }
}

TEST_F(VideoDialogs, FolderModeSharesTheFirstFilesFrameAndProbesNoDuration) {
    const QString folder = dir->path() + "/films";
    ASSERT_TRUE(QDir().mkpath(folder));
    MakeVideo(folder + "/first.mp4", 1, 320, 240, 30, false);
    MakeJunk(folder + "/second.avi"); // would fail a duration check
    // The rows cover the folder with and without a trailing slash, a junk first file and no names
    // at all. The frame boxes come from the first file; junk shows "0.00", "0" and "0", which OK
    // stores as 320 x 240 at 25. With no names, OK still accepts and adds nothing.
    struct Case {
        QString folder;
        QString firstFile;
        QStringList names;
        const char *shownRate, *shownWidth, *shownHeight;
        int width, height;
        float fps;
    } cases[] = {
        {folder,
         folder + "/first.mp4",
         {"first.mp4", "second.avi"},
         "30.00",
         "320",
         "240",
         320,
         240,
         30},
        {folder + "/", folder + "/first.mp4", {"second.avi"}, "30.00", "320", "240", 320, 240, 30},
        {folder, folder + "/second.avi", {"second.avi"}, "0.00", "0", "0", 320, 240, 25},
        {folder, folder + "/first.mp4", {}, "30.00", "320", "240", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + " " + c.firstFile.toStdString());
        VideoTaskTable t;
        DialogScript script;
        MessageRecorder messages;
        FileAnswers answers;
        AddingDialog<D> dlg(media, t, c.names);
        // Folder mode is set before OnInitDialog, so no chooser is asked.
        dlg.SetFolderMode(c.folder, c.firstFile);
        EXPECT_TRUE(dlg.IsFolderMode());
        dlg.OnInitDialog();
        EXPECT_TRUE(answers.asked.empty());
        for (int id : {D::IDC_VIDEO_SOURCE, D::IDC_AUDIO_SOURCE}) {
            // Both source boxes show the folder as given, trailing slash included, and are
            // disabled.
            EXPECT_EQ(dlg.Edit(id)->text(), c.folder);
            EXPECT_FALSE(dlg.Edit(id)->isEnabled());
        }
        EXPECT_FALSE(dlg.Control(D::IDC_BROWSE_VIDEO)->isEnabled());
        EXPECT_FALSE(dlg.Control(D::IDC_BROWSE_AUDIO)->isEnabled());
        EXPECT_EQ(dlg.Edit(D::IDC_FRAME_RATE)->text(), c.shownRate);
        EXPECT_EQ(dlg.Edit(D::IDC_WIDTH)->text(), c.shownWidth);
        EXPECT_EQ(dlg.Edit(D::IDC_HEIGHT)->text(), c.shownHeight);
        dlg.OnOK();
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Folder mode runs no clip dialog and probes no duration, so the junk file raises no error
        // and every clip time stays empty.
        EXPECT_EQ(script.clipRuns, 0);
        ASSERT_EQ(t.SlotCount(), c.names.size());
        EXPECT_EQ(dlg.Appended(), c.names.size());
        for (int i = 0; i < t.SlotCount(); ++i) {
            // Paths join folder and name with one slash, even when the folder already ends with
            // one.
            EXPECT_EQ(t[i].sourcePath, folder + "/" + c.names[i]);
            EXPECT_EQ(t[i].audioSource, t[i].sourcePath);
            EXPECT_TRUE(t[i].videoClipStart.isEmpty());
            EXPECT_TRUE(t[i].videoClipStop.isEmpty());
            EXPECT_TRUE(t[i].audioClipStart.isEmpty());
            EXPECT_TRUE(t[i].audioClipStop.isEmpty());
            EXPECT_EQ(t[i].width, c.width);
            EXPECT_EQ(t[i].height, c.height);
            EXPECT_FLOAT_EQ(t[i].frameRate, c.fps);
        }
    }
}

TEST_F(VideoDialogs, AFullTableRefusesTheAddAndStaysIntact) {
    VideoTask filler;
    filler.sourcePath = "/x.avi";
    // Fill the table until exactly one slot is free.
    while (table.FreeSlots() > 1)
        table.Append(filler);
    {
        // Two names for one free slot: nothing is added.
        MessageRecorder messages;
        QStringList two{"a.avi", "b.avi"};
        AddingDialog<D> dlg(media, table, two);
        dlg.SetFolderMode("/films", "/films/a.avi");
        dlg.OnInitDialog();
        dlg.OnOK();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Task list is full");
        // All or nothing: with two names for one slot, neither is added.
        EXPECT_EQ(table.SlotCount(), VideoTaskTable::kSlots - 1);
    }
    {
        // One file fits the last slot.
        DialogScript script;
        AddingDialog<D> dlg(media, table, folderFiles);
        OpenWith(dlg, video);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(table.SlotCount(), VideoTaskTable::kSlots);
        EXPECT_EQ(table[VideoTaskTable::kSlots - 1].sourcePath, video);
    }
    {
        // Full: refused before the clip dialog.
        DialogScript script;
        MessageRecorder messages;
        AddingDialog<D> dlg(media, table, folderFiles);
        OpenWith(dlg, video);
        dlg.OnOK();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Appended(), 0);
        EXPECT_EQ(script.clipRuns, 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Task list is full");
        // The refused add leaves the earlier slots as they were.
        EXPECT_EQ(table[VideoTaskTable::kSlots - 2].sourcePath, "/x.avi");
    }
}

// ---- The clip dialog ----

TEST_F(VideoDialogs, ClipOpensWithTheWholeOfBothFiles) {
    C dlg(media);
    dlg.videoPath = video;
    dlg.audioPath = tone;
    dlg.OnInitDialog();
    // The two-second video must be probed as longer than 1.5 s for the totals below to mean
    // anything.
    ASSERT_GT(media.QueryDuration(video), 1.5);
    // Totals come from the control's durations in Total's six-decimal form, and each stop starts
    // at its total.
    EXPECT_EQ(dlg.Edit(C::IDC_VIDEO_TOTAL)->text(), Total(video));
    EXPECT_EQ(dlg.Edit(C::IDC_VIDEO_STOP)->text(), Total(video));
    EXPECT_EQ(dlg.Edit(C::IDC_AUDIO_TOTAL)->text(), "3.000000");
    EXPECT_EQ(dlg.Edit(C::IDC_AUDIO_STOP)->text(), "3.000000");
    EXPECT_EQ(dlg.Edit(C::IDC_VIDEO_START)->text(), "0");
    EXPECT_EQ(dlg.Edit(C::IDC_AUDIO_START)->text(), "0");
    EXPECT_TRUE(dlg.Edit(C::IDC_VIDEO_TOTAL)->isReadOnly());
    EXPECT_TRUE(dlg.Edit(C::IDC_AUDIO_TOTAL)->isReadOnly());
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // OK copies the accepted texts out exactly as the boxes show them.
    EXPECT_EQ(dlg.videoStartText, "0");
    EXPECT_EQ(dlg.videoStopText, Total(video));
    EXPECT_EQ(dlg.audioStartText, "0");
    EXPECT_EQ(dlg.audioStopText, "3.000000");

    testing_support::ShellRecorder shell;
    // Preview hands the video file to the shell.
    dlg.OnPreview();
    EXPECT_EQ(shell.opened, QStringList{video});
}

TEST_F(VideoDialogs, ClipChecksRunInOrderAndReturnTheTextsAsTyped) {
    // failing is the 1-based number of the first check expected to fail. Ten checks run, video
    // then audio, each in the order start not negative, stop above zero, stop within the total,
    // start within the total, start below the stop. "-1" with "abc" fails 1, since start is
    // checked before stop. A stop of 10.01 over a total of 10 fails 3, while a stop equal to the
    // total passes. A start equal to the total fails 4, and start 5 with stop 5 fails 5.
    struct Case {
        const char *vTotal, *vStart, *vStop, *aTotal, *aStart, *aStop;
        int failing; // 0: accepted
    } cases[] = {
        {"10", "0", "10", "8", "0", "8", 0}, // stops equal to the totals pass
        {"10", "001", "09.50", "8", "002.0", "7.", 0},
        {"10", "-1", "abc", "8", "0", "8", 1},
        {"10", "0", "abc", "8", "0", "8", 2},
        {"10", "0", "-3", "8", "0", "8", 2},
        {"10", "0", "10.01", "8", "0", "8", 3},
        {"10", "10", "10", "8", "0", "8", 4},
        {"10", "5", "5", "8", "0", "8", 5},
        {"10", "6", "5", "8", "0", "8", 5},
        {"10", "0", "5", "8", "-0.1", "8", 6},
        {"10", "0", "5", "8", "0", "0", 7},
        {"10", "0", "5", "8", "0", "8.5", 8},
        {"10", "0", "5", "8", "8", "8", 9},
        {"10", "0", "5", "8", "3", "2", 10},
    };
    // Indexed by Case::failing; entry 0 is never shown because 0 means accepted.
    const char* messages[] = {
        nullptr,
        "The start time of the video clip should be zero or bigger than zero.",
        "The stop time of the video clip should be bigger than zero.",
        "The stop time of the video clip can't be bigger than the total time.",
        "The start time of the video clip can't be bigger than the total time.",
        "The start time of the video clip should be smaller than the stop time.",
        "The start time of the audio clip should be zero or bigger than zero.",
        "The stop time of the audio clip should be bigger than zero.",
        "The stop time of the audio clip can't be bigger than the total time.",
        "The start time of the audio clip can't be bigger than the total time.",
        "The start time of the audio clip should be smaller than the stop time.",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vStart) + "-" + c.vStop + " / " + c.aStart + "-" + c.aStop);
        MessageRecorder shown;
        C dlg(media);
        dlg.videoPath = video;
        dlg.audioPath = video;
        dlg.OnInitDialog();
        // Video first: its changes are copied into the audio boxes.
        dlg.Edit(C::IDC_VIDEO_TOTAL)->setText(c.vTotal);
        dlg.Edit(C::IDC_VIDEO_START)->setText(c.vStart);
        dlg.Edit(C::IDC_VIDEO_STOP)->setText(c.vStop);
        dlg.Edit(C::IDC_AUDIO_TOTAL)->setText(c.aTotal);
        dlg.Edit(C::IDC_AUDIO_START)->setText(c.aStart);
        dlg.Edit(C::IDC_AUDIO_STOP)->setText(c.aStop);
        dlg.OnOK();
        if (c.failing == 0) {
            EXPECT_TRUE(shown.shown.empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        } else {
            ASSERT_EQ(shown.shown.size(), 1u);
            EXPECT_EQ(shown.shown[0].text, messages[c.failing]);
            // Clip check messages carry no caption and no icon.
            EXPECT_TRUE(shown.shown[0].caption.isEmpty());
            EXPECT_EQ(shown.shown[0].icon, platform::Icon::None);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        }
        // The video times are kept once they passed, the audio ones on OK.
        const bool videoKept = c.failing == 0 || c.failing > 5;
        EXPECT_EQ(dlg.videoStartText, videoKept ? c.vStart : "");
        EXPECT_EQ(dlg.videoStopText, videoKept ? c.vStop : "");
        EXPECT_EQ(dlg.audioStartText, c.failing == 0 ? c.aStart : "");
        EXPECT_EQ(dlg.audioStopText, c.failing == 0 ? c.aStop : "");
    }
}

// ---- Real key and mouse events ----

void ShowAndFocus(QWidget& w) {
    // Real key events go to the focused widget, so the window must be shown and active first; a
    // failed ASSERT returns only from this helper.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST_F(VideoDialogs, ClipDialogByKeyboardAndMouse) {
    MessageRecorder messages;
    C dlg(media);
    dlg.videoPath = video;
    dlg.audioPath = tone;
    dlg.OnInitDialog();
    ShowAndFocus(dlg);
    QLineEdit* vStart = dlg.Edit(C::IDC_VIDEO_START);
    QLineEdit* vStop = dlg.Edit(C::IDC_VIDEO_STOP);
    QLineEdit* aStart = dlg.Edit(C::IDC_AUDIO_START);
    QLineEdit* aStop = dlg.Edit(C::IDC_AUDIO_STOP);
    // Focus starts on the video start box.
    EXPECT_EQ(QApplication::focusWidget(), vStart);

    // Typing a video time copies it to the audio box, not back.
    vStart->selectAll();
    // Text typed in the video start box is mirrored into the audio start box.
    QTest::keyClicks(vStart, "0.5");
    EXPECT_EQ(aStart->text(), "0.5");
    // Tab selects the next box's text, so typed characters replace it.
    QTest::keyClick(vStart, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), vStop);
    QTest::keyClicks(vStop, "1.50"); // Tab selected the old text
    EXPECT_EQ(vStop->text(), "1.50");
    EXPECT_EQ(aStop->text(), "1.50");
    QTest::keyClick(vStop, Qt::Key_Tab);
    // Two Tabs move from the video stop past the audio start to the audio stop.
    QTest::keyClick(aStart, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), aStop);
    // The audio stop held the mirrored "1.50", selected by the Tab, so it now reads "9", past the
    // tone's 3 s total; the video stop is not changed back.
    QTest::keyClicks(aStop, "9");
    EXPECT_EQ(vStop->text(), "1.50");

    // The audio stop is past the tone's end: the video times are kept.
    QTest::keyClick(aStop, Qt::Key_Return);
    // Return presses OK, and the failed audio check keeps the dialog open.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The stop time of the audio clip can't be bigger than the total time.");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.videoStopText, "1.50");

    aStop->selectAll();
    QTest::keyClicks(aStop, "2");
    // 2 is within the tone's 3 s, so all ten checks pass and the click accepts the dialog.
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.videoStartText, "0.5");
    EXPECT_EQ(dlg.videoStopText, "1.50");
    EXPECT_EQ(dlg.audioStartText, "0.5");
    EXPECT_EQ(dlg.audioStopText, "2");

    // Tips points a balloon at the button.
    ShowAndFocus(dlg);
    QTest::mouseClick(dlg.TipsButton(), Qt::LeftButton);
    auto* balloon = dlg.findChild<CBalloonTip*>();
    ASSERT_TRUE(balloon);
    const QString balloonText = balloon->Title() + '\n' + balloon->Content();
    EXPECT_TRUE(balloonText.contains("Splitting Video Tips:"));
    EXPECT_TRUE(balloonText.contains("just press 'OK' button to continue."));
    balloon->CloseBalloon();

    testing_support::ShellRecorder shell;
    QTest::mouseClick(dlg.PreviewButton(), Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList{video});
}

TEST_F(VideoDialogs, EscapeClosesTheClipDialogWithWhatWasStored) {
    // The settings dialog keeps the video times that passed and no audio
    // times when the clip dialog is left with Escape after a failed OK.
    MessageRecorder messages;
    DialogScript script;
    // Drives the clip dialog that the settings dialog's OK opens.
    script.clip = [](C& clip) {
        ShowAndFocus(clip);
        QLineEdit* aStart = clip.Edit(C::IDC_AUDIO_START);
        clip.Edit(C::IDC_VIDEO_STOP)->setText("1");
        aStart->setText("5");
        // Return with audio start 5 fails an audio check after the video checks passed, which
        // stores the video times and shows the one recorded message.
        QTest::keyClick(aStart, Qt::Key_Return);
        EXPECT_TRUE(clip.isVisible());
        QTest::keyClick(aStart, Qt::Key_Escape);
        EXPECT_FALSE(clip.isVisible());
        EXPECT_EQ(clip.result(), QDialog::Rejected);
    };
    AddingDialog<D> dlg(media, table, folderFiles);
    OpenWith(dlg, video);
    dlg.OnOK();
    EXPECT_EQ(script.clipRuns, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    ASSERT_EQ(table.SlotCount(), 1);
    EXPECT_EQ(table[0].videoClipStart, "0");
    EXPECT_EQ(table[0].videoClipStop, "1");
    EXPECT_TRUE(table[0].audioClipStart.isEmpty());
    EXPECT_TRUE(table[0].audioClipStop.isEmpty());
}

TEST_F(VideoDialogs, SettingsDialogByKeyboardAndMouse) {
    DialogScript script;
    AddingDialog<D> dlg(media, table, folderFiles);
    OpenWith(dlg, video);
    ShowAndFocus(dlg);

    // Browse by mouse.
    {
        FileAnswers answers{tone};
        QTest::mouseClick(static_cast<QToolButton*>(dlg.Control(D::IDC_BROWSE_AUDIO)),
                          Qt::LeftButton);
        EXPECT_EQ(dlg.Edit(D::IDC_AUDIO_SOURCE)->text(), tone);
    }

    // The keyboard reaches every enabled control in reading order.
    QComboBox* resize = dlg.Combo(D::IDC_RESIZE);
    resize->setFocus();
    // From the resize list, Tab visits only the controls enabled for AVI with no compressor,
    // skipping the compressor lists and the MPEG and WMV controls.
    const int aviOrder[] = {D::IDC_FORMAT,     D::IDC_COMPRESSOR,     D::IDC_WIDTH, D::IDC_HEIGHT,
                            D::IDC_FRAME_RATE, D::IDC_CREATE_PROFILE, D::IDOK,      D::IDCANCEL};
    for (int id : aviOrder) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::number(id));
    }

    // A label's shortcut moves to its list; arrows change the list and the
    // rules follow.
    QTest::keyClick(&dlg, Qt::Key_F, Qt::AltModifier);
    QComboBox* format = dlg.Combo(D::IDC_FORMAT);
    ASSERT_EQ(QApplication::focusWidget(), format);
    // Down moves from AVI to MPG and its handler runs at once, turning off the compressor and
    // frame boxes.
    QTest::keyClick(format, Qt::Key_Down);
    EXPECT_EQ(format->currentIndex(), kVideoMpg);
    EXPECT_FALSE(dlg.Combo(D::IDC_COMPRESSOR)->isEnabled());
    EXPECT_FALSE(dlg.Edit(D::IDC_WIDTH)->isEnabled());
    QComboBox* mpeg = dlg.Combo(D::IDC_MPEG_QUALITY);
    ASSERT_TRUE(mpeg->isEnabled());
    QTest::keyClick(format, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), mpeg);
    // End picks the last MPEG mode, custom MPEG2, which turns on its size and bitrate boxes.
    QTest::keyClick(mpeg, Qt::Key_End);
    EXPECT_EQ(mpeg->currentIndex(), D::kMpegCustom2);
    EXPECT_TRUE(dlg.Edit(D::IDC_MPEG_WIDTH)->isEnabled());
    EXPECT_TRUE(dlg.Edit(D::IDC_MPEG_BITRATE)->isEnabled());
    QComboBox* encoding = dlg.Combo(D::IDC_ENCODING_MODE);
    QTest::keyClick(mpeg, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), encoding);
    // Up from CBR gives VBR and turns the bitrate off; Down brings back CBR and turns it on.
    QTest::keyClick(encoding, Qt::Key_Up);
    EXPECT_EQ(encoding->currentIndex(), D::kVbrMode);
    EXPECT_FALSE(dlg.Edit(D::IDC_MPEG_BITRATE)->isEnabled());
    QTest::keyClick(encoding, Qt::Key_Down);
    EXPECT_TRUE(dlg.Edit(D::IDC_MPEG_BITRATE)->isEnabled());
    QLineEdit* bitrate = dlg.Edit(D::IDC_MPEG_BITRATE);
    bitrate->setFocus();
    bitrate->selectAll();
    // 8001 is over the limit, so the first OK is refused with the "Error" message.
    QTest::keyClicks(bitrate, "8001");

    MessageRecorder messages;
    auto* ok = static_cast<QPushButton*>(dlg.Control(D::IDOK));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(table.SlotCount(), 0);
    bitrate->setFocus();
    // Backspace turns "8001" into "800", which passes the check.
    QTest::keyClick(bitrate, Qt::Key_Backspace);
    QTest::keyClick(bitrate, Qt::Key_Return); // the default button
    EXPECT_EQ(script.clipRuns, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(table.SlotCount(), 1);
    EXPECT_EQ(table[0].format, kVideoMpg);
    EXPECT_EQ(table[0].mpegMode, D::kMpegCustom2);
    EXPECT_EQ(table[0].mpegRateControl, D::kCbrMode);
    EXPECT_EQ(table[0].mpegBitrate, 800);
    // The audio file chosen by mouse at the start is kept in the task.
    EXPECT_EQ(table[0].audioSource, tone);
}

TEST_F(VideoDialogs, CancelAndEscapeAddNothing) {
    // Cancel by mouse and Escape by key both reject the dialog without running the clip dialog;
    // the shared table stays empty across both rounds.
    for (bool escape : {false, true}) {
        DialogScript script;
        AddingDialog<D> dlg(media, table, folderFiles);
        OpenWith(dlg, video);
        ShowAndFocus(dlg);
        if (escape)
            QTest::keyClick(dlg.Combo(D::IDC_FORMAT), Qt::Key_Escape);
        else
            QTest::mouseClick(static_cast<QPushButton*>(dlg.Control(D::IDCANCEL)), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(script.clipRuns, 0);
    }
    EXPECT_EQ(table.SlotCount(), 0);
}

// ---- How the dialogs look and read ----

// Every label names a control for the keyboard, every control has a name for
// screen readers, and nothing overlaps or is cut short.
void CheckLayout(QWidget& dlg, const char* shotName) {
    ShowAndFocus(dlg);
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        if (!l->isVisible())
            continue;
        // Every visible label needs a buddy, so its shortcut moves focus, and must be at least as
        // wide as its text needs.
        EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString();
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    }
    QList<QWidget*> shown;
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        // Hidden widgets and the top-level window itself are skipped.
        if (!w->isVisible() || w->parentWidget() == nullptr)
            continue;
        bool ok = false;
        w->objectName().toInt(&ok);
        // Focusable controls with numeric ids need a name for screen readers.
        if (ok && w->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
        if (w->inherits("QLabel") || w->inherits("QLineEdit") || w->inherits("QComboBox") ||
            w->inherits("QAbstractButton"))
            shown << w;
    }
    for (QWidget* a : shown) {
        EXPECT_GE(a->width(), a->minimumSizeHint().width()) << a->objectName().toStdString();
        for (QWidget* b : shown) {
            // The a >= b test visits each pair once in pointer order; only siblings are compared,
            // since a child always lies inside its parent's rectangle.
            if (a >= b || a->parentWidget() != b->parentWidget() || a->isAncestorOf(b) ||
                b->isAncestorOf(a))
                continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " " << b->objectName().toStdString();
        }
    }
    // Screenshots are saved only when the shot directory variable is set.
    const QString shots = qEnvironmentVariable("QUINTREL_SHOT_DIR");
    if (!shots.isEmpty())
        dlg.grab().save(shots + "/" + shotName + ".png");
}

TEST_F(VideoDialogs, DialogsAreLaidOutForEyesKeyboardAndScreenReaders) {
    {
        DialogScript script;
        AddingDialog<D> dlg(media, table, folderFiles);
        OpenWith(dlg, video);
        // MPG is chosen so the layout is checked with the MPEG controls enabled.
        dlg.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoMpg);
        dlg.OnFormatChanged();
        CheckLayout(dlg, "video-settings");
    }
    {
        C dlg(media);
        dlg.videoPath = video;
        dlg.audioPath = tone;
        // OnInitDialog fills the boxes before the layout check measures them.
        dlg.OnInitDialog();
        CheckLayout(dlg, "video-clip");
    }
}

} // namespace
