#include "video/CVideoPage.h"

#include "batch/DroppedFiles.h"
#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "platform/FolderPath.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "toolkit/MenuResources.h"
#include "video/CVideoSettingsDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The text after the last dot, in capitals; the whole path when there is none.
QString SourceExtension(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toUpper();
}

} // namespace

CVideoPage::CVideoPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(IDD));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    // The add button's menu resource.
    static const bool menuKept = [] {
        toolkit::RegisterMenuResource(
            IDR_ADD_MENU, toolkit::AddMenuTemplate(
                              QStringLiteral("Add a video file..."), ID_ADD_FILE,
                              QStringLiteral("Add all video files in a folder..."), ID_ADD_FOLDER));
        return true;
    }();
    Q_UNUSED(menuKept);
    toolkit::TaskPageSetup setup;
    setup.menuId = IDR_ADD_MENU;
    setup.addIconId = toolkit::kIconAddVideo;
    setup.addFileId = ID_ADD_FILE;
    setup.addFolderId = ID_ADD_FOLDER;
    setup.controlId = IDC_CONTROL;
    setup.headers = {QStringLiteral("Video Source"), QStringLiteral("Audio Source"),
                     QStringLiteral("From"), QStringLiteral("To")};
    setup.columnWidths = {185, 185, 50, 50};
    controls_ = toolkit::BuildTaskPage(this, setup);
    toolkit::IgnoreEnterAndEscape(this);
    const toolkit::TaskPageControls& c = controls_;

    run_ = std::make_unique<VideoRun>(media_);
    toolkit::ShowRunStatus(c.list, run_.get());
    toolkit::AcceptFileDrops(
        c.list, [this] { return controls_.add->isEnabled(); },
        [this](const QStringList& paths) { OnDropFiles(paths); });
    connect(run_.get(), &VideoRun::TaskStarted, this, [this](int index, int count) {
        controls_.batchBar->setRange(0, count);
        controls_.batchBar->setValue(index);
        controls_.batchBar->update();
    });
    connect(run_.get(), &VideoRun::TaskProgress, this, [this](int, int percent) {
        controls_.taskBar->setRange(0, 100);
        controls_.taskBar->setValue(std::max(percent, 0));
        controls_.taskBar->update();
        toolkit::ShowCurrentTaskShare(controls_.batchBar, percent);
    });
    connect(run_.get(), &VideoRun::TaskFinished, this,
            [this] { toolkit::ResetBar(controls_.taskBar); });
    connect(run_.get(), &VideoRun::Finished, this, &CVideoPage::OnRunFinished);
    connect(c.addFile, &QAction::triggered, this, &CVideoPage::OnAddFile);
    connect(c.addFolder, &QAction::triggered, this, &CVideoPage::OnAddFolder);
    connect(c.remove, &QPushButton::clicked, this, &CVideoPage::OnRemove);
    connect(c.list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpenSource(); });
    connect(c.browse, &QToolButton::clicked, this, &CVideoPage::OnBrowseOutput);
    connect(c.start, &QPushButton::clicked, this, &CVideoPage::OnStart);
    connect(c.cancel, &QPushButton::clicked, this, &CVideoPage::OnCancel);

    // Page initialisation.
    table_.Clear();
    folderFiles_.clear();
    toolkit::ResetBar(c.taskBar);
    toolkit::ResetBar(c.batchBar);
    c.after->addItems(batch::AfterAllEntries());
    c.after->setCurrentIndex(0);
    c.cancel->setEnabled(false);
    c.output->setText(platform::DefaultOutputDir(platform::OutputKind::Video));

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

void CVideoPage::AppendRow(int slot) {
    const VideoTask& t = table_[slot];
    toolkit::AppendRow(controls_.list,
                       {t.sourcePath, t.audioSource, SourceExtension(t.sourcePath),
                        VideoFormatExtension(t.format)},
                       slot,
                       QStringLiteral("Picture: %1, %2\nSound: %3, %4\nOutput: %5")
                           .arg(t.sourcePath, ClipText(t.videoClipStart, t.videoClipStop),
                                t.audioSource, ClipText(t.audioClipStart, t.audioClipStop),
                                VideoFormatExtension(t.format)));
}

void CVideoPage::OnAddFile() {
    if (table_.FreeSlots() == 0) {
        batch::ShowTableFull(0);
        return;
    }
    CVideoSettingsDlg dlg(media_, table_, folderFiles_, this);
    if (dlg.DoModal() == QDialog::Accepted && dlg.Appended() == 1)
        AppendRow(table_.SlotCount() - 1);
}

bool CVideoPage::IsSupportedName(const QString& name) {
    return batch::HasExtension(name, VideoFolderExtensions()) ||
           batch::HasExtension(name, batch::ModernVideoExtensions());
}

QStringList CVideoPage::SupportedNamesIn(const QString& folder, bool* overflow) {
    return batch::NamesIn(folder, &CVideoPage::IsSupportedName, kMaxFolderFiles, overflow);
}

void CVideoPage::OnAddFolder() {
    if (table_.FreeSlots() == 0) {
        batch::ShowTableFull(0);
        return;
    }
    const QString folder = toolkit::ChooseFolderToImport(this);
    if (folder.isEmpty())
        return;
    bool overflow = false;
    folderFiles_ = SupportedNamesIn(folder, &overflow);
    if (overflow)
        toolkit::ShowFolderListingCut(kMaxFolderFiles);
    if (folderFiles_.isEmpty()) {
        batch::ShowNothingToImport(folder);
        return;
    }
    AddFolderFiles(folder);
}

void CVideoPage::AddFolderFiles(const QString& folder) {
    const QString first = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
                          folderFiles_.first();
    CVideoSettingsDlg dlg(media_, table_, folderFiles_, this);
    dlg.SetFolderMode(folder, first);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    const int firstSlot = table_.SlotCount() - dlg.Appended();
    for (int slot = firstSlot; slot < table_.SlotCount(); ++slot)
        AppendRow(slot);
}

void CVideoPage::OnDropFiles(const QStringList& paths) {
    if (!controls_.add->isEnabled())
        return;
    batch::AddDropped(
        paths, &CVideoPage::IsSupportedName, kMaxFolderFiles, table_.FreeSlots(),
        [this](const QString& file) { toolkit::WithFileChosen(file, [this] { OnAddFile(); }); },
        [this](const QString& folder, const QStringList& names, bool cut) {
            if (cut)
                toolkit::ShowFolderListingCut(kMaxFolderFiles);
            folderFiles_ = names;
            AddFolderFiles(folder);
        });
}

void CVideoPage::OnRemove() {
    toolkit::RemoveSelectedRows(controls_.list, [this](int slot) { table_.Remove(slot); });
}

void CVideoPage::OnOpenSource() {
    const int slot = toolkit::FirstSelectedSlot(controls_.list);
    if (slot >= 0)
        platform::shell().Open(table_[slot].sourcePath);
}

void CVideoPage::OnBrowseOutput() {
    toolkit::BrowseOutputFolder(controls_.output, this);
}

void CVideoPage::OnStart() {
    controls_.output->setFocus();
    if (controls_.list->topLevelItemCount() == 0) {
        platform::messages().Show(
            QStringLiteral("You haven't add any video files to the task list."),
            QStringLiteral("Task list is empty"), platform::Icon::Error);
        return;
    }
    if (platform::CheckOutputFolder(controls_.output->text()) != 0)
        return;
    toolkit::SetIdle(controls_, false);
    toolkit::ResetBar(controls_.taskBar);
    toolkit::ResetBar(controls_.batchBar);
    run_->Start(table_, controls_.output->text());
}

void CVideoPage::OnWriteProgress(double position, double total) {
    if (run_)
        run_->OnWriteProgress(position, total);
}

void CVideoPage::OnWriteFinished() {
    if (run_)
        run_->OnWriteFinished();
}

void CVideoPage::OnCancel() {
    // The write under way is abandoned at once; the run then reports its end.
    run_->Cancel();
}

void CVideoPage::StopForQuit() {
    run_->disconnect(this);
    run_->Cancel();
}

void CVideoPage::OnRunFinished(const batch::Outcome& outcome) {
    toolkit::ResetBar(controls_.taskBar);
    toolkit::ResetBar(controls_.batchBar);
    toolkit::SetIdle(controls_, true);
    if (outcome.cancelled)
        batch::ShowCancelled();
    else
        batch::Conclude(controls_.after->currentIndex(), controls_.output->text(), outcome);
}
