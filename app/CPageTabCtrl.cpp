/*
 * Hosts a styled tab bar across the top and one page widget per tab below it. Tabs are inserted
 * first, with the bar's signals blocked, and then CreatePages builds the pages and LayOut places
 * them under the first header; each resize runs LayOut again. When the bar's current index
 * changes, OnTabPressed hides the page at current_ and shows the chosen one, so current_ follows
 * the bar. Only paint style 2 makes this widget draw its own background and pane frame.
 */
#include "app/CPageTabCtrl.h"

#include "audio/CAudioPage.h"
#include "cdpage/CCDPage.h"
#include "toolkit/CStyledTabCtrl.h"
#include "toolkit/Controls.h"
#include "update/CUpdatePage.h"
#include "video/CVideoPage.h"

#include <QPainter>

#include <QTabBar>

CPageTabCtrl::CPageTabCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(IDC));
    setAccessibleName(QStringLiteral("Pages"));
    bar_ = toolkit::StyledTabBar(this);
    bar_->setObjectName(QStringLiteral("PageTabs"));
    bar_->setAccessibleName(QStringLiteral("Pages"));
    connect(bar_, &QTabBar::currentChanged, this, &CPageTabCtrl::OnTabPressed);
}

QTabBar* CPageTabCtrl::TabBar() const {
    return bar_;
}

void CPageTabCtrl::SetTabBackground(const QColor& c) {
    bar_->SetTabBackground(c);
    update();
}

int CPageTabCtrl::SetPaintStyle(int style) {
    const int done = bar_->SetPaintStyle(style);
    update();
    return done;
}

void CPageTabCtrl::SetTabLook(bool on, unsigned flags) {
    CStyledTabCtrl::SetTabLook(on, flags);
    bar_->update();
    update();
}

void CPageTabCtrl::paintEvent(QPaintEvent*) {
    // Any other style leaves the background and the frame to the bar and the parent.
    if (bar_->PaintStyle() != 2)
        return;
    QPainter p(this);
    const QColor bg = bar_->TabBackground();
    if (bg.isValid())
        p.fillRect(rect(), bg);
    // The pane: below the headers, starting 2 pixels higher.
    const int top = bar_->geometry().bottom() + 1 - 2;
    bar_->DrawPaneFrame(p, QRect(0, top, width(), height() - top));
}

void CPageTabCtrl::InsertItem(int index, const QString& text, const QIcon& image) {
    const QSignalBlocker block(bar_); // inserting is not a page switch
    bar_->insertTab(index, image, text);
    bar_->setTabToolTip(index, text);
}

void CPageTabCtrl::CreatePages() {
    current_ = 0;
    pages_[0] = new CCDPage(this);
    pages_[1] = new CAudioPage(this);
    pages_[2] = new CVideoPage(this);
    pages_[3] = new CUpdatePage(this);
    // Pages 1 to 3 are hidden before layout, so only page 0 shows, which matches current_ = 0.
    for (int i = 1; i < kPageCount; ++i)
        pages_[i]->hide();
    LayOut();
    pages_[0]->show();
    pages_[0]->raise();
}

void CPageTabCtrl::LayOut() {
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    QRect header = bar_->count() > 0 ? bar_->tabRect(0) : QRect(0, 0, 0, 20);
    // Before the window has its final width, a bar switched to a later tab
    // may be scrolled to show it; the pages go where the first header sits
    // unscrolled.
    if (header.left() < 0)
        header.moveLeft(0);
    const QRect client = rect();
    for (QWidget* p : pages_) {
        if (!p)
            continue;
        // Example: a 400x300 widget with a header at (0,0)-(79,19) places each page at x 0, y 20,
        // with width 398 (399-0-1) and height 278 (299-19-2).
        p->setGeometry(header.left(), header.bottom() + 1, client.right() - header.left() - 1,
                       client.bottom() - header.bottom() - 2);
    }
}

void CPageTabCtrl::resizeEvent(QResizeEvent*) {
    LayOut();
}

void CPageTabCtrl::OnTabPressed(int focusedTab) {
    // Ignores a repeat of the current index, an index outside the four pages (such as -1 when the
    // bar empties) and any change before CreatePages has filled pages_.
    if (focusedTab == current_ || focusedTab < 0 || focusedTab >= kPageCount || !pages_[0])
        return;
    pages_[current_]->hide();
    current_ = focusedTab;
    pages_[current_]->show();
    pages_[current_]->setFocus();
}
