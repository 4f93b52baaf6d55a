// The WMV profile creator: the control's lists and saves, the dialog's
// checks and rules driven by real clicks, the create button of the settings
// dialog, and profiles that change what a run writes, read back by ffprobe.

#include "components/fennick/PrxProfile.h"
#include "platform/ControlHost.h"
#include "platform/Paths.h"
#include "platform/automation/ComponentRegistry.h"
#include "tests/support/AddingDialog.h"
#include "tests/video/VideoTestSupport.h"
#include "video/CProfileCreatorDlg.h"
#include "video/CVideoPage.h"
#include "video/CVideoSettingsDlg.h"
#include "wrappers/CWMVProfileEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace videotest;
using testing_support::MessageRecorder;
using testing_support::ShellRecorder;
using P = CProfileCreatorDlg;
using D = CVideoSettingsDlg;

namespace {

const QString kFailed =
    QStringLiteral("Create WMV profile failed! Please check your settings carefully.");

// Registers libProfileCreator.so once per process through a function-local static, so every later
// test reuses the cached result, including a failure. Registration counts only when the library's
// self-registration was called and its HRESULT succeeded. ASSERT_TRUE returns from this helper
// only, so callers that go on after it rely on gtest having already marked the test as failed.
void UseProfileCreator() {
    // The lambda runs on the first call only; C++ guarantees that the initialisation of a
    // function-local static happens exactly once.
    static const bool registered = [] {
        automation::HRESULT hr = automation::E_FAIL;
        const auto r = automation::RegisterServer(
            (BinDir() + QStringLiteral("/libProfileCreator.so")).toStdString(), &hr);
        return r == automation::SelfRegistration::Called && automation::Succeeded(hr);
    }();
    ASSERT_TRUE(registered) << "libProfileCreator.so could not be registered";
    UseRealControl();
}

QStringList FilesIn(const QString& dir) {
    QStringList l = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    l.sort();
    return l;
}

// A parse failure is a non-fatal EXPECT carrying the reader's error text. The default-constructed
// profile is still returned, so the caller's own checks on it fail as well rather than the test
// stopping here.
fennick::PrxProfile Read(const QString& path) {
    fennick::PrxProfile p;
    std::string error;
    EXPECT_TRUE(fennick::ReadPrx(path.toStdString(), p, error)) << error;
    return p;
}

// ---- the control ---------------------------------------------------------------------------

class ProfileControl : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs when the control cannot be created.
    // The editor is attached only after the host holds the created control.
    void SetUp() override {
        UseProfileCreator();
        ASSERT_EQ(host.Create(profilecreator::CLSID_ProfileCreator), automation::S_OK);
        editor.Attach(host);
    }
    // Defaults are a 320x240 stream at 15 fps and 300000 bps with codec index 0. The remaining
    // arguments are fixed for every call.
    void AddVideo(short codec = 0, long bitrate = 300000, short width = 320, short height = 240,
                  short rate = 15) {
        editor.AddVideoStream(codec, bitrate, 100, width, height, rate, 2, 3000, 0, 90, 1000000,
                              10000, false, 8);
    }
    // Builds paths under the temporary folder. These include deliberately bad ones, such as a name
    // with a slash that points into a missing subfolder.
    std::string PathOf(const QString& name) const {
        return (dir.path() + "/" + name).toStdString();
    }

    // Members are destroyed in reverse order, so the editor goes before the host it is attached
    // to, and the temporary folder goes first of all.
    platform::ControlHost host;
    CWMVProfileEditor editor;
    QTemporaryDir dir;
};

// The codec list has exactly three entries. NameAt past the end yields an empty string, and
// IndexOfName yields -1 for an unknown name, rather than either call failing.
TEST_F(ProfileControl, ListsAreWhatTheMediaControlWrites) {
    const CWMVProfileList video = editor.GetVideoCodecs();
    ASSERT_EQ(video.GetCount(), 3);
    EXPECT_EQ(video.NameAt(0), "Windows Media Video 8");
    EXPECT_EQ(video.IndexOfName("Windows Media Video 7"), 1);
    EXPECT_EQ(video.IndexOfName("H.264"), -1);
    EXPECT_EQ(video.NameAt(3), "");
    EXPECT_EQ(editor.GetAudioCodecs().NameAt(0), "Windows Media Audio 2");

    const CWMVProfileList formats = editor.GetAudioFormats();
    // Format index 29 must exist because it is the dialog's default (the IDC_AUDIO_FORMAT check in
    // the dialog test), and it is the 128 kbps stereo entry.
    ASSERT_GE(formats.GetCount(), 30);
    EXPECT_EQ(formats.NameAt(29), "128 kbps, 44100 Hz, stereo");
    EXPECT_GE(editor.GetLanguages().IndexOfName("en-us"), 0);

    // VBR is allowed for each of the three codec indices and refused on both sides out of range:
    // -1 and 3.
    for (short i = 0; i < 3; ++i)
        EXPECT_TRUE(editor.CodecAllowsVbr(i));
    EXPECT_FALSE(editor.CodecAllowsVbr(-1));
    EXPECT_FALSE(editor.CodecAllowsVbr(3));

    // Every listed codec and format really encodes into an ASF file.
    for (const fennick::PrxCodec& c : fennick::PrxVideoCodecs())
        EXPECT_EQ(RunProgram("ffmpeg",
                             {"-v", "error", "-f", "lavfi", "-i", "testsrc=s=64x48:d=0.2", "-c:v",
                              QString::fromStdString(c.encoder), "-f", "asf", "-y", "/dev/null"}),
                  0)
            << c.encoder;
    // Every audio codec is paired with every audio format, which is more than 30 ffmpeg runs per
    // codec. Output goes to /dev/null, so only the exit code is kept.
    for (const fennick::PrxCodec& c : fennick::PrxAudioCodecs())
        for (const fennick::PrxAudioFormat& f : fennick::PrxAudioFormats())
            EXPECT_EQ(
                RunProgram("ffmpeg",
                           {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.2", "-c:a",
                            QString::fromStdString(c.encoder), "-ar", QString::number(f.sampleRate),
                            "-ac", QString::number(f.channels), "-b:a", QString::number(f.bitrate),
                            "-f", "asf", "-y", "/dev/null"}),
                0)
                << c.encoder << " " << f.name;
}

TEST_F(ProfileControl, SavesThroughTheSharedWriterAndRefusesWhatCannotBeAFile) {
    // No stream at all.
    EXPECT_FALSE(editor.SaveProfile("Empty", "", PathOf("Empty.prx")));

    // The last stream added wins; odd sizes become what the encoder writes.
    AddVideo(0, 999, 320, 240);      // a bitrate below the least: refused...
    // The replacement wins over the refused 999 bps stream. Its 321x1 size reads back as 320x2,
    // and frame rate 12 is kept.
    AddVideo(1, 250000, 321, 1, 12); // ...until replaced
    // Audio format index 29 reads back as 128000 bps, 44100 Hz and 2 channels. The buffer of 32767
    // and the true flag read back unchanged.
    editor.AddAudioStream(0, 29, 32767, true, 8);
    // The description carries quotes and angle brackets, and it must come back from the file
    // exactly as given.
    ASSERT_TRUE(editor.SaveProfile("Mine", "a \"quoted\" <one>", PathOf("Mine.prx")));
    fennick::PrxProfile p = Read(dir.path() + "/Mine.prx");
    EXPECT_EQ(p.name, "Mine");
    EXPECT_EQ(p.description, "a \"quoted\" <one>");
    ASSERT_TRUE(p.video && p.audio);
    // Codec index 1, listed as "Windows Media Video 7", is stored as "WMV1".
    EXPECT_EQ(p.video->codec, "WMV1");
    EXPECT_EQ(p.video->bitrate, 250000);
    EXPECT_EQ(p.video->width, 320);
    EXPECT_EQ(p.video->height, 2);
    EXPECT_EQ(p.video->frameRate, 12);
    EXPECT_EQ(p.video->language, 8);
    EXPECT_EQ(p.audio->codec, "WMA2");
    EXPECT_EQ(p.audio->bitrate, 128000);
    EXPECT_EQ(p.audio->sampleRate, 44100);
    EXPECT_EQ(p.audio->channels, 2);
    EXPECT_EQ(p.audio->buffer, 32767);
    EXPECT_TRUE(p.audio->smpte);

    // An existing profile of the same name is replaced, and holds only the
    // streams added for this save: the audio stream of the last one is gone.
    AddVideo(0, 500000);
    // The same name and path overwrite the earlier file. Only the newly added 500000 bps video
    // stream is in it.
    ASSERT_TRUE(editor.SaveProfile("Mine", "", PathOf("Mine.prx")));
    EXPECT_EQ(Read(dir.path() + "/Mine.prx").video->bitrate, 500000);
    EXPECT_FALSE(Read(dir.path() + "/Mine.prx").audio);

    // Refused, with nothing left behind.
    QFile::copy(dir.path() + "/Mine.prx", dir.path() + "/keep");
    // A directory named like the target file, so that the save finds a folder in its way.
    QDir().mkpath(dir.path() + "/Folder.prx");
    const struct {
        const char* why;
        std::string name, path;
    } refused[] = {
        {"a slash", "a/b", PathOf("a/b.prx")},
        {"a colon", "a:b", PathOf("a:b.prx")},
        {"a control character", "a\tb", PathOf("a\tb.prx")},
        {"no folder", "Mine", PathOf("missing/Mine.prx")},
        {"a folder in the way", "Folder", PathOf("Folder.prx")},
        {"the folder is a file", "Mine", PathOf("keep/Mine.prx")},
        {"no name", "", PathOf(".prx")},
    };
    // Each attempt adds its own video stream first, because a save holds only the streams added
    // for it. Without this, the later cases would be refused for having no stream instead of for
    // their path.
    for (const auto& r : refused) {
        AddVideo();
        EXPECT_FALSE(editor.SaveProfile(r.name, "", r.path)) << r.why;
    }
    // Zero frames per second is refused even with a valid name and path.
    AddVideo(0, 500000, 320, 240, 0); // 0 fps: what 0.5 typed becomes
    EXPECT_FALSE(editor.SaveProfile("Zero", "", PathOf("Zero.prx")));
    // Format index 41 is out of the list. A valid video stream is added too, so only the audio
    // format can cause the refusal.
    editor.AddAudioStream(0, 41, 3000, false, 0); // no such format
    AddVideo();
    EXPECT_FALSE(editor.SaveProfile("NoFormat", "", PathOf("NoFormat.prx")));
    // Only the two earlier files remain, so no refused save left a file, even an empty or partial
    // one.
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"Mine.prx", "keep"}));
}

// ---- the dialog ----------------------------------------------------------------------------

class ProfileDialog : public ::testing::Test {
protected:
    // The folder is set before the control is created and the dialog initialised. The dialog is
    // shown so that mouse clicks and keyboard focus behave as they would for a user.
    void SetUp() override {
        UseProfileCreator();
        dlg.SetProfileFolder(dir.path());
        ASSERT_EQ(dlg.CreateControl(), automation::S_OK);
        dlg.OnInitDialog();
        dlg.show();
    }
    // Clicking a disabled widget would silently do nothing and let a test pass wrongly, hence the
    // assert. For other widgets a null point makes QTest click the centre.
    void Click(int id) {
        auto* w = dlg.Control(id);
        ASSERT_TRUE(w && w->isEnabled()) << id;
        // A check box takes clicks on its mark and text, at the left.
        const QPoint at = qobject_cast<QCheckBox*>(w) ? QPoint(6, w->height() / 2) : QPoint();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    }
    // QComboBox::setCurrentIndex does not emit activated, which Qt sends only for user choices, so
    // it is emitted by hand to run the dialog's handler.
    void Choose(int id, int index) {
        QComboBox* c = dlg.Combo(id);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    // Declared before the dialog, so the dialog is destroyed before its profile folder is removed.
    QTemporaryDir dir;
    P dlg;
};

TEST_F(ProfileDialog, OpensWithTheDefaultsAndFollowsItsRules) {
    EXPECT_EQ(dlg.windowTitle(), "WMV Profile Creator");
    EXPECT_EQ(dlg.Edit(P::IDC_NAME)->text(), "MyProfile");
    EXPECT_EQ(dlg.Combo(P::IDC_LANGUAGE)->currentText(), "en-us");
    // Index 29 is the 128 kbps, 44100 Hz stereo format.
    EXPECT_EQ(dlg.Combo(P::IDC_AUDIO_FORMAT)->currentIndex(), 29);
    EXPECT_EQ(dlg.Combo(P::IDC_VIDEO_CODEC)->currentIndex(), 0);
    EXPECT_EQ(dlg.Combo(P::IDC_MODE)->currentText(), "CBR Mode");
    const struct {
        int id;
        const char* text;
    } boxes[] = {{P::IDC_BITRATE, "100000"},    {P::IDC_QUALITY, "100"},
                 {P::IDC_WIDTH, "320"},         {P::IDC_HEIGHT, "240"},
                 {P::IDC_FRAME_RATE, "30"},     {P::IDC_BUFFER, "3000"},
                 {P::IDC_KEY_FRAME, "6"},       {P::IDC_VBR_QUALITY, "90"},
                 {P::IDC_MAX_BUFFER, "10000"},  {P::IDC_MAX_BITRATE, "1000000"},
                 {P::IDC_AUDIO_BUFFER, "3000"}, {P::IDC_DESCRIPTION, ""}};
    for (const auto& b : boxes)
        EXPECT_EQ(dlg.Edit(b.id)->text(), b.text) << b.id;
    EXPECT_TRUE(dlg.Check(P::IDC_USE_VIDEO)->isChecked());
    EXPECT_TRUE(dlg.Check(P::IDC_USE_AUDIO)->isChecked());

    // Collects the enabled states of a group into one vector, so a single expectation compares the
    // whole group and a failure shows every state.
    const auto enabled = [&](std::initializer_list<int> ids) {
        std::vector<bool> out;
        for (int id : ids)
            out.push_back(dlg.Control(id)->isEnabled());
        return out;
    };
    // These three boxes follow the mode. CBR enables none of them. VBR quality enables only the
    // quality box. Constrained VBR enables the max buffer and max bitrate boxes. Unconstrained VBR
    // enables none.
    const std::initializer_list<int> modeBound = {P::IDC_VBR_QUALITY, P::IDC_MAX_BUFFER,
                                                  P::IDC_MAX_BITRATE};
    EXPECT_EQ(enabled(modeBound), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(dlg.Control(P::IDC_MODE)->isEnabled());
    Choose(P::IDC_MODE, P::kVbrQuality);
    EXPECT_EQ(enabled(modeBound), (std::vector<bool>{true, false, false}));
    Choose(P::IDC_MODE, P::kVbrConstrained);
    EXPECT_EQ(enabled(modeBound), (std::vector<bool>{false, true, true}));
    Choose(P::IDC_MODE, P::kVbrUnconstrained);
    EXPECT_EQ(enabled(modeBound), (std::vector<bool>{false, false, false}));
    // Ends in constrained mode, so that re-enabling video below can be seen to restore the mode
    // rule (max buffer and max bitrate on, VBR quality off) rather than enable everything.
    Choose(P::IDC_MODE, P::kVbrConstrained);

    // The video box takes every video control with it, and gives them back
    // under the mode rule.
    const std::initializer_list<int> video = {
        P::IDC_VIDEO_CODEC, P::IDC_BITRATE,     P::IDC_QUALITY,    P::IDC_WIDTH, P::IDC_HEIGHT,
        P::IDC_FRAME_RATE,  P::IDC_BUFFER,      P::IDC_KEY_FRAME,  P::IDC_MODE,  P::IDC_VBR_QUALITY,
        P::IDC_MAX_BUFFER,  P::IDC_MAX_BITRATE, P::IDC_VIDEO_SMPTE};
    // The first click unchecks the box, which disables all thirteen video controls including the
    // mode-bound ones.
    Click(P::IDC_USE_VIDEO);
    EXPECT_EQ(enabled(video), std::vector<bool>(video.size(), false));
    Click(P::IDC_USE_VIDEO);
    EXPECT_EQ(enabled(modeBound), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(dlg.Control(P::IDC_WIDTH)->isEnabled());

    const std::initializer_list<int> audio = {P::IDC_AUDIO_CODEC, P::IDC_AUDIO_FORMAT,
                                              P::IDC_AUDIO_BUFFER, P::IDC_AUDIO_SMPTE};
    Click(P::IDC_USE_AUDIO);
    EXPECT_EQ(enabled(audio), std::vector<bool>(audio.size(), false));
    Click(P::IDC_USE_AUDIO);
    EXPECT_EQ(enabled(audio), std::vector<bool>(audio.size(), true));
    EXPECT_TRUE(dlg.Control(P::IDC_EXIT)->isEnabled());
    // Exit rejects the dialog, leaves Result empty and writes nothing.
    Click(P::IDC_EXIT);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.Result().isEmpty());
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

// Each check shows its own message with the accepted range. For example, the bitrate accepts 4000
// and 20000000 but refuses 3999, 20000001 and non-numeric text.
TEST_F(ProfileDialog, OkChecksInOrderWithTheirLimits) {
    const QString m2 = "Please make sure you have input a video bitrate between 4000 - 20000000!";
    const QString m3 = "Please make sure you have input a video quality between 1 - 100!";
    const QString m4 = "Please make sure you have input a video width between 1 - 1000!";
    const QString m5 = "Please make sure you have input a video height between 1 - 1000!";
    const QString m6 = "Please make sure you have input a video frame rate between 0.001 - 72!";
    const QString m7 =
        "Please make sure you have input a video buffer size between 1 - 100000 (ms)!";
    const QString m8 = "Please make sure you have input a key frame interval between 0 - 100!";
    const QString m9 = "Please make sure you have input a VBR quality between 0 - 100!";
    const QString m10 =
        "Please make sure you have input a max video buffer size between 1 - 100000 (ms)!";
    const QString m11 =
        "Please make sure you have input a max video bitrate between 4000 - 60000000!";
    const QString m12 =
        "Please make sure you have input an audio buffer size between 1 - 100000 (ms)!";
    // A sentinel meaning that the save succeeded instead of showing a check message.
    const QString ok = "ok";
    // Each case changes one box on a fresh dialog from its defaults. A frame rate of 0.5 passes
    // the 0.001 to 72 range check, is stored as 0, and is then refused by the control's save, so
    // it shows kFailed.
    const struct {
        int id;
        const char* text;
        QString expected; // "ok": the profile is written
        bool video = true, audio = true;
    } cases[] = {
        {P::IDC_NAME, "", "Please specify a profile name."},
        {P::IDC_BITRATE, "3999", m2},
        {P::IDC_BITRATE, "4000", ok},
        {P::IDC_BITRATE, "20000000", ok},
        {P::IDC_BITRATE, "20000001", m2},
        {P::IDC_BITRATE, "fast", m2},
        {P::IDC_QUALITY, "0", m3},
        {P::IDC_QUALITY, "101", m3},
        {P::IDC_WIDTH, "1001", m4},
        {P::IDC_WIDTH, "1", ok},
        {P::IDC_HEIGHT, "0", m5},
        {P::IDC_FRAME_RATE, "72.01", m6},
        {P::IDC_FRAME_RATE, "0.0009", m6},
        {P::IDC_FRAME_RATE, "72", ok},
        {P::IDC_FRAME_RATE, "0.5", kFailed}, // passes, reaches the control as 0
        {P::IDC_BUFFER, "0", m7},
        {P::IDC_BUFFER, "100001", m7},
        {P::IDC_KEY_FRAME, "-1", m8},
        {P::IDC_KEY_FRAME, "101", m8},
        {P::IDC_KEY_FRAME, "0", ok},
        // Checked in CBR mode too, where these boxes are disabled.
        {P::IDC_VBR_QUALITY, "101", m9},
        {P::IDC_MAX_BUFFER, "0", m10},
        {P::IDC_MAX_BITRATE, "3999", m11},
        {P::IDC_MAX_BITRATE, "60000001", m11},
        {P::IDC_AUDIO_BUFFER, "0", m12},
        {P::IDC_AUDIO_BUFFER, "100001", m12},
        {P::IDC_AUDIO_BUFFER, "100000", ok},
        // A stream left out is not checked.
        {P::IDC_BITRATE, "0", ok, false, true},
        {P::IDC_AUDIO_BUFFER, "0", ok, true, false},
        // Both left out: only the name counts, and no stream is no profile.
        {P::IDC_WIDTH, "0", kFailed, false, false},
        // A name the file system refuses is for the save to refuse.
        {P::IDC_NAME, "a/b", kFailed},
    };
    // Every case builds a new dialog, so one case's edits cannot leak into the next. The dialog is
    // destroyed at the end of each iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = \"" << c.text << "\"");
        P d;
        d.SetProfileFolder(dir.path());
        ASSERT_EQ(d.CreateControl(), automation::S_OK);
        d.OnInitDialog();
        d.show();
        d.Edit(c.id)->setText(QString::fromLatin1(c.text));
        // setChecked is not a click, so the stream handlers are called directly, as a click would
        // have done, to apply the enable rules.
        d.Check(P::IDC_USE_VIDEO)->setChecked(c.video);
        d.OnVideoStream();
        d.Check(P::IDC_USE_AUDIO)->setChecked(c.audio);
        d.OnAudioStream();
        // Created after setup, so the recorder holds only what the OK click shows: exactly one
        // message, whether success or failure.
        MessageRecorder messages;
        QTest::mouseClick(d.Control(P::IDOK), Qt::LeftButton);
        ASSERT_EQ(messages.shown.size(), 1u);
        // No accepted case edits the name, so it is still the default "MyProfile" that the success
        // text expects.
        const QString name = d.Edit(P::IDC_NAME)->text();
        if (c.expected == ok) {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(d.Result(), dir.path() + "/" + name + ".prx");
            EXPECT_TRUE(messages.shown[0].text.startsWith("The new WMV profile 'MyProfile.prx' is "
                                                          "created successfully!"));
            const fennick::PrxProfile p = Read(d.Result());
            EXPECT_EQ(p.video.has_value(), c.video);
            EXPECT_EQ(p.audio.has_value(), c.audio);
            // Removing the written profile keeps the folder empty for the empty-folder check in
            // later failing cases.
            QFile::remove(d.Result());
            continue;
        }
        // A check failure shows its text with an empty caption and no icon, keeps the dialog
        // unaccepted, and leaves the typed text in place.
        EXPECT_EQ(messages.shown[0].text, c.expected);
        EXPECT_EQ(messages.shown[0].caption, "");
        EXPECT_EQ(messages.shown[0].icon, platform::Icon::None);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.Result().isEmpty());
        EXPECT_EQ(d.Edit(c.id)->text(), c.text); // the input is kept
        // A disabled box cannot take the focus (checks 9 to 11 in CBR mode).
        if (c.expected != kFailed && d.Edit(c.id)->isEnabled()) {
            EXPECT_EQ(d.focusWidget(), d.Edit(c.id));
        }
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    }
}

// Every field is typed or chosen as a user would, and the file is then read back value by value.
TEST_F(ProfileDialog, TypedValuesReachTheFileByTheEntriesTexts) {
    dlg.Edit(P::IDC_NAME)->setText("Clip A");
    dlg.Edit(P::IDC_DESCRIPTION)->setText("for the web");
    // 29.97 is stored as 29, as shown by the frame rate read back below.
    dlg.Edit(P::IDC_FRAME_RATE)->setText("29.97");
    dlg.Edit(P::IDC_WIDTH)->setText("480");
    dlg.Edit(P::IDC_HEIGHT)->setText("360");
    // The trailing " bps" is accepted: the file holds 640000.
    dlg.Edit(P::IDC_BITRATE)->setText("640000 bps");
    dlg.Edit(P::IDC_KEY_FRAME)->setText("3");
    Choose(P::IDC_VIDEO_CODEC, 1);
    Choose(P::IDC_MODE, P::kVbrConstrained);
    dlg.Edit(P::IDC_MAX_BITRATE)->setText("900000");
    Choose(P::IDC_AUDIO_FORMAT, 0);
    // The language is chosen by text. The file stores its index in the combo, which is why the
    // check below maps that index back to "fr-fr".
    dlg.Combo(P::IDC_LANGUAGE)->setCurrentText("fr-fr");
    Click(P::IDC_VIDEO_SMPTE);
    MessageRecorder messages;
    Click(P::IDOK);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The success text names the file as the profile name plus ".prx".
    EXPECT_EQ(messages.shown[0].text,
              "The new WMV profile 'Clip A.prx' is created successfully! It will be saved in "
              "'WMVFiles' folder which is located in your installation path of Quintrel. "
              "Programme will also load your new custom profile automatically later.");
    ASSERT_EQ(dlg.Result(), dir.path() + "/Clip A.prx");
    const fennick::PrxProfile p = Read(dlg.Result());
    EXPECT_EQ(p.name, "Clip A");
    EXPECT_EQ(p.description, "for the web");
    ASSERT_TRUE(p.video && p.audio);
    EXPECT_EQ(p.video->codec, "WMV1");
    EXPECT_EQ(p.video->frameRate, 29);
    EXPECT_EQ(p.video->width, 480);
    EXPECT_EQ(p.video->height, 360);
    EXPECT_EQ(p.video->bitrate, 640000);
    EXPECT_EQ(p.video->keyFrameInterval, 3);
    EXPECT_EQ(p.video->mode, P::kVbrConstrained);
    EXPECT_EQ(p.video->maxBitrate, 900000);
    EXPECT_TRUE(p.video->smpte);
    // Audio format 0's bitrate and sample rate come from the same format table the control lists.
    EXPECT_EQ(p.audio->bitrate, fennick::PrxAudioFormats()[0].bitrate);
    EXPECT_EQ(p.audio->sampleRate, fennick::PrxAudioFormats()[0].sampleRate);
    EXPECT_EQ(dlg.Combo(P::IDC_LANGUAGE)->itemText(p.video->language), "fr-fr");
    // The audio stream carries the same language index as the video stream.
    EXPECT_EQ(p.audio->language, p.video->language);
}

// After a refused save the dialog's current state is what the next save
// writes: a stream turned off meanwhile is not in the file.
TEST_F(ProfileDialog, ASaveAfterARefusedOneHoldsExactlyWhatTheDialogShows) {
    // The colon name passes every dialog check and is refused only by the save, so the one message
    // is the generic failure.
    MessageRecorder messages;
    dlg.Edit(P::IDC_NAME)->setText("a:b"); // no file can have that name
    Click(P::IDOK);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Create WMV profile failed! Please check your settings carefully.");
    EXPECT_TRUE(dlg.Result().isEmpty());

    // Turning audio off after the refused save must reach the next save. The file then holds the
    // video stream alone, with nothing from the failed attempt.
    Click(P::IDC_USE_AUDIO);
    ASSERT_FALSE(qobject_cast<QCheckBox*>(dlg.Control(P::IDC_USE_AUDIO))->isChecked());
    dlg.Edit(P::IDC_NAME)->setText("Video only");
    Click(P::IDOK);
    ASSERT_EQ(dlg.Result(), dir.path() + "/Video only.prx");
    const fennick::PrxProfile p = Read(dlg.Result());
    EXPECT_TRUE(p.video);
    EXPECT_FALSE(p.audio);
}

// The settings dialog's create button opens the creator; its profile becomes
// the task's custom profile with the WMV format.
TEST_F(ProfileDialog, CreateButtonFillsTheCustomProfile) {
    QTemporaryDir work;
    const QString clip = work.path() + "/clip.avi";
    MakeVideo(clip, 1);
    CFennick media;
    ASSERT_EQ(media.Create(), automation::S_OK);
    VideoTaskTable table;
    QStringList none;
    AddingDialog<D> settings(media, table, none);
    FileAnswers answers{clip};
    settings.OnInitDialog();
    settings.show();
    ASSERT_TRUE(settings.Control(D::IDC_CREATE_PROFILE)->isEnabled());

    // The callback receives the dialog the create button opens and asserts that it is the profile
    // creator. The run counter makes the first press exit and the second one create a profile.
    DialogScript script;
    QString created;
    int runs = 0;
    script.other = [&](QDialog& d) {
        auto* creator = qobject_cast<P*>(&d);
        ASSERT_TRUE(creator);
        ++runs;
        if (runs == 1) { // Exit: nothing changes
            creator->OnExit();
            return;
        }
        // The folder is redirected so the new profile lands in this test's temporary folder.
        creator->SetProfileFolder(work.path());
        creator->Edit(P::IDC_NAME)->setText("Made");
        // Absorbs the creator's success message so that no message box appears.
        MessageRecorder messages;
        creator->OnOK();
        created = creator->Result();
    };
    QTest::mouseClick(settings.Control(D::IDC_CREATE_PROFILE), Qt::LeftButton);
    // After Exit the task keeps its AVI format and an empty profile path.
    EXPECT_EQ(settings.Combo(D::IDC_FORMAT)->currentIndex(), kVideoAvi);
    EXPECT_TRUE(settings.Edit(D::IDC_PROFILE_FILE)->text().isEmpty());
    QTest::mouseClick(settings.Control(D::IDC_CREATE_PROFILE), Qt::LeftButton);
    ASSERT_EQ(created, work.path() + "/Made.prx");
    // The created file becomes the profile path, and the format switches to WMV. The WMV quality
    // combo and the width box are then disabled while the profile browse button is enabled.
    EXPECT_EQ(settings.Edit(D::IDC_PROFILE_FILE)->text(), created);
    EXPECT_EQ(settings.Combo(D::IDC_FORMAT)->currentIndex(), kVideoWmv);
    EXPECT_FALSE(settings.Combo(D::IDC_WMV_QUALITY)->isEnabled());
    EXPECT_TRUE(settings.Control(D::IDC_BROWSE_PROFILE)->isEnabled());
    EXPECT_FALSE(settings.Control(D::IDC_WIDTH)->isEnabled());
}

// Profiles go to the per-user data folder when the program's is not
// writable, and the chooser opens where they are.
TEST(ProfileFolder, PerUserWhenTheProgramFolderIsReadOnly) {
    QTemporaryDir install, data;
    // The old value is saved so the environment can be restored at the end, including the case
    // where it was unset.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    platform::SetInstallDirForTesting(install.path());
    // While the install folder is writable, profiles go to its WMVFiles folder.
    EXPECT_EQ(platform::UserProfileDir(), install.path() + "/WMVFiles");
    QFile::setPermissions(install.path() + "/WMVFiles", QFile::ReadOwner | QFile::ExeOwner);
    // The per-user fallback is checked only when the folder really became read-only, which does
    // not happen for root.
    const bool readOnly = !QFileInfo(install.path() + "/WMVFiles").isWritable();
    if (readOnly) { // (as root every folder is writable)
        EXPECT_EQ(platform::UserProfileDir(), data.path() + "/Quintrel/WMVFiles");
    }
    // Write permission is restored so that QTemporaryDir can delete the folder.
    QFile::setPermissions(install.path() + "/WMVFiles",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::SetInstallDirForTesting({});
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

// ---- what a profile changes in a run ---------------------------------------------------------

struct Measured {
    // Zero in every field means that ffprobe failed or found no such stream.
    int width = 0, height = 0, frames = 0;
    double duration = 0, videoBps = 0;
    int sampleRate = 0, channels = 0, audioStreams = 0, videoStreams = 0;
    int longestGop = 0;
    QString vcodec, acodec;
};

// The first ffprobe pass reads the format and streams as JSON. With -count_frames, nb_read_frames
// holds the decoded frame count. If several streams of a type exist, the last one's fields win.
Measured Measure(const QString& path) {
    Measured m;
    QString out;
    if (RunProgram(
            "ffprobe",
            {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path},
            &out) != 0)
        return m;
    const QJsonObject root = QJsonDocument::fromJson(out.toUtf8()).object();
    // ffprobe gives duration, sample_rate and nb_read_frames as JSON strings, so they are
    // converted from text. Width, height and channels are plain numbers.
    m.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (s["codec_type"] == "video") {
            ++m.videoStreams;
            m.vcodec = s["codec_name"].toString();
            m.width = s["width"].toInt();
            m.height = s["height"].toInt();
            m.frames = s["nb_read_frames"].toString().toInt();
        } else if (s["codec_type"] == "audio") {
            ++m.audioStreams;
            m.acodec = s["codec_name"].toString();
            m.sampleRate = s["sample_rate"].toString().toInt();
            m.channels = s["channels"].toInt();
        }
    }
    // Without a video stream there are no video packets, so the bitrate and keyframe pass is
    // skipped.
    if (m.videoStreams == 0)
        return m;
    // The second pass lists one "size,flags" line per video packet.
    RunProgram("ffprobe",
               {"-v", "error", "-select_streams", "v", "-show_entries", "packet=size,flags", "-of",
                "csv=p=0", path},
               &out);
    qint64 bytes = 0;
    int run = 0;
    // run counts packets since the last keyframe and is reset to 0 on a K flag, then incremented,
    // so a keyframe counts as 1. For flags K,_,_,K,_ the runs are 1,2,3,1,2 and longestGop is 3.
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(',');
        bytes += f.value(0).toLongLong();
        if (f.value(1).startsWith('K'))
            run = 0;
        m.longestGop = std::max(m.longestGop, ++run);
    }
    // Total video bits over the container duration: for example, 750000 bytes over 30 s gives
    // 200000 bps. A zero duration yields 0 instead of a division by zero.
    m.videoBps = m.duration > 0 ? bytes * 8 / m.duration : 0;
    return m;
}

// Pumps events for at most 240 s, waiting up to 50 ms per pass, and reports whether the run ended.
// A timeout therefore fails the assertion in Run.
bool WaitForRunEnd(CVideoPage& page) {
    QElapsedTimer t;
    t.start();
    while (page.IsRunning() && t.elapsed() < 240000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !page.IsRunning();
}

class ProfileRun : public ::testing::Test {
protected:
    // Each test gets its own install folder and output folder under the temporary folder. TearDown
    // clears the install folder override again.
    void SetUp() override {
        UseProfileCreator();
        out = work.path() + "/out";
        QDir().mkpath(out);
        platform::SetInstallDirForTesting(work.path());
    }
    void TearDown() override { platform::SetInstallDirForTesting({}); }

    // A grainy picture (no frame codes in a few bytes) with a stereo tone.
    QString Source(const QString& name, double seconds) {
        // The noise filter changes every frame (allf=t), so the encoder must really spend the
        // target bitrate. The source is 640x480 at 25 fps with a 440 Hz tone at 48000 Hz,
        // converted to stereo.
        const QString path = work.path() + "/" + name;
        const QString d = QString::number(seconds);
        EXPECT_EQ(RunProgram("ffmpeg", {"-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=s=640x480:r=25:d=" + d + ",noise=alls=40:allf=t",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=f=440:r=48000:d=" + d,
                                        "-ac",
                                        "2",
                                        "-c:v",
                                        "mpeg4",
                                        "-q:v",
                                        "3",
                                        "-c:a",
                                        "pcm_s16le",
                                        path}),
                  0);
        return path;
    }
    // Adds a WMV task whose profile is made in the creator by fill, or
    // chosen as profileFile when one is given.
    void AddWmv(CVideoPage& page, const QString& source, const std::function<void(P&)>& fill,
                const QString& profileFile = {}) {
        FileAnswers answers{source};
        DialogScript script;
        // Without a profile file, the create button opens the creator. Otherwise WMV is selected,
        // OnFormatChanged is called by hand because setCurrentIndex is not a user choice, and the
        // browse handler picks profileFile.
        script.settings = [&](D& d) {
            if (profileFile.isEmpty()) {
                QTest::mouseClick(d.Control(D::IDC_CREATE_PROFILE), Qt::LeftButton);
            } else {
                d.Combo(D::IDC_FORMAT)->setCurrentIndex(kVideoWmv);
                d.OnFormatChanged();
                FileAnswers chosen{profileFile};
                d.OnBrowseProfile();
            }
            d.OnOK();
        };
        // Runs only when the creator opens. The creator must accept, which means the filled values
        // passed every check and the save.
        script.other = [&](QDialog& d) {
            P* creator = qobject_cast<P*>(&d);
            ASSERT_TRUE(creator);
            fill(*creator);
            MessageRecorder messages;
            creator->OnOK();
            ASSERT_EQ(creator->result(), QDialog::Accepted);
        };
        // The task count must grow by exactly one, proving the add went through with the scripted
        // answers.
        const int before = page.Tasks().SlotCount();
        page.OnAddFile();
        ASSERT_EQ(page.Tasks().SlotCount(), before + 1);
    }
    // The output folder is set before starting, because every task writes into it.
    void Run(CVideoPage& page) {
        page.OutputEdit()->setText(out);
        page.OnStart();
        ASSERT_TRUE(WaitForRunEnd(page));
    }

    QTemporaryDir work;
    QString out;
};

// Captures by value, because the filler is stored in a std::function and runs later inside the
// dialog callback, after this call's arguments are gone.
std::function<void(P&)> Profile(const QString& name, int width, int height, const QString& fps,
                                int bitrate, int keyFrames, int audioFormat, bool video = true,
                                bool audio = true) {
    return [=](P& p) {
        p.Edit(P::IDC_NAME)->setText(name);
        p.Edit(P::IDC_WIDTH)->setText(QString::number(width));
        p.Edit(P::IDC_HEIGHT)->setText(QString::number(height));
        p.Edit(P::IDC_FRAME_RATE)->setText(fps);
        p.Edit(P::IDC_BITRATE)->setText(QString::number(bitrate));
        p.Edit(P::IDC_KEY_FRAME)->setText(QString::number(keyFrames));
        p.Combo(P::IDC_AUDIO_FORMAT)->setCurrentIndex(audioFormat);
        p.Check(P::IDC_USE_VIDEO)->setChecked(video);
        p.OnVideoStream();
        p.Check(P::IDC_USE_AUDIO)->setChecked(audio);
        p.OnAudioStream();
    };
}

TEST_F(ProfileRun, TwoCreatedProfilesWriteWhatTheySay) {
    const QString a = Source("a.avi", 30);
    // Copies give four tasks distinct source names and so the distinct outputs a(NEW).WMV to
    // d(NEW).WMV.
    QFile::copy(a, work.path() + "/b.avi");
    QFile::copy(a, work.path() + "/c.avi");
    QFile::copy(a, work.path() + "/d.avi");
    const auto& formats = fennick::PrxAudioFormats();
    // The assertion guards the assumption that format index 4 is mono.
    const int mono = 4; // 32 kbps, 22050 Hz, mono
    ASSERT_EQ(formats[mono].channels, 1);
    CVideoPage page;
    AddWmv(page, a, Profile("Small", 320, 240, "15", 200000, 2, mono));
    AddWmv(page, work.path() + "/b.avi", Profile("Large", 480, 360, "29.97", 600000, 4, 29));
    AddWmv(page, work.path() + "/c.avi",
           Profile("Picture", 320, 240, "25", 300000, 6, 29, true, false));
    AddWmv(page, work.path() + "/d.avi",
           Profile("Sound", 320, 240, "25", 300000, 6, 29, false, true));
    // Both recorders stay alive across the run so that the end-of-run message and any shell open
    // are captured instead of shown.
    MessageRecorder messages;
    ShellRecorder shell;
    Run(page);
    ASSERT_EQ(FilesIn(out), (QStringList{"a(NEW).WMV", "b(NEW).WMV", "c(NEW).WMV", "d(NEW).WMV"}));

    // gop is the key frame interval in seconds times the stored frame rate: 2 × 15 = 30, and 4 ×
    // 29 = 116, since the typed 29.97 is stored as 29.
    const struct {
        const char* file;
        int width, height, fps, bitrate, gop, sampleRate, channels;
    } expected[] = {
        {"a(NEW).WMV", 320, 240, 15, 200000, 30, formats[mono].sampleRate, 1},
        {"b(NEW).WMV", 480, 360, 29, 600000, 116, 44100, 2},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const Measured m = Measure(out + "/" + e.file);
        EXPECT_EQ(m.vcodec, "wmv2");
        EXPECT_EQ(m.acodec, "wmav2");
        EXPECT_EQ(m.width, e.width);
        EXPECT_EQ(m.height, e.height);
        // 30 seconds of pictures at the stored rate, give or take one second's worth: 450 ± 15 for
        // a.
        EXPECT_NEAR(m.frames, 30 * e.fps, e.fps); // within a second's pictures
        // The measured bitrate may differ from the profile's by up to 15%.
        EXPECT_NEAR(m.videoBps, e.bitrate, e.bitrate * 0.15) << m.videoBps;
        EXPECT_EQ(m.longestGop, e.gop);
        EXPECT_EQ(m.sampleRate, e.sampleRate);
        EXPECT_EQ(m.channels, e.channels);
    }
    // c keeps only its video stream. d keeps only its audio stream, with format 29's 44100 Hz.
    const Measured picture = Measure(out + "/c(NEW).WMV");
    EXPECT_EQ(picture.videoStreams, 1);
    EXPECT_EQ(picture.audioStreams, 0);
    const Measured sound = Measure(out + "/d(NEW).WMV");
    EXPECT_EQ(sound.videoStreams, 0);
    EXPECT_EQ(sound.audioStreams, 1);
    EXPECT_EQ(sound.sampleRate, 44100);
}

TEST_F(ProfileRun, DamagedProfilesFailTheirTaskWithAReason) {
    const QString source = Source("src.avi", 1);
    // A valid single-video profile. Each bad case below is this text with one attribute removed or
    // changed, or else unrelated text.
    const auto& good = QStringLiteral(
        R"(<profile version="1" name="x" description=""><video codec="WMV2" bitrate="100000" )"
        R"(quality="100" width="320" height="240" framerate="30" keyframeinterval="6" )"
        R"(buffer="3000" mode="0" vbrquality="0" maxbitrate="1000000" maxbuffer="3000" )"
        R"(smpte="0" language="0"/></profile>)");
    const struct {
        const char* name;
        QString text;
        const char* reason;
    } bad[] = {
        {"text", "just some words", "is not a WMV profile"},
        {"cut", good.left(60), "is not a WMV profile"},
        {"nobitrate", QString(good).replace(R"(bitrate="100000" )", ""), "\"bitrate\""},
        {"negative", QString(good).replace(R"(width="320")", R"(width="-320")"), "width"},
        {"huge", QString(good).replace(R"(bitrate="100000")", R"(bitrate="1e300")"), "bitrate"},
        {"zero", QString(good).replace(R"(width="320" height="240")", R"(width="0" height="0")"),
         "width"},
        {"codec", QString(good).replace("WMV2", "H264"), "unknown codec \"H264\""},
        {"empty", "<profile name=\"x\"></profile>", "no stream"},
    };
    CVideoPage page;
    for (const auto& b : bad) {
        // Each case gets its own profile and its own source copy, so its line in the summary can
        // be found by its source path.
        const QString prx = work.path() + "/" + b.name + ".prx";
        QFile f(prx);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.text.toUtf8());
        f.close();
        const QString copy = work.path() + "/" + b.name + ".avi";
        QFile::copy(source, copy);
        // The empty filler is never called, since a profile file is given and the creator is not
        // opened.
        AddWmv(page, copy, {}, prx);
    }
    MessageRecorder messages;
    ShellRecorder shell;
    Run(page);
    // No damaged profile may produce any output file.
    EXPECT_TRUE(FilesIn(out).isEmpty()) << FilesIn(out).join(' ').toStdString();
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString summary = messages.shown[0].text;
    for (const auto& b : bad) {
        // Finds the "path.avi: " line of each task in the single summary and checks that the rest
        // of that line names the reason.
        const QString line = work.path() + "/" + b.name + ".avi: ";
        const qsizetype at = summary.indexOf(line);
        ASSERT_GE(at, 0) << b.name << "\n" << summary.toStdString();
        const QString rest = summary.mid(at + line.size()).section('\n', 0, 0);
        EXPECT_TRUE(rest.contains(QLatin1String(b.reason))) << b.name << ": " << rest.toStdString();
    }
    // With nothing written, the run opens nothing in the shell.
    EXPECT_TRUE(shell.opened.isEmpty());
}

} // namespace
