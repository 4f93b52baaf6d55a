#include "audio/CAudioPage.h"

#include "audio/CAudioSettingsDlg.h"
#include "batch/BatchRun.h"
#include "batch/DroppedFiles.h"
#include "batch/Numbers.h"
#include "batch/Placement.h"
#include "platform/FolderPath.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/widgets/CFolderChooser.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "toolkit/MenuResources.h"
#include "toolkit/TaskPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QStringList kSupported = {"mp3", "wav", "aac", "qt",   "ape", "mov",  "ogg",
                                "ac3", "vob", "wma", "avi",  "mpg", "mpeg", "dat",
                                "wmv", "asf", "rm",  "rmvb", "rma", "ram"};

} // namespace

CAudioPage::CAudioPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(IDD));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    // The add button's menu resource.
    static const bool menuKept = [] {
        toolkit::RegisterMenuResource(
            IDR_ADD_MENU, toolkit::AddMenuTemplate(
                              QStringLiteral("Add an audio file..."), ID_ADD_FILE,
                              QStringLiteral("Add all audio files in a folder..."), ID_ADD_FOLDER));
        return true;
    }();
    Q_UNUSED(menuKept);
    toolkit::TaskPageSetup setup;
    setup.menuId = IDR_ADD_MENU;
    setup.addIconId = toolkit::kIconAddAudio;
    setup.addFileId = ID_ADD_FILE;
    setup.addFolderId = ID_ADD_FOLDER;
    setup.controlId = IDC_CONTROL;
    setup.headers = {QStringLiteral("Source Audio"), QStringLiteral("From"), QStringLiteral("To")};
    setup.columnWidths = {370, 50, 50};
    controls_ = toolkit::BuildTaskPage(this, setup);
    toolkit::IgnoreEnterAndEscape(this);
    const toolkit::TaskPageControls& c = controls_;
    add_ = c.add;
    addMenu_ = c.addMenu;
    remove_ = c.remove;
    list_ = c.list;
    output_ = c.output;
    browse_ = c.browse;
    after_ = c.after;
    taskBar_ = c.taskBar;
    batchBar_ = c.batchBar;
    start_ = c.start;
    cancel_ = c.cancel;
    QAction* addFile = c.addFile;
    QAction* addFolder = c.addFolder;

    run_ = std::make_unique<AudioRun>();
    toolkit::ShowRunStatus(list_, run_.get());
    toolkit::AcceptFileDrops(
        list_, [this] { return add_->isEnabled(); },
        [this](const QStringList& paths) { OnDropFiles(paths); });
    // Several tasks run at once: the current-file bar shows them together,
    // the batch bar the tasks finished plus the running ones' shares.
    connect(run_.get(), &AudioRun::RunStarted, this, [this](const QList<int>& taskSlots) {
        batchBar_->setRange(0, static_cast<int>(taskSlots.size()));
        batchBar_->setValue(0);
    });
    connect(run_.get(), &AudioRun::Progress, this, [this](int percent, double tasksDone) {
        if (percent < 0) {
            taskBar_->setRange(0, 0);
        } else {
            taskBar_->setRange(0, 100);
            taskBar_->setValue(percent);
        }
        const int whole = static_cast<int>(tasksDone);
        if (batchBar_->value() != whole)
            batchBar_->setValue(whole);
        toolkit::ShowCurrentTaskShare(batchBar_, static_cast<int>((tasksDone - whole) * 100));
        batchBar_->update();
    });
    connect(run_.get(), &AudioRun::Finished, this, &CAudioPage::OnRunFinished);
    connect(addFile, &QAction::triggered, this, &CAudioPage::OnAddFile);
    connect(addFolder, &QAction::triggered, this, &CAudioPage::OnAddFolder);
    connect(remove_, &QPushButton::clicked, this, &CAudioPage::OnRemove);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpenSource(); });
    connect(browse_, &QToolButton::clicked, this, &CAudioPage::OnBrowseOutput);
    connect(start_, &QPushButton::clicked, this, &CAudioPage::OnStart);
    connect(cancel_, &QPushButton::clicked, this, &CAudioPage::OnCancel);

    // Page initialisation.
    table_.Clear();
    folderFiles_.clear();
    ResetTaskBar();
    batchBar_->setRange(0, 100);
    batchBar_->setValue(0);
    after_->addItems(batch::AfterAllEntries());
    after_->setCurrentIndex(0);
    cancel_->setEnabled(false);
    output_->setText(platform::DefaultOutputDir(platform::OutputKind::Audio));

    // The page works without the control; adding and converting then fail
    // with a message instead.
    media_.Create();
}

CAudioPage::~CAudioPage() {
    // The run stops its encoders and writes and removes its temporary files.
    run_.reset();
    media_.Release();
}

void CAudioPage::AppendRow(int slot) {
    const AudioTask& t = table_[slot];
    toolkit::AppendRow(
        list_, {t.sourcePath, SourceExtension(t.sourcePath), FormatExtension(t.format)}, slot,
        QStringLiteral("%1\nClip: %2\nOutput: %3")
            .arg(t.sourcePath, ClipText(t.clipStart, t.clipStop), FormatExtension(t.format)));
}

void CAudioPage::OnAddFile() {
    if (table_.FreeSlots() == 0) {
        batch::ShowTableFull(0);
        return;
    }
    CAudioSettingsDlg dlg(media_, table_, folderFiles_, this);
    if (dlg.DoModal() == QDialog::Accepted && dlg.Appended() == 1)
        AppendRow(table_.SlotCount() - 1);
}

bool CAudioPage::IsSupportedName(const QString& name) {
    return batch::HasExtension(name, kSupported) ||
           batch::HasExtension(name, batch::ModernAudioExtensions());
}

QStringList CAudioPage::SupportedNamesIn(const QString& folder, bool* overflow) {
    return batch::NamesIn(folder, &CAudioPage::IsSupportedName, kMaxFolderFiles, overflow);
}

void CAudioPage::OnAddFolder() {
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

void CAudioPage::AddFolderFiles(const QString& folder) {
    CAudioSettingsDlg dlg(media_, table_, folderFiles_, this);
    dlg.SetFolderMode(folder);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    const int first = table_.SlotCount() - dlg.Appended();
    for (int slot = first; slot < table_.SlotCount(); ++slot)
        AppendRow(slot);
}

void CAudioPage::OnDropFiles(const QStringList& paths) {
    if (!add_->isEnabled())
        return;
    batch::AddDropped(
        paths, &CAudioPage::IsSupportedName, kMaxFolderFiles, table_.FreeSlots(),
        [this](const QString& file) { toolkit::WithFileChosen(file, [this] { OnAddFile(); }); },
        [this](const QString& folder, const QStringList& names, bool cut) {
            if (cut)
                toolkit::ShowFolderListingCut(kMaxFolderFiles);
            folderFiles_ = names;
            AddFolderFiles(folder);
        });
}

void CAudioPage::OnRemove() {
    toolkit::RemoveSelectedRows(list_, [this](int slot) { table_.Remove(slot); });
}

void CAudioPage::OnOpenSource() {
    const int slot = toolkit::FirstSelectedSlot(list_);
    if (slot >= 0)
        platform::shell().Open(table_[slot].sourcePath);
}

void CAudioPage::OnBrowseOutput() {
    toolkit::BrowseOutputFolder(output_, this);
}

void CAudioPage::SetIdle(bool idle) {
    toolkit::SetIdle(controls_, idle);
}

void CAudioPage::ResetTaskBar() {
    toolkit::ResetBar(taskBar_);
}

void CAudioPage::OnStart() {
    output_->setFocus();
    if (list_->topLevelItemCount() == 0) {
        platform::messages().Show(
            QStringLiteral("You haven't add any audio files to the task list."),
            QStringLiteral("Task list is empty"), platform::Icon::Error);
        return;
    }
    if (platform::CheckOutputFolder(output_->text()) != 0)
        return;
    // Encoders work on temporary files in this program's private folder;
    // without one nothing can be converted safely.
    if (platform::TempDir().isEmpty()) {
        platform::messages().Show(
            QStringLiteral("No private folder for temporary files could be made, so nothing "
                           "was converted. Check that your runtime or cache folder is writable."),
            QString(), platform::Icon::Error);
        return;
    }
    SetIdle(false);
    ResetTaskBar();
    batchBar_->setValue(0);
    run_->Start(table_, output_->text());
}

void CAudioPage::OnTimer(int id) {
    run_->OnTimer(id);
}

void CAudioPage::StopForQuit() {
    run_->disconnect(this);
    run_->Abort();
}

void CAudioPage::OnRunFinished(const batch::Outcome& outcome) {
    // After a cancel the Cancel command finishes the job.
    if (outcome.cancelled)
        return;
    ResetTaskBar();
    batchBar_->setValue(0);
    batchBar_->update();
    SetIdle(true);
    batch::Conclude(after_->currentIndex(), output_->text(), outcome);
}

void CAudioPage::OnCancel() {
    if (!run_->IsRunning())
        return;
    // The step under way is abandoned, not finished: its encoder is ended
    // and its partial and temporary files removed.
    run_->Cancel();
    ResetTaskBar();
    batchBar_->setValue(0);
    batchBar_->update();
    SetIdle(true);
    batch::ShowCancelled();
}
