#pragma once
// A tab bar that can paint its tabs itself: soft vertical gradients, grey
// separators and a raised selected tab on a background colour of the
// owner's choice. The look flags are shared by every styled tab bar.

#include <QColor>
#include <QTabBar>

class CStyledTabCtrl : public QTabBar {
    Q_OBJECT
public:
    // Look flags.
    static constexpr unsigned kUnselectedIsBackground = 0x01;
    static constexpr unsigned kFromBackground = 0x02;
    static constexpr unsigned kBrightSelected = 0x04;
    static constexpr unsigned kGradient = 0x08;
    static constexpr unsigned kAllRaised = 0x10;

    explicit CStyledTabCtrl(QWidget* parent = nullptr);

    // An invalid colour stands for the system's button face.
    void SetTabBackground(const QColor& c);
    QColor TabBackground() const { return background_; }
    // 0: the platform paints the tabs; 1: equal-width tabs the platform
    // paints; 2: this bar paints them. Other values: 0 and no change.
    int SetPaintStyle(int style);
    int PaintStyle() const { return paintStyle_; }
    static void SetTabLook(bool enable, unsigned flags);
    static unsigned TabLook();

    virtual QColor TabColour(bool selected) const;
    virtual QColor TabTextColour(bool selected) const;

    // The pane below the tabs: light top and left, dark bottom and right.
    void DrawPaneFrame(QPainter& p, const QRect& pane) const;

    // Colour arithmetic of the look: x % of a colour, and k times brighter.
    static QColor Percent(const QColor& c, int x);
    static QColor Brighter(const QColor& c, double k);

protected:
    void paintEvent(QPaintEvent*) override;
    virtual void DrawTabFace(QPainter& p, QRect r, int index, bool selected) const;
    virtual void DrawTabFrame(QPainter& p, const QRect& r, bool selected) const;

private:
    QColor ButtonFace() const;
    QColor Base() const;

    QColor background_;
    int paintStyle_ = 0;
};
