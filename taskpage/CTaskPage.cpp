/*
 * The page shared by the audio and video tasks. The constructor builds the controls through
 * toolkit, connects the commands and restores the output folder and after-all choice remembered
 * for this page. Adding files runs the subclass's dialog hooks, which report how many tasks they
 * appended, and AppendRows then shows that many slots from the end of the table. A subclass calls
 * AttachRun once its run exists; the run's signals then drive the two bars and the dock entry
 * until OnRunFinished resets them. The output folder and the after-all choice are stored per page,
 * while the check box setting is one for all pages.
 */
#include "taskpage/CTaskPage.h"

#include "batch/DroppedFiles.h"
#include "batch/Placement.h"
#include "platform/FolderPath.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "toolkit/Look.h"
#include "toolkit/MenuResources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <set>

CTaskPage::CTaskPage(const TaskPageConfig& config, QWidget* parent)
    : QWidget(parent), config_(config) {
    setObjectName(QString::number(config_.idd));
    setFont(look::DialogFont());
    look::ApplyPageColour(this);

    // The add button's menu resource, kept once per menu id.
    static std::set<int> kept;
    // The set is shared by every page. insert reports a new id only the first time, so pages
    // sharing a menu id register it once, with the texts of the first such page.
    if (kept.insert(config_.menuId).second)
        toolkit::RegisterMenuResource(
            config_.menuId, toolkit::AddMenuTemplate(config_.addFileText, config_.addFileId,
                                                     config_.addFolderText, config_.addFolderId));
    toolkit::TaskPageSetup setup;
    setup.menuId = config_.menuId;
    setup.addIconId = config_.addIconId;
    setup.addFileId = config_.addFileId;
    setup.addFolderId = config_.addFolderId;
    setup.controlId = config_.controlId;
    setup.headers = config_.headers;
    setup.columnWidths = config_.columnWidths;
    setup.pathColumns = config_.pathColumns;
    // controls_ is filled here and must be ready before the connections below use it.
    controls_ = toolkit::BuildTaskPage(this, setup);
    toolkit::IgnoreEnterAndEscape(this);
    const toolkit::TaskPageControls& c = controls_;

    // Drops are taken only while the add button is enabled.
    toolkit::AcceptFileDrops(
        c.list, [this] { return controls_.add->isEnabled(); },
        [this](const QStringList& paths) { OnDropFiles(paths); });
    connect(c.addFile, &QAction::triggered, this, &CTaskPage::OnAddFile);
    connect(c.addFolder, &QAction::triggered, this, &CTaskPage::OnAddFolder);
    connect(c.remove, &QPushButton::clicked, this, &CTaskPage::OnRemove);
    connect(c.list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpenSource(); });
    connect(c.browse, &QToolButton::clicked, this, &CTaskPage::OnBrowseOutput);
    connect(c.start, &QPushButton::clicked, this, &CTaskPage::OnStart);
    connect(c.cancel, &QPushButton::clicked, this, &CTaskPage::OnCancel);

    // Page initialisation.
    folderFiles_.clear();
    toolkit::ResetBar(c.taskBar);
    toolkit::ResetBar(c.batchBar);
    c.after->addItems(batch::AfterAllEntries());
    c.after->setCurrentIndex(0);
    c.cancel->setEnabled(false);
    // The default folder is set first, and RestoreRemembered replaces it only with a remembered
    // folder that still exists.
    c.output->setText(platform::DefaultOutputDir(config_.outputKind));
    RestoreRemembered();
    // These are connected after the restore, so that restoring does not write the same values
    // straight back.
    connect(c.after, &QComboBox::currentIndexChanged, this, [this] { Remember(); });
    connect(c.checkOutputs, &QCheckBox::toggled, this, [this] { Remember(); });
}

// During a run the box is left alone: setChecked would emit toggled, which reaches the running
// batch and Remember.
void CTaskPage::showEvent(QShowEvent* event) {
    // The check box is one setting for every page: a page shown again takes
    // what another page changed meanwhile.
    if (!IsRunning())
        if (const auto settings = platform::OpenSettings())
            controls_.checkOutputs->setChecked(
                settings->value(QLatin1String(kCheckOutputsKey), true).toBool());
    QWidget::showEvent(event);
}

QString CTaskPage::SettingsGroup() const {
    // For example, idd 130 gives the group "Page130".
    return QStringLiteral("Page%1").arg(config_.idd);
}

void CTaskPage::RestoreRemembered() {
    const auto settings = platform::OpenSettings();
    if (!settings)
        return;
    settings->beginGroup(SettingsGroup());
    // A folder that has gone since (an unplugged disk) leaves the default.
    const QString folder = settings->value(QStringLiteral("OutputFolder")).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        controls_.output->setText(folder);
    bool ok = false;
    const int after = settings->value(QStringLiteral("AfterAll")).toInt(&ok);
    // A stored index is used only if it parsed, lies within the list and is not shut-down. For
    // example, 5 is ignored when the list has four entries.
    if (ok && after >= 0 && after < controls_.after->count() && after != batch::kAfterAllShutDown)
        controls_.after->setCurrentIndex(after);
    // The group is closed before the check box is read, so its key sits at the top level, where
    // all pages share it.
    settings->endGroup();
    controls_.checkOutputs->setChecked(
        settings->value(QLatin1String(kCheckOutputsKey), true).toBool());
}

void CTaskPage::Remember() {
    const auto settings = platform::OpenSettings();
    if (!settings)
        return;
    settings->beginGroup(SettingsGroup());
    const QString folder = controls_.output->text();
    // Only a folder that passes the check is stored; otherwise the value stored before is kept.
    if (platform::CheckFolderPath(folder, true) == platform::kPathValid)
        settings->setValue(QStringLiteral("OutputFolder"), folder);
    // Shutting the computer down is chosen for one batch, never remembered.
    const int after = controls_.after->currentIndex();
    settings->setValue(QStringLiteral("AfterAll"),
                       after == batch::kAfterAllShutDown ? int(batch::kAfterAllNothing) : after);
    settings->endGroup();
    // This is written outside the page's group, the one key shared by all pages.
    settings->setValue(QLatin1String(kCheckOutputsKey), controls_.checkOutputs->isChecked());
}

CTaskPage::~CTaskPage() = default;

void CTaskPage::AttachRun(batch::BatchRun* run) {
    run_ = run;
    // The box is disabled while a batch runs, so a run keeps the choice it
    // started with.
    run->SetCheckOutputs(controls_.checkOutputs->isChecked());
    // Each toggle is passed on to the run object, which starts its next run with the box's state.
    connect(controls_.checkOutputs, &QCheckBox::toggled, this,
            [this](bool on) { run_->SetCheckOutputs(on); });
    QProgressBar* taskBar = controls_.taskBar;
    QProgressBar* batchBar = controls_.batchBar;
    toolkit::ShowRunStatus(controls_.list, run);
    if (config_.severalAtOnce) {
        connect(run, &batch::BatchRun::RunStarted, this, [batchBar](const QList<int>& taskSlots) {
            // The batch bar counts the tasks of this run, starting at none done.
            batchBar->setRange(0, static_cast<int>(taskSlots.size()));
            batchBar->setValue(0);
        });
        connect(run, &batch::BatchRun::Progress, this,
                [taskBar, batchBar](int percent, double tasksDone) {
                    // A negative percent turns the task bar into a busy indicator, because a range
                    // of 0 to 0 shows no value.
                    if (percent < 0) {
                        taskBar->setRange(0, 0);
                    } else {
                        taskBar->setRange(0, 100);
                        taskBar->setValue(percent);
                    }
                    // tasksDone counts finished tasks plus the running tasks' shares. For example,
                    // 2.35 sets the bar to 2 and passes a share of 35.
                    const int whole = static_cast<int>(tasksDone);
                    if (batchBar->value() != whole)
                        batchBar->setValue(whole);
                    toolkit::ShowCurrentTaskShare(batchBar,
                                                  static_cast<int>((tasksDone - whole) * 100));
                    batchBar->update();
                });
    } else {
        // The batch bar runs from 0 to count, and its value is the index of the task just started,
        // which is also the number of tasks before it.
        connect(run, &batch::BatchRun::TaskStarted, this, [batchBar](int index, int count) {
            batchBar->setRange(0, count);
            batchBar->setValue(index);
            batchBar->update();
        });
        connect(run, &batch::BatchRun::TaskProgress, this, [taskBar, batchBar](int, int percent) {
            taskBar->setRange(0, 100);
            // A negative percent is shown as 0 on the task bar but is passed unchanged as the
            // share.
            taskBar->setValue(std::max(percent, 0));
            taskBar->update();
            toolkit::ShowCurrentTaskShare(batchBar, percent);
        });
        connect(run, &batch::BatchRun::TaskFinished, this,
                [taskBar] { toolkit::ResetBar(taskBar); });
    }
    // The dock's or task bar's entry shows the whole run's progress, moved
    // in whole percents.
    connect(run, &batch::BatchRun::RunStarted, this, [this](const QList<int>& taskSlots) {
        // runTasks_ is the divisor below; a run with no tasks leaves it at 0, and then progress is
        // ignored.
        runTasks_ = static_cast<int>(taskSlots.size());
        dockPercent_ = 0;
        platform::system().ShowProgress(0, true);
    });
    connect(run, &batch::BatchRun::Progress, this, [this](int, double tasksDone) {
        if (runTasks_ <= 0)
            return;
        // For example, with 3 tasks and tasksDone 1.5 the percent is 50. ShowProgress is called
        // only when the whole percent changes.
        const int percent = static_cast<int>(tasksDone * 100 / runTasks_);
        if (percent == dockPercent_)
            return;
        dockPercent_ = percent;
        platform::system().ShowProgress(percent / 100.0, true);
    });
    connect(run, &batch::BatchRun::Finished, this, &CTaskPage::OnRunFinished);
}

void CTaskPage::AppendRows(int count) {
    // The new tasks are the last count slots. For example, with 5 slots and count 2, slots 3 and 4
    // get rows, and a count of 0 adds none.
    for (int slot = SlotCount() - count; slot < SlotCount(); ++slot) {
        QString tip;
        const QStringList columns = RowOf(slot, &tip);
        toolkit::AppendRow(controls_.list, columns, slot, tip);
    }
}

void CTaskPage::OnAddFile() {
    if (FreeSlots() == 0) {
        batch::ShowTableFull(0);
        return;
    }
    AppendRows(AddWithDialog(QString()));
}

void CTaskPage::OnAddFolder() {
    if (FreeSlots() == 0) {
        batch::ShowTableFull(0);
        return;
    }
    // An empty result means the chooser was closed without a choice.
    const QString folder = toolkit::ChooseFolderToImport(this);
    if (folder.isEmpty())
        return;
    bool overflow = false;
    // overflow is set when the listing was cut at kMaxFolderFiles names.
    folderFiles_ = batch::NamesIn(folder, config_.isSupportedName, kMaxFolderFiles, &overflow);
    if (overflow)
        toolkit::ShowFolderListingCut(kMaxFolderFiles);
    if (folderFiles_.isEmpty()) {
        batch::ShowNothingToImport(folder);
        return;
    }
    // AddFolderWithDialog reads folderFiles_, which must be filled before the call.
    AddFolderFiles(folder);
}

void CTaskPage::AddFolderFiles(const QString& folder) {
    AppendRows(AddFolderWithDialog(folder));
}

void CTaskPage::OnDropFiles(const QStringList& paths) {
    // This does nothing while add is disabled, the same rule the drop filter applies.
    if (!controls_.add->isEnabled())
        return;
    batch::AddDropped(
        paths, config_.isSupportedName, kMaxFolderFiles, FreeSlots(),
        [this](const QString& file) {
            // Free slots are checked for each file, because earlier files of the same drop may
            // already have filled the table.
            if (FreeSlots() == 0) {
                batch::ShowTableFull(0);
                return;
            }
            AppendRows(AddWithDialog(file));
        },
        [this](const QString& folder, const QStringList& names, bool cut) {
            if (cut)
                toolkit::ShowFolderListingCut(kMaxFolderFiles);
            // The names replace folderFiles_ before the folder dialog reads them.
            folderFiles_ = names;
            AddFolderFiles(folder);
        });
}

void CTaskPage::OnRemove() {
    toolkit::RemoveSelectedRows(controls_.list, [this](int slot) { RemoveSlot(slot); });
}

void CTaskPage::OnOpenSource() {
    const int slot = toolkit::FirstSelectedSlot(controls_.list);
    // A negative slot means nothing is selected, and then nothing is opened.
    if (slot >= 0)
        platform::shell().Open(SourceOfSlot(slot));
}

void CTaskPage::OnBrowseOutput() {
    toolkit::BrowseOutputFolder(controls_.output, this);
    Remember();
}

void CTaskPage::OnStart() {
    controls_.output->setFocus();
    if (controls_.list->topLevelItemCount() == 0) {
        platform::messages().Show(config_.emptyListText, tr("Task list is empty"),
                                  platform::Icon::Error);
        return;
    }
    // Any non-zero result from the folder check stops the start.
    if (platform::CheckOutputFolder(controls_.output->text()) != 0)
        return;
    // Encoders work on temporary files in this program's private folder;
    // without one nothing can be converted safely.
    if (config_.needsPrivateFolder && platform::TempDir().isEmpty()) {
        platform::messages().Show(
            tr("No private folder for temporary files could be made, so nothing "
               "was converted. Check that your runtime or cache folder is writable."),
            QString(), platform::Icon::Error);
        return;
    }
    // The choices are stored first, so they are remembered even if the run fails.
    Remember();
    // The page turns busy before StartRun, so no command can reach a table that is being
    // converted.
    toolkit::SetIdle(controls_, false);
    toolkit::ResetBar(controls_.taskBar);
    toolkit::ResetBar(controls_.batchBar);
    StartRun(controls_.output->text());
}

void CTaskPage::OnCancel() {
    // The step under way is abandoned, not finished: its partial and
    // temporary files are removed, and the run reports its end.
    if (run_ && run_->IsRunning())
        StopRun();
}

QString CTaskPage::DoneSummary(const batch::Outcome& outcome) {
    return outcome.cancelled ? tr("Conversion cancelled") : tr("Conversion finished");
}

QString CTaskPage::DoneBody(const batch::Outcome& outcome) {
    // The failures are counted even for a cancelled run, though only a finished run reports them.
    const int failed = static_cast<int>(outcome.failures.size());
    if (outcome.cancelled)
        return tr("The batch was stopped before its end.");
    // %n selects the singular or plural form from outcome.total.
    if (failed == 0)
        return tr("%n file(s) converted.", nullptr, outcome.total);
    return tr("%1 of %2 files could not be converted.").arg(failed).arg(outcome.total);
}

void CTaskPage::StopForQuit() {
    if (!run_)
        return;
    // Every connection from the run to this page is cut first, so its Finished signal no longer
    // reaches OnRunFinished and no message or notification follows the stop.
    run_->disconnect(this);
    StopRun();
}

void CTaskPage::OnRunFinished(const batch::Outcome& outcome) {
    // Hides the dock or task bar entry and clears runTasks_, so late Progress signals are ignored.
    platform::system().ShowProgress(0, false);
    runTasks_ = 0;
    // Someone working in another window learns that the batch has ended.
    if (!window()->isActiveWindow())
        platform::system().Notify(DoneSummary(outcome), DoneBody(outcome));
    toolkit::ResetBar(controls_.taskBar);
    toolkit::ResetBar(controls_.batchBar);
    controls_.batchBar->update();
    toolkit::SetIdle(controls_, true);
    // Only a finished run goes on to Conclude, which is given the after-all choice and the output
    // folder.
    if (outcome.cancelled)
        batch::ShowCancelled();
    else
        batch::Conclude(controls_.after->currentIndex(), controls_.output->text(), outcome);
}
