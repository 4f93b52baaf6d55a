#include "CAudioPage.h"
#include "UiPost.h"

#include "BatchRun.h"
#include "CAudioSettingsDlg.h"
#include "CFolderChooser.h"
#include "Controls.h"
#include "FolderPath.h"
#include "Look.h"
#include "Paths.h"
#include "Placement.h"
#include "Services.h"

#include <QComboBox>
#include <QEventLoop>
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
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void Name(QWidget* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

const QStringList kSupported = {"mp3", "wav", "aac", "qt",   "ape", "mov",  "ogg",
                                "ac3", "vob", "wma", "avi",  "mpg", "mpeg", "dat",
                                "wmv", "asf", "rm",  "rmvb", "rma", "ram"};

} // namespace

CAudioPage::CAudioPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(IDD));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    addMenu_ = new QMenu(this);
    addMenu_->setObjectName(QString::number(IDR_ADD_MENU));
    QAction* addFile = addMenu_->addAction(QStringLiteral("Add an audio file..."));
    addFile->setObjectName(QString::number(ID_ADD_FILE));
    QAction* addFolder = addMenu_->addAction(QStringLiteral("Add all audio files in a folder..."));
    addFolder->setObjectName(QString::number(ID_ADD_FOLDER));
    add_ = toolkit::FlatMenuButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                                   QStringLiteral("Add"), 24, addMenu_, this);
    Name(add_, IDC_ADD, QStringLiteral("Add"));

    remove_ = toolkit::FlatButton(style()->standardIcon(QStyle::SP_TrashIcon),
                                  QStringLiteral("Remove"), 24, this);
    Name(remove_, IDC_REMOVE, QStringLiteral("Remove"));
    start_ = toolkit::FlatButton(style()->standardIcon(QStyle::SP_MediaPlay),
                                 QStringLiteral("Start"), 24, this);
    Name(start_, IDC_START, QStringLiteral("Start"));
    cancel_ = toolkit::FlatButton(style()->standardIcon(QStyle::SP_MediaStop),
                                  QStringLiteral("Cancel"), 24, this);
    Name(cancel_, IDC_CANCEL, QStringLiteral("Cancel"));

    list_ = toolkit::TaskList(
        {QStringLiteral("Source Audio"), QStringLiteral("From"), QStringLiteral("To")},
        {370, 50, 50}, this);
    Name(list_, IDC_LIST, QStringLiteral("Task list"));

    output_ = toolkit::FramedEdit(this);
    Name(output_, IDC_OUTPUT, QStringLiteral("Output folder"));
    browse_ = toolkit::FlatIconButton(style()->standardIcon(QStyle::SP_DirOpenIcon), 16,
                                      QStringLiteral("Browse"), this);
    Name(browse_, IDC_BROWSE, QStringLiteral("Browse"));
    after_ = toolkit::FlatCombo(this);
    Name(after_, IDC_AFTER, QStringLiteral("After conversion"));
    taskBar_ = toolkit::SegmentBar(this);
    Name(taskBar_, IDC_TASK_BAR, QStringLiteral("Current file"));
    batchBar_ = toolkit::SegmentBar(this);
    Name(batchBar_, IDC_BATCH_BAR, QStringLiteral("All files"));

    // The hidden media control's place on the page.
    auto* controlPlace = new QWidget(this);
    controlPlace->setObjectName(QString::number(IDC_CONTROL));
    controlPlace->hide();

    auto* top = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);
    top->addWidget(list_, 1);
    auto* grid = new QGridLayout;
    auto* outputLabel = new QLabel(QStringLiteral("Output folder:"), this);
    outputLabel->setBuddy(output_);
    grid->addWidget(outputLabel, 0, 0);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(output_, 1);
    outputRow->addWidget(browse_);
    grid->addLayout(outputRow, 0, 1);
    auto* afterLabel = new QLabel(QStringLiteral("After conversion:"), this);
    afterLabel->setBuddy(after_);
    grid->addWidget(afterLabel, 1, 0);
    grid->addWidget(after_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Current file:"), this), 2, 0);
    grid->addWidget(taskBar_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("All files:"), this), 3, 0);
    grid->addWidget(batchBar_, 3, 1);
    top->addLayout(grid);

    run_ = std::make_unique<AudioRun>(media_);
    connect(run_.get(), &AudioRun::TaskStarted, this, [this](int index, int count) {
        batchBar_->setRange(0, count);
        batchBar_->setValue(index);
        batchBar_->update();
    });
    connect(run_.get(), &AudioRun::TaskProgress, this, [this](int, int percent) {
        if (percent < 0) {
            taskBar_->setRange(0, 0);
        } else {
            taskBar_->setRange(0, 100);
            taskBar_->setValue(percent);
        }
    });
    connect(run_.get(), &AudioRun::TaskFinished, this, [this] { ResetTaskBar(); });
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
    output_->setText(platform::InstallDir() + QStringLiteral("/Music"));

    // The page works without the control; adding and converting then fail
    // with a message instead.
    CFennick::Events events;
    events.writeFinished = [this] {
        // The run advances on the user-interface thread only.
        if (QThread::currentThread() == thread())
            OnWriteFinished();
        else
            platform::PostToUiThread(this, [this] { OnWriteFinished(); });
    };
    media_.Create(std::move(events));
}

CAudioPage::~CAudioPage() {
    // The run stops its encoder and write and removes its temporary files.
    run_.reset();
    media_.Release();
}

void CAudioPage::AppendRow(int slot) {
    const AudioTask& t = table_[slot];
    auto* item = new QTreeWidgetItem(
        {t.sourcePath, SourceExtension(t.sourcePath), FormatExtension(t.format)});
    item->setData(0, Qt::UserRole, slot);
    list_->setUpdatesEnabled(false);
    list_->addTopLevelItem(item);
    list_->setUpdatesEnabled(true);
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

QStringList CAudioPage::SupportedNamesIn(const QString& folder, bool* overflow) {
    return batch::NamesIn(
        folder, [](const QString& name) { return batch::HasExtension(name, kSupported); },
        kMaxFolderFiles, overflow);
}

void CAudioPage::OnAddFolder() {
    if (table_.FreeSlots() == 0) {
        batch::ShowTableFull(0);
        return;
    }
    CFolderChooser chooser(QStringLiteral("Please specify a folder:"),
                           QStringLiteral("Please select a folder, all supported files will be "
                                          "imported."),
                           QStringLiteral("/"), this);
    if (chooser.DoModal() != 1)
        return;
    const QString folder = chooser.GetFolder();
    if (platform::CheckOutputFolder(folder) != 0)
        return;
    bool overflow = false;
    folderFiles_ = SupportedNamesIn(folder, &overflow);
    if (overflow)
        platform::messages().Show(
            QStringLiteral("The folder holds more than %1 supported files; only the first %1 "
                           "are listed.")
                .arg(kMaxFolderFiles),
            QString(), platform::Icon::Warning);
    CAudioSettingsDlg dlg(media_, table_, folderFiles_, this);
    dlg.SetFolderMode(folder);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    const int first = table_.SlotCount() - dlg.Appended();
    for (int slot = first; slot < table_.SlotCount(); ++slot)
        AppendRow(slot);
}

void CAudioPage::OnRemove() {
    const int selected = list_->selectedItems().size();
    for (int i = 0; i < selected; ++i) {
        QTreeWidgetItem* first = nullptr;
        for (int row = 0; row < list_->topLevelItemCount() && !first; ++row)
            if (list_->topLevelItem(row)->isSelected())
                first = list_->topLevelItem(row);
        if (!first)
            break;
        table_.Remove(first->data(0, Qt::UserRole).toInt());
        delete first;
    }
}

void CAudioPage::OnOpenSource() {
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        if (item->isSelected()) {
            platform::shell().Open(table_[item->data(0, Qt::UserRole).toInt()].sourcePath);
            return;
        }
    }
}

void CAudioPage::OnBrowseOutput() {
    CFolderChooser chooser(QStringLiteral("Please select a folder to save output files"),
                           QStringLiteral("Please select a folder or create a new folder to save "
                                          "output files"),
                           output_->text(), this);
    if (chooser.DoModal() == 1)
        output_->setText(chooser.GetFolder());
}

void CAudioPage::SetIdle(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{add_, remove_, browse_, output_, start_})
        w->setEnabled(idle);
    cancel_->setEnabled(!idle);
}

void CAudioPage::ResetTaskBar() {
    taskBar_->setRange(0, 100);
    taskBar_->setValue(0);
    taskBar_->update();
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
    SetIdle(false);
    ResetTaskBar();
    batchBar_->setValue(0);
    run_->Start(table_, output_->text());
}

void CAudioPage::OnWriteFinished() {
    if (run_)
        run_->OnWriteFinished();
}

void CAudioPage::OnTimer(int id) {
    run_->OnTimer(id);
}

void CAudioPage::OnRunFinished(const batch::Outcome& outcome) {
    // After a cancel the Cancel command finishes the job.
    if (outcome.cancelled)
        return;
    batchBar_->setValue(0);
    batchBar_->update();
    SetIdle(true);
    batch::Conclude(after_->currentIndex(), output_->text(), outcome);
}

void CAudioPage::OnCancel() {
    if (!run_->IsRunning())
        return;
    run_->Cancel();
    cancel_->setText(QStringLiteral("Quiting..."));
    // Every step ends (a write with WriteFinished, an encoder with its process
    // end), so this wait always returns.
    QEventLoop loop;
    while (run_->CancelRequested() && run_->IsRunning())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    cancel_->setText(QStringLiteral("Cancel"));
    ResetTaskBar();
    batchBar_->setValue(0);
    batchBar_->update();
    SetIdle(true);
    batch::ShowCancelled();
}
