/*
 * Paints a QLabel's text on a left-to-right colour strip. The setters only store a value and
 * schedule a repaint. paintEvent fills the strip with a linear gradient or with kBands stepped
 * bands, then draws the text, shrunk to fit if too wide.
 */
#include "toolkit/CGradientCaption.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

CGradientCaption::CGradientCaption(QWidget* parent) : QLabel(parent) {
    // Defaults come from the palette once, here. Later palette changes do not alter them.
    const QPalette& pal = palette();
    start_ = pal.color(QPalette::Active, QPalette::Highlight);
    end_ = pal.color(QPalette::Button);
    textColour_ = pal.color(QPalette::Active, QPalette::HighlightedText);
    setTextFormat(Qt::PlainText);
}

void CGradientCaption::SetCaption(const QString& text) {
    setText(text);
    update();
}
void CGradientCaption::SetColours(const QColor& start, const QColor& end) {
    start_ = start;
    end_ = end;
    update();
}
void CGradientCaption::SetTextColour(const QColor& c) {
    textColour_ = c;
    update();
}
void CGradientCaption::SetLeftMargin(int pixels) {
    margin_ = pixels;
    update();
}
void CGradientCaption::SetCentred(bool on) {
    centred_ = on;
    update();
}
void CGradientCaption::SetCaptionFont(const QFont* font) {
    font_ = font;
    update();
}
void CGradientCaption::UseGradientFill(bool on) {
    gradient_ = on;
    update();
}

void CGradientCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (gradient_) {
        // The last column and row are left to the background.
        const QRect area = r.adjusted(0, 0, -1, -1);
        QLinearGradient g(area.left(), 0, area.left() + area.width(), 0);
        g.setColorAt(0, start_);
        g.setColorAt(1, end_);
        p.fillRect(area, g);
    } else {
        // Band i spans int(i*w/255) to int((i+1)*w/255). On a strip narrower than 255 pixels some
        // bands round to zero width and are skipped: at w 100, band 0 spans 0 to 0, band 2 spans 0
        // to 1. Band i's colour is start plus i/255 of the distance to end, so the last band stops
        // one step short of the end colour.
        const double w = r.width();
        auto channel = [](int from, int to, int i) { return from + i * (to - from) / kBands; };
        for (int i = 0; i < kBands; ++i) {
            const int x0 = r.left() + int(i * w / kBands);
            const int x1 = r.left() + int((i + 1) * w / kBands);
            if (x1 <= x0)
                continue;
            p.fillRect(QRect(x0, r.top(), x1 - x0, r.height()),
                       QColor(channel(start_.red(), end_.red(), i),
                              channel(start_.green(), end_.green(), i),
                              channel(start_.blue(), end_.blue(), i)));
        }
    }
    if (text().isEmpty())
        return;
    const QRect textRect = centred_ ? r : r.adjusted(margin_, 0, 0, 0);
    // A caption longer than the strip (a translation is often longer than
    // the English) is drawn smaller, so all of it shows.
    QFont f = font_ ? *font_ : font();
    const int wide = QFontMetrics(f).horizontalAdvance(text());
    // The font shrinks by the ratio of strip width to text width: 300 pixels of text in a
    // 200-pixel strip with a 12-pixel font gives 8. It never goes below 6 pixels, or 5 points for
    // a point-sized font.
    if (wide > textRect.width() && textRect.width() > 0) {
        const qreal scale = qreal(textRect.width()) / wide;
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(6, int(f.pixelSize() * scale)));
        else
            f.setPointSizeF(std::max<qreal>(5, f.pointSizeF() * scale));
    }
    p.setFont(f);
    p.setPen(textColour_);
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextDontClip |
                      (centred_ ? Qt::AlignHCenter : Qt::AlignLeft);
    p.drawText(textRect, flags, text());
}
