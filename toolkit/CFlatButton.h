#pragma once
// The push buttons of the pages and settings dialogs: flat on the page
// colour until the pointer is over them, then lit with a blue frame and
// corner marks; an optional icon beside the caption. Clicks stay ordinary
// button clicks. CFlatButton stands in for push buttons, CFlatToolButton for
// icon buttons and for buttons that drop a menu down under themselves.

#include <QPushButton>
#include <QToolButton>

class BCMenu;

namespace toolkit {

// What one paint of a flat button needs to know.
struct FlatButtonState {
    bool hot = false;
    bool down = false;    // the pointer or Space holds it down
    bool pressed = false; // down, checked or its menu open
    bool disabled = false;
    bool focusCue = false; // keyboard focus, shown once the keyboard was used
};

// Paints a flat button over the whole of w.
void PaintFlatButton(QWidget* w, const FlatButtonState& s, const QIcon& icon, QSize iconSize,
                     const QString& text);

// Colours of the flat buttons.
QColor FlatButtonNormal();   // fill when not hot
QColor FlatButtonHot();      // fill when hot
QColor FlatButtonPlain();    // 1-pixel frame of a button at rest
QColor FlatButtonPressed();  // frame while pressed
QColor FlatButtonHotFrame(); // frame while hot

} // namespace toolkit

class CFlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFlatButton(const QString& text = QString(), QWidget* parent = nullptr);
    bool IsHot() const { return hot_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void SetHot(bool hot);
    bool hot_ = false;
    bool keyboardFocus_ = false;
};

class CFlatToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit CFlatToolButton(QWidget* parent = nullptr);
    bool IsHot() const { return hot_; }
    bool IsMenuOpen() const { return menuOpen_; }

    // A menu that pops up under the button when it is clicked (by the
    // pointer, Space or the accessible press action); its items' own
    // actions carry the command. The button does not own the menu.
    void SetDropMenu(BCMenu* menu);
    BCMenu* DropMenu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void SetHot(bool hot);
    void OnClicked();
    bool keyboardFocus_ = false;
    bool hot_ = false;
    bool menuOpen_ = false;
    BCMenu* menu_ = nullptr;
};
