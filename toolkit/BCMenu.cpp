#include "BCMenu.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

QColor Lighter(const QColor& c, double towardsWhite) {
    auto ch = [&](int v) { return int(v + (255 - v) * towardsWhite); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// The flat look of every BCMenu: items measured and drawn here, the rest of
// the menu left to the application's style.
class FlatMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        switch (m) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        case PM_SmallIconSize:
            return BCMenu::kImageWidth;
        default:
            return QProxyStyle::pixelMetric(m, o, w);
        }
    }

    int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w,
                  QStyleHintReturn* r) const override {
        switch (h) {
        case SH_Menu_KeyboardSearch: // only an item's mnemonic chooses it
            return 0;
        case SH_UnderlineShortcut:
            return 1;
        case SH_Menu_AllowActiveAndDisabled: // disabled items are never selected
            return 0;
        default:
            return QProxyStyle::styleHint(h, o, w, r);
        }
    }

    QSize sizeFromContents(ContentsType t, const QStyleOption* o, const QSize& s,
                           const QWidget* w) const override {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
        if (t != CT_MenuItem || !mi)
            return QProxyStyle::sizeFromContents(t, o, s, w);
        const int barHeight = mi->fontMetrics.height() + 6;
        if (mi->menuItemType == QStyleOptionMenuItem::Separator)
            return QSize(0, std::max(barHeight / 2, (BCMenu::kImageHeight + BCMenu::kMargin) / 2));
        QString text = mi->text;
        const int tab = text.lastIndexOf(QLatin1Char('\t'));
        int width = mi->fontMetrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
        if (tab >= 0)
            width += BCMenu::kImageWidth; // room between label and shortcut
        // The platform menus add a check-mark's width to a measured item; one
        // image width keeps the label off the right edge the same way.
        return QSize(width + BCMenu::kImageWidth + BCMenu::kMargin + 8 + BCMenu::kImageWidth,
                     std::max(barHeight, BCMenu::kImageHeight + BCMenu::kMargin));
    }

    void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p,
                       const QWidget* w) const override {
        if (e == PE_PanelMenu || e == PE_FrameMenu) {
            p->fillRect(o->rect, BCMenu::Background(o->palette));
            p->setPen(o->palette.color(QPalette::Mid));
            p->drawRect(o->rect.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(e, o, p, w);
    }

    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p,
                     const QWidget* w) const override {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
        if (e == CE_MenuEmptyArea) {
            p->fillRect(o->rect, BCMenu::Background(o->palette));
            return;
        }
        if (e != CE_MenuItem || !mi) {
            QProxyStyle::drawControl(e, o, p, w);
            return;
        }
        const QPalette& pal = mi->palette;
        const QRect r = mi->rect;
        const QRect band(r.left(), r.top(), BCMenu::kBandWidth, r.height());
        const bool enabled = mi->state & State_Enabled;
        const bool selected = (mi->state & State_Selected) && enabled;
        p->save();
        if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
            p->fillRect(r, BCMenu::Background(pal));
            p->fillRect(band, BCMenu::Band(pal));
            const int y = r.top() + r.height() / 2;
            const int x = band.right() + 1 + BCMenu::kMargin;
            p->setPen(pal.color(QPalette::Mid));
            p->drawLine(x, y - 1, r.right(), y - 1);
            p->setPen(pal.color(QPalette::Light));
            p->drawLine(x, y, r.right(), y);
            p->restore();
            return;
        }
        if (selected) {
            p->fillRect(r, BCMenu::SelectionFill(pal));
            p->setPen(BCMenu::SelectionFrame(pal));
            p->drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            p->fillRect(r, BCMenu::Background(pal));
            p->fillRect(band, BCMenu::Band(pal));
        }
        if (!mi->icon.isNull()) {
            const QRect image(band.left() + (band.width() - BCMenu::kImageWidth) / 2,
                              r.top() + (r.height() - BCMenu::kImageWidth) / 2, BCMenu::kImageWidth,
                              BCMenu::kImageWidth);
            mi->icon.paint(p, image, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        }
        QRect textRect(r.left() + BCMenu::kTextLeft, r.top(), r.width() - BCMenu::kTextLeft,
                       r.height() + 1);
        p->setPen(enabled ? pal.color(QPalette::Text)
                          : pal.color(QPalette::Disabled, QPalette::Text));
        QString label = mi->text, shortcut;
        const int tab = label.lastIndexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            shortcut = label.mid(tab + 1);
            label.truncate(tab);
        }
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, label);
        if (!shortcut.isEmpty())
            p->drawText(textRect.adjusted(0, 0, -BCMenu::kImageWidth, 0),
                        Qt::AlignRight | Qt::AlignVCenter, shortcut);
        if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
            QStyleOption arrow = *o;
            arrow.rect = QRect(r.right() - 12, r.top() + (r.height() - 8) / 2, 8, 8);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, p, w);
        }
        p->restore();
    }
};

QStyle* Flat() {
    static QStyle* style = [] {
        auto* s = new FlatMenuStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

BCMenu::BCMenu(QWidget* parent) : QMenu(parent) {
    setStyle(Flat());
}

BCMenu* BCMenu::AddSubMenu(const QString& text) {
    auto* sub = new BCMenu(this);
    sub->setTitle(text);
    addMenu(sub);
    return sub;
}

BCMenu* BCMenu::GetSubMenu(int position) const {
    const QList<QAction*> items = actions();
    if (position < 0 || position >= items.size())
        return nullptr;
    return qobject_cast<BCMenu*>(items[position]->menu());
}

QColor BCMenu::Background(const QPalette& p) {
    return p.color(QPalette::Base);
}
QColor BCMenu::Band(const QPalette& p) {
    return p.color(QPalette::Button);
}
QColor BCMenu::SelectionFill(const QPalette& p) {
    return Lighter(p.color(QPalette::Highlight), 0.70);
}
QColor BCMenu::SelectionFrame(const QPalette& p) {
    return p.color(QPalette::Highlight);
}
