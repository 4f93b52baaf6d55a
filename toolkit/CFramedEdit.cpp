/*
 * A line edit that forces blue text into its palette and draws a dark-blue frame, one pixel
 * outside its client area, after QLineEdit has painted.
 */
#include "toolkit/CFramedEdit.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

CFramedEdit::CFramedEdit(QWidget* parent) : QLineEdit(parent) {
    Colour();
}

void CFramedEdit::Colour() {
    // Only the text turns blue; the background stays the system's.
    QPalette p = palette();
    // setPalette sends a PaletteChange back to changeEvent, which calls Colour again. This early
    // return ends that loop once the colour is in place.
    if (p.color(QPalette::Active, QPalette::Text) == TextColour() &&
        p.color(QPalette::Inactive, QPalette::Text) == TextColour())
        return;
    p.setColor(QPalette::Active, QPalette::Text, TextColour());
    p.setColor(QPalette::Inactive, QPalette::Text, TextColour());
    setPalette(p);
}

void CFramedEdit::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        Colour();
}

QRect CFramedEdit::ClientRect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // A box without a frame has its client area equal to the whole widget.
    const int fw = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this) : 0;
    return rect().adjusted(fw, fw, -fw, -fw);
}

void CFramedEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setPen(FrameColour());
    p.setBrush(Qt::NoBrush);
    const QRect frame = ClientRect().adjusted(-1, -1, 1, 1);
    // The shrink by one on the right and bottom makes drawRect's one-pixel pen land exactly on the
    // enlarged rectangle.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
}
