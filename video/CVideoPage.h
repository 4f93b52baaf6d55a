#pragma once
// The video conversion page: the task table and its list, the output folder,
// the action after all conversions, and the wiring of its buttons and bars to
// the conversion run (VideoRun), which does the work.

#include "formats/VideoTask.h"
#include "toolkit/TaskPage.h"
#include "video/VideoRun.h"
#include "wrappers/CFennick.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class CVideoPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 131;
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
    static constexpr int IDC_CONTROL = 1102;
    static constexpr int IDR_ADD_MENU = 222;
    static constexpr int ID_ADD_FILE = 32784;
    static constexpr int ID_ADD_FOLDER = 32785;
    static constexpr int kMaxFolderFiles = batch::kMaxFolderNames;

    explicit CVideoPage(QWidget* parent = nullptr);
    ~CVideoPage() override;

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
    // The control's events.
    void OnWriteProgress(double position, double total);
    void OnWriteFinished();
    // Ends a run at once without a message, leaving no partial output: the
    // program is about to quit.
    void StopForQuit();

    // What the dialogs and tests read.
    VideoTaskTable& Tasks() { return table_; }
    const QStringList& FolderFiles() const { return folderFiles_; }
    CFennick& Media() { return media_; }
    VideoRun& Run() { return *run_; }
    QTreeWidget* List() const { return controls_.list; }
    QLineEdit* OutputEdit() const { return controls_.output; }
    QComboBox* AfterAll() const { return controls_.after; }
    QPushButton* StartButton() const { return controls_.start; }
    QPushButton* CancelButton() const { return controls_.cancel; }
    QProgressBar* TaskBar() const { return controls_.taskBar; }
    QProgressBar* BatchBar() const { return controls_.batchBar; }
    QMenu* AddMenu() const { return controls_.addMenu; }
    bool IsRunning() const { return run_->IsRunning(); }

    // The bare names of a folder's entries with a video extension, at most
    // kMaxFolderFiles; overflow is set when the folder held more.
    static QStringList SupportedNamesIn(const QString& folder, bool* overflow = nullptr);
    // Whether a file of this name is a source the page takes.
    static bool IsSupportedName(const QString& name);

private:
    void AppendRow(int slot);
    // Runs the settings dialog in folder mode for folderFiles_ under folder.
    void AddFolderFiles(const QString& folder);
    void OnRunFinished(const batch::Outcome& outcome);

    toolkit::TaskPageControls controls_;
    VideoTaskTable table_;
    QStringList folderFiles_;
    CFennick media_;
    // Destroyed before the control it drives.
    std::unique_ptr<VideoRun> run_;
};
