#include "toolkit/Look.h"

#include <QWidget>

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

QFont DialogFont() {
    QFont f;
    f.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    f.setPixelSize(11);
    return f;
}

QFont TaskListFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

// The classic dialog font averages 6 × 13 pixels: 4 horizontal and 8
// vertical dialog units per character cell.
int DluX(int units) {
    return (units * 6 + 2) / 4;
}
int DluY(int units) {
    return (units * 13 + 4) / 8;
}
QSize DluSize(int w, int h) {
    return QSize(DluX(w), DluY(h));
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
