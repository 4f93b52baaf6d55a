/*
 * Draws every BCMenu flat and builds BCMenus from binary menu templates. One proxy style, shared
 * by all BCMenus, measures and paints items, separators, the panel and the empty area, and leaves
 * every other element to the application style. A registry of live BCMenu addresses lets IsMenu
 * test a pointer without touching the object. LoadMenu finds the template bytes and hands them to
 * LoadMenuTemplate. That function first empties the menu with DestroyMenu, then reads a version
 * word, a header size and a run of items: flags, an id unless the item is a pop-up, and
 * zero-terminated UTF-16 text. Any damage empties the menu again.
 */
#include "toolkit/BCMenu.h"

#include "toolkit/MenuResources.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QSet>
#include <QStyleOptionMenuItem>
#include <QtEndian>

namespace {

// Moves each channel the given fraction of the way to 255. A channel of 48 at 0.70 becomes int(48
// + 207 × 0.7) = 192.
QColor Lighter(const QColor& c, double towardsWhite) {
    auto ch = [&](int v) { return int(v + (255 - v) * towardsWhite); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// The flat look of every BCMenu: items measured and drawn here, the rest of
// the menu left to the application's style.
class FlatMenuStyle : public QProxyStyle {
public:
    // A one-pixel panel frame and no margins, so items fill the panel. Icons are requested at the
    // image width.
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

    // Worked through for a font 13 pixels high: the bar is 19. A separator is max(9, (15 + 7) / 2)
    // = 11 high, and an item is max(19, 22) = 22 high. The width is the text, plus 16 + 7 + 8 +
    // 16, plus another 16 when a tab brings a shortcut.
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
        // The whole text is measured, shortcut included. Ampersands are removed because they only
        // mark the underlined mnemonic and are not drawn.
        int width = mi->fontMetrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
        if (tab >= 0)
            width += BCMenu::kImageWidth; // room between label and shortcut
        // The platform menus add a check-mark's width to a measured item; one
        // image width keeps the label off the right edge the same way.
        return QSize(width + BCMenu::kImageWidth + BCMenu::kMargin + 8 + BCMenu::kImageWidth,
                     std::max(barHeight, BCMenu::kImageHeight + BCMenu::kMargin));
    }

    // The one-pixel Mid border matches the panel width of 1 given in pixelMetric.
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
        // A disabled item is never painted as selected, which agrees with
        // SH_Menu_AllowActiveAndDisabled being 0.
        const bool selected = (mi->state & State_Selected) && enabled;
        // Every path past this save restores the painter before it returns.
        p->save();
        if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
            p->fillRect(r, BCMenu::Background(pal));
            p->fillRect(band, BCMenu::Band(pal));
            // An etched groove: a Mid line over a Light line, starting kMargin to the right of the
            // band.
            const int y = r.top() + r.height() / 2;
            const int x = band.right() + 1 + BCMenu::kMargin;
            p->setPen(pal.color(QPalette::Mid));
            p->drawLine(x, y - 1, r.right(), y - 1);
            p->setPen(pal.color(QPalette::Light));
            p->drawLine(x, y, r.right(), y);
            p->restore();
            return;
        }
        // The selection fill and frame cover the band as well. Unselected items repaint the
        // background and the band separately.
        if (selected) {
            p->fillRect(r, BCMenu::SelectionFill(pal));
            p->setPen(BCMenu::SelectionFrame(pal));
            p->drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            p->fillRect(r, BCMenu::Background(pal));
            p->fillRect(band, BCMenu::Band(pal));
        }
        if (!mi->icon.isNull()) {
            // The icon is a 16×16 square centred in the 23-wide band, so its left edge is (23 −
            // 16) / 2 = 3 pixels in.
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
        // The text splits at its last tab: "Open\tCtrl+O" gives the label "Open" and the shortcut
        // "Ctrl+O".
        if (tab >= 0) {
            shortcut = label.mid(tab + 1);
            label.truncate(tab);
        }
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, label);
        // The shortcut is right-aligned and kept one image width off the right edge, the room that
        // sizeFromContents reserved.
        if (!shortcut.isEmpty())
            p->drawText(textRect.adjusted(0, 0, -BCMenu::kImageWidth, 0),
                        Qt::AlignRight | Qt::AlignVCenter, shortcut);
        if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
            QStyleOption arrow = *o;
            // An 8×8 arrow, 12 pixels in from the right edge, drawn by the base style.
            arrow.rect = QRect(r.right() - 12, r.top() + (r.height() - 8) / 2, 8, 8);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, p, w);
        }
        p->restore();
    }
};

// The style is created on first use and parented to qApp, so it lives as long as the application.
// An application object must exist by the first call.
QStyle* Flat() {
    static QStyle* style = [] {
        auto* s = new FlatMenuStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

namespace {

// Each constructor inserts its menu and each destructor removes it, so the set holds only live
// BCMenus.
QSet<const QMenu*>& Registry() {
    static QSet<const QMenu*> menus;
    return menus;
}

// Reads a template front to back; every read is checked against its end.
class TemplateReader {
public:
    // Only a reference is held, so the bytes must outlive the reader.
    explicit TemplateReader(const QByteArray& bytes) : bytes_(bytes) {}
    // Reads a little-endian 16-bit word. When fewer than two bytes remain it fails and leaves the
    // position unchanged.
    bool Word(quint16& w) {
        if (bytes_.size() - pos_ < 2)
            return false;
        w = qFromLittleEndian<quint16>(bytes_.constData() + pos_);
        pos_ += 2;
        return true;
    }
    // Each UTF-16 unit up to the zero word is appended as one QChar.
    bool Text(QString& text) {
        text.clear();
        for (quint16 c; Word(c);) {
            if (c == 0)
                return true;
            text.append(QChar(c));
        }
        return false; // no terminator before the end
    }
    bool Skip(qsizetype n) {
        if (n > bytes_.size() - pos_)
            return false;
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

constexpr int kMaxDepth = 16;               // nested pop-ups
// A limit of 65536 bytes, checked before any parsing starts.
constexpr qsizetype kMaxTemplate = 1 << 16; // bytes

} // namespace

BCMenu::BCMenu(QWidget* parent) : QMenu(parent) {
    setStyle(Flat());
    Registry().insert(this);
}

BCMenu::~BCMenu() {
    Registry().remove(this);
}

// A null pointer yields false.
bool BCMenu::IsMenu(const QMenu* menu) {
    return menu && Registry().contains(menu);
}

void BCMenu::DestroyMenu() {
    // The actions are taken as a copy, because removeAction changes the list while it is walked.
    const QList<QAction*> items = actions();
    for (QAction* a : items) {
        removeAction(a);
        auto* sub = qobject_cast<BCMenu*>(a->menu());
        // Only pop-ups parented to this menu and actions it owns are deleted. Actions owned
        // elsewhere are just removed.
        if (sub && sub->parent() == this)
            delete sub; // its item goes with it
        else if (a->parent() == this)
            delete a;
    }
    loaded_ = false;
}

bool BCMenu::LoadMenu(int resourceId) {
    const std::optional<QByteArray> menuTemplate = toolkit::FindMenuResource(resourceId);
    if (!menuTemplate) {
        DestroyMenu();
        return false;
    }
    return LoadMenuTemplate(*menuTemplate);
}

// Through fail, every error path empties the menu again, so a half-built menu never remains.
bool BCMenu::LoadMenuTemplate(const QByteArray& menuTemplate) {
    DestroyMenu();
    auto fail = [this] {
        DestroyMenu();
        return false;
    };
    if (menuTemplate.size() > kMaxTemplate)
        return fail();
    TemplateReader in(menuTemplate);
    quint16 version = 0, headerSize = 0;
    // The version must be 0, and headerSize bytes after the two header words are skipped.
    if (!in.Word(version) || !in.Word(headerSize) || version != 0 || !in.Skip(headerSize))
        return fail();
    // Open levels, innermost last; each remembers whether its pop-up item
    // was the last of its own level, which then ends with it.
    struct Level {
        BCMenu* menu;
        bool lastOfParent;
    };
    // The root level's lastOfParent is false, so closing it ends the loop. Bytes after the root's
    // end are never read.
    QList<Level> levels{{this, false}};
    while (!levels.isEmpty()) {
        quint16 flags = 0, id = 0;
        QString text;
        // Running out of words while any level is still open counts as damage.
        if (!in.Word(flags))
            return fail(); // a level never ended
        const bool popup = flags & toolkit::kMenuPopup;
        // Pop-up items carry no id word, so one is read only for plain items.
        if ((!popup && !in.Word(id)) || !in.Text(text))
            return fail();
        BCMenu* current = levels.last().menu;
        if (popup) {
            // Levels include the root, so at most 16 pop-ups can be nested. Opening a 17th fails.
            if (levels.size() > kMaxDepth)
                return fail();
            auto* sub = current->AddSubMenu(text);
            sub->setEnabled(!(flags & (toolkit::kMenuGrayed | toolkit::kMenuDisabled)));
            // kMenuEnd on a pop-up marks it as the last item of its parent. The parent is then
            // closed when this pop-up closes.
            levels.append({sub, bool(flags & toolkit::kMenuEnd)});
            continue;
        }
        // An item with id 0 and empty text becomes a separator. Its kMenuEnd flag still closes the
        // level below.
        if (id == 0 && text.isEmpty()) {
            current->addSeparator();
        } else {
            QAction* a = current->addAction(text);
            // The id is stored both as data and as the object name, so an item can be found by
            // either.
            a->setData(int(id));
            a->setObjectName(QString::number(id));
            a->setEnabled(!(flags & (toolkit::kMenuGrayed | toolkit::kMenuDisabled)));
            if (flags & toolkit::kMenuChecked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        // For example, a root whose last item is pop-up A (End), and whose last item inside A
        // carries End: A is closed, A's lastOfParent is true, so the root closes too and loading
        // ends.
        if (flags & toolkit::kMenuEnd) {
            // Close this level, and every enclosing one whose pop-up was last.
            bool closeParent = true;
            while (closeParent && !levels.isEmpty()) {
                closeParent = levels.last().lastOfParent;
                levels.removeLast();
            }
        }
    }
    loaded_ = true;
    return true;
}

BCMenu* BCMenu::AddSubMenu(const QString& text) {
    // Parented to this menu, so DestroyMenu and this menu's destruction remove it. Its constructor
    // gives it the flat style and registers it.
    auto* sub = new BCMenu(this);
    sub->setTitle(text);
    addMenu(sub);
    return sub;
}

BCMenu* BCMenu::GetSubMenu(int position) const {
    const QList<QAction*> items = actions();
    if (position < 0 || position >= items.size())
        return nullptr;
    // Null also for separators and plain items, or for a pop-up that is not a BCMenu.
    return qobject_cast<BCMenu*>(items[position]->menu());
}

QColor BCMenu::Background(const QPalette& p) {
    return p.color(QPalette::Base);
}
QColor BCMenu::Band(const QPalette& p) {
    return p.color(QPalette::Button);
}
QColor BCMenu::SelectionFill(const QPalette& p) {
    // The highlight colour moved 70% of the way to white, framed by the plain highlight.
    return Lighter(p.color(QPalette::Highlight), 0.70);
}
QColor BCMenu::SelectionFrame(const QPalette& p) {
    return p.color(QPalette::Highlight);
}
