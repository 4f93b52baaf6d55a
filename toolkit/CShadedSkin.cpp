/*
 * Builds each skin bitmap in code from a small set of fixed colours and caches it by id.
 * ShadedSkin looks the id up in a function-local hash. On the first request for an id, Make draws
 * the image and the result is converted to a pixmap; later requests return the stored pixmap. The
 * horizontal bar pieces reuse the vertical drawings, rotated. An unknown id makes an empty image,
 * and that null pixmap is cached like any other.
 */
#include "toolkit/CShadedSkin.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTransform>

namespace toolkit {

namespace {

// A few shades of the task list's blue-grey, darkest first.
const QColor kOutline(38, 44, 64);
const QColor kShadow(56, 62, 84);
const QColor kTrack(66, 73, 96);
const QColor kButton(98, 108, 146);
const QColor kButtonLight(140, 150, 190);
const QColor kThumb(132, 142, 184);
const QColor kThumbLight(180, 188, 222);
const QColor kGrip(84, 94, 130);
const QColor kGlyph(222, 222, 222);

// Every piece starts as an opaque RGB32 image filled with one colour, so any pixel a helper leaves
// unpainted keeps that colour.
QImage Blank(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// A raised square-edged block: outline, lit top and left inner edges.
void Block(QPainter& p, const QRect& r, const QColor& body, const QColor& light) {
    // The outline is the rectangle's outer one-pixel ring, and the lit edges lie inside it: for a
    // 12 by 26 block the inner area is 10 by 24 at (1,1), lit along row 1 and column 1.
    p.fillRect(r, kOutline);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    p.fillRect(inner, body);
    p.fillRect(QRect(inner.left(), inner.top(), inner.width(), 1), light);
    p.fillRect(QRect(inner.left(), inner.top(), 1, inner.height()), light);
}

// The vertical bar's arrow button, 12 by 26, pointing up or down.
QImage Arrow(bool up) {
    // The block covers the whole image, so the track fill never shows; the up triangle has its tip
    // at (6,10) over a base on row 15, and the down one has its base on row 11 and its tip at
    // (6,16).
    QImage img = Blank(12, 26, kTrack);
    QPainter p(&img);
    Block(p, QRect(0, 0, 12, 26), kButton, kButtonLight);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    const QPolygon triangle = up ? QPolygon({QPoint(6, 10), QPoint(10, 15), QPoint(2, 15)})
                                 : QPolygon({QPoint(2, 11), QPoint(10, 11), QPoint(6, 16)});
    p.drawPolygon(triangle);
    return img;
}

QImage VThumb() {
    QImage img = Blank(12, 26, kTrack);
    QPainter p(&img);
    Block(p, QRect(0, 0, 12, 26), kThumb, kThumbLight);
    for (int y : {9, 12, 15})
        p.fillRect(QRect(3, y, 6, 1), kGrip);
    return img;
}

QImage VTrack() {
    QImage img = Blank(12, 1, kTrack);
    // Only the two end columns are darker, so stretching this row down the bar draws a line along
    // each side.
    img.setPixelColor(0, 0, kShadow);
    img.setPixelColor(11, 0, kShadow);
    return img;
}

QImage TopCap() {
    QImage img = Blank(12, 11, kShadow);
    QPainter p(&img);
    p.fillRect(QRect(0, 10, 12, 1), kOutline);
    p.fillRect(QRect(3, 4, 6, 2), kTrack);
    return img;
}

QImage Corner() {
    QImage img = Blank(11, 11, kShadow);
    QPainter p(&img);
    // Six 2 by 2 dots in three rows (x 7, 4, 1 on row 7; x 7, 4 on row 4; x 7 on row 1), stepping
    // toward the top right.
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(7 - 3 * i, 7, 2, 2), kButton);
    p.fillRect(QRect(7, 4, 2, 2), kButton);
    p.fillRect(QRect(4, 4, 2, 2), kButton);
    p.fillRect(QRect(7, 1, 2, 2), kButton);
    return img;
}

QImage HeaderStrip() {
    QImage img(1, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y) {
        // t grows from 0 on row 0 to 40 on row 11 by integer division (row 5 gives 18), so the
        // colour runs from (104,114,152) down to (64,74,112).
        const int t = y * 40 / 11; // lighter at the top
        img.setPixelColor(0, y, QColor(104 - t, 114 - t, 152 - t));
    }
    return img;
}

QImage HeaderEdge(const QColor& outer, const QColor& inner, bool left) {
    QImage img(2, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y) {
        // The outer colour goes on the column at the title's outside edge: column 0 on the left
        // piece, column 1 on the right.
        img.setPixelColor(left ? 0 : 1, y, outer);
        img.setPixelColor(left ? 1 : 0, y, inner);
    }
    return img;
}

// The horizontal pieces are the vertical ones turned a quarter to the left.
QImage Turned(const QImage& img) {
    // Rotating a quarter turn left swaps width and height (12 by 26 becomes 26 by 12) and turns
    // the up arrow to point left; the lit top and left edges end up on the left and bottom.
    return img.transformed(QTransform().rotate(-90));
}

QImage Make(int id) {
    switch (id) {
    case kSkinCorner:
        return Corner();
    case kSkinDownArrow:
        return Arrow(false);
    case kSkinVTrack:
        return VTrack();
    case kSkinVThumb:
        return VThumb();
    case kSkinTopCap:
        return TopCap();
    case kSkinUpArrow:
        return Arrow(true);
    case kSkinHeaderRight:
        return HeaderEdge(kOutline, kShadow, false);
    case kSkinHeaderStrip:
        return HeaderStrip();
    case kSkinHeaderLeft:
        return HeaderEdge(kButtonLight, kButton, true);
    case kSkinHThumb:
        return Turned(VThumb());
    case kSkinLeftArrow:
        return Turned(Arrow(true));
    case kSkinRightArrow:
        return Turned(Arrow(false));
    case kSkinHTrack:
        return Turned(VTrack());
    default:
        return {};
    }
}

} // namespace

QPixmap ShadedSkin(int id) {
    // One pixmap per id, made on its first request and returned from here afterwards.
    static QHash<int, QPixmap> made;
    auto it = made.find(id);
    if (it == made.end())
        it = made.insert(id, QPixmap::fromImage(Make(id)));
    return *it;
}

} // namespace toolkit
