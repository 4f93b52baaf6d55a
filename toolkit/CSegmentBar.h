#pragma once
// A progress bar drawn as a row of separate segments. Progress mode fills
// segments from the left in proportion to the value, the last one partly;
// busy mode runs a highlight along the bar by itself for stages whose
// progress cannot be measured. It stays a QProgressBar, so callers and
// assistive technology read and write value and range as usual; a range of
// 0..0 (the stock "busy" convention) switches to busy mode on its own.

#include <QColor>
#include <QPixmap>
#include <QProgressBar>
#include <QRect>
#include <QTimer>

class CSegmentBar : public QProgressBar {
    Q_OBJECT
public:
    enum Mode { kBusy = 1, kProgress = 2 };
    enum RunStyle { kBounce = 1, kForwardWrap = 2, kBackwardWrap = 4 };
    enum HighlightStyle { kSingle = 1, kBlock = 2 };

    explicit CSegmentBar(int segments = 10, int position = 0, QWidget* parent = nullptr);

    void SetSegmentCount(int n);
    void SetPosition(int position);
    void SetGap(int gap);
    void SetStepDelay(int ms) { stepDelay_ = ms > 0 ? ms : 1; }
    void SetRange(int low, int high);
    // Stops the animation; switching to progress mode runs forward again.
    void SetMode(int mode);
    void Start();
    void Stop();
    void Step();
    void SetRunStyle(int style);
    void SetHighlightStyle(int style);
    void SetBlockSteps(int steps);
    void SetBackgroundColour(const QColor& c);
    void SetSegmentFill(const QColor& c);
    void SetSegmentBorder(const QColor& c);
    void SetHighlightFill(const QColor& c);
    void SetHighlightBorder(const QColor& c);
    void RecomputeGeometry();
    void Reset();
    void FollowSystemBackground(bool on);
    // Progress mode: a part (0..1) of the step after the value, drawn on top
    // of it, for a bar whose steps are whole tasks. A change of value drops
    // it.
    void SetStepFraction(double fraction);
    double StepFraction() const { return fraction_; }

    int Mode() const { return mode_; }
    // Progress mode: the value; busy mode: the highlight's index.
    int Position() const { return mode_ == kProgress ? value() : position_; }
    int SegmentCount() const { return count_; }
    double SegmentWidth() const { return segWidth_; }
    int StepDelay() const { return stepDelay_; }
    bool IsRunning() const { return timer_.isActive(); }
    const QTimer& Animation() const { return timer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // Follows a range set through QProgressBar: 0..0 means busy.
    void SyncWithRange();
    void PaintSegments(QPainter& p);
    QRect DrawingRect() const;

    int count_;
    int position_;
    int direction_ = 1;
    QRect drawRect_;
    int gap_ = 1;
    double segWidth_ = 0, segHeight_ = 0;
    bool painted_ = false;
    QTimer timer_;
    int stepDelay_ = 100;
    int mode_ = kBusy;
    bool systemBackground_ = true;
    int runStyle_ = kBounce;
    int highlightStyle_ = kSingle;
    int blockSteps_ = 5;
    int blockTotal_;
    bool busyFromRange_ = false;
    double fraction_ = 0;
    QColor background_;
    QColor segFill_{160, 190, 220}, segBorder_{50, 90, 135};
    QColor hiFill_{255, 255, 0}, hiBorder_{50, 90, 135};
    QPixmap surface_;
};
