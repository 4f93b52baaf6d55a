#pragma once
// The controls of pages and dialogs. Each is made here, so that pages only
// see the platform control it derives from: the segmented progress bar, the
// flat buttons with their drop-down menus, the flat combo box, the framed
// edit box and the styled tab bar are the program's own widgets.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class BCMenu;
class CGradientCaption;
class CFlatToolButton;
class CStyledTabCtrl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QProgressBar;
class QPushButton;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace toolkit {

// A group box with the dark-blue bold caption, framed on the page colour;
// the controls put inside keep the window's plain font and colours.
QGroupBox* GroupBox(const QString& title, QWidget* parent);

// The task list of the audio and video pages: a report list in the dark
// task-list colours and font, one column per header with its width in
// pixels; whole rows selected, several at once, movable columns, no tree
// decoration, the last column not stretched. It is a CShadedList with its
// skinned header and scroll bars attached.
QTreeWidget* TaskList(const QStringList& headers, const QList<int>& columnWidths, QWidget* parent);

// A segmented progress bar: progress mode, 20 segments, 0 to 100. A range
// of 0..0 animates it as busy.
QProgressBar* SegmentBar(QWidget* parent);

// The push button of the pages and settings dialogs: an optional icon beside
// the text. iconSize 0 keeps the style's icon size.
QPushButton* FlatButton(const QIcon& icon, const QString& text, int iconSize, QWidget* parent);

// A button showing an icon only, with a tip naming what it does.
QToolButton* FlatIconButton(const QIcon& icon, int iconSize, const QString& tip, QWidget* parent);

// A button with text beside its icon that drops its menu down as soon as it
// is clicked. The button does not take ownership of the menu.
CFlatToolButton* FlatMenuButton(const QIcon& icon, const QString& text, int iconSize, BCMenu* menu,
                                QWidget* parent);

// The drop-down lists of the pages and settings dialogs; each watches the
// pointer while it is showing.
QComboBox* FlatCombo(QWidget* parent);

// The single-line edit boxes of the pages and settings dialogs.
QLineEdit* FramedEdit(QWidget* parent);

// The action buttons of the update page.
QPushButton* SkinnedButton(const QString& text, QWidget* parent);

// A label that is a web link (opened through the shell when clicked or on
// Space, the address as its tip) when linkOn is set, or plain text in
// plainColour otherwise.
QLabel* LinkLabel(const QString& text, const QString& address, bool linkOn, QWidget* parent,
                  const QColor& plainColour = QColor(0, 0, 0));

// The main window's banner: one line of text on a horizontal gradient.
CGradientCaption* GradientCaption(QWidget* parent);

// The tab headers of the main window.
CStyledTabCtrl* StyledTabBar(QWidget* parent);

// A help balloon with the information icon, a bold title and a close
// button, its stem pointing at anchor (screen coordinates), shown above other
// windows for owner until it is closed.
void ShowBalloonTip(const QString& title, const QString& content, const QPoint& anchor,
                    QWidget* owner);

} // namespace toolkit
