#pragma once
// The choice boxes of the pages and settings dialogs: the stock combo box's
// text and list, with a flat frame and drop-down button painted over it that
// light up while the pointer is over the box and while its list is open.

#include <QComboBox>
#include <QTimer>

class CFlatCombo : public QComboBox {
    Q_OBJECT
public:
    enum class State { Normal, Hot, Open };
    static constexpr int kWatchPeriod = 10;

    explicit CFlatCombo(QWidget* parent = nullptr);

    // Watches the pointer every 10 ms while the box is showing; the box
    // starts it itself when shown.
    void StartHoverWatch();
    const QTimer& HoverWatch() const { return watch_; }
    bool IsHot() const { return hot_; }
    State CurrentState() const;
    // The drop-down button's rectangle, its outer frame included.
    QRect ButtonRect() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void Watch();
    void PaintOverlay(QPainter& p, State s);

    QTimer watch_;
    bool hot_ = false;
    bool outside_ = false;
    bool open_ = false;
};
