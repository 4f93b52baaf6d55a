#pragma once
// A drop-down menu whose items the program draws itself in a flat style: a
// shaded band down the left, a light highlight with a thin frame for the
// selected item and the menu font. Nested pop-ups made through AddSubMenu
// are BCMenus too and belong to their parent.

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

    BCMenu* AddSubMenu(const QString& text);
    // The nested pop-up at position, or null when that item is no pop-up.
    BCMenu* GetSubMenu(int position) const;

    // Colours of the flat look, from the palette.
    static QColor Background(const QPalette& p);
    static QColor Band(const QPalette& p);
    static QColor SelectionFill(const QPalette& p);
    static QColor SelectionFrame(const QPalette& p);
};
