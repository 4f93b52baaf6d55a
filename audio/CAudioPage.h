#pragma once
// The audio conversion page: the task table and its list, the output folder,
// the action after all conversions, and the wiring of its buttons and bars to
// the conversion run (AudioRun), which does the work.

#include "audio/AudioRun.h"
#include "batch/TaskTable.h"
#include "formats/AudioTask.h"
#include "toolkit/TaskPage.h"
#include "wrappers/CFennick.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class CAudioPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 130;
    static constexpr int IDC_ADD = 1148;
    static constexpr int IDC_REMOVE = 1137;
    static constexpr int IDC_LIST = 1145;
    static constexpr int IDC_OUTPUT = 1120;
    static constexpr int IDC_BROWSE = 1121;
    static constexpr int IDC_AFTER = 1143;
    static constexpr int IDC_TASK_BAR = 1116;
    static constexpr int IDC_BATCH_BAR = 1117;
    static constexpr int IDC_START = 1111;
    static constexpr int IDC_CANCEL = 1115;
    static constexpr int IDC_CONTROL = 1170;
    static constexpr int IDR_ADD_MENU = 223;
    static constexpr int ID_ADD_FILE = 32782;
    static constexpr int ID_ADD_FOLDER = 32783;
    static constexpr int kPollTimer = AudioRun::kPollTimer;
    static constexpr int kPollPeriod = AudioRun::kPollPeriod;
    static constexpr int kMaxFolderFiles = batch::kMaxFolderNames;

    explicit CAudioPage(QWidget* parent = nullptr);
    ~CAudioPage() override;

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
    void OnTimer(int id);
    // Ends a run at once without a message, leaving no partial output or
    // temporary file: the program is about to quit.
    void StopForQuit();

    // What the dialogs and tests read.
    AudioTaskTable& Tasks() { return table_; }
    const QStringList& FolderFiles() const { return folderFiles_; }
    CFennick& Media() { return media_; }
    QTreeWidget* List() const { return list_; }
    QLineEdit* OutputEdit() const { return output_; }
    QComboBox* AfterAll() const { return after_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* TaskBar() const { return taskBar_; }
    QProgressBar* BatchBar() const { return batchBar_; }
    QMenu* AddMenu() const { return addMenu_; }
    AudioRun& Run() { return *run_; }
    bool IsRunning() const { return run_->IsRunning(); }
    const QTimer& PollTimer() const { return run_->PollTimer(); }
    QString PolledFile() const { return run_->PolledFile(); }
    // The command line of the encoder started last.
    QString LastEncoderCommand() const { return run_->LastEncoderCommand(); }
    int RunCount() const { return run_->RunCount(); }

    // Lists a folder the way the add-folder command does: the bare names of
    // its entries with a supported extension, at most kMaxFolderFiles.
    // overflow is set when the folder held more supported names.
    static QStringList SupportedNamesIn(const QString& folder, bool* overflow = nullptr);
    // Whether a file of this name is a source the page takes.
    static bool IsSupportedName(const QString& name);

private:
    void AppendRow(int slot);
    // Runs the settings dialog in folder mode for folderFiles_ under folder.
    void AddFolderFiles(const QString& folder);
    void SetIdle(bool idle);
    void ResetTaskBar();
    void OnRunFinished(const batch::Outcome& outcome);

    toolkit::TaskPageControls controls_;
    AudioTaskTable table_;
    QStringList folderFiles_;
    // The dialogs' control; a run converts through controls of its own.
    CFennick media_;
    std::unique_ptr<AudioRun> run_;

    QToolButton* add_;
    QMenu* addMenu_;
    QPushButton* remove_;
    QTreeWidget* list_;
    QLineEdit* output_;
    QToolButton* browse_;
    QComboBox* after_;
    QProgressBar* taskBar_;
    QProgressBar* batchBar_;
    QPushButton* start_;
    QPushButton* cancel_;
};
