#pragma once
// The action buttons of the update page: a rounded black outline around a
// soft vertical gradient of 64 shades, with coloured edges while the pointer
// rests on the button (orange) or it has the focus (blue; the orange edges
// win when both apply). Clicks, keys and accessibility stay those of the
// stock push button.

#include <QColor>
#include <QPushButton>

class CXPButton : public QPushButton {
    Q_OBJECT
public:
    explicit CXPButton(const QString& text = QString(), QWidget* parent = nullptr);

    bool IsHot() const { return hot_; }

    // Shade i (0..63) of the gradient for the given state, and the shade the
    // row y (0 at the top of the inner rectangle) of an inner area h rows
    // high takes.
    static QColor GradientColour(int i, bool hot, bool emphasised);
    static int GradientIndex(int y, int h);

    // How far the gradient sits inside the outline on each side: the width
    // of a sunken edge.
    static constexpr int kEdge = 2;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void SetHot(bool hot);
    void StartTracking();
    bool hot_ = false;
    bool tracking_ = false;
};
