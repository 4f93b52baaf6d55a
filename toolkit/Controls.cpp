/*
 * Builds each styled control the pages and dialogs use, sets it up with the shared look's colours
 * and fonts where it needs them, and hands it back mostly as the Qt class it derives from, so
 * callers depend on these factories and not on the custom widget headers. Each widget is created
 * with the given parent, which then owns and deletes it under Qt's parent rules. ShowBalloonTip is
 * the one entry that shows something instead of returning a widget.
 */
#include "toolkit/Controls.h"

#include "platform/Services.h"
#include "toolkit/BCMenu.h"
#include "toolkit/CBalloonTip.h"
#include "toolkit/CFlatButton.h"
#include "toolkit/CFlatCombo.h"
#include "toolkit/CFramedEdit.h"
#include "toolkit/CGradientCaption.h"
#include "toolkit/CLinkLabel.h"
#include "toolkit/CSegmentBar.h"
#include "toolkit/CShadedList.h"
#include "toolkit/CStyledTabCtrl.h"
#include "toolkit/CXPButton.h"
#include "toolkit/CXPGroupBox.h"
#include "toolkit/Look.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

namespace toolkit {

QGroupBox* GroupBox(const QString& title, QWidget* parent) {
    auto* g = new CXPGroupBox(title, parent);
    // Every dialog sets its boxes up alike: dark-blue bold captions on the
    // page colour. Only the caption takes them: the box's own font and
    // text colours stay the window's, so the controls inside are plain.
    QPalette p = g->palette();
    p.setColor(QPalette::Window, look::PageColour());
    g->setPalette(p);
    // SetTitleColor returns the box by reference, so SetTitleBold is chained on the same object.
    g->SetTitleColor(look::GroupCaptionColour()).SetTitleBold(true);
    // The caption strip is filled with the same page colour as the Window role above, so the title
    // sits on the box's own background.
    g->SetTitleBackground(look::PageColour());
    return g;
}

QTreeWidget* TaskList(const QStringList& headers, const QList<int>& columnWidths, QWidget* parent) {
    auto* list = new CShadedList(parent);
    // The column count comes from the headers, not from columnWidths.
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsMovable(true);
    // With the last column not stretched, the list is as wide as the sum of its columns and
    // scrolls sideways when that exceeds the view; RevealStatusColumn in TaskPage relies on this.
    list->header()->setStretchLastSection(false);
    // Widths apply by index; with fewer widths than headers, the remaining columns keep the
    // header's default width.
    for (int i = 0; i < columnWidths.size(); ++i)
        list->setColumnWidth(i, columnWidths[i]);
    QPalette p = list->palette();
    p.setColor(QPalette::Base, look::TaskListBackground());
    p.setColor(QPalette::Text, look::TaskListText());
    list->setPalette(p);
    list->setFont(look::TaskListFont());
    list->AttachScrollBars();
    return list;
}

QProgressBar* SegmentBar(QWidget* parent) {
    auto* bar = new CSegmentBar(10, 0, parent);
    bar->SetMode(CSegmentBar::kProgress);
    bar->SetSegmentCount(20);
    // A 0..100 range makes values percentages; ResetBar in TaskPage puts the bar back to this same
    // range.
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

QPushButton* FlatButton(const QIcon& icon, const QString& text, int iconSize, QWidget* parent) {
    auto* b = new CFlatButton(text, parent);
    b->setIcon(icon);
    // Zero or a negative size leaves the style's icon size in place.
    if (iconSize > 0)
        b->setIconSize(QSize(iconSize, iconSize));
    return b;
}

QToolButton* FlatIconButton(const QIcon& icon, int iconSize, const QString& tip, QWidget* parent) {
    auto* b = new CFlatToolButton(parent);
    b->setIcon(icon);
    // The size is applied as given, so callers pass a positive one.
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(tip);
    return b;
}

CFlatToolButton* FlatMenuButton(const QIcon& icon, const QString& text, int iconSize, BCMenu* menu,
                                QWidget* parent) {
    auto* b = new CFlatToolButton(parent);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The menu is only attached here; BuildTaskPage later reparents it to this button.
    b->SetDropMenu(menu);
    return b;
}

QComboBox* FlatCombo(QWidget* parent) {
    return new CFlatCombo(parent);
}

QLineEdit* FramedEdit(QWidget* parent) {
    return new CFramedEdit(parent);
}

QPushButton* SkinnedButton(const QString& text, QWidget* parent) {
    return new CXPButton(text, parent);
}

QLabel* LinkLabel(const QString& text, const QString& address, bool linkOn, QWidget* parent,
                  const QColor& plainColour) {
    auto* l = new CLinkLabel(text, parent);
    l->SetPlainColor(plainColour);
    l->SetLinkOn(linkOn);
    l->SetLink(address);
    return l;
}

CGradientCaption* GradientCaption(QWidget* parent) {
    return new CGradientCaption(parent);
}

CStyledTabCtrl* StyledTabBar(QWidget* parent) {
    auto* bar = new CStyledTabCtrl(parent);
    // A drawn base line runs under the tabs, and non-expanding tabs keep their own width instead
    // of sharing out the whole bar.
    bar->setDrawBase(true);
    bar->setExpanding(false);
    return bar;
}

void ShowBalloonTip(const QString& title, const QString& content, const QPoint& anchor,
                    QWidget* owner) {
    // The icon comes from the application's style, so the balloon shows the platform's own
    // information symbol.
    const QIcon info = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    // The two flags are combined with a bitwise OR: a close button and a window kept above others.
    CBalloonTip::Show(title, content, anchor, info,
                      CBalloonTip::kCloseButton | CBalloonTip::kTopmost, owner);
}

} // namespace toolkit
