/*
 * Shows a balloon tip: a rounded window with a triangular stem pointing at an anchor, a header of
 * icon, optional close button and bold title, and word-wrapped content below. Show falls back to
 * the active window as owner and always adds kDeleteSelf. The constructor takes the tooltip
 * palette and font, decides whether to fade, wires four timers, lays out the shape and shows the
 * window. The balloon fades in step by step, its lifetime timer starts once it is opaque, and
 * CloseBalloon fades it out, hides it and may delete it. The close button switches between flat,
 * hot and pushed with the mouse events and the pointer timer. A click on the body, when an address
 * is set, closes the balloon and opens the address through the platform shell.
 */
#include "toolkit/CBalloonTip.h"

#include "platform/Services.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QLibrary>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include <cstdint>
#include <cstdlib>

namespace {

// The few calls of the X protocol library needed to ask whether a
// compositing manager runs: it owns the selection _NET_WM_CM_S0. The
// library is the one the X platform plugin has already loaded.
struct XcbCookie {
    unsigned int sequence;
};
// Of this reply only atom is read; the fields before it give it its offset.
struct XcbAtomReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t atom;
};
struct XcbOwnerReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t owner;
};

// Returns false when there is no X connection, when any xcb symbol cannot be resolved, or when the
// atom cannot be obtained. Each reply call waits for the answer to its request, and the library
// allocates the replies, which are released with free.
bool X11Composites() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    // Major version 1 selects libxcb.so.1.
    QLibrary xcb(QStringLiteral("xcb"), 1);
    using InternAtom = XcbCookie (*)(void*, uint8_t, uint16_t, const char*);
    using InternAtomReply = XcbAtomReply* (*)(void*, XcbCookie, void**);
    using GetOwner = XcbCookie (*)(void*, uint32_t);
    using GetOwnerReply = XcbOwnerReply* (*)(void*, XcbCookie, void**);
    auto internAtom = reinterpret_cast<InternAtom>(xcb.resolve("xcb_intern_atom"));
    auto internAtomReply = reinterpret_cast<InternAtomReply>(xcb.resolve("xcb_intern_atom_reply"));
    auto getOwner = reinterpret_cast<GetOwner>(xcb.resolve("xcb_get_selection_owner"));
    auto getOwnerReply =
        reinterpret_cast<GetOwnerReply>(xcb.resolve("xcb_get_selection_owner_reply"));
    if (!internAtom || !internAtomReply || !getOwner || !getOwnerReply)
        return false;
    void* c = x11->connection();
    static const char kName[] = "_NET_WM_CM_S0";
    // sizeof kName − 1 leaves out the terminating zero. An only_if_exists of 0 creates the atom
    // when it does not exist yet.
    XcbAtomReply* atom = internAtomReply(c, internAtom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return false;
    XcbOwnerReply* owner = getOwnerReply(c, getOwner(c, atom->atom), nullptr);
    std::free(atom);
    // An owner of 0 means no window holds the selection, so no compositing manager runs.
    const bool composites = owner && owner->owner != 0;
    std::free(owner);
    return composites;
}

// Wayland always composites; under X a compositing manager must run; other
// platforms (offscreen rendering) show no fading.
bool SystemComposites() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return X11Composites();
    return false;
}

CBalloonTip::CompositingProbe& Probe() {
    // Null until a probe is set; while null, DesktopComposites asks the running system.
    static CBalloonTip::CompositingProbe probe = nullptr;
    return probe;
}

// Assistive technology reads the balloon as a tooltip: the title as its
// name, the text as its description.
QAccessibleInterface* BalloonFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CBalloonTip"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolTip);
    return nullptr;
}

// The icon is drawn large on the balloon's background and scaled down
// smoothly, as a small icon drawn at its own size would lose detail.
QPixmap SmallIcon(const QIcon& icon, const QColor& background) {
    if (icon.isNull())
        return QPixmap();
    QPixmap large(32, 32);
    large.fill(background);
    {
        QPainter p(&large);
        p.drawPixmap(0, 0, icon.pixmap(32, 32));
    }
    return large.scaled(CBalloonTip::kIconSize, CBalloonTip::kIconSize, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

// The previous probe is returned so that it can be put back afterwards.
CBalloonTip::CompositingProbe CBalloonTip::SetCompositingProbe(CompositingProbe probe) {
    return std::exchange(Probe(), probe);
}

bool CBalloonTip::DesktopComposites() {
    return Probe() ? Probe()() : SystemComposites();
}

// Frameless and never taking focus on every platform. Wayland gets a tooltip window; elsewhere it
// is a tool window, kept on top only with kTopmost.
Qt::WindowFlags CBalloonTip::WindowKind(const QString& platformName, unsigned options) {
    const Qt::WindowFlags common = Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    if (platformName.startsWith(QLatin1String("wayland")))
        return Qt::ToolTip | common;
    return Qt::Tool | common |
           ((options & kTopmost) ? Qt::WindowStaysOnTopHint : Qt::WindowType(0));
}

CBalloonTip* CBalloonTip::Show(const QString& title, const QString& content, const QPoint& anchor,
                               const QIcon& icon, unsigned options, QWidget* owner,
                               const QString& address, int lifetimeMs) {
    // With no owner and no active window, no balloon is made and null is returned. Because
    // kDeleteSelf is forced, the returned pointer goes stale once the balloon has faded out.
    if (!owner)
        owner = QApplication::activeWindow();
    if (!owner)
        return nullptr;
    return new CBalloonTip(title, content, anchor, icon, options | kDeleteSelf, owner, address,
                           lifetimeMs);
}

CBalloonTip::CBalloonTip(const QString& title, const QString& content, const QPoint& anchor,
                         const QIcon& icon, unsigned options, QWidget* owner,
                         const QString& address, int lifetimeMs)
    : QWidget(owner->window(), WindowKind(QGuiApplication::platformName(), options)), title_(title),
      content_(content), address_(address), anchor_(anchor), options_(options),
      lifetimeMs_(lifetimeMs) {
    // The static's initialiser installs the accessibility factory once per process.
    static const bool installed = (QAccessible::installFactory(BalloonFactory), true);
    (void)installed;
    setObjectName(QStringLiteral("BalloonHelpClass"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(content);

    const QPalette tips = QToolTip::palette();
    background_ = tips.color(QPalette::ToolTipBase);
    text_ = tips.color(QPalette::ToolTipText);
    contentFont_ = QToolTip::font();
    titleFont_ = contentFont_;
    titleFont_.setWeight(QFont::Bold);
    icon_ = SmallIcon(icon, background_);

    // Both fades are turned off unless both tooltip effects are enabled and the desktop
    // composites.
    if (!QApplication::isEffectEnabled(Qt::UI_AnimateTooltip) ||
        !QApplication::isEffectEnabled(Qt::UI_FadeTooltip) || !DesktopComposites())
        options_ |= kNoFadeIn | kNoFadeOut;

    fadeIn_.setInterval(kFadeStepMs);
    fadeOut_.setInterval(kFadeStepMs);
    pointer_.setInterval(kPointerCheckMs);
    lifetime_.setSingleShot(true);
    connect(&fadeIn_, &QTimer::timeout, this, &CBalloonTip::FadeInStep);
    connect(&fadeOut_, &QTimer::timeout, this, &CBalloonTip::FadeOutStep);
    connect(&pointer_, &QTimer::timeout, this, &CBalloonTip::CheckPointer);
    connect(&lifetime_, &QTimer::timeout, this, &CBalloonTip::CloseBalloon);

    Layout();
    // Without a fade the balloon is opaque at once and its lifetime starts now. Otherwise it
    // starts at 5 of 255, and FadeInStep starts the lifetime on reaching full opacity.
    if (options_ & kNoFadeIn) {
        SetOpacity(255);
        if (lifetimeMs_ > 0)
            lifetime_.start(lifetimeMs_);
    } else {
        SetOpacity(5);
        fadeIn_.start();
    }
    show();
}

void CBalloonTip::Layout() {
    QScreen* screen = QGuiApplication::screenAt(anchor_);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // 800×600 is used only when there is no screen at all.
    const QRect desk = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    // An anchor in the upper half puts the stem on top, so the balloon hangs below it. The
    // horizontal half decides on which side the stem stands.
    const bool leftHalf = anchor_.x() - desk.left() < desk.width() / 2;
    stemOnTop_ = anchor_.y() - desk.top() < desk.height() / 2;

    // Header: icon, close button and title, 8 pixels apart.
    const QFontMetrics tfm(titleFont_), cfm(contentFont_);
    int headerW = 0, parts = 0, headerH = 0;
    auto add = [&](int w, int h) {
        headerW += w;
        ++parts;
        headerH = std::max(headerH, h);
    };
    if (!icon_.isNull())
        add(kIconSize, kIconSize);
    if (options_ & kCloseButton)
        add(kCloseSize, kCloseSize);
    if (!title_.isEmpty())
        add(tfm.horizontalAdvance(title_), tfm.height());
    // Gaps come only between parts: three parts add two gaps.
    if (parts > 1)
        headerW += kGap * (parts - 1);
    headerH_ = headerH;
    // Content wraps at half the screen width. Its size is empty when there is no content.
    const QSize contentSize =
        content_.isEmpty()
            ? QSize()
            : cfm.boundingRect(QRect(0, 0, desk.width() / 2, 0), Qt::TextWordWrap, content_).size();
    const int clientW = std::max(headerW, contentSize.width());
    const int clientH = headerH + contentSize.height() + kGap;
    const int w = clientW + 2 * kBorder, h = clientH + 2 * kBorder + kStem;

    // The stem: a right-angled triangle whose upright side stands a quarter
    // in from the side of the anchor, its base running towards the middle.
    const int q = (w - kStem) / 4;
    // For example, if w were 200 and kStem 20, q would be 45. The upright would stand at 45 in the
    // left half and at 155 in the right half, with the base running 20 pixels towards the middle.
    const int upright = leftHalf ? q : 3 * q + kStem;
    const int baseEnd = leftHalf ? upright + kStem : upright - kStem;
    const int baseY = stemOnTop_ ? kStem + 1 : h - kStem - 2;
    const int tipY = stemOnTop_ ? 1 : h - 2;

    // The tip on the anchor, the balloon kept on the desktop; a sideways
    // move slides the tip along so that it still points at the anchor.
    QPoint pos = anchor_ - QPoint(upright, tipY);
    // Clamped onto the screen. The max pins a balloon wider or taller than the screen to its left
    // or top edge.
    pos.setX(std::clamp(pos.x(), desk.left(), std::max(desk.left(), desk.right() + 1 - w)));
    pos.setY(std::clamp(pos.y(), desk.top(), std::max(desk.top(), desk.bottom() + 1 - h)));
    auto inside = [w](int x) { return std::clamp(x, kBorder, w - kBorder); };
    // The tip follows the anchor's x relative to the clamped position, kept between the borders so
    // it stays on the body.
    tip_ = QPoint(inside(anchor_.x() - pos.x()), tipY);

    const QRect body = stemOnTop_ ? QRect(0, kStem, w, h - kStem) : QRect(0, 0, w, h - kStem);
    QPainterPath bodyPath;
    // The half-pixel inset puts the one-pixel outline on pixel centres.
    bodyPath.addRoundedRect(QRectF(body).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                            kCornerRadius);
    QPainterPath stem;
    stem.moveTo(inside(upright) + 0.5, baseY + 0.5);
    stem.lineTo(tip_.x() + 0.5, tip_.y() + 0.5);
    stem.lineTo(inside(baseEnd) + 0.5, baseY + 0.5);
    stem.closeSubpath();
    outline_ = bodyPath.united(stem).simplified();

    client_ = stemOnTop_ ? QRect(kBorder, kBorder + kStem, clientW, clientH)
                         : QRect(kBorder, kBorder, clientW, clientH);
    setGeometry(QRect(pos, QSize(w, h)));
    // The window's shape: the outline grown by half a pixel so that its line
    // stays inside, and the pixel the stem's point ends on.
    QPainterPathStroker grow;
    grow.setWidth(1);
    grow.setJoinStyle(Qt::RoundJoin);
    const QPolygon shape = outline_.united(grow.createStroke(outline_)).toFillPolygon().toPolygon();
    // WindingFill covers the whole united outline. The extra one-pixel square keeps the stem's
    // point visible.
    setMask(QRegion(shape, Qt::WindingFill) | QRegion(QRect(tip_, QSize(1, 1))));
    update();
}

QRect CBalloonTip::CloseButtonRect() const {
    if (!(options_ & kCloseButton))
        return QRect();
    // The close button sits in the client area's top-right corner. It is an empty rect without
    // kCloseButton, which paintEvent and the mouse handlers test.
    return QRect(client_.right() + 1 - kCloseSize, client_.top(), kCloseSize, kCloseSize);
}

void CBalloonTip::SetOpacity(int alpha) {
    opacity_ = alpha;
    // opacity_ keeps the 0–255 value so the fade steps can do integer arithmetic.
    setWindowOpacity(alpha / 255.0);
}

void CBalloonTip::FadeInStep() {
    // The step that would pass 255 lands exactly on 255, stops the fade and starts the lifetime,
    // if there is one.
    if (opacity_ + kFadeStep > 255) {
        SetOpacity(255);
        fadeIn_.stop();
        if (lifetimeMs_ > 0)
            lifetime_.start(lifetimeMs_);
        return;
    }
    SetOpacity(opacity_ + kFadeStep);
}

void CBalloonTip::CloseBalloon() {
    // closing_ makes later calls, from the lifetime timer or a click, do nothing. Fading in, the
    // lifetime and the pointer check all stop.
    if (closing_)
        return;
    closing_ = true;
    fadeIn_.stop();
    lifetime_.stop();
    pointer_.stop();
    if (options_ & kNoFadeOut) {
        // With no fade-out, setting opacity_ to 0 sends FadeOutStep, for any positive step,
        // straight to hiding.
        opacity_ = 0;
        FadeOutStep();
        return;
    }
    // The fade-out starts at 250 and drops by kFadeStep until the next step would go below 0.
    SetOpacity(250);
    fadeOut_.start();
}

void CBalloonTip::FadeOutStep() {
    if (opacity_ - kFadeStep >= 0) {
        SetOpacity(opacity_ - kFadeStep);
        return;
    }
    fadeOut_.stop();
    hide();
    // Balloons made through Show always carry kDeleteSelf, so they delete themselves here.
    if (options_ & kDeleteSelf)
        deleteLater();
}

void CBalloonTip::SetCloseState(CloseState s) {
    if (closeState_ == s)
        return;
    closeState_ = s;
    // Only the close button's area is repainted.
    update(CloseButtonRect());
}

// The pointer may leave the button without the balloon seeing it go (onto
// another window); look again while it is shown hot.
void CBalloonTip::CheckPointer() {
    // The timer stops once the button is no longer hot or the pointer is outside it. A hot button
    // then goes flat.
    if (closeState_ != kHot || !CloseButtonRect().contains(mapFromGlobal(QCursor::pos()))) {
        pointer_.stop();
        if (closeState_ == kHot)
            SetCloseState(kFlat);
    }
}

void CBalloonTip::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && CloseButtonRect().contains(e->position().toPoint()))
        SetCloseState(kPushed); // the press keeps the mouse until release
    QWidget::mousePressEvent(e);
}

void CBalloonTip::mouseMoveEvent(QMouseEvent* e) {
    const bool over = CloseButtonRect().contains(e->position().toPoint());
    // While the left button is held on a pushed button, moving does not change its state.
    if (closeState_ == kPushed && (e->buttons() & Qt::LeftButton)) {
        // held down: stays pushed until released
    } else if (over) {
        SetCloseState(kHot);
        pointer_.start();
    } else {
        SetCloseState(kFlat);
    }
    QWidget::mouseMoveEvent(e);
}

void CBalloonTip::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint at = e->position().toPoint();
        const bool wasPushed = closeState_ == kPushed;
        // A release inside a pushed button closes the balloon. A release outside only releases the
        // button. A release without a prior push, with an address set, closes the balloon and
        // opens the address.
        if (wasPushed && CloseButtonRect().contains(at)) {
            CloseBalloon();
        } else if (wasPushed) {
            SetCloseState(kFlat);
        } else if (!address_.isEmpty() && rect().contains(at)) {
            CloseBalloon();
            platform::shell().Open(address_);
        }
    }
    QWidget::mouseReleaseEvent(e);
}

void CBalloonTip::leaveEvent(QEvent* e) {
    if (closeState_ == kHot)
        SetCloseState(kFlat);
    QWidget::leaveEvent(e);
}

void CBalloonTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The outline is drawn antialiased with the text colour as a one-pixel pen. The client area is
    // then refilled without antialiasing to keep its edges sharp.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(text_, 1));
    p.setBrush(background_);
    p.drawPath(outline_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(client_, background_);

    // Header: icon at the left, close button at the right, the title
    // centred between them.
    int titleLeft = client_.left(), titleRight = client_.right() + 1;
    if (!icon_.isNull()) {
        p.drawPixmap(client_.topLeft(), icon_);
        titleLeft += kIconSize + kGap;
    }
    const QRect close = CloseButtonRect();
    if (!close.isNull()) {
        titleRight = close.left() - kGap;
        // A pushed button shifts its cross one pixel down and right.
        const QPoint shift = closeState_ == kPushed ? QPoint(1, 1) : QPoint();
        if (closeState_ != kFlat) {
            // A hot button gets a Mid frame and a pushed button a frame in the text colour. A flat
            // button has no frame.
            p.setPen(closeState_ == kPushed ? text_ : palette().color(QPalette::Mid));
            p.setBrush(Qt::NoBrush);
            p.drawRect(close.adjusted(0, 0, -1, -1));
        }
        QPen cross(text_, 1.6);
        cross.setCapStyle(Qt::RoundCap);
        p.setPen(cross);
        p.setRenderHint(QPainter::Antialiasing);
        // The cross runs 4.5 pixels in from each side of the button.
        const QRectF x = QRectF(close).adjusted(4.5, 4.5, -4.5, -4.5).translated(shift);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setPen(text_);
    if (!title_.isEmpty()) {
        p.setFont(titleFont_);
        // The title is centred between the icon and the close button. A negative width is clamped
        // to 0, and TextDontClip still lets the text show.
        p.drawText(QRect(titleLeft, client_.top(), std::max(0, titleRight - titleLeft), headerH_),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, title_);
    }
    if (!content_.isEmpty()) {
        p.setFont(contentFont_);
        // Content begins one gap below the header and fills the rest of the client area.
        p.drawText(QRect(client_.left(), client_.top() + headerH_ + kGap, client_.width(),
                         client_.height() - headerH_ - kGap),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content_);
    }
}
