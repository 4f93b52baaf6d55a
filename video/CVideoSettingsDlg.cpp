/*
 * Builds the video output settings dialog and turns its choices into VideoTask entries in tasks_.
 * The rows hold the sources, logo, resize and format, followed by AVI, MPG and WMV groups and one
 * generated group for each further kind that has settings. OnInitDialog fills the compressor and
 * profile lists from the media control, then gets a source from folder mode, a preset path or a
 * file chooser. The format, compressor, quality and mode handlers enable only the boxes that
 * apply. OnOK validates the input, checks the free table slots, then makes one task per folder
 * file, or hides itself and runs the clip dialog for a single file.
 */
#include "video/CVideoSettingsDlg.h"
#include "formats/MediaProfiles.h"
#include "formats/SourceNames.h"
#include "formats/VideoKinds.h"
#include "platform/widgets/DialogRunner.h"

#include "batch/BatchRun.h"
#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "batch/TaskTable.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/widgets/CKSFileDialog.h"
#include "taskpage/ChosenFiles.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "video/CProfileCreatorDlg.h"
#include "video/CVideoClipDlg.h"
#include "video/LogoPicture.h"
#include "video/VideoDialogParts.h"
#include "wrappers/CFennick.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The string holds pairs of a description and a ';' list of patterns, joined by '|' and ended by
// "||". Upper and lower case are listed separately. ChooseFiles selects filter index 1, the first
// pair.
const QString CVideoSettingsDlg::kVideoFilter = QStringLiteral(
    "All Video "
    "Formats|*.mp4;*.3gp;*.sdp;*.yuv;*.MP4;*.3GP;*.SDP;*.YUV;*.qt;*.QT;*.mov;*.MOV;*.ac3;*.AC3;*."
    "vob;*.VOB;*.avi;*.AVI;*.mpg;*.MPG;*.mpeg;*.MPEG;*.DAT;*.dat;*.wmv;*.WMV;*.asf;*.ASF;*.rm;*.RM;"
    "*.rmvb;*.RMVB;*.ram;*.RAM|AVI files|*.avi;*.AVI|MPG files|*.mpg;*.MPG;*.mpeg;*.MPEG|VCD "
    "files|*.DAT;*.dat|WMV files|*.wmv;*.WMV|ASF files|*.asf;*.ASF|Real "
    "files|*.rm;*.RM;*.rmvb;*.RMVB;*.ram;*.RAM|QuickTime files|*.qt;*.QT;*.mov;*.MOV|DVD/VOB "
    "files|*.vob;*.VOB|Dolby AC3 files|*.AC3;*.ac3|3GPP/MP4/SDP/YUV "
    "files|*.mp4;*.3gp;*.sdp;*.yuv;*.MP4;*.3GP;*.SDP;*.YUV||");

// Lists video containers as well as audio files, so the sound can be taken from a video file.
const QString CVideoSettingsDlg::kAudioFilter = QStringLiteral(
    "All Video/Audio "
    "Formats|*.mp4;*.3gp;*.sdp;*.yuv;*.MP4;*.3GP;*.SDP;*.YUV;*.AAC;*.aac;*.qt;*.QT;*.ape;*.APE;*."
    "mov;*.MOV;*.ogg;*.OGG;*.ac3;*.AC3;*.vob;*.VOB;*.mp3;*.MP3;*.wav;*.WAV;*.wma;*.WMA;*.avi;*.AVI;"
    "*.mpg;*.MPG;*.mpeg;*.MPEG;*.dat;*.DAT;*.wmv;*.WMV;*.asf;*.ASF;*.rm;*.RM;*.rmvb;*.RMVB;*.rma;*."
    "RMA;*.ram;*.RAM|(MP3 files)|*.mp3;*.MP3|(WAV files)|*.wav;*.WAV|(OGG files)|*.ogg;*.OGG|(APE "
    "files)|*.ape;*.APE|(Dolby AC3 files)|*.AC3;*.ac3|(AAC files)|*.AAC;*.aac|(WMA "
    "files)|*.wma;*.WMA|(Extract audio from AVI files)|*.AVI;*.avi|(Extract audio from MPG "
    "files)|*.mpg;*.MPG;*.mpeg;*.MPEG|(Extract audio from VCD files)|*.dat;*.DAT|(Extract audio "
    "from WMV files)|*.wmv;*.WMV|(Extract audio from ASF files)|*.asf;*.ASF|(Extract audio from "
    "Real files)|*.rmvb;*.RMVB;*.rm;*.RM;*.RMA;*.rma;*.ram;*.RAM|(Extract audio from QuickTime "
    "files)|*.qt;*.QT;*.mov;*.MOV|(Extract audio from DVD/VOB files)|*.vob;*.VOB|(Extract audio "
    "from 3GPP/MP4/SDP/YUV files)|*.mp4;*.3gp;*.sdp;*.yuv;*.MP4;*.3GP;*.SDP;*.YUV||");

const QString CVideoSettingsDlg::kProfileFilter = QStringLiteral("WMV profile(*.prx)|*.prx||");

// Each type's description is its own pattern.
const QString CVideoSettingsDlg::kLogoFilter = QStringLiteral(
    "All Support "
    "Formats|*.jpg;*.JPG;*.bmp;*.BMP;*.gif;*.GIF;*.tif;*.TIF;*.png;*.PNG|*.jpg;*.JPG|*.jpg;*.JPG|"
    "*.bmp;*.BMP|*.bmp;*.BMP|*.gif;*.GIF|*.gif;*.GIF|*.tif;*.TIF|*.tif;*.TIF|*.png;*.PNG|*.png;*."
    "PNG||");

// The filters' descriptions, shown translated by the file dialog (the sound
// source's are the audio dialog's).
[[maybe_unused]] static const char* const kFilterDescriptions[] = {
    QT_TRANSLATE_NOOP("CKSFileDialog", "All Video Formats"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "AVI files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "MPG files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "VCD files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "WMV files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "ASF files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "Real files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "QuickTime files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "DVD/VOB files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "Dolby AC3 files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "3GPP/MP4/SDP/YUV files"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "All Video/Audio Formats"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "WMV profile(*.prx)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "All Support Formats"),
};

namespace {

using videodlg::GroupGrid;
using videodlg::Name;

// The numeric object name lets Control(id) find the group.
QGroupBox* Group(QWidget* parent, int id, const QString& title) {
    QGroupBox* g = toolkit::GroupBox(title, parent);
    g->setObjectName(QString::number(id));
    return g;
}

// Runs a file chooser modal to the main window; the chosen path, or empty.
QStringList ChooseFiles(QWidget* owner, const QString& title, const QString& filter, bool several,
                        const QString& start = QString()) {
    // A dialog result other than 1 counts as cancelled and yields an empty list.
    CKSFileDialog dlg(true, QStringLiteral("fn2"), start, filter, owner);
    dlg.SetWindowToDisable(QApplication::activeWindow());
    dlg.SetTitle(title);
    dlg.SetFilterIndex(1);
    dlg.SetMultipleSelection(several);
    return dlg.DoModal() == 1 ? dlg.GetPathNames() : QStringList();
}

QString ChooseFile(QWidget* owner, const QString& title, const QString& filter,
                   const QString& start = QString()) {
    // value(0) returns an empty string when nothing was chosen.
    return ChooseFiles(owner, title, filter, false, start).value(0);
}

} // namespace

namespace {
// A descriptor's entries as the lists show them, in the user's language;
// the descriptor's own (English) entries stay the data.
QStringList ShownEntries(const QStringList& entries) {
    // Each entry is looked up under the "formats" context. An entry without a translation comes
    // back unchanged.
    QStringList shown;
    for (const QString& e : entries)
        shown << QCoreApplication::translate("formats", e.toUtf8().constData());
    return shown;
}
} // namespace

CVideoSettingsDlg::CVideoSettingsDlg(CFennick& media, QWidget* parent)
    : QDialog(parent), media_(media) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("CVideoSettingsDlg", "Video Output Settings"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    auto* top = new QVBoxLayout(this);

    // Sources, logo, resize and format. Widgets are made in reading order,
    // which is also the keyboard's order.
    auto* files = new QGridLayout;
    top->addLayout(files);
    // The path boxes are read-only, so their text changes only through the browse handlers and the
    // code that fills them.
    const auto addPath = [&](int id, int browseId, const QString& label, const QString& what,
                             int row) {
        auto* l = new QLabel(label, this);
        QLineEdit* e = toolkit::FramedEdit(this);
        e->setReadOnly(true);
        Name(e, id, what);
        l->setBuddy(e);
        QToolButton* b = AddBrowse(browseId, what);
        files->addWidget(l, row, 0);
        files->addWidget(e, row, 1);
        files->addWidget(b, row, 2);
        return std::pair{e, b};
    };
    std::tie(videoSource_, browseVideo_) =
        addPath(IDC_VIDEO_SOURCE, IDC_BROWSE_VIDEO,
                QCoreApplication::translate("CVideoSettingsDlg", "&Video source:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Video source"), 0);
    std::tie(audioSource_, browseAudio_) =
        addPath(IDC_AUDIO_SOURCE, IDC_BROWSE_AUDIO,
                QCoreApplication::translate("CVideoSettingsDlg", "A&udio source:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Audio source"), 1);
    std::tie(logo_, browseLogo_) =
        addPath(IDC_LOGO, IDC_BROWSE_LOGO,
                QCoreApplication::translate("CVideoSettingsDlg", "&Logo picture:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Logo picture"), 2);
    resize_ = AddCombo(IDC_RESIZE, QCoreApplication::translate("CVideoSettingsDlg", "&Resize:"),
                       QCoreApplication::translate("CVideoSettingsDlg", "Resize"),
                       ShownEntries(formats::ResizeEntries()), 0, files, 3, 0, 2);
    // The list position is the format number that TaskFromSettings stores and OnFormatChanged
    // compares, so the entries must stay in VideoFormats order.
    QStringList formatEntries;
    for (const formats::VideoFormatEntry& f : formats::VideoFormats())
        formatEntries << QCoreApplication::translate("formats", f.listEntry);
    format_ =
        AddCombo(IDC_FORMAT, QCoreApplication::translate("CVideoSettingsDlg", "Output &format:"),
                 QCoreApplication::translate("CVideoSettingsDlg", "Output format"), formatEntries,
                 0, files, 4, 0, 2);
    files->setColumnStretch(1, 1);

    auto* groups = new QGridLayout;
    top->addLayout(groups);

    QGroupBox* avi = Group(this, IDC_GROUP_AVI,
                           QCoreApplication::translate("CVideoSettingsDlg", "AVI parameters"));
    auto* aviGrid = GroupGrid(avi, this);
    // The four positions are read in OnCompressorChanged: 1 and 3 enable the video compressor, 2
    // and 3 the audio compressor.
    compressor_ = AddCombo(
        IDC_COMPRESSOR, QCoreApplication::translate("CVideoSettingsDlg", "Co&mpressors:"),
        QCoreApplication::translate("CVideoSettingsDlg", "Compressors"),
        {QCoreApplication::translate("CVideoSettingsDlg", "Disable video & audio compressor"),
         QCoreApplication::translate("CVideoSettingsDlg", "Enable video compressor only"),
         QCoreApplication::translate("CVideoSettingsDlg", "Enable audio compressor only"),
         QCoreApplication::translate("CVideoSettingsDlg", "Enable video & audio compressor")},
        0, aviGrid, 0, 0, 5);
    // Starts empty with no selection. OnInitDialog fills it from the media control.
    videoCompressor_ =
        AddCombo(IDC_VIDEO_COMPRESSOR,
                 QCoreApplication::translate("CVideoSettingsDlg", "Vi&deo compressor:"),
                 QCoreApplication::translate("CVideoSettingsDlg", "Video compressor"), {}, -1,
                 aviGrid, 1, 0, 4);
    compressorSettings_ = toolkit::FlatButton(
        QIcon(), QCoreApplication::translate("CVideoSettingsDlg", "&Settings..."), 0, this);
    Name(compressorSettings_, IDC_COMPRESSOR_SETTINGS,
         QCoreApplication::translate("CVideoSettingsDlg", "Video compressor settings"));
    aviGrid->addWidget(compressorSettings_, 1, 5);
    audioCompressor_ =
        AddCombo(IDC_AUDIO_COMPRESSOR,
                 QCoreApplication::translate("CVideoSettingsDlg", "Aud&io compressor:"),
                 QCoreApplication::translate("CVideoSettingsDlg", "Audio compressor"), {}, -1,
                 aviGrid, 2, 0, 5);
    width_ =
        AddEdit(IDC_WIDTH, QCoreApplication::translate("CVideoSettingsDlg", "&Width:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Width (pixels)"), aviGrid, 3, 0);
    height_ =
        AddEdit(IDC_HEIGHT, QCoreApplication::translate("CVideoSettingsDlg", "&Height:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Height (pixels)"), aviGrid, 3, 2);
    frameRate_ =
        AddEdit(IDC_FRAME_RATE, QCoreApplication::translate("CVideoSettingsDlg", "Frame r&ate:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Frame rate (frames per second)"),
                aviGrid, 3, 4);
    aviGrid->setColumnStretch(1, 1);
    aviGrid->setColumnStretch(3, 1);
    aviGrid->setColumnStretch(5, 1);
    groups->addWidget(avi, 0, 0, 1, 2);

    QGroupBox* mpg = Group(this, IDC_GROUP_MPG,
                           QCoreApplication::translate("CVideoSettingsDlg", "MPG parameters"));
    auto* mpgGrid = GroupGrid(mpg, this);
    mpegQuality_ = AddCombo(IDC_MPEG_QUALITY,
                            QCoreApplication::translate("CVideoSettingsDlg", "MPEG &quality:"),
                            QCoreApplication::translate("CVideoSettingsDlg", "MPEG quality"),
                            ShownEntries(formats::ModeEntries(kVideoMpg)), 0, mpgGrid, 0, 0, 3);
    // Position 0 is VBR and 1 is CBR. ApplyBitrateRule compares this index with kCbrMode.
    encodingMode_ = AddCombo(IDC_ENCODING_MODE,
                             QCoreApplication::translate("CVideoSettingsDlg", "E&ncoding mode:"),
                             QCoreApplication::translate("CVideoSettingsDlg", "Encoding mode"),
                             {QCoreApplication::translate("CVideoSettingsDlg", "VBR Mode"),
                              QCoreApplication::translate("CVideoSettingsDlg", "CBR Mode")},
                             formats::kMpegCbr, mpgGrid, 1, 0, 3);
    mpegWidth_ =
        AddEdit(IDC_MPEG_WIDTH, QCoreApplication::translate("CVideoSettingsDlg", "Wid&th:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Custom MPEG width (pixels)"),
                mpgGrid, 2, 0);
    mpegHeight_ =
        AddEdit(IDC_MPEG_HEIGHT, QCoreApplication::translate("CVideoSettingsDlg", "Hei&ght:"),
                QCoreApplication::translate("CVideoSettingsDlg", "Custom MPEG height (pixels)"),
                mpgGrid, 2, 2);
    mpegBitrate_ = AddEdit(
        IDC_MPEG_BITRATE,
        QCoreApplication::translate("CVideoSettingsDlg", "Video &bitrate (kbps):"),
        QCoreApplication::translate("CVideoSettingsDlg", "Custom MPEG video bitrate (kbps)"),
        mpgGrid, 3, 0, 3);
    mpgGrid->setColumnStretch(1, 1);
    mpgGrid->setColumnStretch(3, 1);
    groups->addWidget(mpg, 1, 0);

    QGroupBox* wmv = Group(this, IDC_GROUP_WMV,
                           QCoreApplication::translate("CVideoSettingsDlg", "WMV parameters"));
    auto* wmvGrid = GroupGrid(wmv, this);
    // Filled in OnInitDialog. Each item's data is the profile's index in the control's list.
    wmvQuality_ = AddCombo(
        IDC_WMV_QUALITY, QCoreApplication::translate("CVideoSettingsDlg", "WMV qualit&y:"),
        QCoreApplication::translate("CVideoSettingsDlg", "WMV quality"), {}, -1, wmvGrid, 0, 0, 2);
    auto* profileLabel =
        new QLabel(QCoreApplication::translate("CVideoSettingsDlg", "Custom &profile:"), this);
    profileFile_ = toolkit::FramedEdit(this);
    profileFile_->setReadOnly(true);
    Name(profileFile_, IDC_PROFILE_FILE,
         QCoreApplication::translate("CVideoSettingsDlg", "Custom WMV profile"));
    profileLabel->setBuddy(profileFile_);
    browseProfile_ = AddBrowse(
        IDC_BROWSE_PROFILE, QCoreApplication::translate("CVideoSettingsDlg", "Custom WMV profile"));
    wmvGrid->addWidget(profileLabel, 1, 0);
    wmvGrid->addWidget(profileFile_, 1, 1);
    wmvGrid->addWidget(browseProfile_, 1, 2);
    createProfile_ = toolkit::FlatButton(
        toolkit::Icon(toolkit::kIconCreateProfile),
        QCoreApplication::translate("CVideoSettingsDlg", "&Create profile..."), 16, this);
    Name(createProfile_, IDC_CREATE_PROFILE,
         QCoreApplication::translate("CVideoSettingsDlg", "Create a WMV profile"));
    wmvGrid->addWidget(createProfile_, 2, 1, 1, 2, Qt::AlignRight);
    wmvGrid->setColumnStretch(1, 1);
    groups->addWidget(wmv, 1, 1);

    // The kinds beyond AVI, MPG and WMV: one group each, built from the
    // kind's settings, in one place below the others; the chosen format's
    // shows. Their frame size and rate are the AVI group's boxes.
    for (const formats::VideoKind& k : formats::VideoKinds()) {
        // A kind without settings gets no group, and no entry in kindGroups_.
        if (k.settings.empty())
            continue;
        const formats::VideoFormatEntry* f = formats::VideoFormatAt(k.format);
        QGroupBox* box =
            Group(this, f->groupId,
                  tr("%1 parameters").arg(QCoreApplication::translate("formats", f->listEntry)));
        auto* grid = GroupGrid(box, this);
        KindGroup g{&k, box, {}};
        int row = 0;
        for (const formats::VideoSetting& s : k.settings) {
            // The list's id is unique among the groups: the format's group id
            // and the setting's id.
            QStringList entries = ShownEntries(s.entries);
            // A setting with its own shownEntry function replaces each translated text with what
            // it returns for that position.
            if (s.shownEntry)
                for (int i = 0; i < entries.size(); ++i)
                    entries[i] = s.shownEntry(s, i);
            // Example of the id: controlId 1300 with format 5 gives 13005. The list's position
            // among g.lists matches the setting's position in k.settings, which SettingCombo and
            // TaskFromSettings rely on.
            QComboBox* c = AddCombo(s.controlId * 10 + k.format, tr("%1:").arg(tr(s.label)),
                                    tr(s.label), entries, s.defaultPosition, grid, row++, 0);
            g.lists.push_back(c);
        }
        grid->setColumnStretch(1, 1);
        // Every kind group takes the same cell, row 2 across both columns, so only one is visible
        // at a time. The first one starts visible and keeps the space reserved.
        groups->addWidget(box, 2, 0, 1, 2);
        box->setVisible(kindGroups_.empty());
        kindGroups_.push_back(std::move(g));
    }
    groups->setColumnStretch(0, 1);
    groups->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = toolkit::FlatButton(QIcon(), QCoreApplication::translate("CVideoSettingsDlg", "OK"), 0,
                              this);
    ok_->setDefault(true);
    Name(ok_, IDOK, QStringLiteral("OK"));
    cancel_ = toolkit::FlatButton(
        QIcon(), QCoreApplication::translate("CVideoSettingsDlg", "Cancel"), 0, this);
    Name(cancel_, IDCANCEL, QCoreApplication::translate("CVideoSettingsDlg", "Cancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    connect(browseVideo_, &QToolButton::clicked, this, &CVideoSettingsDlg::OnBrowseVideo);
    connect(browseAudio_, &QToolButton::clicked, this, &CVideoSettingsDlg::OnBrowseAudio);
    connect(browseLogo_, &QToolButton::clicked, this, &CVideoSettingsDlg::OnBrowseLogo);
    connect(browseProfile_, &QToolButton::clicked, this, &CVideoSettingsDlg::OnBrowseProfile);
    connect(createProfile_, &QPushButton::clicked, this, &CVideoSettingsDlg::OnCreateProfile);
    // activated fires only on user choices, not on setCurrentIndex. Code that changes the format
    // must therefore call OnFormatChanged itself, as OnCreateProfile does.
    connect(format_, &QComboBox::activated, this, &CVideoSettingsDlg::OnFormatChanged);
    connect(compressor_, &QComboBox::activated, this, &CVideoSettingsDlg::OnCompressorChanged);
    connect(mpegQuality_, &QComboBox::activated, this, &CVideoSettingsDlg::OnMpegQualityChanged);
    connect(encodingMode_, &QComboBox::activated, this, &CVideoSettingsDlg::OnEncodingModeChanged);
    connect(compressorSettings_, &QPushButton::clicked, this,
            &CVideoSettingsDlg::OnCompressorSettings);
    connect(ok_, &QPushButton::clicked, this, &CVideoSettingsDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// A selected index of -1 leaves the list with no current entry. The list spans span columns to the
// right of its label.
QComboBox* CVideoSettingsDlg::AddCombo(int id, const QString& label, const QString& accessible,
                                       const QStringList& entries, int selected, QGridLayout* grid,
                                       int row, int column, int span) {
    auto* l = new QLabel(label, this);
    QComboBox* c = toolkit::FlatCombo(this);
    c->addItems(entries);
    c->setCurrentIndex(selected);
    Name(c, id, accessible);
    l->setBuddy(c);
    grid->addWidget(l, row, column);
    grid->addWidget(c, row, column + 1, 1, span);
    return c;
}

QLineEdit* CVideoSettingsDlg::AddEdit(int id, const QString& label, const QString& accessible,
                                      QGridLayout* grid, int row, int column, int span) {
    auto* l = new QLabel(label, this);
    QLineEdit* e = toolkit::FramedEdit(this);
    Name(e, id, accessible);
    l->setBuddy(e);
    grid->addWidget(l, row, column);
    grid->addWidget(e, row, column + 1, 1, span);
    return e;
}

// The accessible name uses the lower-cased description, for example "Browse for the video source".
QToolButton* CVideoSettingsDlg::AddBrowse(int id, const QString& what) {
    QToolButton* b =
        toolkit::FlatIconButton(toolkit::Icon(toolkit::kIconBrowse), 16,
                                QCoreApplication::translate("CVideoSettingsDlg", "Browse"), this);
    Name(b, id,
         QCoreApplication::translate("CVideoSettingsDlg", "Browse for the %1").arg(what.toLower()));
    return b;
}

// These lookups rely on the numeric object names given at creation and return null when no child
// of that type has the id.
QComboBox* CVideoSettingsDlg::Combo(int id) const {
    return findChild<QComboBox*>(QString::number(id));
}

QLineEdit* CVideoSettingsDlg::Edit(int id) const {
    return findChild<QLineEdit*>(QString::number(id));
}

QWidget* CVideoSettingsDlg::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

// Only records the folder mode. OnInitDialog and OnOK read these fields, so the call must come
// before DoModal, or from ChooseVideoSources during OnInitDialog.
void CVideoSettingsDlg::SetFolderMode(const QString& folderPath, const QString& firstFile) {
    folderMode_ = true;
    folderPath_ = folderPath;
    firstFile_ = firstFile;
}

int CVideoSettingsDlg::DoModal() {
    OnInitDialog();
    return platform::RunDialog(*this);
}

void CVideoSettingsDlg::OnInitDialog() {
    tasks_.clear();
    const CFennickCompressors videos = media_.GetVideoCompressors();
    for (short i = 0, n = videos.GetCount(); i < n; ++i)
        videoCompressor_->addItem(videos.NameAt(i));
    videoCompressor_->setCurrentIndex(videoCompressor_->count() > 0 ? 0 : -1);
    const CFennickCompressors audios = media_.GetAudioCompressors();
    for (short i = 0, n = audios.GetCount(); i < n; ++i)
        audioCompressor_->addItem(audios.NameAt(i));
    audioCompressor_->setCurrentIndex(audioCompressor_->count() > 0 ? 0 : -1);
    // Audio profiles are skipped, but each item keeps the control's own index as data. Example:
    // with profile 0 an audio one and profile 1 a video one, the first list item carries 1.
    const CFennickProfiles profiles = media_.GetMediaProfiles();
    for (short i = 0, n = profiles.GetCount(); i < n; ++i) {
        const QString name = profiles.NameAt(i);
        if (!formats::IsAudioProfileName(name))
            wmvQuality_->addItem(formats::ShownProfileName(name), i);
    }
    // The last listed profile is the default.
    if (wmvQuality_->count() > 0)
        wmvQuality_->setCurrentIndex(wmvQuality_->count() - 1);

    // Sets the enabled state of every group for the current format. The MPEG custom boxes are then
    // disabled, whatever OnFormatChanged left.
    OnFormatChanged();
    OnCompressorChanged();
    mpegWidth_->setEnabled(false);
    mpegHeight_->setEnabled(false);
    mpegBitrate_->setEnabled(false);

    // ChooseVideoSources can switch the dialog into folder mode when several files are picked.
    // That is why the folder branch below is a separate test and not an else.
    if (!folderMode_ && preset_.isEmpty())
        ChooseVideoSources(true);
    else if (!folderMode_)
        UseVideoSource(preset_);
    if (folderMode_) {
        videoSource_->setText(folderPath_);
        audioSource_->setText(folderPath_);
        for (QWidget* w :
             {static_cast<QWidget*>(videoSource_), static_cast<QWidget*>(audioSource_),
              static_cast<QWidget*>(browseVideo_), static_cast<QWidget*>(browseAudio_)})
            w->setEnabled(false);
        // In folder mode the zeros of an unknown size or rate are kept in the boxes;
        // TaskFromSettings replaces exactly "0" and "0.00" later.
        FillFrameBoxes(firstFile_, false);
    }

    // The custom MPEG defaults are written whatever the source.
    mpegWidth_->setText(QStringLiteral("352"));
    mpegHeight_->setText(QStringLiteral("288"));
    mpegBitrate_->setText(QStringLiteral("1152"));
}

// The rate is shown with two decimals, for example 29.97 stays "29.97". An unknown rate reads
// "0.00" and becomes "25" when zeros are replaced; an unknown width or height of 0 becomes 320 or
// 240.
void CVideoSettingsDlg::FillFrameBoxes(const QString& file, bool replaceZeros) {
    QString rate = QString::asprintf("%0.2f", media_.QueryFrameRate(file));
    QString w = QString::number(media_.QueryVideoWidth(file));
    QString h = QString::number(media_.QueryVideoHeight(file));
    if (replaceZeros) {
        if (rate == QLatin1String("0.00"))
            rate = QStringLiteral("25");
        if (w == QLatin1String("0"))
            w = QStringLiteral("320");
        if (h == QLatin1String("0"))
            h = QStringLiteral("240");
    }
    frameRate_->setText(rate);
    width_->setText(w);
    height_->setText(h);
}

void CVideoSettingsDlg::OnBrowseVideo() {
    ChooseVideoSources(false);
}

// The filter gains an extra entry for the listed modern extensions. When the chosen files' plan
// has names, the dialog switches to folder mode with them and returns without touching the boxes;
// otherwise the single file is used. A cancel or an empty plan clears the source and frame boxes.
void CVideoSettingsDlg::ChooseVideoSources(bool several) {
    QStringList paths = ChooseFiles(
        this,
        QCoreApplication::translate("CVideoSettingsDlg", "Please select a video file to convert:"),
        batch::WithExtensions(
            kVideoFilter, batch::ModernVideoExtensions(),
            QCoreApplication::translate("CVideoSettingsDlg", "WebM, MKV and MP4 files")),
        several);
    // Several files: one choice of kind serves them all, each with its own
    // sound, as in a folder import (no clip dialog).
    QString path;
    if (!paths.isEmpty()) {
        const batch::DropPlan plan = taskpage::PlanChosenFiles(paths, &formats::IsVideoSourceName);
        if (!plan.names.isEmpty()) {
            SetFolderMode(plan.folder, QDir(plan.folder).filePath(plan.names.constFirst()));
            folderFiles_ = plan.names;
            return;
        }
        path = plan.singleFile;
    }
    if (path.isEmpty()) {
        videoSource_->clear();
        audioSource_->clear();
        frameRate_->clear();
        width_->clear();
        height_->clear();
        return;
    }
    UseVideoSource(path);
}

// The sound defaults to the video file itself, and the frame boxes are filled with zeros replaced.
void CVideoSettingsDlg::UseVideoSource(const QString& path) {
    videoSource_->setText(path);
    audioSource_->setText(path);
    FillFrameBoxes(path, true);
}

void CVideoSettingsDlg::OnBrowseAudio() {
    audioSource_->setText(ChooseFile(
        this,
        QCoreApplication::translate("CVideoSettingsDlg",
                                    "Please choose a corresponding audio source:"),
        batch::WithExtensions(kAudioFilter, batch::ModernAudioExtensions(),
                              QCoreApplication::translate(
                                  "CVideoSettingsDlg", "(FLAC, Opus, M4A, WebM and MKV files)"))));
}

// The chooser starts in the BMPFlag folder under the install directory. A chosen picture is passed
// through PrepareLogo, and its result is what the box shows.
void CVideoSettingsDlg::OnBrowseLogo() {
    // Any failure (cancel, an extension the library does not know, a picture
    // it cannot read, no BMP written) leaves the box empty, without a word.
    const QString picture =
        ChooseFile(this,
                   QCoreApplication::translate("CVideoSettingsDlg",
                                               "Please select a bitmap as your personality logo:"),
                   kLogoFilter, platform::InstallDir() + QStringLiteral("/BMPFlag/"));
    logo_->setText(picture.isEmpty() ? QString() : logo::PrepareLogo(picture));
}

void CVideoSettingsDlg::OnBrowseProfile() {
    // The folder as the initial name: the chooser opens in it with no file
    // picked. That is where this user's profiles are written; when that is
    // the per-user folder and it holds none yet, the program's own.
    QString folder = platform::UserProfileDir();
    if (folder != platform::ShippedProfileDir() &&
        QDir(folder).entryList({QStringLiteral("*.prx")}, QDir::Files).isEmpty())
        folder = platform::ShippedProfileDir();
    const QString path =
        ChooseFile(this, QCoreApplication::translate("CVideoSettingsDlg", "Custom WMV profile:"),
                   kProfileFilter, folder + QLatin1Char('/'));
    profileFile_->setText(path);
    // A chosen profile file overrides the quality list, so the list is disabled. A cancelled
    // choice clears the box and enables the list again.
    wmvQuality_->setEnabled(path.isEmpty());
}

// Nothing changes unless the creator was accepted and produced a path.
void CVideoSettingsDlg::OnCreateProfile() {
    CProfileCreatorDlg creator(this);
    if (creator.DoModal() != QDialog::Accepted || creator.Result().isEmpty())
        return;
    profileFile_->setText(creator.Result());
    wmvQuality_->setEnabled(false);
    // The profile text is set before OnFormatChanged runs, so the WMV quality list stays disabled.
    // OnFormatChanged is called directly because setCurrentIndex does not emit activated.
    format_->setCurrentIndex(kVideoWmv);
    OnFormatChanged();
}

// Finds the list for a setting key within one format's group by comparing keys with qstrcmp.
// Returns null when that format has no group or the key is absent.
QComboBox* CVideoSettingsDlg::SettingCombo(int format, const char* key) const {
    for (const KindGroup& g : kindGroups_)
        if (g.kind->format == format)
            for (std::size_t i = 0; i < g.lists.size(); ++i)
                if (qstrcmp(g.kind->settings[i].key, key) == 0)
                    return g.lists[i];
    return nullptr;
}

void CVideoSettingsDlg::OnFormatChanged() {
    const int format = format_->currentIndex();
    // A kind's own group shows when its format is chosen; with another
    // format the first shows, off.
    bool shown = false;
    // Example: with a kind's format chosen, its group is shown and enabled and the others hidden.
    // With AVI chosen, no group matches, so the first is shown but disabled.
    for (const KindGroup& g : kindGroups_) {
        const bool chosen = g.kind->format == format;
        g.box->setEnabled(chosen);
        g.box->setVisible(chosen);
        shown = shown || chosen;
    }
    if (!shown && !kindGroups_.empty())
        kindGroups_.front().box->setVisible(true);
    const bool web = shown;
    const bool avi = format == kVideoAvi;
    const bool mpg = format == kVideoMpg;
    const bool wmv = format == kVideoWmv;
    // The first loop ties all AVI boxes to AVI. The second then re-enables the frame size and rate
    // for the generated kinds, so the two loops must run in this order.
    for (QWidget* w : {static_cast<QWidget*>(compressor_), static_cast<QWidget*>(videoCompressor_),
                       static_cast<QWidget*>(audioCompressor_),
                       static_cast<QWidget*>(compressorSettings_), static_cast<QWidget*>(width_),
                       static_cast<QWidget*>(height_), static_cast<QWidget*>(frameRate_)})
        w->setEnabled(avi);
    for (QWidget* w : {static_cast<QWidget*>(width_), static_cast<QWidget*>(height_),
                       static_cast<QWidget*>(frameRate_)})
        w->setEnabled(avi || web);
    mpegQuality_->setEnabled(mpg);
    encodingMode_->setEnabled(mpg);
    profileFile_->setEnabled(wmv);
    browseProfile_->setEnabled(wmv);
    wmvQuality_->setEnabled(wmv && profileFile_->text().isEmpty());
    // The first loop enabled both compressor lists and the settings button, so the compressor
    // choice is applied again to narrow them.
    if (avi)
        OnCompressorChanged();
    if (mpg) {
        OnMpegQualityChanged();
    } else {
        mpegWidth_->setEnabled(false);
        mpegHeight_->setEnabled(false);
        mpegBitrate_->setEnabled(false);
    }
}

void CVideoSettingsDlg::OnCompressorChanged() {
    const int choice = compressor_->currentIndex();
    // Example: choice 3 enables the video list, its settings button and the audio list; choice 0
    // disables all three.
    const bool video = choice == 1 || choice == 3;
    const bool audio = choice == 2 || choice == 3;
    videoCompressor_->setEnabled(video);
    compressorSettings_->setEnabled(video);
    audioCompressor_->setEnabled(audio);
}

bool CVideoSettingsDlg::IsCustomMpeg() const {
    return formats::IsCustomMpeg(mpegQuality_->currentIndex());
}

void CVideoSettingsDlg::OnMpegQualityChanged() {
    const bool custom = IsCustomMpeg();
    mpegWidth_->setEnabled(custom);
    mpegHeight_->setEnabled(custom);
    // A custom quality enables the size boxes, and the bitrate box follows the encoding mode. Any
    // other quality disables the bitrate too.
    if (custom)
        ApplyBitrateRule();
    else
        mpegBitrate_->setEnabled(false);
}

void CVideoSettingsDlg::OnEncodingModeChanged() {
    ApplyBitrateRule();
}

// Does nothing for a quality that is not custom; the callers disable the bitrate box in that case.
void CVideoSettingsDlg::ApplyBitrateRule() {
    // Only a custom MPEG with a constant rate takes a typed bitrate.
    if (IsCustomMpeg())
        mpegBitrate_->setEnabled(encodingMode_->currentIndex() == kCbrMode);
}

// Rebuilds the compressor list from the control and finds the selected entry by its shown name. A
// false result from the property page call produces an information message.
void CVideoSettingsDlg::OnCompressorSettings() {
    const CFennickCompressors videos = media_.GetVideoCompressors();
    const short index = videos.IndexOfName(videoCompressor_->currentText());
    if (!videos.ShowPropertyPage(index))
        platform::messages().Show(QCoreApplication::translate(
                                      "CVideoSettingsDlg", "This compressor has no property page."),
                                  QCoreApplication::translate("CVideoSettingsDlg", "Tips"),
                                  platform::Icon::Information);
}

VideoTask CVideoSettingsDlg::TaskFromSettings() const {
    VideoTask t;
    t.logoPicture = logo_->text();
    t.fit = resize_->currentIndex();
    t.format = format_->currentIndex();
    t.compressorChoice = compressor_->currentIndex();
    t.videoCompressor = videoCompressor_->currentIndex();
    t.audioCompressor = audioCompressor_->currentIndex();
    t.mpegMode = mpegQuality_->currentIndex();
    t.mpegRateControl = encodingMode_->currentIndex();
    // The stored profile is the control's own index, taken from the item data, not the list
    // position. It is -1 when the list is empty.
    t.wmvProfile = wmvQuality_->currentIndex() >= 0 ? wmvQuality_->currentData().toInt() : -1;
    t.profileFile = profileFile_->text();
    // A zero read from the source means "unknown"; only that exact text is
    // replaced, so a typed "00" or "0.0" stays 0.
    t.width = width_->text() == QLatin1String("0") ? 320 : LeadingInteger(width_->text());
    t.height = height_->text() == QLatin1String("0") ? 240 : LeadingInteger(height_->text());
    t.frameRate = frameRate_->text() == QLatin1String("0.00")
                      ? 25.0f
                      : static_cast<float>(LeadingDecimal(frameRate_->text()));
    // The MPEG values are read even when MPEG is not the chosen format.
    t.mpegWidth = LeadingInteger(mpegWidth_->text());
    t.mpegHeight = LeadingInteger(mpegHeight_->text());
    t.mpegBitrate = static_cast<int>(LeadingDecimal(mpegBitrate_->text()));
    // Only the chosen format's generated group is stored. Each setting gets its list position and
    // its English entry text, which is empty when the position is out of range.
    for (const KindGroup& g : kindGroups_) {
        if (g.kind->format != t.format)
            continue;
        for (std::size_t i = 0; i < g.lists.size(); ++i) {
            const int p = g.lists[i]->currentIndex();
            g.kind->settings[i].store(t, p, g.kind->settings[i].entries.value(p), -1);
        }
    }
    return t;
}

void CVideoSettingsDlg::OnOK() {
    tasks_.clear();
    // Each refusal returns with the dialog still open.
    if (videoSource_->text().isEmpty()) {
        platform::messages().Show(
            QCoreApplication::translate("CVideoSettingsDlg",
                                        "Please choose a video file to convert."),
            QCoreApplication::translate("CVideoSettingsDlg", "Task list is empty"),
            platform::Icon::Error);
        return;
    }
    // The bitrate box is checked whatever the format. Its default of 1152 passes.
    if (LeadingInteger(mpegBitrate_->text()) > 8000) {
        platform::messages().Show(
            QCoreApplication::translate("CVideoSettingsDlg",
                                        "The Video Bitrate must be smaller than 8000 kbps "
                                        "which is the best quality of DVD format!"),
            QCoreApplication::translate("CVideoSettingsDlg", "Error"), platform::Icon::Warning);
        return;
    }
    const QString videoPath = videoSource_->text();
    const QString audioPath = audioSource_->text();
    // In folder mode the files are not probed here. A single video or audio source must report a
    // duration above zero, and the refusal message includes the control's last error.
    if (!folderMode_) {
        if (media_.QueryDuration(videoPath) <= 0) {
            platform::messages().Show(
                batch::WithReason(QCoreApplication::translate(
                                      "CVideoSettingsDlg",
                                      "Can't support the video file that you have just imported! "
                                      "Please specify another video file."),
                                  media_.GetLastError()),
                QString(), platform::Icon::None);
            return;
        }
        if (media_.QueryDuration(audioPath) <= 0) {
            platform::messages().Show(
                batch::WithReason(QCoreApplication::translate(
                                      "CVideoSettingsDlg",
                                      "Can't support the audio file that you have just imported! "
                                      "Please specify another audio file."),
                                  media_.GetLastError()),
                QString(), platform::Icon::None);
            return;
        }
    }
    // The table is checked last so that it is not touched unless the whole
    // addition fits.
    const int wanted = folderMode_ ? static_cast<int>(folderFiles_.size()) : 1;
    // Example: five folder files with three free slots show the table-full message and reject the
    // dialog, so no task is added.
    if (wanted > freeSlots_) {
        batch::ShowTableFull(freeSlots_);
        reject();
        return;
    }

    // The settings are read once and copied into every task. Only the paths differ from task to
    // task.
    const VideoTask settings = TaskFromSettings();
    if (folderMode_) {
        for (const QString& name : folderFiles_) {
            VideoTask t = settings;
            // Example: "D:/v" and "a.avi" give "D:/v/a.avi". Each file also serves as its own
            // sound source.
            t.sourcePath = folderPath_.endsWith(QLatin1Char('/'))
                               ? folderPath_ + name
                               : folderPath_ + QLatin1Char('/') + name;
            t.audioSource = t.sourcePath;
            tasks_.push_back(t);
        }
        accept();
        return;
    }

    // The settings dialog hides while the clip dialog runs under the page, the settings dialog's
    // parent.
    hide();
    CVideoClipDlg clip(media_, parentWidget());
    clip.videoPath = videoPath;
    clip.audioPath = audioPath;
    // The clip dialog's result is not examined. When it closes without OK, the audio clip texts
    // are empty, and so are the video ones unless their checks passed; the task is still added
    // with whatever the dialog holds.
    clip.DoModal();
    VideoTask t = settings;
    t.sourcePath = videoPath;
    t.audioSource = audioPath;
    t.videoClipStart = clip.videoStartText;
    t.videoClipStop = clip.videoStopText;
    t.audioClipStart = clip.audioStartText;
    t.audioClipStop = clip.audioStopText;
    tasks_.push_back(t);
    accept();
}
