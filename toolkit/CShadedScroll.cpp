/*
 * Draws a scroll bar from skin pixmaps and handles the mouse itself, while keeping QScrollBar's
 * value, range and actions. UpdateThumb derives the thumb's pixel position from the value, and a
 * drag runs that mapping the other way. An arrow press starts a single-shot delay, after which a
 * repeat timer steps while the arrow is still held; the release ends the press and, if it is over
 * the same arrow, gives one more step. A click on the track pages on release.
 */
#include "toolkit/CShadedScroll.h"

#include "toolkit/CShadedSkin.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace toolkit;

CShadedScrollBar::CShadedScrollBar(Qt::Orientation orientation, int lead, QWidget* parent)
    : QScrollBar(orientation, parent), lead_(lead), thumb_(lead + kArrowLength - 1) {
    setFocusPolicy(Qt::NoFocus);
    delay_.setSingleShot(true);
    delay_.setInterval(kRepeatDelayMs);
    delay_.setTimerType(Qt::PreciseTimer);
    repeat_.setInterval(kRepeatMs);
    repeat_.setTimerType(Qt::PreciseTimer);
    // The repeat starts only if an arrow is still held when the delay ends.
    connect(&delay_, &QTimer::timeout, this, [this] {
        if (lessPressed_ || morePressed_)
            repeat_.start();
    });
    connect(&repeat_, &QTimer::timeout, this, &CShadedScrollBar::Repeat);
}

int CShadedScrollBar::Length() const {
    return orientation() == Qt::Vertical ? height() : width();
}

int CShadedScrollBar::Along(const QPoint& p) const {
    return orientation() == Qt::Vertical ? p.y() : p.x();
}

int CShadedScrollBar::ThumbMin() const {
    // The thumb overlaps the less arrow's last pixel.
    return lead_ + kArrowLength - 1;
}

int CShadedScrollBar::ThumbMax() const {
    // At its far end the thumb overlaps the more arrow's first pixel; never below ThumbMin, so on
    // a short bar the thumb stays there.
    return std::max(ThumbMin(), Length() - kArrowLength - (kThumbLength - 1));
}

QRect CShadedScrollBar::Span(int start, int length) const {
    return orientation() == Qt::Vertical ? QRect(0, start, width(), length)
                                         : QRect(start, 0, length, height());
}

QRect CShadedScrollBar::LessArrow() const {
    return Span(lead_, kArrowLength);
}

QRect CShadedScrollBar::MoreArrow() const {
    return Span(Length() - kArrowLength, kArrowLength);
}

QRect CShadedScrollBar::ThumbRect() const {
    return Span(thumb_, kThumbLength);
}

bool CShadedScrollBar::OnThumb(int along) const {
    return HasThumb() && along >= thumb_ && along < thumb_ + kThumbLength;
}

void CShadedScrollBar::UpdateThumb() {
    int pos = ThumbMin();
    const int limit = maximum() - minimum();
    // An empty range leaves the thumb at ThumbMin.
    if (limit > 0) {
        // Pixels per scroll unit over the track, truncated as the position
        // is scaled; integer so that the last position lands on the end.
        const qint64 span = ThumbMax() - ThumbMin();
        // qint64 keeps span times offset from overflowing; a 100-pixel span, range 0..50 and value
        // 25 put the thumb 50 pixels past ThumbMin.
        pos += static_cast<int>(span * (value() - minimum()) / limit);
    }
    pos = std::clamp(pos, ThumbMin(), ThumbMax());
    // Repaints only when the thumb moves.
    if (pos != thumb_) {
        thumb_ = pos;
        update();
    }
}

QSize CShadedScrollBar::sizeHint() const {
    // Room for the lead and three arrow lengths.
    const int length = lead_ + 3 * kArrowLength;
    return orientation() == Qt::Vertical ? QSize(kThickness, length) : QSize(length, kThickness);
}

QSize CShadedScrollBar::minimumSizeHint() const {
    return sizeHint();
}

void CShadedScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int len = Length();
    if (orientation() == Qt::Vertical) {
        p.fillRect(rect(), QColor(74, 82, 107));
        p.drawPixmap(0, 0, ShadedSkin(kSkinTopCap));
        p.drawPixmap(0, lead_, ShadedSkin(kSkinUpArrow));
        // The track is stretched from below the up arrow to the end; the down arrow and the thumb
        // are drawn over it.
        const int trackTop = lead_ + kArrowLength;
        p.drawPixmap(QRect(0, trackTop, kThickness, std::max(0, len - trackTop)),
                     ShadedSkin(kSkinVTrack));
        p.drawPixmap(0, len - kArrowLength, ShadedSkin(kSkinDownArrow));
        if (HasThumb())
            p.drawPixmap(0, thumb_, ShadedSkin(kSkinVThumb));
    } else {
        p.fillRect(rect(), QColor(76, 85, 118));
        // No cap here: the left arrow starts at 0.
        p.drawPixmap(0, 0, ShadedSkin(kSkinLeftArrow));
        p.drawPixmap(QRect(kArrowLength, 0, std::max(0, len - kArrowLength), kThickness),
                     ShadedSkin(kSkinHTrack));
        p.drawPixmap(len - kArrowLength, 0, ShadedSkin(kSkinRightArrow));
        if (HasThumb())
            p.drawPixmap(thumb_, 0, ShadedSkin(kSkinHThumb));
    }
}

void CShadedScrollBar::mousePressEvent(QMouseEvent* e) {
    // Other buttons are ignored so that they reach the parent.
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const int a = Along(e->position().toPoint());
    // The thumb is tested first, so it takes a press where it overlaps an arrow; a press on the
    // track acts only on release.
    if (OnThumb(a)) {
        dragging_ = true;
    } else if (MoreArrow().contains(e->position().toPoint())) {
        morePressed_ = true;
        delay_.start();
    } else if (LessArrow().contains(e->position().toPoint())) {
        lessPressed_ = true;
        delay_.start();
    }
    e->accept();
}

void CShadedScrollBar::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_)
        return;
    const int limit = maximum() - minimum();
    // Centres the thumb on the pointer, then maps its place back to a value, the inverse of
    // UpdateThumb.
    thumb_ = std::clamp(Along(e->position().toPoint()) - kThumbLength / 2, ThumbMin(), ThumbMax());
    const int span = ThumbMax() - ThumbMin();
    if (limit > 0 && span > 0)
        setValue(minimum() + static_cast<int>(qint64(thumb_ - ThumbMin()) * limit / span));
    update();
}

void CShadedScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const bool dragged = dragging_;
    // Cleared before UpdateThumb so that the thumb snaps to the value's own position.
    dragging_ = false;
    UpdateThumb();
    StopTimers();
    const QPoint at = e->position().toPoint();
    const int a = Along(at);
    // An arrow steps only if the release is over the arrow that was pressed.
    if (lessPressed_ && LessArrow().contains(at))
        triggerAction(SliderSingleStepSub);
    else if (morePressed_ && MoreArrow().contains(at))
        triggerAction(SliderSingleStepAdd);
    else if (!dragged && !OnThumb(a))
        triggerAction(thumb_ < a ? SliderPageStepAdd : SliderPageStepSub);
    lessPressed_ = morePressed_ = false;
    // Places the thumb for the value the action set.
    UpdateThumb();
    e->accept();
}

void CShadedScrollBar::Repeat() {
    // One single step per tick of the repeat timer.
    if (lessPressed_)
        triggerAction(SliderSingleStepSub);
    else if (morePressed_)
        triggerAction(SliderSingleStepAdd);
}

void CShadedScrollBar::StopTimers() {
    delay_.stop();
    repeat_.stop();
}

void CShadedScrollBar::contextMenuEvent(QContextMenuEvent* e) {
    // The stock bar's menu places by the stock geometry, not by this one.
    e->accept();
}

void CShadedScrollBar::resizeEvent(QResizeEvent* e) {
    QScrollBar::resizeEvent(e);
    UpdateThumb();
}

void CShadedScrollBar::hideEvent(QHideEvent* e) {
    StopTimers();
    // Clears the press state along with the timers, so a bar shown again has no press or drag
    // pending.
    lessPressed_ = morePressed_ = dragging_ = false;
    QScrollBar::hideEvent(e);
}

void CShadedScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    // While dragging, the thumb follows the pointer rather than the position.
    if (!dragging_)
        UpdateThumb();
}

// The vertical bar leads with 11 pixels, where its top cap is drawn above the up arrow; the
// horizontal bar starts at 0.
CShadedVScroll::CShadedVScroll(QWidget* parent) : CShadedScrollBar(Qt::Vertical, 11, parent) {}

CShadedHScroll::CShadedHScroll(QWidget* parent) : CShadedScrollBar(Qt::Horizontal, 0, parent) {}
