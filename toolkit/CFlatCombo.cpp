/*
 * Paints a flat frame and drop-down button over the stock combo box. A 10 ms timer, started in
 * showEvent and stopped in hideEvent, polls the pointer and keeps hot_ and outside_ up to date.
 * open_ follows showPopup and hidePopup. CurrentState reduces these three flags to Normal, Hot or
 * Open, and PaintOverlay draws over the base class's painting in that state.
 */
#include "toolkit/CFlatCombo.h"

#include <QCursor>
#include <QPainter>
#include <QStyle>

namespace {
const QColor kLight(198, 211, 239);
const QColor kDark(10, 30, 106);
const QColor kFace(236, 233, 216);

void Frame(QPainter& p, const QRect& r, const QColor& c) {
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
} // namespace

CFlatCombo::CFlatCombo(QWidget* parent) : QComboBox(parent) {
    // A precise timer, so the 10 ms polling is not coarsened.
    watch_.setInterval(kWatchPeriod);
    watch_.setTimerType(Qt::PreciseTimer);
    connect(&watch_, &QTimer::timeout, this, &CFlatCombo::Watch);
}

void CFlatCombo::StartHoverWatch() {
    watch_.start();
}

// A timer rather than enter and leave events: it also sees the pointer
// while another window holds the mouse.
void CFlatCombo::Watch() {
    // Repaints only when the pointer crosses the edge. hot_ and outside_ are always set to
    // opposite values, except that both start false, so the first tick with the pointer outside
    // still sets outside_ and repaints.
    const bool inside = rect().contains(mapFromGlobal(QCursor::pos()));
    if (inside && !hot_) {
        hot_ = true;
        outside_ = false;
        update();
    } else if (!inside && !outside_) {
        outside_ = true;
        hot_ = false;
        update();
    }
}

void CFlatCombo::showEvent(QShowEvent* e) {
    QComboBox::showEvent(e);
    StartHoverWatch();
}

void CFlatCombo::hideEvent(QHideEvent* e) {
    // A hidden box needs no watching; it starts again when shown.
    watch_.stop();
    hot_ = false;
    outside_ = true;
    QComboBox::hideEvent(e);
}

void CFlatCombo::mousePressEvent(QMouseEvent* e) {
    // Each press and release repaints after the base class, since the overlay is not redrawn
    // otherwise.
    QComboBox::mousePressEvent(e);
    update();
}
void CFlatCombo::mouseReleaseEvent(QMouseEvent* e) {
    QComboBox::mouseReleaseEvent(e);
    update();
}

void CFlatCombo::showPopup() {
    // open_ is set before the list shows, so the box is painted open while its list is up.
    open_ = true;
    update();
    QComboBox::showPopup();
}

void CFlatCombo::hidePopup() {
    QComboBox::hidePopup();
    open_ = false;
    update();
}

CFlatCombo::State CFlatCombo::CurrentState() const {
    if (open_)
        return State::Open;
    if (!outside_ && hot_)
        return State::Hot;
    return State::Normal;
}

QRect CFlatCombo::ButtonRect() const {
    const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Example: a 100-pixel-wide box with a 16-pixel scroll-bar extent has an inner right edge at
    // 96, so the button spans x 81 to 96 and the inner height.
    const QRect inner = rect().adjusted(3, 3, -3, -3);
    return QRect(inner.right() - w + 1, inner.top(), w, inner.height());
}

void CFlatCombo::paintEvent(QPaintEvent* e) {
    QComboBox::paintEvent(e);
    QPainter p(this);
    PaintOverlay(p, CurrentState());
}

void CFlatCombo::PaintOverlay(QPainter& p, State s) {
    const bool lit = s != State::Normal;
    const QRect r = rect();
    // Three nested one-pixel frames, of which only the innermost turns dark when lit.
    Frame(p, r, kLight);
    Frame(p, r.adjusted(1, 1, -1, -1), Qt::white);
    Frame(p, r.adjusted(2, 2, -2, -2), lit ? kDark : QColor(Qt::white));
    const QRect button = ButtonRect();
    Frame(p, button, lit ? kDark : kFace);
    Frame(p, button.adjusted(1, 1, -1, -1), kFace);
    const QRect face = button.adjusted(2, 2, -2, -2);
    // A disabled box keeps a plain face, with no arrow.
    p.fillRect(face, isEnabled() && lit ? kLight : kFace);
    if (!isEnabled())
        return;
    const int cx = face.left() + face.width() / 2;
    const int top = face.top();
    // The arrow turns white while the list is open, on the lit face.
    const QColor arrow = s == State::Open ? QColor(Qt::white) : QColor(Qt::black);
    // Base from 3 left to 3 right of the centre 7 rows down, point 10 down.
    for (int row = 0; row < 4; ++row)
        p.fillRect(QRect(cx - 3 + row, top + 7 + row, 7 - 2 * row, 1), arrow);
}
