#pragma once
// The task page: a task list with its add, remove, start and cancel buttons,
// the output folder, the action after all conversions and the two progress
// bars, wired to a conversion run. The audio and video pages are this page
// configured by their differences: their texts, columns and add menu (the
// configuration), and what they keep per task, which dialogs make a task
// and which run converts them (the hooks below).

#include "batch/BatchRun.h"
#include "batch/TaskTable.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "toolkit/TaskPage.h"
#include "wrappers/CFennick.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;

struct TaskPageConfig {
    int idd = 0;
    // The add button's menu resource, its two commands and their texts.
    int menuId = 0, addFileId = 0, addFolderId = 0;
    QString addFileText, addFolderText;
    int addIconId = 0;
    int controlId = 0; // the hidden media control
    QStringList headers;
    QList<int> columnWidths;
    // The columns that show paths (see toolkit::TaskPageSetup).
    QList<int> pathColumns;
    platform::OutputKind outputKind = platform::OutputKind::Audio;
    // Start with an empty list.
    QString emptyListText;
    // The run needs the program's private folder for temporary files.
    bool needsPrivateFolder = false;
    // The run converts several tasks at once: the current-file bar shows
    // them together, the batch bar the tasks finished plus the running
    // ones' shares. Otherwise the bars follow the one task under way.
    bool severalAtOnce = false;
    bool (*isSupportedName)(const QString& name) = nullptr;
};

class CTaskPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDC_ADD = toolkit::kIdAdd;
    static constexpr int IDC_REMOVE = toolkit::kIdRemove;
    static constexpr int IDC_LIST = toolkit::kIdList;
    static constexpr int IDC_OUTPUT = toolkit::kIdOutput;
    static constexpr int IDC_BROWSE = toolkit::kIdBrowse;
    static constexpr int IDC_AFTER = toolkit::kIdAfter;
    static constexpr int IDC_TASK_BAR = toolkit::kIdTaskBar;
    static constexpr int IDC_BATCH_BAR = toolkit::kIdBatchBar;
    static constexpr int IDC_START = toolkit::kIdStart;
    static constexpr int IDC_CANCEL = toolkit::kIdCancel;
    static constexpr int kMaxFolderFiles = batch::kMaxFolderNames;

    ~CTaskPage() override;

    // Page commands.
    void OnAddFile();
    void OnAddFolder();
    void OnRemove();
    void OnOpenSource();
    void OnBrowseOutput();
    // Files and folders dropped onto the task list: added through the
    // settings dialog like Add (one file) or a folder import (the rest).
    void OnDropFiles(const QStringList& paths);
    void OnStart();
    void OnCancel();
    // Ends a run at once without a message, leaving no partial output or
    // temporary file: the program is about to quit.
    void StopForQuit();

    const QStringList& FolderFiles() const { return folderFiles_; }
    // The dialogs' control.
    CFennick& Media() { return media_; }
    QTreeWidget* List() const { return controls_.list; }
    QLineEdit* OutputEdit() const { return controls_.output; }
    QComboBox* AfterAll() const { return controls_.after; }
    QPushButton* StartButton() const { return controls_.start; }
    QPushButton* CancelButton() const { return controls_.cancel; }
    QProgressBar* TaskBar() const { return controls_.taskBar; }
    QProgressBar* BatchBar() const { return controls_.batchBar; }
    QMenu* AddMenu() const { return controls_.addMenu; }
    bool IsRunning() const { return run_ && run_->IsRunning(); }
    QCheckBox* CheckOutputsBox() const { return controls_.checkOutputs; }
    // The check box's setting, shared by the pages (on when never set).
    static constexpr const char* kCheckOutputsKey = platform::kCheckOutputsKey;

protected:
    CTaskPage(const TaskPageConfig& config, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    // Called once by the page when its run exists: connects it.
    void AttachRun(batch::BatchRun* run);

    // What a page keeps per task, and how tasks are made and converted.
    virtual int FreeSlots() const = 0;
    virtual int SlotCount() const = 0;
    virtual void RemoveSlot(int slot) = 0;
    virtual QString SourceOfSlot(int slot) const = 0;
    // The row of a task: its columns and the tip shown over them.
    virtual QStringList RowOf(int slot, QString* tip) const = 0;
    // Runs the settings dialog for one file (preset: a file already chosen,
    // else the dialog asks) or for folderFiles_ under folder; the number of
    // tasks it appended at the end of the table.
    virtual int AddWithDialog(const QString& preset) = 0;
    virtual int AddFolderWithDialog(const QString& folder) = 0;
    virtual void StartRun(const QString& outputFolder) = 0;
    // Stops the run at once (no message).
    virtual void StopRun() { run_->Cancel(); }

    const TaskPageConfig config_;
    toolkit::TaskPageControls controls_;
    QStringList folderFiles_;
    CFennick media_;

private:
    // The output folder and the after-all choice, remembered between starts.
    QString SettingsGroup() const;
    void RestoreRemembered();
    void Remember();
    void AppendRows(int count);
    void AddFolderFiles(const QString& folder);
    void OnRunFinished(const batch::Outcome& outcome);
    // The desktop notification at a run's end.
    static QString DoneSummary(const batch::Outcome& outcome);
    static QString DoneBody(const batch::Outcome& outcome);

    batch::BatchRun* run_ = nullptr;
    int runTasks_ = 0;
    int dockPercent_ = 0;
};
