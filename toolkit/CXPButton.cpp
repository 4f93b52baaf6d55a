#include "toolkit/CXPButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int kShades = 64;
// Corners are quarter ellipses 10 by 10 pixels.
constexpr qreal kCornerRadius = 5;
// The pointer counts as resting on the button this long after it arrived.
constexpr int kHoverMs = 1;
constexpr int kCaptionShift = 16;

struct Edges {
    QColor left, top, right, bottom;
};
const Edges kHotEdges{{250, 196, 88}, {252, 210, 121}, {251, 202, 106}, {229, 151, 0}};
const Edges kFocusEdges{{153, 198, 252}, {162, 201, 255}, {162, 189, 252}, {162, 201, 255}};

// The left and right edges are 3 pixels wide, the top and bottom ones 2; all
// lie inside the inner rectangle and leave its corners free.
void DrawEdges(QPainter& p, const QRect& in, const Edges& e) {
    const int l = in.left(), t = in.top(), r = in.right(), b = in.bottom();
    p.fillRect(QRect(QPoint(l, t + 2), QPoint(l + 2, b - 3)), e.left);
    p.fillRect(QRect(QPoint(l + 2, t), QPoint(r - 2, t + 1)), e.top);
    p.fillRect(QRect(QPoint(r - 3, t + 2), QPoint(r - 1, b - 3)), e.right);
    p.fillRect(QRect(QPoint(l + 2, b - 1), QPoint(r - 2, b)), e.bottom);
}

} // namespace

CXPButton::CXPButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setMouseTracking(true);
}

QColor CXPButton::GradientColour(int i, bool hot, bool emphasised) {
    const int grey = hot ? 255 - i / 4 : 255 - i / 3;
    int blue;
    if (!emphasised)
        blue = 255 - i / 5;
    else
        blue = hot ? 255 - i / 3 : 255 - i / 4;
    return QColor(grey, grey, blue);
}

int CXPButton::GradientIndex(int y, int h) {
    if (h <= 0)
        return 0;
    return std::min(kShades - 1, (kShades - 1) * y / h);
}

void CXPButton::SetHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    update();
}

// The first movement over the button starts tracking; the button lights up
// once the pointer has rested there for the hover time.
void CXPButton::StartTracking() {
    if (tracking_)
        return;
    tracking_ = true;
    QTimer::singleShot(kHoverMs, this, [this] {
        if (tracking_ && isEnabled())
            SetHot(true);
    });
}

void CXPButton::mouseMoveEvent(QMouseEvent* e) {
    StartTracking();
    QPushButton::mouseMoveEvent(e);
}

void CXPButton::enterEvent(QEnterEvent* e) {
    StartTracking();
    QPushButton::enterEvent(e);
}

void CXPButton::leaveEvent(QEvent* e) {
    tracking_ = false;
    SetHot(false);
    QPushButton::leaveEvent(e);
}

void CXPButton::changeEvent(QEvent* e) {
    if ((e->type() == QEvent::EnabledChange && !isEnabled()) ||
        (e->type() == QEvent::ActivationChange && !isActiveWindow())) {
        tracking_ = false;
        SetHot(false);
    }
    QPushButton::changeEvent(e);
}

void CXPButton::paintEvent(QPaintEvent*) {
    // Drawn off-screen and copied at once, so hovering never flickers.
    QPixmap surface(size() * devicePixelRatioF());
    surface.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(&surface);
    const QRect item = rect();
    p.fillRect(item, palette().color(backgroundRole()));

    // The outline is filled white; the gradient covers all of it but a
    // ring one pixel wide inside the black line.
    {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(item).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                               kCornerRadius);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(outline);
        p.restore();
    }

    const bool focused = hasFocus();
    const bool emphasised = focused || isDown() || isDefault();
    const bool pressed = isDown();

    const QRect inner = item.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    const int h = inner.height();
    for (int y = 0; y < h; ++y)
        p.fillRect(inner.left(), inner.top() + y, inner.width(), 1,
                   GradientColour(GradientIndex(y, h), hot_, emphasised));

    if (hot_)
        DrawEdges(p, inner, kHotEdges);
    else if (focused)
        DrawEdges(p, inner, kFocusEdges);

    if (!text().isEmpty()) {
        const QString caption = text();
        const QFontMetrics fm(font());
        const QSize extent(fm.horizontalAdvance(caption), fm.height());
        QPoint at(inner.left() + (inner.width() - extent.width()) / 2,
                  inner.top() + (inner.height() - extent.height()) / 2);
        if (pressed)
            at += QPoint(1, 1);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
        p.setFont(font());
        if (!isEnabled()) {
            // Embossed: a light copy one pixel down and right under the dark one.
            p.setPen(palette().color(QPalette::Light));
            p.drawText(QRect(at + QPoint(1, 1), extent), flags, caption);
            p.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
            p.drawText(QRect(at, extent), flags, caption);
        } else {
            // An enabled caption sits kCaptionShift pixels right of the
            // centred point, in the font of the window around the button.
            p.setFont(parentWidget() ? parentWidget()->font() : font());
            p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
            p.drawText(QRect(at + QPoint(kCaptionShift, 0), extent), flags, caption);
        }
    }
    p.end();
    QPainter(this).drawPixmap(0, 0, surface);
}
