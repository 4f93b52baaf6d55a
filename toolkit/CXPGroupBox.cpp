/*
 * Paints a QGroupBox as a rounded frame with a caption, using colours and a title font kept in its
 * own members, which start from the palette at construction. Each setter stores its value and
 * calls Redraw; the font setters also update the geometry, since the caption's height moves the
 * frame. CaptionText and CaptionRect decide what the caption says and where it goes. paintEvent
 * draws the frame or window style around that rectangle and then the text. The title font setters
 * each start from the current TitleFont, so their changes add up.
 */
#include "toolkit/CXPGroupBox.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kCornerRadius = 5; // quarter ellipses 10 by 10 pixels
// Frame style: the caption's distance from the inner left edge.
constexpr int kCaptionIndent = 10;
// Window style: the caption sits this far from both the inner left and the inner top edges.
constexpr int kWindowCaptionInset = 2;
// Window style: the body starts this many pixels below the caption's bottom.
constexpr int kBandGap = 4;
} // namespace

CXPGroupBox::CXPGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    // The colours are copied once here, so later palette changes do not reach them.
    const QPalette& pal = palette();
    border_ = pal.color(QPalette::Dark);
    band_ = pal.color(QPalette::Button);
    body_ = pal.color(QPalette::Button);
    captionText_ = pal.color(QPalette::WindowText);
    captionBackground_ = pal.color(QPalette::Button);
}

void CXPGroupBox::Redraw() {
    update();
    // Also repaints the parent's area under the box.
    if (parentWidget())
        parentWidget()->update(geometry());
}

CXPGroupBox& CXPGroupBox::SetFrameColor(const QColor& c) {
    border_ = c;
    Redraw();
    return *this;
}
CXPGroupBox& CXPGroupBox::SetTitleColor(const QColor& c) {
    captionText_ = c;
    Redraw();
    return *this;
}
CXPGroupBox& CXPGroupBox::SetFills(const QColor& band, const QColor& body) {
    band_ = band;
    body_ = body;
    Redraw();
    return *this;
}
CXPGroupBox& CXPGroupBox::SetFill(const QColor& c) {
    return SetFills(c, c);
}
CXPGroupBox& CXPGroupBox::SetBoxStyle(int style) {
    style_ = style;
    Redraw();
    return *this;
}
CXPGroupBox& CXPGroupBox::SetTitle(const QString& text) {
    // An empty text still gives a two-blank caption, which CaptionText returns and paintEvent
    // draws.
    caption_ = QLatin1Char(' ') + text + QLatin1Char(' ');
    setTitle(text); // what assistive technology reads
    Redraw();
    return *this;
}

QFont CXPGroupBox::TitleFont() const {
    if (!ownTitleFont_)
        return font();
    // What the setters did not change follows the box's font.
    return titleFont_.resolve(font());
}

CXPGroupBox& CXPGroupBox::SetTitleBold(bool bold) {
    // Each of these changes one property of the current title font, so earlier title settings are
    // kept.
    QFont f = TitleFont();
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return SetTitleFont(f);
}
CXPGroupBox& CXPGroupBox::SetTitleFace(const QString& face) {
    QFont f = TitleFont();
    f.setFamilies({face});
    return SetTitleFont(f);
}
CXPGroupBox& CXPGroupBox::SetTitleUnderline(bool on) {
    QFont f = TitleFont();
    f.setUnderline(on);
    return SetTitleFont(f);
}
CXPGroupBox& CXPGroupBox::SetTitleItalic(bool on) {
    QFont f = TitleFont();
    f.setItalic(on);
    return SetTitleFont(f);
}
CXPGroupBox& CXPGroupBox::SetTitlePointSize(int points) {
    QFont f = TitleFont();
    f.setPointSize(points);
    return SetTitleFont(f);
}
CXPGroupBox& CXPGroupBox::SetTitleFont(const QFont& f) {
    titleFont_ = f;
    ownTitleFont_ = true;
    // The caption's height moves the frame line and the contents.
    updateGeometry();
    Redraw();
    return *this;
}

QString CXPGroupBox::CaptionText() const {
    // Once SetTitle has stored a caption, that caption is drawn even if the QGroupBox title
    // changes later.
    if (!caption_.isEmpty())
        return caption_;
    if (title().isEmpty())
        return QString();
    return QLatin1Char(' ') + title() + QLatin1Char(' ');
}

QRect CXPGroupBox::CaptionRect() const {
    const QString text = CaptionText();
    if (text.isEmpty())
        return QRect();
    const QFontMetrics fm(TitleFont());
    const QSize size(fm.horizontalAdvance(text), fm.height());
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const int inset = style_ == kWindow ? kWindowCaptionInset : kCaptionIndent;
    const int down = style_ == kWindow ? kWindowCaptionInset : 0;
    // Inside the one-pixel inset, the frame style puts the caption at (11,1) and the window style
    // at (3,3), sized by the title font.
    return QRect(QPoint(r.left() + inset, r.top() + down), size);
}

void CXPGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(TitleFont());
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const QString text = CaptionText();
    const QRect caption = CaptionRect();
    const int hc = caption.height();
    // The outlines run through pixel centres, so they cover whole pixels.
    auto outline = [](const QRect& box) {
        QPainterPath path;
        path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                            kCornerRadius);
        return path;
    };

    if (style_ == kWindow) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(border_);
        p.setBrush(band_);
        p.drawPath(outline(r));
        p.restore();
        p.setPen(border_);
        p.setBrush(body_);
        // The body rectangle's bottom and right are pulled in by one pixel so that its one-pixel
        // pen stays inside r.
        p.drawRect(QRect(QPoint(r.left(), r.top() + hc + kBandGap), r.bottomRight())
                       .adjusted(0, 0, -1, -1));
    } else {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(border_);
        p.setBrush(Qt::NoBrush);
        // The outline starts halfway down the caption, so its top line runs through the caption's
        // middle; filling the caption rectangle then interrupts it.
        p.drawPath(outline(QRect(QPoint(r.left(), r.top() + hc / 2), r.bottomRight())));
        p.restore();
        if (!caption.isEmpty())
            p.fillRect(caption, captionBackground_);
    }
    if (!text.isEmpty()) {
        p.setPen(captionText_);
        // Not clipped, so a caption wider than its rectangle is still drawn in full.
        p.drawText(caption,
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
}
