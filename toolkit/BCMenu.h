#pragma once
// A drop-down menu whose items the program draws itself in a flat style: a
// shaded band down the left, a light highlight with a thin frame for the
// selected item and the menu font. Nested pop-ups made through AddSubMenu
// or read from a menu resource are BCMenus too and belong to their parent.

#include <QMenu>

class BCMenu : public QMenu {
    Q_OBJECT
public:
    // Size of the image area of each item.
    static constexpr int kImageWidth = 16, kImageHeight = 15;
    // Left margin of the band (the wide margin is on).
    static constexpr int kMargin = 7;
    // Band width, and where item text starts, from the item's left edge.
    static constexpr int kBandWidth = kMargin + kImageWidth;
    static constexpr int kTextLeft = kBandWidth + 8;

    explicit BCMenu(QWidget* parent = nullptr);
    ~BCMenu() override;

    // Builds this menu from the menu resource kept under resourceId (see
    // MenuResources.h), replacing what it held. False, with the menu left
    // empty, when there is no such resource or its template is damaged.
    bool LoadMenu(int resourceId);
    bool LoadMenuTemplate(const QByteArray& menuTemplate);
    bool IsLoaded() const { return loaded_; }
    // Releases every item and nested pop-up; the menu is empty afterwards.
    void DestroyMenu();
    // Whether menu is a live BCMenu (this one or a nested pop-up of one).
    static bool IsMenu(const QMenu* menu);

    BCMenu* AddSubMenu(const QString& text);
    // The nested pop-up at position, or null when that item is no pop-up.
    BCMenu* GetSubMenu(int position) const;

    // Colours of the flat look, from the palette.
    static QColor Background(const QPalette& p);
    static QColor Band(const QPalette& p);
    static QColor SelectionFill(const QPalette& p);
    static QColor SelectionFrame(const QPalette& p);

private:
    bool loaded_ = false;
};
