#pragma once
// The program's menu resources: binary menu templates kept under their
// resource ids, as BCMenu::LoadMenu reads them.
//
// A template is a version word (0), a header-size word, then the items, all
// little-endian. An item is a flags word, a command-id word unless it is a
// pop-up (flag 0x10), and its text as a zero-terminated UTF-16 string; flag
// 0x80 marks the last item of a level. A plain item with command id 0 and no
// text is a separator.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace toolkit {

inline constexpr quint16 kMenuGrayed = 0x01, kMenuDisabled = 0x02, kMenuChecked = 0x08,
                         kMenuPopup = 0x10, kMenuEnd = 0x80;

// One entry of a menu as the program describes it; WriteMenuTemplate sets
// the pop-up and end flags itself.
struct MenuEntry {
    QString text;
    int id = 0;
    quint16 flags = 0;      // grayed, disabled, checked
    QList<MenuEntry> items; // non-empty for a pop-up
};

MenuEntry MenuItem(const QString& text, int id, quint16 flags = 0);
MenuEntry MenuSeparator();
MenuEntry MenuPopup(const QString& text, QList<MenuEntry> items);

// The binary template of a menu bar whose top-level entries are given.
QByteArray WriteMenuTemplate(const QList<MenuEntry>& topLevel);

// Keeps a template under an id (replacing one kept before) / finds it.
// Used from the UI thread only.
void RegisterMenuResource(int id, const QByteArray& menuTemplate);
std::optional<QByteArray> FindMenuResource(int id);

} // namespace toolkit
