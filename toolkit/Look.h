#pragma once
// The program's look in one place: colours, fonts and sizes that pages and
// the main window share, so the styled widgets can take them over.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QSize>

class QWidget;

namespace look {

// Background of every page and settings dialog.
inline QColor PageColour() {
    return QColor(214, 222, 247);
}
// Group-box captions: dark blue, bold.
inline QColor GroupCaptionColour() {
    return QColor(0, 0, 169);
}

// Task lists of the audio and video pages: light text on a dark blue-grey.
inline QColor TaskListBackground() {
    return QColor(76, 85, 118);
}
inline QColor TaskListText() {
    return QColor(222, 222, 222);
}
QFont TaskListFont();

// Web links in labels.
inline QColor LinkColour() {
    return QColor(0, 0, 255);
}

// Banner strip of the main window.
inline QColor BannerStartColour() {
    return QColor(128, 128, 128);
}
inline QColor BannerEndColour() {
    return QColor(0, 0, 192);
}
inline QColor BannerTextColour() {
    return QColor(255, 255, 255);
}
QFont BannerFont();
// The font of pages and dialogs, at the desktop's size for the
// application's font; dialog units below are measured in it.
QFont DialogFont();
// The pixel size of the classic dialog font the layouts were drawn for.
inline constexpr int kClassicFontPixels = 11;

// Tab headers of the main window.
inline QColor TabBackground() {
    return QColor(255, 255, 255);
}
inline constexpr int kTabPaintStyle = 2;
inline constexpr unsigned kTabLook = 0x0F;

// Dialog units of the classic 8-point dialog font, in pixels, grown with
// the dialog font when the desktop's is larger.
int DluX(int units);
int DluY(int units);
QSize DluSize(int w, int h);
// A width in pixels laid out for the classic font (a list's columns),
// grown likewise.
int ScaledPixels(int pixels);

// The page colour with dark text and light controls, whatever the desktop
// theme: what pages and settings dialogs draw with.
QPalette PagePalette();
// Paints a page or dialog in the page colour, with PagePalette's text and
// control colours; edit boxes keep their own.
void ApplyPageColour(QWidget* w);

} // namespace look
