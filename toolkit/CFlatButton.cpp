/*
 * Paints and drives the flat push and tool buttons. Both button classes keep their own hot and
 * keyboard-focus flags from enter, leave, focus and change events, then fill a
 * toolkit::FlatButtonState on each paint and hand it to PaintFlatButton, which does all the
 * drawing. The tool button can also drop a menu under itself from its clicked signal. It registers
 * an accessibility factory on first construction, so screen readers get the press and show-menu
 * actions.
 */
#include "toolkit/CFlatButton.h"

#include "toolkit/BCMenu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace toolkit {

QColor FlatButtonNormal() {
    return QColor(214, 222, 247);
}
QColor FlatButtonHot() {
    return QColor(198, 211, 239);
}
QColor FlatButtonPlain() {
    return QColor(200, 200, 200);
}
QColor FlatButtonPressed() {
    return QColor(140, 134, 123);
}
QColor FlatButtonHotFrame() {
    return QColor(49, 105, 198);
}

namespace {
constexpr int kMargin = 3;

void Frame(QPainter& p, const QRect& r, const QColor& c) {
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
} // namespace

// Paints in layers, each over the last: frame and fill, a pressed or hot frame, the icon, the
// caption, the corner marks, and last the focus cue.
void PaintFlatButton(QWidget* w, const FlatButtonState& s, const QIcon& icon, QSize iconSize,
                     const QString& text) {
    QPainter p(w);
    const QRect item = w->rect();
    QRect r = item;
    // At rest the grey frame takes the outer pixel and the fill shrinks by one. A hot or held
    // button is filled to its edge instead, so its coloured frame sits on the outermost pixel.
    if (!s.down && !s.hot) {
        Frame(p, r, FlatButtonPlain());
        r.adjust(1, 1, -1, -1);
    }
    p.fillRect(r, s.hot ? FlatButtonHot() : FlatButtonNormal());
    // A checked button or one with its menu open is pressed but not down, so it gets both the grey
    // outer frame and the pressed frame one pixel in.
    if (s.pressed)
        Frame(p, r, FlatButtonPressed());
    else if (s.hot)
        Frame(p, r, FlatButtonHotFrame());

    // The pressed look moves the icon and text one pixel right and down.
    const QPoint offset = s.pressed ? QPoint(1, 1) : QPoint(0, 0);
    QRect textArea = r;
    if (!icon.isNull()) {
        const QPixmap pm = icon.pixmap(iconSize, w->devicePixelRatioF(),
                                       s.disabled ? QIcon::Disabled : QIcon::Normal);
        const int y = r.top() + (r.height() - iconSize.height()) / 2;
        int x;
        // With no caption the icon is centred. Otherwise it sits 3 pixels in and the text starts 3
        // pixels after it: with r.left 0 and a 16-pixel icon, the icon is at x 3 and the text area
        // begins at 22.
        if (text.isEmpty()) {
            x = r.left() + (r.width() - iconSize.width()) / 2;
        } else {
            x = r.left() + kMargin;
            textArea.setLeft(x + iconSize.width() + kMargin);
        }
        p.drawPixmap(QRect(QPoint(x, y) + offset, iconSize), pm);
    }
    if (!text.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
        const QRect t = textArea.translated(offset);
        const QPalette& pal = w->palette();
        // Disabled text is embossed: a light copy one pixel down and right, then the dark text
        // over it.
        if (s.disabled) {
            p.setPen(pal.color(QPalette::Light));
            p.drawText(t.translated(1, 1), flags, text);
            p.setPen(pal.color(QPalette::Dark));
        } else {
            p.setPen(pal.color(QPalette::Active, QPalette::ButtonText));
        }
        p.drawText(t, flags, text);
    }
    // Four corner brackets, 2 pixels in from the widget's own edge rather than from the shrunken
    // rectangle.
    if (s.hot || s.pressed) {
        p.setPen(Qt::black);
        const int l = item.left() + 2, t = item.top() + 2;
        const int rr = item.right() - 2, b = item.bottom() - 2;
        // Each mark 4 pixels across and 3 down.
        p.drawLine(l, t, l + 3, t);
        p.drawLine(l, t, l, t + 2);
        p.drawLine(rr - 3, t, rr, t);
        p.drawLine(rr, t, rr, t + 2);
        p.drawLine(l, b, l + 3, b);
        p.drawLine(l, b - 2, l, b);
        p.drawLine(rr - 3, b, rr, b);
        p.drawLine(rr, b - 2, rr, b);
    }
    if (s.focusCue) {
        // The dotted rectangle sits 4 pixels in. The right and bottom take 5 because drawRect
        // covers one pixel more than the rectangle's width and height.
        QPen pen(w->palette().color(QPalette::ButtonText), 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(item.adjusted(4, 4, -5, -5));
    }
}

} // namespace toolkit

namespace {

// Focus is shown when the keyboard moved it there, as on the desktops that
// hide focus cues from pointer users.
// A menu or another window taking the focus for a while changes nothing.
bool Passing(const QFocusEvent* e) {
    // A focus-in or focus-out for one of these reasons leaves keyboardFocus_ as it was, so the cue
    // comes back after a menu or another window closes.
    return e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason;
}
bool ByKeyboard(const QFocusEvent* e) {
    return e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
           e->reason() == Qt::ShortcutFocusReason;
}

} // namespace

CFlatButton::CFlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover);
}

void CFlatButton::SetHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    update();
}

void CFlatButton::enterEvent(QEnterEvent* e) {
    // A disabled button does not light under the pointer.
    SetHot(isEnabled());
    QPushButton::enterEvent(e);
}
void CFlatButton::leaveEvent(QEvent* e) {
    SetHot(false);
    QPushButton::leaveEvent(e);
}
void CFlatButton::focusInEvent(QFocusEvent* e) {
    // A mouse click or any other non-keyboard reason turns the cue off.
    if (!Passing(e))
        keyboardFocus_ = ByKeyboard(e);
    QPushButton::focusInEvent(e);
}
void CFlatButton::focusOutEvent(QFocusEvent* e) {
    if (!Passing(e))
        keyboardFocus_ = false;
    SetHot(false);
    QPushButton::focusOutEvent(e);
}
void CFlatButton::changeEvent(QEvent* e) {
    // Disabling the button or deactivating its window drops the light, since no leave event may
    // follow.
    if ((e->type() == QEvent::EnabledChange && !isEnabled()) ||
        (e->type() == QEvent::ActivationChange && !isActiveWindow()))
        SetHot(false);
    QPushButton::changeEvent(e);
}

void CFlatButton::paintEvent(QPaintEvent*) {
    toolkit::FlatButtonState s;
    s.hot = hot_;
    // down and pressed are kept apart because the painter frames a checked button that is not held
    // down differently.
    s.down = isDown();
    s.pressed = isDown() || (isCheckable() && isChecked());
    s.disabled = !isEnabled();
    s.focusCue = keyboardFocus_ && hasFocus();
    toolkit::PaintFlatButton(this, s, icon(), iconSize(), text());
}

namespace {

// What assistive technology sees: a push button (with a pop-up when it
// drops a menu). Its press action only queues the click and returns: the
// menu or the modal dialog the click opens runs afterwards, not inside the
// screen reader's call, which would hold the reader until it closed.
class AccessibleFlatToolButton : public QAccessibleWidget {
public:
    explicit AccessibleFlatToolButton(CFlatToolButton* b)
        : QAccessibleWidget(b, QAccessible::PushButton) {}
    // The name is the accessible name if set, then the caption without its mnemonic marks, then
    // the tool tip.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (!Button()->accessibleName().isEmpty())
            return Button()->accessibleName();
        QString name = Button()->text();
        // "&Add" reads "Add": the ampersand marks the mnemonic.
        name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        name.remove(QLatin1Char('&'));
        name.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        return name.isEmpty() ? Button()->toolTip() : name;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = Button()->isDown() || Button()->IsMenuOpen();
        s.hasPopup = Button()->DropMenu() != nullptr;
        return s;
    }
    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (Button()->DropMenu())
            names << showMenuAction();
        return names;
    }
    void doAction(const QString& action) override {
        // Both the press action and the show-menu action come to the same click, which opens the
        // menu when there is one.
        if (!Button()->isEnabled() || !actionNames().contains(action))
            return;
        CFlatToolButton* b = Button();
        // With b as the timer's context, a click queued for a button destroyed before the event
        // loop runs is dropped.
        QTimer::singleShot(0, b, [b] { b->click(); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    CFlatToolButton* Button() const { return static_cast<CFlatToolButton*>(widget()); }
};

// Returning null for every other class lets Qt build its usual interface for them.
QAccessibleInterface* FlatToolButtonFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CFlatToolButton"))
        return new AccessibleFlatToolButton(static_cast<CFlatToolButton*>(object));
    return nullptr;
}

} // namespace

CFlatToolButton::CFlatToolButton(QWidget* parent) : QToolButton(parent) {
    // The function-local static installs the factory once, on the first construction of any tool
    // button.
    static const bool installed = (QAccessible::installFactory(FlatToolButtonFactory), true);
    (void)installed;
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &CFlatToolButton::OnClicked);
}

void CFlatToolButton::SetDropMenu(BCMenu* menu) {
    menu_ = menu;
    update();
}

void CFlatToolButton::OnClicked() {
    // If the button did not already hold the focus, the focus-in this sends clears the keyboard
    // cue, because OtherFocusReason is not a keyboard reason.
    setFocus(Qt::OtherFocusReason);
    if (!menu_)
        return;
    menuOpen_ = true;
    // repaint rather than update, so the pressed look is painted at once, before the menu's own
    // event loop starts.
    repaint();
    // The menu's loop can run code that deletes this button. The guard stops the method from
    // touching members once that has happened.
    QPointer<CFlatToolButton> self(this);
    // The chosen item's action reports the command itself; Escape or a
    // click elsewhere chooses nothing.
    menu_->exec(mapToGlobal(QPoint(0, height())));
    if (!self)
        return;
    menuOpen_ = false;
    setDown(false);
    update();
}

void CFlatToolButton::SetHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    update();
}

void CFlatToolButton::enterEvent(QEnterEvent* e) {
    SetHot(isEnabled());
    QToolButton::enterEvent(e);
}
void CFlatToolButton::leaveEvent(QEvent* e) {
    SetHot(false);
    QToolButton::leaveEvent(e);
}
void CFlatToolButton::focusInEvent(QFocusEvent* e) {
    if (!Passing(e))
        keyboardFocus_ = ByKeyboard(e);
    QToolButton::focusInEvent(e);
}
void CFlatToolButton::focusOutEvent(QFocusEvent* e) {
    if (!Passing(e))
        keyboardFocus_ = false;
    // The open menu takes the focus without the button losing its light.
    if (!menuOpen_)
        SetHot(false);
    QToolButton::focusOutEvent(e);
}
void CFlatToolButton::changeEvent(QEvent* e) {
    if ((e->type() == QEvent::EnabledChange && !isEnabled()) ||
        (e->type() == QEvent::ActivationChange && !isActiveWindow() && !menuOpen_))
        SetHot(false);
    QToolButton::changeEvent(e);
}

void CFlatToolButton::paintEvent(QPaintEvent*) {
    toolkit::FlatButtonState s;
    s.hot = hot_;
    s.down = isDown();
    s.pressed = isDown() || (isCheckable() && isChecked()) || menuOpen_;
    s.disabled = !isEnabled();
    s.focusCue = keyboardFocus_ && hasFocus();
    // An icon-only button paints no caption, so PaintFlatButton centres the icon.
    const QString caption = toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : text();
    toolkit::PaintFlatButton(this, s, icon(), iconSize(), caption);
}
