/*
 * Configures the shared table page for audio and forwards its run hooks to an AudioRun that the
 * page owns. AudioConfig supplies the columns, menu ids, texts and name filter, and RowOf turns
 * each AudioTask into a table row and tooltip. Adding a folder goes through the audio settings
 * dialog preset with that folder; starting, stopping and timer ticks go to the run. The run is
 * destroyed before the media control is released.
 */
#include "audio/CAudioPage.h"

#include "audio/CAudioSettingsDlg.h"
#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "formats/SourceNames.h"
#include "toolkit/Icons.h"

#include <QCoreApplication>
#include <QDialog>

namespace {

TaskPageConfig AudioConfig() {
    TaskPageConfig c;
    c.idd = CAudioPage::IDD;
    c.menuId = CAudioPage::IDR_ADD_MENU;
    c.addFileId = CAudioPage::ID_ADD_FILE;
    c.addFolderId = CAudioPage::ID_ADD_FOLDER;
    c.addFileText = QCoreApplication::translate("CAudioPage", "Add an audio file...");
    c.addFolderText = QCoreApplication::translate("CAudioPage", "Add all audio files in a folder...");
    c.addIconId = toolkit::kIconAddAudio;
    c.controlId = CAudioPage::IDC_CONTROL;
    c.headers = {QCoreApplication::translate("CAudioPage", "Source Audio"), QCoreApplication::translate("CAudioPage", "From"), QCoreApplication::translate("CAudioPage", "To")};
    // Widths pair with the headers: a wide source path column and narrow From and To extension
    // columns.
    c.columnWidths = {370, 50, 50};
    // Only column 0 holds a path.
    c.pathColumns = {0};
    c.outputKind = platform::OutputKind::Audio;
    c.emptyListText = QCoreApplication::translate("CAudioPage", "You haven't add any audio files to the task list.");
    c.needsPrivateFolder = true;
    c.severalAtOnce = true;
    // A static member, so it can be stored as a plain function pointer.
    c.isSupportedName = &CAudioPage::IsSupportedName;
    return c;
}

} // namespace

CAudioPage::CAudioPage(QWidget* parent) : TablePage(AudioConfig(), parent) {
    // Created before AttachRun, which receives only a raw pointer; the page keeps ownership
    // through run_.
    run_ = std::make_unique<AudioRun>();
    AttachRun(run_.get());
    // The page works without the control; adding and converting then fail
    // with a message instead.
    media_.Create();
}

CAudioPage::~CAudioPage() {
    // The run stops its encoders and writes and removes its temporary files.
    run_.reset();
    // Released only after run_.reset() has finished the run's cleanup.
    media_.Release();
}

// slot indexes table_. The tooltip gives the full path, clip range and output extension on three
// lines; the cells are the path, the source extension (From) and the output extension (To).
QStringList CAudioPage::RowOf(int slot, QString* tip) const {
    const AudioTask& t = table_[slot];
    *tip = QCoreApplication::translate("CAudioPage", "%1\nClip: %2\nOutput: %3")
               .arg(t.sourcePath, ClipText(t.clipStart, t.clipStop), FormatExtension(t.format));
    return {t.sourcePath, SourceExtension(t.sourcePath), FormatExtension(t.format)};
}

int CAudioPage::AddFolderWithDialog(const QString& folder) {
    CAudioSettingsDlg dlg(media_, this);
    dlg.SetFolderMode(folder);
    // The names are bare and relative to folder; the dialog's OK makes one task per name.
    dlg.SetFolderFiles(folderFiles_);
    return AddThrough(dlg);
}

bool CAudioPage::IsSupportedName(const QString& name) {
    return formats::IsAudioSourceName(name);
}

QStringList CAudioPage::SupportedNamesIn(const QString& folder, bool* overflow) {
    // Stops at kMaxFolderFiles names; overflow tells the caller that more supported names existed.
    return batch::NamesIn(folder, &CAudioPage::IsSupportedName, kMaxFolderFiles, overflow);
}

void CAudioPage::StartRun(const QString& outputFolder) {
    // The run receives the whole task table and the destination folder.
    run_->Start(table_, outputFolder);
}

void CAudioPage::OnTimer(int id) {
    run_->OnTimer(id);
}
