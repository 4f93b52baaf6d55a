/*
 * Draws the program's button icons and tab images with QPainter in a 16 by 16 unit box, with no
 * image files. A map from resource id to drawing function backs Icon and IconIds, and a fixed
 * four-entry array backs TabImage. PaintedIcon, a QIconEngine holding only a function pointer,
 * renders a fresh pixmap for each size asked: it centres the largest square, scales the painter to
 * it and runs the drawing, and sends disabled icons through the style. Shared pieces such as Disc,
 * Badge, Page, Note and Film are combined by several drawings; each piece sets its own pen and
 * brush before painting.
 */
#include "toolkit/Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <map>

namespace toolkit {

namespace {

// Every drawing works in a 16 by 16 box; the painter is scaled to the size
// being made. Lines of one unit on half units meet the pixel grid at 16, 32
// and 48 pixels.
using Draw = void (*)(QPainter&);

// Each fill has a darker partner used for its edge: green with dark green, red with dark red,
// folder with folder edge.
const QColor kOutline(32, 52, 110);
const QColor kBlue(70, 120, 210);
const QColor kLightBlue(175, 205, 245);
const QColor kGreen(52, 160, 80);
const QColor kDarkGreen(25, 100, 45);
const QColor kRed(210, 60, 55);
const QColor kDarkRed(140, 30, 30);
const QColor kFolder(245, 200, 80);
const QColor kFolderBack(225, 170, 50);
const QColor kFolderEdge(150, 100, 20);
const QColor kPaper(252, 252, 255);

// Round caps and joins keep short strokes and corners soft once scaled; the width is in drawing
// units, so a width of 1 becomes 2 pixels in a 32-pixel icon.
QPen Pen(const QColor& c, qreal width = 1) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// r is used for both radii; the 1-unit pen straddles the outline, so a disc of radius 7.5 at (8,
// 8) covers 0 to 16, the whole box.
void Disc(QPainter& p, const QPointF& c, qreal r, const QColor& fill, const QColor& edge) {
    p.setPen(Pen(edge));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
}

// A round badge at the lower right: plus (green) or minus (red).
void Badge(QPainter& p, bool plus) {
    // Centre 11.5 and radius 4 give a disc from 7.5 to 15.5, over the lower right quarter of
    // whatever was drawn before; each bar is 4 units long, from 9.5 to 13.5.
    const QPointF c(11.5, 11.5);
    Disc(p, c, 4, plus ? kGreen : kRed, plus ? kDarkGreen : kDarkRed);
    p.setPen(Pen(Qt::white, 1.6));
    p.drawLine(QPointF(9.5, 11.5), QPointF(13.5, 11.5));
    if (plus)
        p.drawLine(QPointF(11.5, 9.5), QPointF(11.5, 13.5));
}

// A sheet whose top right corner is cut from (9, 0.5) to (12.5, 4) for a folded ear.
void Page(QPainter& p) {
    QPainterPath page;
    page.moveTo(2.5, 0.5);
    page.lineTo(9, 0.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.setPen(Pen(kOutline));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.setBrush(Qt::NoBrush);
    // The fold line is drawn as an open polyline over the filled sheet.
    p.drawPolyline(QPolygonF({QPointF(9, 0.5), QPointF(9, 4), QPointF(12.5, 4)}));
    p.setPen(Pen(kLightBlue.darker(115)));
    // Three text lines: the one at 6.5 runs to x 10.5, while those at 8.5 and 10.5 (both above 8)
    // stop at 6.5.
    for (qreal y : {6.5, 8.5, 10.5})
        p.drawLine(QPointF(4.5, y), QPointF(y > 8 ? 6.5 : 10.5, y));
}

void Triangle(QPainter& p, const QColor& fill, const QColor& edge) {
    p.setPen(Pen(edge));
    p.setBrush(fill);
    // The apex sits at (13, 8), on the box's middle line, so the triangle points right.
    p.drawPolygon(QPolygonF({QPointF(4.5, 2.5), QPointF(13, 8), QPointF(4.5, 13.5)}));
}

// Two stems of width 1.5 joined by a width-2 beam rising to the right, with an oval head at each
// stem's foot.
void Note(QPainter& p) {
    p.setPen(Pen(kOutline, 1.5));
    p.drawLine(QPointF(5.5, 3), QPointF(5.5, 11));
    p.drawLine(QPointF(12.5, 1), QPointF(12.5, 9));
    p.setPen(Pen(kOutline, 2));
    p.drawLine(QPointF(5.5, 3), QPointF(12.5, 1));
    // The heads are filled without an outline, in the outline colour.
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(3.6, 11.6), 2.3, 1.8);
    p.drawEllipse(QPointF(10.6, 9.6), 2.3, 1.8);
}

void Film(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 60));
    // The strip is 14 by 12 at (1, 2); the sprocket holes sit 3.5 apart at x 2, 5.5, 9 and 12.5,
    // the last ending at 14.5, inside the strip's edge at 15.
    p.drawRoundedRect(QRectF(1, 2, 14, 12), 1, 1);
    p.setBrush(QColor(230, 230, 240));
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(2 + 3.5 * i, 3, 2, 1.5));
        p.drawRect(QRectF(2 + 3.5 * i, 11.5, 2, 1.5));
    }
    p.setBrush(QColor(120, 170, 255));
    // The light frame fills the band between the two rows of holes, y 5.5 to 10.5.
    p.drawRect(QRectF(2, 5.5, 12, 5));
}

// The drawings.

void DrawStart(QPainter& p) {
    Disc(p, QPointF(8, 8), 7.5, kGreen, kDarkGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white play arrow on the green disc, its tip at x 11.8.
    p.drawPolygon(QPolygonF({QPointF(6, 4.5), QPointF(11.8, 8), QPointF(6, 11.5)}));
}

void DrawCancel(QPainter& p) {
    Disc(p, QPointF(8, 8), 7.5, kRed, kDarkRed);
    p.setPen(Pen(Qt::white, 2));
    p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
    p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
}

void DrawBrowse(QPainter& p) {
    p.setPen(Pen(kFolderEdge));
    p.setBrush(kFolderBack);
    // The back of the folder with its tab; the front flap below is drawn over it.
    p.drawPolygon(QPolygonF({QPointF(0.5, 2.5), QPointF(5.5, 2.5), QPointF(7, 4), QPointF(13.5, 4),
                             QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
    p.setBrush(kFolder);
    // The flap's top edge runs from x 3 to 15.5 but its bottom from 0.5 to 13.5, so it leans like
    // an opened folder.
    p.drawPolygon(
        QPolygonF({QPointF(3, 7), QPointF(15.5, 7), QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
}

void DrawSettings(QPainter& p) {
    p.setPen(Pen(kOutline, 1.5));
    // Three slider tracks; knob i is a 3 by 5 block centred on (knobs[i], ys[i]), e.g. the first
    // spans x 8.5 to 11.5 and y 1 to 6.
    const qreal ys[] = {3.5, 8, 12.5};
    const qreal knobs[] = {10, 5, 8.5};
    for (qreal y : ys)
        p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
    p.setPen(Pen(kOutline));
    p.setBrush(kBlue);
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(knobs[i] - 1.5, ys[i] - 2.5, 3, 5), 1, 1);
}

void DrawAddAudio(QPainter& p) {
    Note(p);
    Badge(p, true);
}

void DrawAddVideo(QPainter& p) {
    Film(p);
    Badge(p, true);
}

void DrawRemove(QPainter& p) {
    Page(p);
    Badge(p, false);
}

void DrawCreateProfile(QPainter& p) {
    Page(p);
    Badge(p, true);
}

void DrawTips(QPainter& p) {
    Disc(p, QPointF(8, 8), 7.5, kBlue, kOutline);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The dot and stem of an "i" in white, without an outline.
    p.drawEllipse(QPointF(8, 4.6), 1.3, 1.3);
    p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 5.9), 0.6, 0.6);
}

void DrawHelp(QPainter& p) {
    Disc(p, QPointF(8, 8), 7.5, kBlue, kOutline);
    QPainterPath q;
    q.moveTo(5.6, 6);
    // Two cubic curves form the hook of a question mark ending at (8, 9.6); the dot goes below it.
    q.cubicTo(5.6, 2.9, 10.5, 2.9, 10.4, 5.9);
    q.cubicTo(10.3, 7.6, 8, 7.7, 8, 9.6);
    p.setPen(Pen(Qt::white, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.4), 1.2, 1.2);
}

void DrawPreview(QPainter& p) {
    // The handle is drawn first so the lens covers its inner end.
    p.setPen(Pen(kOutline, 2.5));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(Pen(kOutline, 1.5));
    p.setBrush(kLightBlue);
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
    p.setPen(Pen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: this highlight starts at 100 degrees and sweeps
    // 70 degrees anticlockwise, across the lens's upper left.
    p.drawArc(QRectF(3.5, 3.5, 6, 6), 100 * 16, 70 * 16);
}

void DrawRefresh(QPainter& p) {
    // Flat caps end the arc squarely under the arrowhead; the arc runs from 60 degrees
    // anticlockwise for 280, leaving a gap at the upper right.
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(2.5, 2.5, 11, 11);
    p.drawArc(ring, 60 * 16, 280 * 16);
    // The arrowhead at the arc's start, pointing on round the ring.
    p.setPen(Pen(kBlue));
    p.setBrush(kBlue);
    // The arc's start lies at about (10.75, 3.24) (radius 5.5 at 60 degrees from centre 8, 8),
    // inside this triangle.
    p.drawPolygon(QPolygonF({QPointF(9.2, 0.6), QPointF(14.2, 3.2), QPointF(9.8, 6.8)}));
}

void DrawPlay(QPainter& p) {
    Triangle(p, kBlue, kOutline);
}

void DrawPause(QPainter& p) {
    p.setPen(Pen(kOutline));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 0.8, 0.8);
    p.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 0.8, 0.8);
}

void DrawStop(QPainter& p) {
    p.setPen(Pen(kOutline));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3, 3, 10, 10), 1, 1);
}

void DrawAddTrack(QPainter& p) {
    p.setPen(Pen(kDarkGreen));
    p.setBrush(kGreen);
    // A right-pointing arrow: a shaft from x 1.5 to 8 between y 6 and 10, then a head widening to
    // 2.5..13.5 with its tip at 14.5.
    p.drawPolygon(QPolygonF({QPointF(1.5, 6), QPointF(8, 6), QPointF(8, 2.5), QPointF(14.5, 8),
                             QPointF(8, 13.5), QPointF(8, 10), QPointF(1.5, 10)}));
}

// The tab images.

void DrawCdTab(QPainter& p) {
    const QRectF r(0.5, 0.5, 15, 15);
    // The gradient's radius is half the disc's width, 7.5: white at the centre, light blue at 60
    // percent, a darker rim; a white hub of radius 3 covers the middle.
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(0.6, QColor(170, 190, 240));
    g.setColorAt(1, QColor(110, 120, 200));
    p.setBrush(g);
    p.setPen(Pen(QColor(60, 60, 140)));
    p.drawEllipse(r);
    p.setBrush(Qt::white);
    p.drawEllipse(r.center(), 3, 3);
}

void DrawAudioTab(QPainter& p) {
    Note(p);
}

void DrawVideoTab(QPainter& p) {
    Film(p);
}

void DrawUpdateTab(QPainter& p) {
    const QRectF g(1.5, 1.5, 13, 13);
    p.setBrush(QColor(80, 160, 90));
    p.setPen(Pen(QColor(20, 60, 140)));
    p.drawEllipse(g);
    p.setBrush(Qt::NoBrush);
    // Narrowing the circle by 4 on each side leaves a 5-unit-wide ellipse as a meridian; the line
    // across is the equator.
    p.drawEllipse(g.adjusted(4, 0, -4, 0));
    p.drawLine(QPointF(g.left(), g.center().y()), QPointF(g.right(), g.center().y()));
}

// A function-local static, built on first use; two pairs of ids share one drawing (rip Start and
// Start, rip Cancel and Cancel). Being a std::map, it is ordered by id, so IconIds lists ids in
// ascending order.
const std::map<int, Draw>& Drawings() {
    static const std::map<int, Draw> drawings{
        {kIconCdStart, DrawStart},     {kIconCdCancel, DrawCancel},
        {kIconBrowse, DrawBrowse},     {kIconSettings, DrawSettings},
        {kIconStart, DrawStart},       {kIconAddVideo, DrawAddVideo},
        {kIconCancel, DrawCancel},     {kIconAddAudio, DrawAddAudio},
        {kIconRemove, DrawRemove},     {kIconTips, DrawTips},
        {kIconPreview, DrawPreview},   {kIconCreateProfile, DrawCreateProfile},
        {kIconRefresh, DrawRefresh},   {kIconPlay, DrawPlay},
        {kIconPause, DrawPause},       {kIconStop, DrawStop},
        {kIconAddTrack, DrawAddTrack}, {kIconHelp, DrawHelp},
    };
    return drawings;
}

// Draws at exactly the device pixels asked for, so a 2x icon is a drawing of
// its own and never an enlarged 1x one.
class PaintedIcon : public QIconEngine {
public:
    explicit PaintedIcon(Draw draw) : draw_(draw) {}

    // Only the function pointer is copied; no pixmaps are cached, so each request draws afresh.
    QIconEngine* clone() const override { return new PaintedIcon(draw_); }
    QString key() const override { return QStringLiteral("QuintrelPaintedIcon"); }
    // Any size can be drawn, so the requested size is returned unchanged; availableSizes only
    // lists the usual ones.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return Render(size, mode);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Without a paint device the ratio falls back to 1. At ratio 2 a 16 by 16 rect renders a
        // 32 by 32 pixmap, which is then marked as ratio 2 so it covers 16 logical pixels.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = Render(rect.size() * dpr, mode);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect.topLeft(), pm);
    }

private:
    QPixmap Render(const QSize& size, QIcon::Mode mode) const {
        // An empty size gives a null pixmap instead of a painter on nothing.
        if (size.isEmpty())
            return {};
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // The drawing fills the largest centred square: for 24 by 16, side 16, a shift of (4,
            // 0) and a scale of 1.
            const int side = std::min(size.width(), size.height());
            p.translate((size.width() - side) / 2, (size.height() - side) / 2);
            p.scale(side / 16.0, side / 16.0);
            draw_(p);
        }
        // With no application object there is no style to ask, so the drawing is returned
        // unaltered even in disabled mode.
        if (mode == QIcon::Disabled && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &option);
        }
        return pm;
    }

    Draw draw_;
};

} // namespace

QIcon Icon(int resourceId) {
    const auto& drawings = Drawings();
    const auto it = drawings.find(resourceId);
    // Each call makes a new engine around the found drawing; an unknown id gives a null icon.
    return it == drawings.end() ? QIcon() : QIcon(new PaintedIcon(it->second));
}

QList<int> IconIds() {
    QList<int> ids;
    for (const auto& [id, draw] : Drawings())
        ids << id;
    return ids;
}

QIcon TabImage(int index) {
    // One drawing per main-window page in tab order; the array length is kTabImageCount, which the
    // bounds check below uses.
    static const Draw tabs[kTabImageCount] = {DrawCdTab, DrawAudioTab, DrawVideoTab, DrawUpdateTab};
    if (index < 0 || index >= kTabImageCount)
        return {};
    return QIcon(new PaintedIcon(tabs[index]));
}

} // namespace toolkit
