/*
 * Paints the program's icon at 16, 32 and 48 pixels as a shaded disc with a white centre and a
 * blue arrow on a transparent canvas, and lists the toolkit's tab images in index order.
 */
#include "app/Resources.h"

#include "toolkit/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace resources {

namespace {
QPixmap Canvas(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

void DrawDisc(QPainter& p, const QRectF& r) {
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(0.6, QColor(170, 190, 240));
    g.setColorAt(1, QColor(110, 120, 200));
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 60, 140), r.width() / 16));
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    const qreal hole = r.width() / 5;
    p.drawEllipse(r.center(), hole, hole);
}

} // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm = Canvas(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset and size minus one keep the outline inside the canvas: at 16 the
        // disc spans 0.5 to 15.5, with a pen 15/16 pixel wide.
        DrawDisc(p, QRectF(0.5, 0.5, size - 1, size - 1));
        QPainterPath arrow;
        const qreal s = size;
        // The arrow scales with the size: at 32 its tip sits at (30.4, 16) and its back edge runs
        // from (17.6, 6.4) to (17.6, 25.6).
        arrow.moveTo(0.55 * s, 0.2 * s);
        arrow.lineTo(0.95 * s, 0.5 * s);
        arrow.lineTo(0.55 * s, 0.8 * s);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 192));
        p.drawPath(arrow);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QList<QIcon> TabImages() {
    QList<QIcon> images;
    for (int i = 0; i < toolkit::kTabImageCount; ++i)
        images << toolkit::TabImage(i);
    return images;
}

} // namespace resources
