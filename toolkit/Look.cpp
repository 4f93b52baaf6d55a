#include "toolkit/Look.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace look {

QFont BannerFont() {
    // Height 25 is the character cell; the glyphs are about 20 pixels high.
    // Where Tahoma is missing, a condensed sans keeps the slogans inside the strip.
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                   QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Sans Serif")});
    f.setPixelSize(20);
    f.setWeight(QFont::Black); // weight 900
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace {

// Where Tahoma is missing, DejaVu Sans.
QFont BodyFamilies() {
    QFont f;
    f.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    return f;
}

// Body text takes the size the desktop gives the application's font; with
// none known, the classic 11 pixels.
QFont BodyFont() {
    QFont f = BodyFamilies();
    const qreal points = QGuiApplication::font().pointSizeF();
    if (points > 0)
        f.setPointSizeF(points);
    else
        f.setPixelSize(kClassicFontPixels);
    return f;
}

// How much larger the body font is than the classic one the dialog units
// were laid out in, across and down; never below 1, so a small desktop
// font keeps the layouts' own sizes.
struct Scale {
    qreal x = 1, y = 1;
};
Scale FontScale() {
    QFont classic = BodyFamilies();
    classic.setPixelSize(kClassicFontPixels);
    const QFontMetricsF now(BodyFont()), then(classic);
    static const QString sample =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const qreal across = then.horizontalAdvance(sample), down = then.height();
    Scale s;
    if (across > 0)
        s.x = std::max<qreal>(1, now.horizontalAdvance(sample) / across);
    if (down > 0)
        s.y = std::max<qreal>(1, now.height() / down);
    return s;
}

} // namespace

QFont DialogFont() {
    return BodyFont();
}

QFont TaskListFont() {
    return BodyFont();
}

// The classic dialog font averages 6 × 13 pixels: 4 horizontal and 8
// vertical dialog units per character cell; a larger body font widens the
// cell in proportion, so text laid out in dialog units still fits.
int DluX(int units) {
    return static_cast<int>((units * 6 * FontScale().x + 2) / 4);
}
int DluY(int units) {
    return static_cast<int>((units * 13 * FontScale().y + 4) / 8);
}
QSize DluSize(int w, int h) {
    const Scale s = FontScale();
    return QSize(static_cast<int>((w * 6 * s.x + 2) / 4), static_cast<int>((h * 13 * s.y + 4) / 8));
}

int ScaledPixels(int pixels) {
    return static_cast<int>(pixels * FontScale().x + 0.5);
}

QPalette PagePalette() {
    // Light throughout: the page colour is fixed, so the colours drawn on it
    // are too. Taking text colours from a dark desktop theme would put light
    // grey on the light page.
    QPalette p(QColor(240, 240, 240), PageColour());
    const QColor black(0, 0, 0), white(255, 255, 255), disabled(112, 112, 112);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, black);
        p.setColor(g, QPalette::ButtonText, black);
        p.setColor(g, QPalette::Text, black);
        p.setColor(g, QPalette::Base, white);
        p.setColor(g, QPalette::AlternateBase, QColor(245, 245, 245));
        p.setColor(g, QPalette::Highlight, QColor(49, 105, 198));
        p.setColor(g, QPalette::HighlightedText, white);
        p.setColor(g, QPalette::ToolTipBase, QColor(255, 255, 225));
        p.setColor(g, QPalette::ToolTipText, black);
        p.setColor(g, QPalette::PlaceholderText, QColor(96, 96, 96));
        p.setColor(g, QPalette::BrightText, white);
        p.setColor(g, QPalette::Link, LinkColour());
        p.setColor(g, QPalette::LinkVisited, QColor(128, 0, 128));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, PageColour());
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, r, disabled);
    return p;
}

void ApplyPageColour(QWidget* w) {
    w->setPalette(PagePalette());
    w->setAutoFillBackground(true);
}

} // namespace look
