/*
 * Builds and drives the layout shared by the conversion task pages. BuildTaskPage creates the add
 * menu button, the action buttons, the task list, the output folder row, the after-conversion
 * list, the check box and two segment bars, lays them out and returns them as TaskPageControls.
 * Each list row keeps its slot number in column 0 under Qt::UserRole and its TaskState in the last
 * (status) column under kStateRole; the row helpers find, update, read and remove rows through
 * those two values. Event filters swallow Enter and Escape on a page and take file drops on the
 * list, and the folder helpers run modal choosers.
 */
#include "toolkit/TaskPage.h"

#include "platform/FolderPath.h"
#include "platform/Services.h"
#include "platform/widgets/CFolderChooser.h"
#include "platform/widgets/CKSFileDialog.h"
#include "toolkit/BCMenu.h"
#include "toolkit/CFlatButton.h"
#include "toolkit/CSegmentBar.h"
#include "toolkit/CShadedList.h"
#include "toolkit/Controls.h"
#include "toolkit/Icons.h"
#include "toolkit/Look.h"
#include "toolkit/MenuResources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace toolkit {

namespace {

// The numeric id as object name lets code find the widget with findChild and QString::number(id).
void Name(QWidget* w, int id, const QString& accessible) {
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

class EnterAndEscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        // Only key presses and shortcut overrides of Return, Enter and Escape are looked at; all
        // other events pass through.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return false;
        // The press is accepted and consumed so it goes no further up to the enclosing window; the
        // shortcut override is left to the normal handling.
        if (event->type() == QEvent::KeyPress) {
            event->accept();
            return true;
        }
        return false;
    }
};

// The local files and folders a drag carries; empty when it carries none.
QStringList LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

// Takes file drops on a list's viewport before the list's own item moving
// sees them.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* parent, std::function<bool()> canAdd,
                   std::function<void(const QStringList&)> onDrop)
        : QObject(parent), canAdd_(std::move(canAdd)), onDrop_(std::move(onDrop)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Accepted only when adding is allowed and a local path is present; the event is
            // consumed either way, so the list's own drag handling never sees it.
            if (canAdd_() && !LocalPaths(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::DragLeave:
            // Consumed too, so the list does not react to leaving a drag it never saw enter.
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = LocalPaths(drop->mimeData());
            // canAdd is asked again at drop time, since its answer may differ from when the drag
            // entered.
            if (!canAdd_() || paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // The source of the drag waits for the drop to end; the dialogs
            // run after it.
            QMetaObject::invokeMethod(
                this, [this, paths] { onDrop_(paths); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<bool()> canAdd_;
    std::function<void(const QStringList&)> onDrop_;
};

// A role apart from Qt::UserRole, which column 0 uses for the slot.
constexpr int kStateRole = Qt::UserRole + 1;

// A linear search returning the first row whose slot matches, or null when no row has it.
QTreeWidgetItem* RowOfSlot(const QTreeWidget* list, int slot) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        if (item->data(0, Qt::UserRole).toInt() == slot)
            return item;
    }
    return nullptr;
}

} // namespace

void IgnoreEnterAndEscape(QWidget* page) {
    // The filter is parented to the page and goes with it.
    page->installEventFilter(new EnterAndEscapeFilter(page));
}

QByteArray AddMenuTemplate(const QString& fileText, int fileId, const QString& folderText,
                           int folderId) {
    // One top-level pop-up holding the file and folder items; BuildTaskPage takes sub-menu 0 of
    // such a template as the add button's menu.
    return WriteMenuTemplate(
        {MenuPopup(QCoreApplication::translate("toolkit", "Add"),
                   {MenuItem(fileText, fileId), MenuItem(folderText, folderId)})});
}

TaskPageControls BuildTaskPage(QWidget* page, const TaskPageSetup& setup) {
    TaskPageControls c;
    // The add button shows the first pop-up of the page's menu resource.
    auto* menuBar = new BCMenu(page);
    // A failed load or a missing item ends the program through qFatal, so the code below may use
    // addMenu unchecked.
    BCMenu* addMenu = menuBar->LoadMenu(setup.menuId) ? menuBar->GetSubMenu(0) : nullptr;
    c.addFile = addMenu ? addMenu->findChild<QAction*>(QString::number(setup.addFileId)) : nullptr;
    c.addFolder =
        addMenu ? addMenu->findChild<QAction*>(QString::number(setup.addFolderId)) : nullptr;
    if (!c.addFile || !c.addFolder)
        qFatal("The add menu resource %d lacks its items", setup.menuId);
    c.addMenu = addMenu;
    c.addMenu->setObjectName(QString::number(setup.menuId));
    c.add = FlatMenuButton(Icon(setup.addIconId), QCoreApplication::translate("toolkit", "&Add"),
                           24, addMenu, page);
    Name(c.add, kIdAdd, QCoreApplication::translate("toolkit", "Add"));
    // The dropped menu belongs to its button, not to the resource's hidden
    // menu, so assistive technology finds it under the button that opens it.
    menuBar->removeAction(addMenu->menuAction());
    addMenu->setParent(c.add, addMenu->windowFlags());

    // Alt and the underlined letter press a button, as in the video dialogs.
    c.remove =
        FlatButton(Icon(kIconRemove), QCoreApplication::translate("toolkit", "&Remove"), 24, page);
    Name(c.remove, kIdRemove, QCoreApplication::translate("toolkit", "Remove"));
    c.start =
        FlatButton(Icon(kIconStart), QCoreApplication::translate("toolkit", "&Start"), 24, page);
    Name(c.start, kIdStart, QCoreApplication::translate("toolkit", "Start"));
    c.cancel =
        FlatButton(Icon(kIconCancel), QCoreApplication::translate("toolkit", "&Cancel"), 24, page);
    Name(c.cancel, kIdCancel, QCoreApplication::translate("toolkit", "Cancel"));
    // A page has no default button: Enter in a box presses nothing.
    for (QPushButton* b : {c.remove, c.start, c.cancel})
        b->setAutoDefault(false);

    // The columns' widths were laid out for the classic font; a larger
    // desktop font widens them alike.
    QList<int> widths;
    // Each width is scaled and rounded: at a font scale of 1.25, 200 pixels become 250.
    for (int w : setup.columnWidths)
        widths << look::ScaledPixels(w);
    widths << look::ScaledPixels(kStatusWidth);
    // The status header is appended last; StatusColumn depends on the status column being the
    // final one.
    c.list = TaskList(QStringList(setup.headers) << kStatusHeader, widths, page);
    if (auto* shaded = qobject_cast<CShadedList*>(c.list))
        shaded->SetPathColumns(setup.pathColumns);
    Name(c.list, kIdList, QCoreApplication::translate("toolkit", "Task list"));
    // Delete in the list does what Remove does, and nothing while Remove is
    // disabled.
    if (auto* shaded = qobject_cast<CShadedList*>(c.list))
        QObject::connect(shaded, &CShadedList::RemoveRequested, c.remove, &QPushButton::click);

    c.output = FramedEdit(page);
    Name(c.output, kIdOutput, QCoreApplication::translate("toolkit", "Output folder"));
    c.browse = FlatIconButton(Icon(kIconBrowse), 16,
                              QCoreApplication::translate("toolkit", "Browse"), page);
    Name(c.browse, kIdBrowse, QCoreApplication::translate("toolkit", "Browse"));
    c.after = FlatCombo(page);
    Name(c.after, kIdAfter, QCoreApplication::translate("toolkit", "After conversion"));
    c.checkOutputs = new QCheckBox(
        QCoreApplication::translate("toolkit", "Chec&k each file after converting"), page);
    Name(c.checkOutputs, kIdCheckOutputs,
         QCoreApplication::translate("toolkit", "Check each file after converting"));
    c.checkOutputs->setChecked(true);
    c.taskBar = SegmentBar(page);
    Name(c.taskBar, kIdTaskBar, QCoreApplication::translate("toolkit", "Current file"));
    c.batchBar = SegmentBar(page);
    Name(c.batchBar, kIdBatchBar, QCoreApplication::translate("toolkit", "All files"));

    // The hidden media control's place on the page.
    auto* controlPlace = new QWidget(page);
    controlPlace->setObjectName(QString::number(setup.controlId));
    controlPlace->hide();

    auto* top = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c.add);
    buttons->addWidget(c.remove);
    buttons->addStretch(1);
    buttons->addWidget(c.start);
    buttons->addWidget(c.cancel);
    top->addLayout(buttons);
    // Stretch 1 gives the list all spare height.
    top->addWidget(c.list, 1);
    auto* grid = new QGridLayout;
    auto* outputLabel = new QLabel(QCoreApplication::translate("toolkit", "Output folder:"), page);
    outputLabel->setBuddy(c.output);
    grid->addWidget(outputLabel, 0, 0);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(c.output, 1);
    outputRow->addWidget(c.browse);
    grid->addLayout(outputRow, 0, 1);
    auto* afterLabel =
        new QLabel(QCoreApplication::translate("toolkit", "After conversion:"), page);
    afterLabel->setBuddy(c.after);
    grid->addWidget(afterLabel, 1, 0);
    grid->addWidget(c.after, 1, 1);
    grid->addWidget(c.checkOutputs, 2, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("toolkit", "Current file:"), page), 3,
                    0);
    grid->addWidget(c.taskBar, 3, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("toolkit", "All files:"), page), 4, 0);
    grid->addWidget(c.batchBar, 4, 1);
    top->addLayout(grid);
    return c;
}

// Null entries are skipped; cancel is always enabled opposite to the rest, and the
// after-conversion list is not touched.
void SetIdle(const TaskPageControls& c, bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{c.add, c.remove, c.browse, c.output, c.start,
                                                      c.checkOutputs})
        if (w)
            w->setEnabled(idle);
    c.cancel->setEnabled(!idle);
}

void ResetBar(QProgressBar* bar) {
    // Restores the 0..100 range, also after a 0..0 busy range.
    bar->setRange(0, 100);
    bar->setValue(0);
    if (auto* segments = qobject_cast<CSegmentBar*>(bar))
        segments->SetStepFraction(0);
    bar->update();
}

// A negative percent, meaning unknown, leaves the fraction as it was; 50 shows half a step.
void ShowCurrentTaskShare(QProgressBar* batchBar, int percent) {
    if (percent < 0)
        return;
    if (auto* segments = qobject_cast<CSegmentBar*>(batchBar))
        segments->SetStepFraction(percent / 100.0);
}

void RemoveSelectedRows(QTreeWidget* list, const std::function<void(int slot)>& removeSlot) {
    // The count is taken once; each pass finds the topmost selected row, so deleting rows never
    // skips one, and the loop stops early when no selected row is left.
    const int selected = list->selectedItems().size();
    for (int i = 0; i < selected; ++i) {
        QTreeWidgetItem* first = nullptr;
        for (int row = 0; row < list->topLevelItemCount() && !first; ++row)
            if (list->topLevelItem(row)->isSelected())
                first = list->topLevelItem(row);
        if (!first)
            break;
        // The slot is reported while its row is still in the list; deleting the item then removes
        // it from the tree.
        removeSlot(first->data(0, Qt::UserRole).toInt());
        delete first;
    }
}

int FirstSelectedSlot(QTreeWidget* list) {
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        if (item->isSelected())
            return item->data(0, Qt::UserRole).toInt();
    }
    // -1 when nothing is selected.
    return -1;
}

void AppendRow(QTreeWidget* list, const QStringList& columns, int slot, const QString& tip) {
    auto* item = new QTreeWidgetItem(columns);
    item->setData(0, Qt::UserRole, slot);
    // The same tip goes on each column the caller gave.
    if (!tip.isEmpty())
        for (int c = 0; c < columns.size(); ++c)
            item->setToolTip(c, tip);
    const int status = StatusColumn(list);
    // The status is filled only when the caller's columns stop before it: three columns in a
    // four-column list give status 3, not below 3, so "waiting" is set; when the caller fills it,
    // their text stays and no state is stored.
    if (status >= columns.size()) {
        item->setText(status, TaskStateText(TaskState::Waiting));
        item->setData(status, kStateRole, static_cast<int>(TaskState::Waiting));
    }
    list->setUpdatesEnabled(false);
    list->addTopLevelItem(item);
    list->setUpdatesEnabled(true);
}

QString TaskStateText(TaskState state, int percent) {
    switch (state) {
    case TaskState::Waiting:
        return QCoreApplication::translate("toolkit", "waiting");
    case TaskState::Converting:
        // A negative percent drops the number; above 100 it is capped, so 130 shows "converting
        // (100%)".
        return percent < 0 ? QCoreApplication::translate("toolkit", "converting")
                           : QCoreApplication::translate("toolkit", "converting (%1%)")
                                 .arg(std::min(percent, 100));
    case TaskState::Done:
        return QCoreApplication::translate("toolkit", "done");
    case TaskState::Failed:
        return QCoreApplication::translate("toolkit", "failed");
    case TaskState::Cancelled:
        return QCoreApplication::translate("toolkit", "cancelled");
    case TaskState::Checked:
        return QCoreApplication::translate("toolkit", "checked");
    case TaskState::CheckFailed:
        return QCoreApplication::translate("toolkit", "check failed");
    }
    // Reached only for a value outside the enum; gives an empty string.
    return {};
}

int StatusColumn(const QTreeWidget* list) {
    // The last column; a list with no columns gives -1.
    return list->columnCount() - 1;
}

void SetTaskState(QTreeWidget* list, int slot, TaskState state, int percent,
                  const QString& reason) {
    QTreeWidgetItem* item = RowOfSlot(list, slot);
    if (!item)
        return;
    const int column = StatusColumn(list);
    // A failed check shows its reason ("check failed: the file holds ...").
    const QString text = state == TaskState::CheckFailed && !reason.isEmpty()
                             ? reason
                             : TaskStateText(state, percent);
    if (item->text(column) != text)
        item->setText(column, text);
    item->setData(column, kStateRole, static_cast<int>(state));
    item->setToolTip(
        column, state == TaskState::Failed || state == TaskState::CheckFailed ? reason : QString());
}

TaskState TaskStateOf(const QTreeWidget* list, int slot) {
    const QTreeWidgetItem* item = RowOfSlot(list, slot);
    // A slot with no row reads as Waiting.
    if (!item)
        return TaskState::Waiting;
    return static_cast<TaskState>(item->data(StatusColumn(list), kStateRole).toInt());
}

void RevealStatusColumn(QTreeWidget* list) {
    QHeaderView* header = list->header();
    const int status = StatusColumn(list);
    // A hidden status column has nothing to reveal.
    if (header->isSectionHidden(status))
        return;
    const int shownWidth = list->viewport()->width();
    if (const auto* shaded = qobject_cast<const CShadedList*>(list)) {
        // Path columns are narrowed, widest first, down to no less than 120 scaled pixels, until
        // the header fits. With an overflow of 250 and paths of 300 and 200 at a 120 floor: 300
        // becomes 120 (180 taken), then 200 becomes 130 (70 taken).
        const int narrowest = look::ScaledPixels(120);
        int over = header->length() - shownWidth;
        QList<int> paths = shaded->PathColumns();
        std::sort(paths.begin(), paths.end(), [header](int a, int b) {
            return header->sectionSize(a) > header->sectionSize(b);
        });
        for (int column : paths) {
            if (over <= 0)
                break;
            const int size = header->sectionSize(column);
            const int less = std::min(over, std::max(0, size - narrowest));
            header->resizeSection(column, size - less);
            over -= less;
        }
    }
    // Then the view scrolls so the status column shows. With left 500, width 100, view 400 and
    // scroll 0, right 600 exceeds 400, so the value becomes min(500, 200) = 200; the min keeps the
    // left edge visible when the column is wider than the view.
    const int left = header->sectionPosition(status);
    const int right = left + header->sectionSize(status);
    QScrollBar* bar = list->horizontalScrollBar();
    if (left < bar->value())
        bar->setValue(left);
    else if (right > bar->value() + shownWidth)
        bar->setValue(std::min(left, right - shownWidth));
}

void AcceptFileDrops(QTreeWidget* list, const std::function<bool()>& canAdd,
                     const std::function<void(const QStringList& paths)>& onDrop) {
    // Drops reach the viewport, so both it and the list accept them and the filter sits on the
    // viewport, parented to the list.
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(new FileDropFilter(list, canAdd, onDrop));
}

void BrowseOutputFolder(QLineEdit* output, QWidget* parent) {
    CFolderChooser chooser(
        QCoreApplication::translate("toolkit", "Please select a folder to save output files"),
        QCoreApplication::translate("toolkit",
                                    "Please select a folder or create a new folder to save "
                                    "output files"),
        output->text(), parent);
    // Only a result of 1 replaces the box's text; any other result leaves it as it was.
    if (chooser.DoModal() == 1)
        output->setText(chooser.GetFolder());
}

QString ChooseFolderToImport(QWidget* parent) {
    CFolderChooser chooser(QCoreApplication::translate("toolkit", "Please specify a folder:"),
                           QCoreApplication::translate(
                               "toolkit", "Please select a folder, all supported files will be "
                                          "imported."),
                           QStringLiteral("/"), parent);
    if (chooser.DoModal() != 1)
        return {};
    const QString folder = chooser.GetFolder();
    // A non-zero check result returns empty, the same as a cancelled chooser.
    if (platform::CheckOutputFolder(folder) != 0)
        return {};
    return folder;
}

void ShowFolderListingCut(int limit) {
    // Both %1 markers are filled with the limit by the one arg call.
    platform::messages().Show(
        QCoreApplication::translate(
            "toolkit", "The folder holds more than %1 supported files; only the first %1 are "
                       "listed.")
            .arg(limit),
        QString(), platform::Icon::Warning);
}

} // namespace toolkit
