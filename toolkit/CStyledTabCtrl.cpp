/*
 * Paints a tab bar's tabs itself, taking colours from the palette, an optional background colour
 * and look flags shared by every instance. SetPaintStyle decides whether QTabBar paints (style 0)
 * or paintEvent draws each tab's face and frame here. TabColour and TabTextColour derive every
 * colour from Base and ButtonFace through Percent and Brighter. Flags set with SetTabLook
 * therefore reach every bar at its next repaint; SetTabLook repaints none itself.
 */
#include "toolkit/CStyledTabCtrl.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {
// Look flags for all styled tab bars in the process; 0 means none is set.
unsigned g_look = 0;
} // namespace

CStyledTabCtrl::CStyledTabCtrl(QWidget* parent) : QTabBar(parent) {}

void CStyledTabCtrl::SetTabBackground(const QColor& c) {
    background_ = c;
    update();
}

int CStyledTabCtrl::SetPaintStyle(int style) {
    // Out-of-range styles return 0 and leave the style unchanged; any accepted style but 0 is
    // drawn by paintEvent here, and only style 1 lets the tabs expand to fill the bar.
    if (style < 0 || style > 2)
        return 0;
    paintStyle_ = style;
    setExpanding(style == 1);
    update();
    return 1;
}

void CStyledTabCtrl::SetTabLook(bool enable, unsigned flags) {
    // Disabling clears every flag, whatever flags are passed.
    g_look = enable ? flags : 0;
}

unsigned CStyledTabCtrl::TabLook() {
    return g_look;
}

QColor CStyledTabCtrl::Percent(const QColor& c, int x) {
    // Only values above 100 are clamped; channels are truncated, so 75 % of (200,100,50) is
    // (150,75,37).
    x = std::min(x, 100);
    return QColor(c.red() * x / 100, c.green() * x / 100, c.blue() * x / 100);
}

QColor CStyledTabCtrl::Brighter(const QColor& c, double k) {
    // k below 1 is raised to 1, so the result is never darker; channels cap at 255, e.g.
    // (200,100,50) times 1.5 gives (255,150,75).
    k = std::max(k, 1.0);
    auto ch = [k](int v) { return std::min(int(v * k), 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// The window's colours, not the desktop's: the tabs sit on the window's
// fixed light page colour.
QColor CStyledTabCtrl::ButtonFace() const {
    return palette().color(QPalette::Button);
}

QColor CStyledTabCtrl::Base() const {
    // The background colour counts as the base only with kFromBackground set and a valid colour.
    return (g_look & kFromBackground) && background_.isValid() ? background_ : ButtonFace();
}

QColor CStyledTabCtrl::TabColour(bool selected) const {
    if (selected)
        return (g_look & kBrightSelected) ? Brighter(Base(), 1.4) : ButtonFace();
    // Unselected tabs take 90 % of the base unless kUnselectedIsBackground is set without
    // kAllRaised; then they take the background colour itself.
    if ((g_look & kAllRaised) || !(g_look & kUnselectedIsBackground))
        return Percent(Base(), 90);
    return background_.isValid() ? background_ : ButtonFace();
}

QColor CStyledTabCtrl::TabTextColour(bool selected) const {
    if (selected)
        return palette().color(QPalette::WindowText);
    // With only kUnselectedIsBackground set, Base is the button face, so this gives the same
    // colour as the last line.
    if ((g_look & (kUnselectedIsBackground | kFromBackground)) && background_.isValid())
        return Percent(Base(), 50);
    return Percent(ButtonFace(), 50);
}

void CStyledTabCtrl::DrawPaneFrame(QPainter& p, const QRect& pane) const {
    // The pane takes its light and dark lines from the unselected tab colour, matching the
    // unselected tab frames.
    const QColor tab = TabColour(false);
    p.setPen(Brighter(tab, 1.5));
    p.drawLine(pane.topLeft(), pane.topRight());
    p.drawLine(pane.topLeft(), pane.bottomLeft());
    p.setPen(Percent(tab, 75));
    p.drawLine(pane.bottomLeft(), pane.bottomRight());
    p.drawLine(pane.topRight(), pane.bottomRight());
}

void CStyledTabCtrl::paintEvent(QPaintEvent* e) {
    if (paintStyle_ == 0) {
        QTabBar::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), background_.isValid() ? background_ : ButtonFace());
    p.setFont(font());
    // The top 2 pixels are the room the selected tab rises into.
    auto tabRect = [this](int i) { return this->tabRect(i).adjusted(0, 2, 0, 0); };
    // Unselected tabs are drawn right to left and the current one last, so the raised selected tab
    // overlaps its neighbours.
    for (int i = count() - 1; i >= 0; --i) {
        if (i == currentIndex())
            continue;
        const QRect r = tabRect(i).adjusted(0, 0, 0, -2);
        DrawTabFace(p, r, i, false);
        DrawTabFrame(p, r, false);
    }
    if (currentIndex() >= 0) {
        // The selected tab rises 2 pixels into the reserved top room and reaches 2 pixels further
        // down than the others.
        const QRect r = tabRect(currentIndex()).adjusted(0, -2, 0, 2);
        DrawTabFace(p, r, currentIndex(), true);
        DrawTabFrame(p, r, true);
    }
}

void CStyledTabCtrl::DrawTabFace(QPainter& p, QRect r, int index, bool selected) const {
    // An unselected face reaches 2 pixels below its frame rectangle, back to the tab's full
    // bottom; a selected face stops a pixel short.
    if (selected)
        r.adjust(0, 0, 0, -1);
    else
        r.adjust(0, 0, 0, 2);
    const QColor tab = TabColour(selected);
    // The gradient is filled in 2-row bands, each shade interpolated at the band's first row: with
    // h = 20, band i = 10 lies halfway from the tab colour to the end colour, and an odd height
    // leaves a 1-row last band.
    if ((g_look & kGradient) && depth() >= 16) {
        const QColor end = selected ? ButtonFace() : Percent(Base(), 70);
        const int h = std::max(r.height(), 1);
        for (int i = 0; i < r.height(); i += 2) {
            auto ch = [&](int a, int b) { return a + i * (b - a) / h; };
            p.fillRect(QRect(r.left(), r.top() + i, r.width(), std::min(2, r.height() - i)),
                       QColor(ch(tab.red(), end.red()), ch(tab.green(), end.green()),
                              ch(tab.blue(), end.blue())));
        }
    } else {
        p.fillRect(r, tab);
    }
    QRect text = r.adjusted(3, selected ? 4 : 3, 0, 0);
    const QIcon icon = tabIcon(index);
    if (!icon.isNull()) {
        icon.paint(&p, QRect(text.topLeft(), iconSize()), Qt::AlignLeft | Qt::AlignTop);
        // The icon takes the top left of the text area, and the label starts 19 pixels further
        // right.
        text.setLeft(text.left() + 19);
    }
    const QString label =
        fontMetrics().elidedText(tabText(index), Qt::ElideRight, text.width() - 3);
    p.setPen(TabTextColour(selected));
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label);
}

void CStyledTabCtrl::DrawTabFrame(QPainter& p, const QRect& r, bool selected) const {
    const QColor tab = TabColour(selected);
    const QColor light = Brighter(tab, 1.5), dark = Percent(tab, 75);
    // Raised tabs get light left and top lines and a dark right one; flat tabs get only dark
    // separators, one a pixel left of the rectangle and one on its right edge.
    if (selected || (g_look & kAllRaised)) {
        p.setPen(light);
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.topLeft(), r.topRight());
        p.setPen(dark);
        p.drawLine(r.topRight(), r.bottomRight());
    } else {
        p.setPen(dark);
        p.drawLine(r.left() - 1, r.top(), r.left() - 1, r.bottom());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}
