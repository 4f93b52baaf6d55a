#pragma once
// The two skinned scroll bars of the shaded task list, 12 pixels thick. They
// stand in for the list's own scroll bars, so their value is the list's
// scroll position and their range its scroll limit; everything they draw and
// how they answer the mouse is their own.
//
// Along the bar: an arrow (26 pixels) at each end, the vertical bar with an
// 11-pixel cap above its up arrow; between them the track with a 26-pixel
// thumb, shown only while the list can scroll. The thumb may overlap each
// arrow by one pixel at its ends. Pressing an arrow scrolls one line when it
// is released over that arrow; held, it repeats every 50 ms after a quarter
// of a second. A click elsewhere on the track pages toward the pointer; the
// thumb can be dragged.

#include <QScrollBar>
#include <QTimer>

class CShadedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    // Thumb's start along the bar (its top or left), in pixels.
    int ThumbPos() const { return thumb_; }
    int ThumbMin() const;
    int ThumbMax() const;
    bool HasThumb() const { return maximum() > minimum(); }
    // The arrow that scrolls toward the start and the one toward the end, and
    // the thumb, in the bar's coordinates.
    QRect LessArrow() const;
    QRect MoreArrow() const;
    QRect ThumbRect() const;
    // Puts the thumb where the list's scroll position says.
    void UpdateThumb();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kThickness = 12;
    static constexpr int kArrowLength = 26;
    static constexpr int kThumbLength = 26;
    static constexpr int kRepeatDelayMs = 250;
    static constexpr int kRepeatMs = 50;

protected:
    // lead: pixels before the first arrow.
    CShadedScrollBar(Qt::Orientation orientation, int lead, QWidget* parent);

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void hideEvent(QHideEvent*) override;
    void sliderChange(SliderChange change) override;

private:
    int Along(const QPoint& p) const;
    int Length() const;
    bool OnThumb(int along) const;
    QRect Span(int start, int length) const;
    void StopTimers();
    void Repeat();

    int lead_;
    int thumb_;
    bool lessPressed_ = false;
    bool morePressed_ = false;
    bool dragging_ = false;
    QTimer delay_;
    QTimer repeat_;
};

// The bar down the list's right side.
class CShadedVScroll : public CShadedScrollBar {
    Q_OBJECT
public:
    explicit CShadedVScroll(QWidget* parent = nullptr);
};

// The bar along the list's bottom.
class CShadedHScroll : public CShadedScrollBar {
    Q_OBJECT
public:
    explicit CShadedHScroll(QWidget* parent = nullptr);
};
