/*
 * Runs a dialog that collects a WMV profile's settings, validates them and has a profile-creator
 * component write the profile file. The constructor lays out the boxes and wires the signals.
 * DoModal starts the component through host_ once, then OnInitDialog fills the lists from editor_
 * and sets defaults before the dialog runs. The stream, codec and mode handlers keep each box's
 * enabled state in line with the checkboxes, the codec and the mode. OnOK validates, adds the
 * chosen streams to editor_ and saves under folder_; result_ gets the saved path only just before
 * accept, and OnExit clears it.
 */
#include "video/CProfileCreatorDlg.h"
#include "platform/widgets/DialogRunner.h"

#include "batch/Numbers.h"
#include "components/profilecreator/ids/ProfileCreatorIds.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "toolkit/Controls.h"
#include "toolkit/Look.h"
#include "video/VideoDialogParts.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using videodlg::GroupGrid;
using videodlg::Name;

namespace {

// Qt's toStdString gives UTF-8, so names and paths reach the editor in that encoding.
std::string Std(const QString& s) {
    return s.toStdString();
}

// The integer reading of a box that the checks have bounded to a 16-bit
// range.
short Short(const QLineEdit* e) {
    // Example: an audio buffer of "100000" passes its 1–100000 check, is clamped here and travels
    // as 32767.
    return static_cast<short>(std::clamp(LeadingInteger(e->text()), -32768, 32767));
}

} // namespace

// editor_ is built over host_, whose component is created later in CreateControl, so the editor
// cannot be used before DoModal has run CreateControl successfully.
CProfileCreatorDlg::CProfileCreatorDlg(QWidget* parent) : QDialog(parent), editor_(host_) {
    // Combo, Edit, Check and Control find children by the decimal text of their id; the dialog
    // takes its own id the same way.
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("CProfileCreatorDlg", "WMV Profile Creator"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    auto* top = new QVBoxLayout(this);
    auto* profile = new QGridLayout;
    top->addLayout(profile);

    // Adds a label in the given cell and makes the box its buddy, so the label's '&' mnemonic
    // moves focus to that box.
    const auto label = [&](const QString& text, QWidget* buddy, QGridLayout* grid, int row,
                           int column) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, column);
    };
    // Places the label at (row, column) and the edit one column to its right, then returns the
    // edit so it can be stored in a member.
    const auto edit = [&](int id, const QString& text, const QString& accessible, QGridLayout* grid,
                          int row, int column) {
        QLineEdit* e = toolkit::FramedEdit(this);
        Name(e, id, accessible);
        label(text, e, grid, row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    // Like edit, but the combo spans span columns from column + 1. The video group uses 3 so codec
    // and mode reach across both label/edit pairs.
    const auto combo = [&](int id, const QString& text, const QString& accessible,
                           QGridLayout* grid, int row, int column, int span) {
        QComboBox* c = toolkit::FlatCombo(this);
        Name(c, id, accessible);
        label(text, c, grid, row, column);
        grid->addWidget(c, row, column + 1, 1, span);
        return c;
    };
    // The accessible name is the label without its mnemonic marker: "Use a &video stream" gives
    // "Use a video stream".
    const auto check = [&](int id, const QString& text) {
        auto* c = new QCheckBox(text, this);
        Name(c, id, QString(text).remove(QLatin1Char('&')));
        return c;
    };

    name_ = edit(IDC_NAME, QCoreApplication::translate("CProfileCreatorDlg", "Profile &name:"), QCoreApplication::translate("CProfileCreatorDlg", "Profile name"),
                 profile, 0, 0);
    description_ = edit(IDC_DESCRIPTION, QCoreApplication::translate("CProfileCreatorDlg", "&Description:"),
                        QCoreApplication::translate("CProfileCreatorDlg", "Description"), profile, 1, 0);
    language_ = combo(IDC_LANGUAGE, QCoreApplication::translate("CProfileCreatorDlg", "&Language:"), QCoreApplication::translate("CProfileCreatorDlg", "Language"),
                      profile, 2, 0, 1);
    profile->setColumnStretch(1, 1);

    // Video stream.
    QGroupBox* video = toolkit::GroupBox(QCoreApplication::translate("CProfileCreatorDlg", "Video stream"), this);
    auto* vg = GroupGrid(video, this);
    useVideo_ = check(IDC_USE_VIDEO, QCoreApplication::translate("CProfileCreatorDlg", "Use a &video stream"));
    // The checkbox spans all four columns of the two label/edit pairs below it.
    vg->addWidget(useVideo_, 0, 0, 1, 4);
    videoCodec_ = combo(IDC_VIDEO_CODEC, QCoreApplication::translate("CProfileCreatorDlg", "Video &codec:"),
                        QCoreApplication::translate("CProfileCreatorDlg", "Video codec"), vg, 1, 0, 3);
    bitrate_ = edit(IDC_BITRATE, QCoreApplication::translate("CProfileCreatorDlg", "&Bitrate (bps):"),
                    QCoreApplication::translate("CProfileCreatorDlg", "Video bitrate (bits per second)"), vg, 2, 0);
    quality_ =
        edit(IDC_QUALITY, QCoreApplication::translate("CProfileCreatorDlg", "&Quality:"), QCoreApplication::translate("CProfileCreatorDlg", "Video quality"), vg, 2, 2);
    width_ = edit(IDC_WIDTH, QCoreApplication::translate("CProfileCreatorDlg", "&Width:"), QCoreApplication::translate("CProfileCreatorDlg", "Width (pixels)"), vg, 3, 0);
    height_ =
        edit(IDC_HEIGHT, QCoreApplication::translate("CProfileCreatorDlg", "&Height:"), QCoreApplication::translate("CProfileCreatorDlg", "Height (pixels)"), vg, 3, 2);
    frameRate_ = edit(IDC_FRAME_RATE, QCoreApplication::translate("CProfileCreatorDlg", "&Frame rate:"),
                      QCoreApplication::translate("CProfileCreatorDlg", "Frame rate (frames per second)"), vg, 4, 0);
    keyFrame_ = edit(IDC_KEY_FRAME, QCoreApplication::translate("CProfileCreatorDlg", "&Key frame every (s):"),
                     QCoreApplication::translate("CProfileCreatorDlg", "Key frame interval (seconds)"), vg, 4, 2);
    buffer_ = edit(IDC_BUFFER, QCoreApplication::translate("CProfileCreatorDlg", "B&uffer (ms):"),
                   QCoreApplication::translate("CProfileCreatorDlg", "Video buffer size (milliseconds)"), vg, 5, 0);
    mode_ = combo(IDC_MODE, QCoreApplication::translate("CProfileCreatorDlg", "&Mode:"), QCoreApplication::translate("CProfileCreatorDlg", "Encoding mode"), vg, 6, 0, 3);
    vbrQuality_ = edit(IDC_VBR_QUALITY, QCoreApplication::translate("CProfileCreatorDlg", "VB&R quality:"),
                       QCoreApplication::translate("CProfileCreatorDlg", "VBR quality"), vg, 7, 0);
    maxBuffer_ = edit(IDC_MAX_BUFFER, QCoreApplication::translate("CProfileCreatorDlg", "Max bu&ffer (ms):"),
                      QCoreApplication::translate("CProfileCreatorDlg", "Maximum video buffer size (milliseconds)"), vg, 7, 2);
    maxBitrate_ = edit(IDC_MAX_BITRATE, QCoreApplication::translate("CProfileCreatorDlg", "Max bi&trate (bps):"),
                       QCoreApplication::translate("CProfileCreatorDlg", "Maximum video bitrate (bits per second)"), vg, 8, 0);
    videoSmpte_ = check(IDC_VIDEO_SMPTE, QCoreApplication::translate("CProfileCreatorDlg", "&SMPTE time code for video"));
    vg->addWidget(videoSmpte_, 9, 0, 1, 4);
    // Columns 1 and 3 hold the edits, so only they grow when the dialog widens; the label columns
    // keep their width.
    vg->setColumnStretch(1, 1);
    vg->setColumnStretch(3, 1);
    top->addWidget(video);

    // Audio stream.
    QGroupBox* audio = toolkit::GroupBox(QCoreApplication::translate("CProfileCreatorDlg", "Audio stream"), this);
    auto* ag = GroupGrid(audio, this);
    useAudio_ = check(IDC_USE_AUDIO, QCoreApplication::translate("CProfileCreatorDlg", "Use an &audio stream"));
    ag->addWidget(useAudio_, 0, 0, 1, 2);
    audioCodec_ = combo(IDC_AUDIO_CODEC, QCoreApplication::translate("CProfileCreatorDlg", "Audio c&odec:"),
                        QCoreApplication::translate("CProfileCreatorDlg", "Audio codec"), ag, 1, 0, 1);
    audioFormat_ = combo(IDC_AUDIO_FORMAT, QCoreApplication::translate("CProfileCreatorDlg", "Audio fo&rmat:"),
                         QCoreApplication::translate("CProfileCreatorDlg", "Audio format"), ag, 2, 0, 1);
    audioBuffer_ = edit(IDC_AUDIO_BUFFER, QCoreApplication::translate("CProfileCreatorDlg", "Audio buff&er (ms):"),
                        QCoreApplication::translate("CProfileCreatorDlg", "Audio buffer size (milliseconds)"), ag, 3, 0);
    audioSmpte_ = check(IDC_AUDIO_SMPTE, QCoreApplication::translate("CProfileCreatorDlg", "SMPTE time code for aud&io"));
    ag->addWidget(audioSmpte_, 4, 0, 1, 2);
    ag->setColumnStretch(1, 1);
    top->addWidget(audio);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = toolkit::FlatButton(QIcon(), QCoreApplication::translate("CProfileCreatorDlg", "OK"), 0, this);
    ok_->setDefault(true);
    Name(ok_, IDOK, QCoreApplication::translate("CProfileCreatorDlg", "Create the profile"));
    exit_ = toolkit::FlatButton(QIcon(), QCoreApplication::translate("CProfileCreatorDlg", "E&xit"), 0, this);
    Name(exit_, IDC_EXIT, QCoreApplication::translate("CProfileCreatorDlg", "Exit"));
    buttons->addWidget(ok_);
    buttons->addWidget(exit_);
    top->addLayout(buttons);

    // clicked and activated fire only on user action, not on the programmatic setChecked and
    // setCurrentIndex in OnInitDialog. That is why OnInitDialog calls the handlers itself.
    connect(useVideo_, &QCheckBox::clicked, this, &CProfileCreatorDlg::OnVideoStream);
    connect(useAudio_, &QCheckBox::clicked, this, &CProfileCreatorDlg::OnAudioStream);
    connect(videoCodec_, &QComboBox::activated, this, &CProfileCreatorDlg::OnVideoCodecChanged);
    connect(mode_, &QComboBox::activated, this, &CProfileCreatorDlg::OnModeChanged);
    connect(ok_, &QPushButton::clicked, this, &CProfileCreatorDlg::OnOK);
    connect(exit_, &QPushButton::clicked, this, &CProfileCreatorDlg::OnExit);
}

// Each lookup returns null when no child of that type has that id as its name.
QComboBox* CProfileCreatorDlg::Combo(int id) const {
    return findChild<QComboBox*>(QString::number(id));
}
QLineEdit* CProfileCreatorDlg::Edit(int id) const {
    return findChild<QLineEdit*>(QString::number(id));
}
QCheckBox* CProfileCreatorDlg::Check(int id) const {
    return findChild<QCheckBox*>(QString::number(id));
}
QWidget* CProfileCreatorDlg::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

// The component is created once per dialog; later calls return S_OK without creating it again.
automation::HRESULT CProfileCreatorDlg::CreateControl() {
    if (host_.IsCreated())
        return automation::S_OK;
    return host_.Create(profilecreator::CLSID_ProfileCreator);
}

// result_ is cleared first, so a run that fails to start or is cancelled reports no path.
int CProfileCreatorDlg::DoModal() {
    result_.clear();
    if (automation::Failed(CreateControl())) {
        platform::messages().Show(
            QCoreApplication::translate("CProfileCreatorDlg", "The WMV profile creator cannot be started: its component "
                           "(libProfileCreator.so) is not registered."),
            QString(), platform::Icon::Error);
        // OnInitDialog is skipped here, so the lists stay unfilled whenever the component is
        // missing.
        return QDialog::Rejected;
    }
    OnInitDialog();
    return platform::RunDialog(*this);
}

void CProfileCreatorDlg::OnInitDialog() {
    result_.clear();
    // Keeps a folder that was already set and only falls back to the user's profile directory when
    // none is set.
    if (folder_.isEmpty())
        folder_ = platform::UserProfileDir();

    // 1. Modes, with the rate-bound boxes off.
    mode_->clear();
    mode_->addItems({QCoreApplication::translate("CProfileCreatorDlg", "CBR Mode"), QCoreApplication::translate("CProfileCreatorDlg", "VBR Quality"),
                     QCoreApplication::translate("CProfileCreatorDlg", "VBR Constrained"), QCoreApplication::translate("CProfileCreatorDlg", "VBR UnConstrained")});
    // kCbr and the other mode constants are indexes into these four entries. The three mode-bound
    // boxes start disabled, matching CBR.
    mode_->setCurrentIndex(kCbr);
    vbrQuality_->setEnabled(false);
    maxBuffer_->setEnabled(false);
    maxBitrate_->setEnabled(false);

    // 2. The control's lists, in its order.
    const auto fill = [](QComboBox* box, const CWMVProfileList& list) {
        box->clear();
        for (short i = 0, n = list.GetCount(); i < n; ++i)
            box->addItem(QString::fromStdString(list.NameAt(i)));
    };
    fill(audioCodec_, editor_.GetAudioCodecs());
    audioCodec_->setCurrentIndex(audioCodec_->count() > 0 ? 0 : -1);
    fill(audioFormat_, editor_.GetAudioFormats());
    // The default format is chosen only if the list is long enough; otherwise the combo has no
    // selection (-1).
    audioFormat_->setCurrentIndex(audioFormat_->count() > kDefaultAudioFormat ? kDefaultAudioFormat
                                                                              : -1);
    fill(videoCodec_, editor_.GetVideoCodecs());
    videoCodec_->setCurrentIndex(videoCodec_->count() > 0 ? 0 : -1);
    fill(language_, editor_.GetLanguages());
    int language = -1;
    // No break: when several entries contain "en-us", the last one is selected. Without any match
    // the first entry is used, and an empty list gets -1.
    for (int i = 0; i < language_->count(); ++i)
        if (language_->itemText(i).contains(QLatin1String("en-us")))
            language = i;
    language_->setCurrentIndex(language >= 0 ? language : (language_->count() > 0 ? 0 : -1));

    // 3. Defaults.
    name_->setText(QStringLiteral("MyProfile"));
    description_->clear();
    bitrate_->setText(QStringLiteral("100000"));
    quality_->setText(QStringLiteral("100"));
    width_->setText(QStringLiteral("320"));
    height_->setText(QStringLiteral("240"));
    frameRate_->setText(QStringLiteral("30"));
    buffer_->setText(QStringLiteral("3000"));
    keyFrame_->setText(QStringLiteral("6"));
    vbrQuality_->setText(QStringLiteral("90"));
    maxBuffer_->setText(QStringLiteral("10000"));
    maxBitrate_->setText(QStringLiteral("1000000"));
    videoSmpte_->setChecked(false);
    audioBuffer_->setText(QStringLiteral("3000"));
    audioSmpte_->setChecked(false);

    // 4, 5.
    useVideo_->setChecked(true);
    setWindowTitle(QCoreApplication::translate("CProfileCreatorDlg", "WMV Profile Creator"));
    // The order matters. OnVideoStream enables every video box, including the three mode-bound
    // ones, and then OnModeChanged disables them again for CBR. OnVideoCodecChanged runs last so
    // that mode_ ends up enabled only if the first codec allows VBR.
    OnVideoStream();
    useAudio_->setChecked(true);
    OnAudioStream();
    OnVideoCodecChanged();
}

void CProfileCreatorDlg::OnVideoStream() {
    const bool on = useVideo_->isChecked();
    // The same box list as OnOK's checks. The mode-bound boxes are enabled here and then narrowed
    // by OnModeChanged.
    for (QWidget* w : std::initializer_list<QWidget*>{
             videoCodec_, bitrate_, quality_, width_, height_, frameRate_, buffer_, keyFrame_,
             mode_, vbrQuality_, maxBuffer_, maxBitrate_, videoSmpte_})
        w->setEnabled(on);
    // When video is off, every box stays disabled and the mode is not consulted.
    if (on)
        OnModeChanged();
}

void CProfileCreatorDlg::OnAudioStream() {
    const bool on = useAudio_->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{audioCodec_, audioFormat_, audioBuffer_, audioSmpte_})
        w->setEnabled(on);
}

void CProfileCreatorDlg::OnVideoCodecChanged() {
    // An empty codec list gives currentIndex -1, which is passed on as -1.
    mode_->setEnabled(editor_.CodecAllowsVbr(static_cast<short>(videoCodec_->currentIndex())));
    OnModeChanged();
}

void CProfileCreatorDlg::OnModeChanged() {
    // CBR and "VBR UnConstrained" enable none of the three boxes. "VBR Quality" enables only the
    // quality box, and "VBR Constrained" enables both maximums.
    const int mode = mode_->currentIndex();
    vbrQuality_->setEnabled(mode == kVbrQuality);
    maxBuffer_->setEnabled(mode == kVbrConstrained);
    maxBitrate_->setEnabled(mode == kVbrConstrained);
}

// Shows the message and moves focus to the offending box so the user can correct it. The return
// value is always false.
bool CProfileCreatorDlg::Refuse(QWidget* box, const QString& message) {
    platform::messages().Show(message, QString(), platform::Icon::None);
    box->setFocus();
    return false;
}

void CProfileCreatorDlg::OnOK() {
    // Bounds are inclusive, and the box is read through LeadingInteger, the same reading later
    // passed to the editor.
    const auto outside = [](const QLineEdit* e, long lo, long hi) {
        const long v = LeadingInteger(e->text());
        return v < lo || v > hi;
    };
    if (name_->text().isEmpty()) {
        Refuse(name_, QCoreApplication::translate("CProfileCreatorDlg", "Please specify a profile name."));
        return;
    }
    const bool video = useVideo_->isChecked();
    const bool audio = useAudio_->isChecked();
    if (video) {
        // The frame rate is checked as a decimal, but the stream is given Short(frameRate_), the
        // box's integer reading.
        const double rate = LeadingDecimal(frameRate_->text());
        const struct {
            bool refused;
            QLineEdit* box;
            const char* message;
        } checks[] = {
            {outside(bitrate_, 4000, 20000000), bitrate_,
             "Please make sure you have input a video bitrate between 4000 - 20000000!"},
            {outside(quality_, 1, 100), quality_,
             "Please make sure you have input a video quality between 1 - 100!"},
            {outside(width_, 1, 1000), width_,
             "Please make sure you have input a video width between 1 - 1000!"},
            {outside(height_, 1, 1000), height_,
             "Please make sure you have input a video height between 1 - 1000!"},
            {rate > 72 || rate < 0.001, frameRate_,
             "Please make sure you have input a video frame rate between 0.001 - 72!"},
            {outside(buffer_, 1, 100000), buffer_,
             "Please make sure you have input a video buffer size between 1 - 100000 (ms)!"},
            {outside(keyFrame_, 0, 100), keyFrame_,
             "Please make sure you have input a key frame interval between 0 - 100!"},
            // The mode-bound boxes are checked whatever the mode.
            {outside(vbrQuality_, 0, 100), vbrQuality_,
             "Please make sure you have input a VBR quality between 0 - 100!"},
            {outside(maxBuffer_, 1, 100000), maxBuffer_,
             "Please make sure you have input a max video buffer size between 1 - 100000 (ms)!"},
            {outside(maxBitrate_, 4000, 60000000), maxBitrate_,
             "Please make sure you have input a max video bitrate between 4000 - 60000000!"},
        };
        // Every check is evaluated when the array is built, but only the first failing one in
        // table order is reported. A form with two bad boxes needs two OK clicks.
        for (const auto& c : checks)
            if (c.refused) {
                Refuse(c.box, QString::fromLatin1(c.message));
                return;
            }
    }
    // The audio buffer is checked only when the audio stream is on. With both streams off, no
    // stream is added below and the profile is still saved.
    if (audio && outside(audioBuffer_, 1, 100000)) {
        Refuse(audioBuffer_, QCoreApplication::translate("CProfileCreatorDlg", "Please make sure you have input an audio buffer size "
                                            "between 1 - 100000 (ms)!"));
        return;
    }

    // The indexes by the entries' texts.
    const short audioCodec = editor_.GetAudioCodecs().IndexOfName(Std(audioCodec_->currentText()));
    const short audioFormat =
        editor_.GetAudioFormats().IndexOfName(Std(audioFormat_->currentText()));
    const short videoCodec = editor_.GetVideoCodecs().IndexOfName(Std(videoCodec_->currentText()));
    const short language = editor_.GetLanguages().IndexOfName(Std(language_->currentText()));

    // Video goes in before audio. The same language index is given to both streams.
    if (video)
        editor_.AddVideoStream(
            videoCodec, LeadingInteger(bitrate_->text()), Short(quality_), Short(width_),
            Short(height_), Short(frameRate_), Short(keyFrame_), LeadingInteger(buffer_->text()),
            static_cast<short>(mode_->currentIndex()), Short(vbrQuality_),
            LeadingInteger(maxBitrate_->text()), LeadingInteger(maxBuffer_->text()),
            videoSmpte_->isChecked(), language);
    // The audio buffer travels as a 16-bit number: more than 32767 ms is
    // carried as 32767.
    if (audio)
        editor_.AddAudioStream(audioCodec, audioFormat, Short(audioBuffer_),
                               audioSmpte_->isChecked(), language);

    const QString name = name_->text();
    // Example: folder "/home/u" and name "MyProfile" give "/home/u/MyProfile.prx". The name is
    // used as typed, with only an empty name refused.
    const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".prx");
    // Streams were already added to editor_ before the save. If the save fails, the dialog stays
    // open with nothing set in result_.
    if (editor_.SaveProfile(Std(name), Std(description_->text()), Std(path))) {
        platform::messages().Show(
            QCoreApplication::translate("CProfileCreatorDlg", "The new WMV profile '%1.prx' is created successfully! It will be saved "
                           "in 'WMVFiles' folder which is located in your installation path of "
                           "Quintrel. Programme will also load your new custom profile "
                           "automatically later.")
                .arg(name),
            QString(), platform::Icon::None);
        // result_ is set only here, just before accept, so a non-empty result always names a saved
        // profile.
        result_ = path;
        accept();
        return;
    }
    platform::messages().Show(
        QCoreApplication::translate("CProfileCreatorDlg", "Create WMV profile failed! Please check your settings carefully."),
        QString(), platform::Icon::None);
}

// Clearing result_ makes Exit report no profile even after an earlier successful run of the same
// dialog.
void CProfileCreatorDlg::OnExit() {
    result_.clear();
    reject();
}
