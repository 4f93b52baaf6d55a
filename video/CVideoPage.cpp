/*
 * Configures the generic table page for video tasks and connects it to the media control and a
 * VideoRun. The constructor builds the page description and creates the run over media_, then
 * routes the control's progress and finish events to it. The destructor drops the run before
 * releasing the control. Rows show the sources, the source extension and the output extension,
 * with a tooltip that also lists the clip times.
 */
#include "video/CVideoPage.h"

#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "formats/SourceNames.h"
#include "toolkit/Icons.h"
#include "video/CVideoSettingsDlg.h"

#include <QCoreApplication>
#include <QDialog>

namespace {

// The text after the last dot, in capitals; the whole path when there is none.
QString SourceExtension(const QString& path) {
    // Example: "D:/v/clip.avi" gives "AVI". A dot in a folder name with no file extension, as in
    // "a.b/c", gives "B/C".
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toUpper();
}

TaskPageConfig VideoConfig() {
    TaskPageConfig c;
    c.idd = CVideoPage::IDD;
    c.menuId = CVideoPage::IDR_ADD_MENU;
    c.addFileId = CVideoPage::ID_ADD_FILE;
    c.addFolderId = CVideoPage::ID_ADD_FOLDER;
    c.addFileText = QCoreApplication::translate("CVideoPage", "Add a video file...");
    c.addFolderText = QCoreApplication::translate("CVideoPage", "Add all video files in a folder...");
    c.addIconId = toolkit::kIconAddVideo;
    c.controlId = CVideoPage::IDC_CONTROL;
    // The four headers pair with the four widths. Columns 0 and 1 are marked as paths.
    c.headers = {QCoreApplication::translate("CVideoPage", "Video Source"), QCoreApplication::translate("CVideoPage", "Audio Source"),
                 QCoreApplication::translate("CVideoPage", "From"), QCoreApplication::translate("CVideoPage", "To")};
    c.columnWidths = {185, 185, 50, 50};
    c.pathColumns = {0, 1};
    c.outputKind = platform::OutputKind::Video;
    c.emptyListText = QCoreApplication::translate("CVideoPage", "You haven't add any video files to the task list.");
    c.isSupportedName = &CVideoPage::IsSupportedName;
    return c;
}

} // namespace

CVideoPage::CVideoPage(QWidget* parent) : TablePage(VideoConfig(), parent) {
    run_ = std::make_unique<VideoRun>(media_);
    AttachRun(run_.get());
    // The page works without the control; adding and converting then fail
    // with a message instead. The run advances on the user-interface thread.
    media_.Create(CFennick::Events::OnThreadOf(
        this, [this] { OnWriteFinished(); },
        [this](double position, double total) { OnWriteProgress(position, total); }));
}

CVideoPage::~CVideoPage() {
    // The run abandons its write; the control removes the partial file.
    run_.reset();
    media_.Release();
}

QStringList CVideoPage::RowOf(int slot, QString* tip) const {
    const VideoTask& t = table_[slot];
    *tip = QCoreApplication::translate("CVideoPage", "Picture: %1, %2\nSound: %3, %4\nOutput: %5")
               .arg(t.sourcePath, ClipText(t.videoClipStart, t.videoClipStop), t.audioSource,
                    ClipText(t.audioClipStart, t.audioClipStop), VideoFormatExtension(t.format));
    // The From column is the source's extension and the To column is the output format's
    // extension.
    return {t.sourcePath, t.audioSource, SourceExtension(t.sourcePath),
            VideoFormatExtension(t.format)};
}

// Expects folderFiles_ to hold at least one name. Example: "D:/v" and "a.avi" give "D:/v/a.avi"; a
// folder that already ends in '/' gets no second slash.
int CVideoPage::AddFolderWithDialog(const QString& folder) {
    const QString first = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
                          folderFiles_.first();
    CVideoSettingsDlg dlg(media_, this);
    dlg.SetFolderMode(folder, first);
    dlg.SetFolderFiles(folderFiles_);
    return AddThrough(dlg);
}

bool CVideoPage::IsSupportedName(const QString& name) {
    return formats::IsVideoSourceName(name);
}

QStringList CVideoPage::SupportedNamesIn(const QString& folder, bool* overflow) {
    return batch::NamesIn(folder, &CVideoPage::IsSupportedName, kMaxFolderFiles, overflow);
}

void CVideoPage::StartRun(const QString& outputFolder) {
    run_->Start(table_, outputFolder);
}

// The null check drops any event that arrives after the destructor has reset the run.
void CVideoPage::OnWriteProgress(double position, double total) {
    if (run_)
        run_->OnWriteProgress(position, total);
}

void CVideoPage::OnWriteFinished() {
    if (run_)
        run_->OnWriteFinished();
}
