#pragma once
// The frame the audio and video pages share: add (with its drop-down menu),
// remove, start and cancel buttons above the task list, then the output
// folder with its browse button, the after-all list and the two progress
// bars. Every control keeps its id as its objectName and has an accessible
// name; labels are buddies of their controls for keyboard access.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace toolkit {

struct TaskPageSetup {
    // The menu resource whose first pop-up the add button shows (see
    // MenuResources.h), and the ids of its two commands.
    int menuId = 0, addFileId = 0, addFolderId = 0, controlId = 0;
    int addIconId = 0; // the add button's icon
    QStringList headers;
    QList<int> columnWidths;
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

// Makes the controls on page and lays them out.
TaskPageControls BuildTaskPage(QWidget* page, const TaskPageSetup& setup);

// Enter and Escape do nothing on a page, whichever of its controls has the
// focus: they never reach the window around it (no default button, no
// closing). A focused button still takes Space.
void IgnoreEnterAndEscape(QWidget* page);

// What the two pages do alike with these controls.
// Idle: everything usable but Cancel; running: only Cancel, the list and the
// after-all list.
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
// Appends a row carrying its slot; tip is shown over every column.
void AppendRow(QTreeWidget* list, const QStringList& columns, int slot, const QString& tip = {});
// The output folder's Browse: a chosen folder replaces the box's text.
void BrowseOutputFolder(QLineEdit* output, QWidget* parent);
// Asks for a folder whose supported files are imported and checks it; empty
// when the user gave up or the folder is not usable.
QString ChooseFolderToImport(QWidget* parent);
// The folder listing was cut at limit names.
void ShowFolderListingCut(int limit);

} // namespace toolkit
