/*
 * Builds the audio settings dialog from the format descriptors: one output-format list, then per
 * format a group of lists whose entries, defaults, visibility and rules come from its descriptor.
 * Each list is recorded as a Bound of format, setting and combo. OnFormatChanged enables only the
 * chosen format's lists, OnSettingChanged runs that format's rules through DialogAccess, and
 * TaskFromSettings stores every list's choice into one AudioTask. OnInitDialog fills profile lists
 * from the media control and picks the source, and OnOK makes one task per folder name, or one
 * task for a single file after the clip dialog.
 */
#include "audio/CAudioSettingsDlg.h"
#include "platform/widgets/DialogRunner.h"

#include "audio/CAudioClipDlg.h"
#include "batch/BatchRun.h"
#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "batch/TaskTable.h"
#include "formats/AudioFormats.h"
#include "formats/MediaProfiles.h"
#include "formats/SourceNames.h"
#include "platform/Services.h"
#include "platform/widgets/CKSFileDialog.h"
#include "taskpage/ChosenFiles.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "wrappers/CFennick.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Pairs of description and semicolon-separated patterns, separated by pipes, ending with an empty
// pair; each extension is listed in lower and upper case.
const QString CAudioSettingsDlg::kFileFilter = QStringLiteral(
    "All Audio/Video "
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

// The source filter's descriptions, shown translated by the file dialog.
[[maybe_unused]] static const char* const kFilterDescriptions[] = {
    QT_TRANSLATE_NOOP("CKSFileDialog", "All Audio/Video Formats"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(MP3 files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(WAV files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(OGG files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(APE files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Dolby AC3 files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(AAC files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(WMA files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from AVI files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from MPG files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from VCD files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from WMV files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from ASF files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from Real files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from QuickTime files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from DVD/VOB files)"),
    QT_TRANSLATE_NOOP("CKSFileDialog", "(Extract audio from 3GPP/MP4/SDP/YUV files)"),
};

namespace {
// A descriptor's entries as the lists show them, in the user's language;
// the descriptor's own (English) entries stay the data.
QStringList ShownEntries(const QStringList& entries) {
    // Keeps the descriptor's order, so a shown item's position still indexes the descriptor's
    // entries.
    QStringList shown;
    for (const QString& e : entries)
        shown << QCoreApplication::translate("formats", e.toUtf8().constData());
    return shown;
}
} // namespace

QString CAudioSettingsDlg::SourceFilter() {
    // Extends kFileFilter with the modern extensions under a description of their own.
    return batch::WithExtensions(
        kFileFilter, batch::ModernAudioExtensions(),
        QCoreApplication::translate("CAudioSettingsDlg", "(FLAC, Opus, M4A, WebM and MKV files)"));
}

namespace {

void Name(QWidget* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

// Like Name, but for a group box, which gets the id without an accessible name.
QGroupBox* Group(QWidget* parent, int id, const QString& title) {
    QGroupBox* g = toolkit::GroupBox(title, parent);
    g->setObjectName(QString::number(id));
    return g;
}

} // namespace

CAudioSettingsDlg::CAudioSettingsDlg(CFennick& media, QWidget* parent)
    : QDialog(parent), media_(media) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QCoreApplication::translate("CAudioSettingsDlg", "Audio Output Settings"));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    auto* top = new QVBoxLayout(this);

    auto* sourceRow = new QHBoxLayout;
    auto* sourceLabel =
        new QLabel(QCoreApplication::translate("CAudioSettingsDlg", "&Source file:"), this);
    source_ = toolkit::FramedEdit(this);
    source_->setReadOnly(true);
    Name(source_, IDC_SOURCE, QCoreApplication::translate("CAudioSettingsDlg", "Source file"));
    // Buddy link, so the label's mnemonic moves focus to the source field.
    sourceLabel->setBuddy(source_);
    browse_ =
        toolkit::FlatIconButton(toolkit::Icon(toolkit::kIconBrowse), 16,
                                QCoreApplication::translate("CAudioSettingsDlg", "Browse"), this);
    Name(browse_, IDC_BROWSE, QCoreApplication::translate("CAudioSettingsDlg", "Browse"));
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(source_, 1);
    sourceRow->addWidget(browse_);
    top->addLayout(sourceRow);

    auto* formatRow = new QHBoxLayout;
    auto* formatLabel =
        new QLabel(QCoreApplication::translate("CAudioSettingsDlg", "Output &format:"), this);
    format_ = toolkit::FlatCombo(this);
    // Items are added in AudioFormats order, so format_'s index is the format index that
    // AudioFormatAt takes and TaskFromSettings stores.
    for (const formats::AudioFormat& f : formats::AudioFormats())
        format_->addItem(QCoreApplication::translate("formats", f.listEntry));
    Name(format_, IDC_FORMAT, QCoreApplication::translate("CAudioSettingsDlg", "Output format"));
    formatLabel->setBuddy(format_);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(format_, 1);
    top->addLayout(formatRow);

    // One group per format, its lists as the format describes them; two
    // columns, a wide group takes a row of its own.
    auto* groups = new QGridLayout;
    top->addLayout(groups);
    // Placement example: formats A narrow, B wide, C narrow. A goes to (0,0) and column becomes 1.
    // B, wide with column 1, starts row 1, spans both columns, and moves on to row 2. C goes to
    // (2,0).
    int row = 0, column = 0;
    for (const formats::AudioFormat& f : formats::AudioFormats()) {
        QGroupBox* group = Group(this, f.groupId, QString::fromLatin1(f.groupTitle));
        auto* grid = new QGridLayout(group);
        int line = 0;
        for (const formats::AudioSetting& s : f.settings) {
            QComboBox* c = AddCombo(s.controlId, QCoreApplication::translate("formats", s.label),
                                    ShownEntries(s.entries), s.defaultPosition, grid, line);
            // A hidden list stays bound in settings_, so its default still goes into every task.
            if (!s.shown) {
                c->hide();
                // The label AddCombo just placed at column 0 of this line.
                if (auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(line, 0)->widget()))
                    label->hide();
            }
            settings_.push_back({&f, &s, c});
            // activated fires only on a user's choice, not on setCurrentIndex, so lists changed by
            // rules don't run the rules again.
            connect(c, &QComboBox::activated, this,
                    [this, id = s.controlId] { OnSettingChanged(id); });
            ++line;
        }
        // A wide group never shares a row: a half-filled row is closed first.
        if (f.wideGroup && column == 1) {
            ++row;
            column = 0;
        }
        groups->addWidget(group, row, column, 1, f.wideGroup ? 2 : 1);
        if (f.wideGroup || column == 1) {
            ++row;
            column = 0;
        } else {
            column = 1;
        }
    }

    hint_ = toolkit::LinkLabel(
        QCoreApplication::translate("CAudioSettingsDlg",
                                    "Supported sources: MP3, WAV, OGG, APE, AAC, AC3, WMA, "
                                    "and the sound of AVI, MPEG, VCD, WMV, ASF, Real, "
                                    "QuickTime, DVD/VOB and MP4/3GP files."),
        QString(), false, this, look::GroupCaptionColour());
    hint_->setObjectName(QString::number(IDC_HINT));
    hint_->setWordWrap(true);
    top->addWidget(hint_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = toolkit::FlatButton(QIcon(), QCoreApplication::translate("CAudioSettingsDlg", "OK"), 0,
                              this);
    ok_->setDefault(true);
    Name(ok_, IDOK, QStringLiteral("OK"));
    cancel_ = toolkit::FlatButton(
        QIcon(), QCoreApplication::translate("CAudioSettingsDlg", "Cancel"), 0, this);
    Name(cancel_, IDCANCEL, QCoreApplication::translate("CAudioSettingsDlg", "Cancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    connect(browse_, &QToolButton::clicked, this, &CAudioSettingsDlg::OnBrowse);
    connect(format_, &QComboBox::activated, this, &CAudioSettingsDlg::OnFormatChanged);
    connect(ok_, &QPushButton::clicked, this, &CAudioSettingsDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QComboBox* CAudioSettingsDlg::AddCombo(int id, const QString& label, const QStringList& entries,
                                       int selected, QGridLayout* grid, int row) {
    auto* l = new QLabel(label + QLatin1Char(':'), this);
    QComboBox* c = toolkit::FlatCombo(this);
    c->addItems(entries);
    // selected is the descriptor's default position.
    c->setCurrentIndex(selected);
    Name(c, id, label);
    l->setBuddy(c);
    grid->addWidget(l, row, 0);
    grid->addWidget(c, row, 1);
    return c;
}

QComboBox* CAudioSettingsDlg::Combo(int id) const {
    // Matches the object name given by Name; nullptr when no child combo has that id.
    return findChild<QComboBox*>(QString::number(id));
}

void CAudioSettingsDlg::SetFolderMode(const QString& folderPath) {
    // Folder mode locks the source field and Browse once OnInitDialog runs.
    folderMode_ = true;
    folderPath_ = folderPath;
}

int CAudioSettingsDlg::DoModal() {
    OnInitDialog();
    return platform::RunDialog(*this);
}

void CAudioSettingsDlg::OnInitDialog() {
    // Lists the media control fills: its sound profiles, the last chosen.
    const CFennickProfiles profiles = media_.GetMediaProfiles();
    const short count = profiles.GetCount();
    for (const Bound& b : settings_) {
        // Only lists marked fromControl are refilled; the others keep the descriptor's entries.
        if (!b.setting->fromControl)
            continue;
        b.combo->clear();
        for (short i = 0; i < count; ++i) {
            const QString name = profiles.NameAt(i);
            if (formats::IsAudioProfileName(name))
                b.combo->addItem(formats::ShownProfileName(name), i);
        }
        // Selects the last matching profile; with no match the list stays empty.
        if (b.combo->count() > 0)
            b.combo->setCurrentIndex(b.combo->count() - 1);
    }

    OnFormatChanged();
    OnAacChanged();

    // The chooser may switch to folder mode on several files, which the separate check below then
    // shows and locks.
    if (!folderMode_ && preset_.isEmpty())
        ChooseSources(true);
    else if (!folderMode_)
        source_->setText(preset_);
    if (folderMode_) {
        source_->setText(folderPath_);
        browse_->setEnabled(false);
        source_->setEnabled(false);
    }
}

void CAudioSettingsDlg::OnBrowse() {
    ChooseSources(false);
}

void CAudioSettingsDlg::ChooseSources(bool several) {
    CKSFileDialog dlg(true, QStringLiteral("fn2"), QString(), SourceFilter(), this);
    dlg.SetWindowToDisable(QApplication::activeWindow());
    dlg.SetTitle(QCoreApplication::translate("CAudioSettingsDlg",
                                             "Please select an audio/video file to convert:"));
    dlg.SetFilterIndex(1);
    dlg.SetMultipleSelection(several);
    // A cancelled chooser leaves the source empty, so OnOK reports that no file was chosen.
    if (dlg.DoModal() != 1) {
        source_->clear();
        return;
    }
    // Several files: one choice of format serves them all, as in a folder
    // import (no clip dialog).
    const batch::DropPlan plan =
        taskpage::PlanChosenFiles(dlg.GetPathNames(), &formats::IsAudioSourceName);
    // A single source file fills the field; a set of supported names becomes a folder import
    // without the clip dialog.
    if (!plan.singleFile.isEmpty()) {
        source_->setText(plan.singleFile);
    } else if (plan.names.isEmpty()) {
        source_->clear();
    } else {
        SetFolderMode(plan.folder);
        folderFiles_ = plan.names;
    }
}

const CAudioSettingsDlg::Bound* CAudioSettingsDlg::Find(const formats::AudioFormat* format,
                                                        const char* key) const {
    // Returns the first list of that format whose setting key matches.
    for (const Bound& b : settings_)
        if (b.format == format && qstrcmp(b.setting->key, key) == 0)
            return &b;
    return nullptr;
}

const CAudioSettingsDlg::Bound* CAudioSettingsDlg::FindId(int id) const {
    for (const Bound& b : settings_)
        if (b.setting->controlId == id)
            return &b;
    return nullptr;
}

void CAudioSettingsDlg::OnFormatChanged() {
    // The chosen format's lists are enabled, every other format's not.
    const formats::AudioFormat* chosen = formats::AudioFormatAt(format_->currentIndex());
    for (const Bound& b : settings_)
        b.combo->setEnabled(b.format == chosen);
}

namespace {
// A rule's view of one format's lists in the dialog. Entries are the
// descriptor's: a list's shown text is never read back.
class DialogAccess : public formats::SettingAccess {
public:
    using Finder = std::function<std::pair<QComboBox*, const formats::AudioSetting*>(const char*)>;
    explicit DialogAccess(Finder find) : find_(std::move(find)) {}
    // -1 when the key names no list of this format.
    int Position(const char* key) const override {
        const auto [c, s] = find_(key);
        return c ? c->currentIndex() : -1;
    }
    QString Entry(const char* key) const override {
        const auto [c, s] = find_(key);
        // An empty string when the list has no selection.
        return c ? s->entries.value(c->currentIndex()) : QString();
    }
    void SelectEntry(const char* key, const QString& entry) override {
        const auto [c, s] = find_(key);
        // The entry is matched against the descriptor's entries, not the shown text; an unknown
        // entry changes nothing.
        if (c && s->entries.contains(entry))
            c->setCurrentIndex(static_cast<int>(s->entries.indexOf(entry)));
    }
    void Enable(const char* key, bool on) override {
        if (QComboBox* c = find_(key).first)
            c->setEnabled(on);
    }

private:
    Finder find_;
};
} // namespace

void CAudioSettingsDlg::OnSettingChanged(int controlId) {
    const Bound* changed = FindId(controlId);
    if (!changed)
        return;
    // The finder searches only the changed list's own format, so rules never reach another
    // format's lists.
    DialogAccess access([this, changed](const char* key) {
        const Bound* b = Find(changed->format, key);
        return b ? std::pair{b->combo, b->setting}
                 : std::pair<QComboBox*, const formats::AudioSetting*>{nullptr, nullptr};
    });
    // Every rule triggered by the changed key runs, in descriptor order.
    for (const formats::SettingRule& rule : changed->format->rules)
        if (qstrcmp(rule.trigger, changed->setting->key) == 0)
            rule.apply(access);
    // Rules may change the AAC list, so its text is refreshed after them.
    if (controlId == IDC_AAC)
        OnAacChanged();
}

void CAudioSettingsDlg::OnMp3BitrateChanged() {
    OnSettingChanged(IDC_MP3_BITRATE);
}

void CAudioSettingsDlg::OnMp3VbrChanged() {
    OnSettingChanged(IDC_MP3_VBR);
}

void CAudioSettingsDlg::OnAacChanged() {
    // The AAC list's setting as the task will keep it, shown as text.
    const Bound* b = FindId(IDC_AAC);
    AudioTask t;
    const int position = b->combo->currentIndex();
    // Stores into a throwaway task with no control index, only to read the resulting aacSetting.
    b->setting->store(t, position, b->setting->entries.value(position), -1);
    aacText_ = QString::number(t.aacSetting);
}

AudioTask CAudioSettingsDlg::TaskFromSettings() const {
    // Every format's settings are kept, whichever format is chosen.
    AudioTask t;
    for (const Bound& b : settings_) {
        const int position = b.combo->currentIndex();
        // Profile lists with a selection pass the control's profile index from the item data; all
        // other lists pass -1.
        const int controlIndex =
            position >= 0 && b.setting->fromControl ? b.combo->currentData().toInt() : -1;
        b.setting->store(t, position, b.setting->entries.value(position), controlIndex);
    }
    t.format = format_->currentIndex();
    return t;
}

void CAudioSettingsDlg::OnOK() {
    // Cleared first, so an OK that fails leaves no tasks from a previous attempt.
    tasks_.clear();
    if (source_->text().isEmpty()) {
        platform::messages().Show(
            QCoreApplication::translate("CAudioSettingsDlg",
                                        "Please select a media file to convert."),
            QCoreApplication::translate("CAudioSettingsDlg", "Task list is empty"),
            platform::Icon::Error);
        return;
    }
    const AudioTask settings = TaskFromSettings();
    if (folderMode_) {
        // A folder import is all or nothing: if the names outnumber the free slots, no task is
        // made.
        if (folderFiles_.size() > freeSlots_) {
            batch::ShowTableFull(freeSlots_);
            // Rejecting closes the dialog with Tasks() empty.
            reject();
            return;
        }
        for (const QString& name : folderFiles_) {
            AudioTask t = settings;
            // Joins with exactly one slash: "/music" or "/music/" with "a.mp3" both give
            // "/music/a.mp3".
            t.sourcePath = folderPath_.endsWith(QLatin1Char('/'))
                               ? folderPath_ + name
                               : folderPath_ + QLatin1Char('/') + name;
            tasks_.push_back(t);
        }
        accept();
        return;
    }
    if (freeSlots_ == 0) {
        batch::ShowTableFull(0);
        reject();
        return;
    }
    const QString file = source_->text();
    // A duration of zero or less marks the file as unreadable; the message includes the control's
    // last error and the dialog stays open.
    if (media_.QueryDuration(file) <= 0) {
        // The control says why; its reason goes on a line of its own.
        platform::messages().Show(
            batch::WithReason(
                QCoreApplication::translate(
                    "CAudioSettingsDlg",
                    "Can't support the audio file that you have just imported! Please "
                    "specify another audio file."),
                media_.GetLastError()),
            QString(), platform::Icon::None);
        return;
    }
    // Hidden so that only the clip dialog shows; the clip dialog's parent is this dialog's parent.
    hide();
    CAudioClipDlg clip(media_, parentWidget());
    clip.sourcePath = file;
    // The clip dialog's start and stop texts are copied into the task as its clip range.
    clip.DoModal();
    AudioTask t = settings;
    t.sourcePath = file;
    t.clipStart = clip.startText;
    t.clipStop = clip.stopText;
    tasks_.push_back(t);
    accept();
}
