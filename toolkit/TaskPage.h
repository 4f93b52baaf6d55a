#pragma once
// The frame the audio and video pages share: add (with its drop-down menu),
// remove, start and cancel buttons above the task list, then the output
// folder with its browse button, the after-all list and the two progress
// bars. Every control keeps its id as its objectName and has an accessible
// name; labels are buddies of their controls for keyboard access.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace toolkit {

// Each task list ends with a status column of its own, after the columns a
// page asks for.
inline const QString kStatusHeader = QStringLiteral("Status");
inline constexpr int kStatusWidth = 110;

struct TaskPageSetup {
    // The menu resource whose first pop-up the add button shows (see
    // MenuResources.h), and the ids of its two commands.
    int menuId = 0, addFileId = 0, addFolderId = 0, controlId = 0;
    int addIconId = 0; // the add button's icon
    QStringList headers;
    QList<int> columnWidths;
    // The columns that show paths: cut on the left where they do not fit, so
    // that the file's name stays in view, and narrowed first to make room
    // for the status column.
    QList<int> pathColumns;
};

struct TaskPageControls {
    QToolButton* add = nullptr;
    QMenu* addMenu = nullptr;
    QAction* addFile = nullptr;
    QAction* addFolder = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* start = nullptr;
    QPushButton* cancel = nullptr;
    QTreeWidget* list = nullptr;
    QLineEdit* output = nullptr;
    QToolButton* browse = nullptr;
    QComboBox* after = nullptr;
    // Each output decoded back and checked before it is put in place.
    QCheckBox* checkOutputs = nullptr;
    QProgressBar* taskBar = nullptr;
    QProgressBar* batchBar = nullptr;
};

// Control ids shared by both pages.
inline constexpr int kIdAdd = 1148;
inline constexpr int kIdRemove = 1137;
inline constexpr int kIdList = 1145;
inline constexpr int kIdOutput = 1120;
inline constexpr int kIdBrowse = 1121;
inline constexpr int kIdAfter = 1143;
inline constexpr int kIdTaskBar = 1116;
inline constexpr int kIdBatchBar = 1117;
inline constexpr int kIdStart = 1111;
inline constexpr int kIdCancel = 1115;
// The output check's box (clear of the ids the dialogs already use).
inline constexpr int kIdCheckOutputs = 1290;

// The template of an add menu: one pop-up with the two commands, kept by the
// pages under their menu resource ids (see MenuResources.h).
QByteArray AddMenuTemplate(const QString& fileText, int fileId, const QString& folderText,
                           int folderId);

// Makes the controls on page and lays them out.
TaskPageControls BuildTaskPage(QWidget* page, const TaskPageSetup& setup);

// Enter and Escape do nothing on a page, whichever of its controls has the
// focus: they never reach the window around it (no default button, no
// closing). A focused button still takes Space.
void IgnoreEnterAndEscape(QWidget* page);

// What the two pages do alike with these controls.
// Idle: everything usable but Cancel; running: only Cancel, the list and the
// after-all list (the check box too is fixed for the run under way).
void SetIdle(const TaskPageControls& c, bool idle);
// A progress bar back at 0 of 0..100.
void ResetBar(QProgressBar* bar);
// The batch bar counts finished tasks as its value; this adds percent
// (0..100) of the current task on top. A negative percent (not measured)
// leaves the bar as it is.
void ShowCurrentTaskShare(QProgressBar* batchBar, int percent);
// Deletes every selected row; removeSlot is told each row's slot first.
void RemoveSelectedRows(QTreeWidget* list, const std::function<void(int slot)>& removeSlot);
// The slot of the first selected row, -1 when none is selected.
int FirstSelectedSlot(QTreeWidget* list);
// Appends a row carrying its slot; tip is shown over every column. The
// row's status is waiting.
void AppendRow(QTreeWidget* list, const QStringList& columns, int slot, const QString& tip = {});

// A task's state as its row's status column shows it. The text is the
// cell's own text, so assistive technology reads it; a failure's reason is
// the cell's tooltip.
enum class TaskState { Waiting, Converting, Done, Failed, Cancelled, Checked, CheckFailed };
// "waiting", "converting (42%)" (or "converting" while it cannot be
// measured: percent < 0), "done", "failed", "cancelled", "checked" (done,
// and its output decoded back and found as asked), "check failed" (shown
// with its reason).
QString TaskStateText(TaskState state, int percent = -1);
// The status column of a task list: its last.
int StatusColumn(const QTreeWidget* list);
// Shows state on the row carrying slot (nothing when there is none).
void SetTaskState(QTreeWidget* list, int slot, TaskState state, int percent = -1,
                  const QString& reason = {});
// The state shown on the row carrying slot; Waiting when there is none.
TaskState TaskStateOf(const QTreeWidget* list, int slot);
// Brings list's status column into view (it comes after the columns that
// fill a page's list): the path columns are narrowed, the widest first,
// down to a name's width; what still does not fit is scrolled sideways, as
// little as it takes.
void RevealStatusColumn(QTreeWidget* list);

// Follows a run's reports in list's status column: the tasks of a run are
// waiting when it starts, converting (with their percent) in turn, then
// done or failed; the tasks a cancel left unfinished become cancelled. The
// states stay until the next run. Run is a batch::BatchRun.
template <class Run> void ShowRunStatus(QTreeWidget* list, Run* run) {
    QObject::connect(run, &Run::RunStarted, list, [list](const QList<int>& taskSlots) {
        for (int slot : taskSlots)
            SetTaskState(list, slot, TaskState::Waiting);
        RevealStatusColumn(list);
    });
    QObject::connect(run, &Run::TaskStarted, list, [list, run](int index, int) {
        SetTaskState(list, run->SlotOf(index), TaskState::Converting, 0);
    });
    QObject::connect(run, &Run::TaskProgress, list, [list, run](int index, int percent) {
        SetTaskState(list, run->SlotOf(index), TaskState::Converting, percent);
    });
    QObject::connect(run, &Run::TaskFailed, list, [list, run](int index, const QString& reason) {
        SetTaskState(list, run->SlotOf(index),
                     run->CheckFailedAt(index) ? TaskState::CheckFailed : TaskState::Failed, -1,
                     reason);
    });
    QObject::connect(run, &Run::TaskFinished, list, [list, run](int index, bool ok) {
        if (ok)
            SetTaskState(list, run->SlotOf(index),
                         run->WasChecked(index) ? TaskState::Checked : TaskState::Done);
    });
    QObject::connect(run, &Run::Finished, list, [list, run] {
        if (!run->LastOutcome().cancelled)
            return;
        for (int i = 0; i < run->RunCount(); ++i) {
            const int slot = run->SlotOf(i);
            const TaskState state = TaskStateOf(list, slot);
            if (state == TaskState::Waiting || state == TaskState::Converting)
                SetTaskState(list, slot, TaskState::Cancelled);
        }
    });
}

// Files and folders dropped onto the list: while canAdd() holds, drops of
// local files and folders are taken and their paths handed to onDrop, in the
// order dropped, once the drop itself has ended (so onDrop may run dialogs).
// Other drops are refused.
void AcceptFileDrops(QTreeWidget* list, const std::function<bool()>& canAdd,
                     const std::function<void(const QStringList& paths)>& onDrop);
// The output folder's Browse: a chosen folder replaces the box's text.
void BrowseOutputFolder(QLineEdit* output, QWidget* parent);
// Asks for a folder whose supported files are imported and checks it; empty
// when the user gave up or the folder is not usable.
QString ChooseFolderToImport(QWidget* parent);
// The folder listing was cut at limit names.
void ShowFolderListingCut(int limit);

} // namespace toolkit
