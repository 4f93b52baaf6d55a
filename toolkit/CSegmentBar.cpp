/*
 * Draws a QProgressBar as a row of segments and runs a busy highlight along it. Segment width and
 * height come from the drawing rectangle: they are computed at the first paint and again by the
 * setters for count and gap. Each paint first matches the mode to the range, then renders into a
 * pixmap sized in device pixels and copies it onto the widget. In busy mode a timer calls Step
 * once per step delay. In progress mode the inherited value and range, plus an optional step
 * fraction, decide the fill. Every mode change stops the timer, so Start must follow a switch to
 * busy.
 */
#include "toolkit/CSegmentBar.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

// At least one segment; the block total matches the default of five block steps per segment.
CSegmentBar::CSegmentBar(int segments, int position, QWidget* parent)
    : QProgressBar(parent), count_(std::max(segments, 1)), position_(position),
      blockTotal_(5 * count_) {
    setTextVisible(false);
    background_ = palette().color(QPalette::Button);
    // The animation runs on the window's own thread: a step changes the
    // position and repaints, with nothing shared across threads.
    timer_.setTimerType(Qt::PreciseTimer);
    // Any change of value, from a caller or from Step, drops the partial step so it is never drawn
    // against another value.
    connect(this, &QProgressBar::valueChanged, this, [this] { fraction_ = 0; });
    // Each tick first follows the range; if that switched back to progress mode, SetMode has
    // stopped the timer and the step is skipped.
    connect(&timer_, &QTimer::timeout, this, [this] {
        SyncWithRange();
        if (timer_.isActive())
            Step();
    });
}

QRect CSegmentBar::DrawingRect() const {
    // An empty drawing rectangle means the whole widget.
    return drawRect_.isEmpty() ? rect() : drawRect_;
}

void CSegmentBar::RecomputeGeometry() {
    const QRect r = DrawingRect();
    // The gap is counted once per segment, after the last one too: 109 pixels, 10 segments and a
    // gap of 1 give (109 - 10) / 10 = 9.9 pixels each.
    segWidth_ = double(r.width() - count_ * gap_) / count_;
    segHeight_ = r.height();
}

void CSegmentBar::SetSegmentCount(int n) {
    count_ = std::max(n, 1);
    RecomputeGeometry();
    update();
}

void CSegmentBar::SetPosition(int position) {
    // Progress mode goes through setValue, so the range applies and the step fraction is dropped;
    // busy mode takes the index as given.
    if (mode_ == kProgress)
        setValue(position);
    else
        position_ = position;
    update();
}

void CSegmentBar::SetGap(int gap) {
    gap_ = std::max(gap, 0);
    RecomputeGeometry();
    update();
}

void CSegmentBar::SetRange(int low, int high) {
    setRange(low, high);
}

void CSegmentBar::SetMode(int mode) {
    // The animation stops even when the mode is left unchanged; a mode other than the two known
    // ones is ignored.
    Stop();
    if (mode_ != kBusy && mode_ != kProgress)
        return;
    if (mode != kBusy && mode != kProgress)
        return;
    mode_ = mode;
    // Step then adds to the value instead of running backwards.
    if (mode == kProgress)
        direction_ = 1;
    update();
}

void CSegmentBar::Start() {
    if (mode_ != kBusy)
        return;
    // One animation at most: a start while running restarts the same timer.
    timer_.start(stepDelay_);
}

void CSegmentBar::Stop() {
    timer_.stop();
}

void CSegmentBar::Step() {
    if (mode_ == kBusy) {
        // Block style runs over blockSteps_ positions per segment, single style over one position
        // per segment.
        const int end = highlightStyle_ == kBlock ? blockTotal_ : count_;
        if (runStyle_ == kBounce) {
            // Bounce turns at either end before moving, so with 10 segments the index runs 0..9
            // and back.
            if (position_ >= end - 1)
                direction_ = -1;
            if (position_ <= 0)
                direction_ = 1;
        } else if (runStyle_ == kForwardWrap) {
            // From the last index the step lands on 0, e.g. 9 to 0 with 10 segments; backward wrap
            // lands on end - 1 from 0.
            if (position_ + 1 == end)
                position_ = -1;
        } else if (runStyle_ == kBackwardWrap) {
            if (position_ == 0)
                position_ = end;
        }
        position_ += direction_;
    } else {
        // Steps the value by one; QProgressBar leaves the value unchanged when the result falls
        // outside the range.
        setValue(value() + direction_);
    }
    update();
}

void CSegmentBar::SetRunStyle(int style) {
    // Bounce keeps the current direction; the wrap styles set it, in busy mode only.
    runStyle_ = style;
    if (mode_ == kBusy && style == kForwardWrap)
        direction_ = 1;
    if (mode_ == kBusy && style == kBackwardWrap)
        direction_ = -1;
}

void CSegmentBar::SetHighlightStyle(int style) {
    if (mode_ != kBusy)
        return;
    highlightStyle_ = style;
    Reset();
    // Five steps per segment over 10 segments give 50 positions.
    if (style == kBlock)
        blockTotal_ = blockSteps_ * count_;
}

void CSegmentBar::SetBlockSteps(int steps) {
    blockSteps_ = std::max(steps, 1);
    // Reapplying the style recomputes the total; outside busy mode it does nothing.
    SetHighlightStyle(highlightStyle_);
}

void CSegmentBar::SetBackgroundColour(const QColor& c) {
    background_ = c;
    update();
}
void CSegmentBar::SetSegmentFill(const QColor& c) {
    segFill_ = c;
    update();
}
void CSegmentBar::SetSegmentBorder(const QColor& c) {
    segBorder_ = c;
    update();
}
void CSegmentBar::SetHighlightFill(const QColor& c) {
    hiFill_ = c;
    update();
}
void CSegmentBar::SetHighlightBorder(const QColor& c) {
    hiBorder_ = c;
    update();
}

void CSegmentBar::Reset() {
    // Backward wrap starts one past the last index, so the first step shows the last one.
    if (mode_ == kBusy && runStyle_ == kBackwardWrap) {
        position_ = highlightStyle_ == kBlock ? blockTotal_ : count_;
        direction_ = -1;
    } else {
        position_ = 0;
        direction_ = 1;
        if (mode_ == kProgress)
            setValue(0);
    }
    update();
}

void CSegmentBar::FollowSystemBackground(bool on) {
    systemBackground_ = on;
    if (on)
        background_ = palette().color(QPalette::Button);
    update();
}

void CSegmentBar::SetStepFraction(double fraction) {
    // NaN and infinities become 0; anything else is clamped to 0..1, and an unchanged result skips
    // the repaint.
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    update();
}

void CSegmentBar::SyncWithRange() {
    // busyFromRange_ records that busy mode came from the range, so a later non-empty range undoes
    // only that switch and leaves a busy mode set through SetMode alone.
    const bool busyRange = minimum() == 0 && maximum() == 0;
    if (busyRange && !busyFromRange_) {
        busyFromRange_ = true;
        SetMode(kBusy);
        Reset();
        Start();
    } else if (!busyRange && busyFromRange_) {
        busyFromRange_ = false;
        SetMode(kProgress);
    }
}

void CSegmentBar::resizeEvent(QResizeEvent* e) {
    // A new size drops the surface but keeps the segment width until the
    // geometry is recomputed.
    surface_ = QPixmap();
    QProgressBar::resizeEvent(e);
}

void CSegmentBar::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange && systemBackground_)
        background_ = palette().color(QPalette::Button);
    QProgressBar::changeEvent(e);
}

void CSegmentBar::paintEvent(QPaintEvent*) {
    // Checking here lets setRange(0, 0) take effect at the next paint without any call on this
    // class.
    SyncWithRange();
    // The size a layout gives the bar is only known at its first paint:
    // that is when the bar is attached and its geometry first taken.
    if (!painted_) {
        painted_ = true;
        RecomputeGeometry();
    }
    const QRect r = DrawingRect();
    const qreal dpr = devicePixelRatioF();
    // The pixmap is in device pixels and is rebuilt when the rectangle or the pixel ratio changes.
    if (surface_.isNull() || surface_.size() != r.size() * dpr) {
        surface_ = QPixmap(r.size() * dpr);
        surface_.setDevicePixelRatio(dpr);
    }
    {
        // Scoped so that this painter has ended before the pixmap is copied onto the widget.
        QPainter sp(&surface_);
        // Shifts widget coordinates so the drawing rectangle's corner lands on the pixmap's
        // origin.
        sp.translate(-r.topLeft());
        PaintSegments(sp);
    }
    QPainter p(this);
    p.drawPixmap(r.topLeft(), surface_);
}

void CSegmentBar::PaintSegments(QPainter& p) {
    const QRect r = DrawingRect();
    p.fillRect(r, background_);
    double f = -1; // segments before f are highlighted
    int single = -1;
    if (mode_ == kProgress) {
        const int span = maximum() - minimum();
        // Measured from the range's low end, as QProgressBar readers expect.
        const double done =
            std::max(value() - minimum(), 0) + (value() < maximum() ? fraction_ : 0);
        // Range 0..100, value 45, fraction 0.5 and 10 segments give done 45.5 and f 4.55: segments
        // 0 to 3 lit, segment 4 filled to 0.55 of its width. An empty span lights nothing.
        f = span > 0 ? done / span * count_ : 0;
    } else if (highlightStyle_ == kBlock) {
        // Position 23 of a total of 50 over 10 segments gives f 4.6.
        f = blockTotal_ > 0 ? double(position_) / blockTotal_ * count_ : 0;
    } else {
        // Only the segment at the index is lit; f stays -1, so nothing is partly filled.
        single = position_;
    }
    f = std::clamp(f, -1.0, double(count_));
    const int full = f < 0 ? -1 : int(std::floor(f));
    double x = r.left();
    for (int i = 0; i < count_; ++i) {
        // Edges are truncated from a running double, so widths may differ by a pixel without
        // drift: with width 9.9 and gap 1 the first two segments start at 0 and 10.
        const int left = int(x), right = int(x + segWidth_);
        const QRect seg(left, r.top(), right - left, int(segHeight_));
        const bool lit = i == single || i < full;
        p.fillRect(seg, lit ? hiBorder_ : segBorder_);
        // The border fills the whole rectangle and the fill is inset by one pixel on each side.
        p.fillRect(seg.adjusted(1, 1, -1, -1), lit ? hiFill_ : segFill_);
        if (i == full && f > full) {
            // The partial fill never exceeds the segment's inner width.
            const int w = std::min(int((f - full) * segWidth_), seg.width() - 2);
            if (w > 0)
                p.fillRect(QRect(seg.left() + 1, seg.top() + 1, w, seg.height() - 2), hiFill_);
        }
        x += segWidth_ + gap_;
    }
}
