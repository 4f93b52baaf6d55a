/*
 * Encodes MenuEntry trees into the binary menu templates described in the header and keeps them in
 * one process-wide hash keyed by resource id. PutEntries writes each level in order and recurses
 * right after a pop-up's text, so its children follow their parent directly. Store is a
 * function-local static shared by the register and find calls.
 */
#include "toolkit/MenuResources.h"

#include <QHash>
#include <QtEndian>

namespace toolkit {
namespace {

QHash<int, QByteArray>& Store() {
    static QHash<int, QByteArray> store;
    return store;
}

void PutWord(QByteArray& out, quint16 w) {
    char b[2];
    qToLittleEndian(w, b);
    out.append(b, 2);
}

void PutEntries(QByteArray& out, const QList<MenuEntry>& entries) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        // Only the grayed, disabled and checked bits of the caller's flags are kept; the pop-up
        // and end bits are set from the tree itself.
        quint16 flags = e.flags & (kMenuGrayed | kMenuDisabled | kMenuChecked);
        if (!e.items.isEmpty())
            flags |= kMenuPopup;
        // The end bit is set on the last entry of every level, nested levels included.
        if (i == entries.size() - 1)
            flags |= kMenuEnd;
        PutWord(out, flags);
        // Pop-ups carry no command-id word; a separator writes flags, id 0 and only the
        // terminator.
        if (e.items.isEmpty())
            PutWord(out, quint16(e.id));
        for (QChar c : e.text)
            PutWord(out, c.unicode());
        PutWord(out, 0);
        if (!e.items.isEmpty())
            PutEntries(out, e.items);
    }
}

} // namespace

MenuEntry MenuItem(const QString& text, int id, quint16 flags) {
    return MenuEntry{text, id, flags, {}};
}

MenuEntry MenuSeparator() {
    return MenuEntry{};
}

MenuEntry MenuPopup(const QString& text, QList<MenuEntry> items) {
    return MenuEntry{text, 0, 0, std::move(items)};
}

QByteArray WriteMenuTemplate(const QList<MenuEntry>& topLevel) {
    QByteArray out;
    PutWord(out, 0); // version
    PutWord(out, 0); // no extra header
    PutEntries(out, topLevel);
    return out;
}

void RegisterMenuResource(int id, const QByteArray& menuTemplate) {
    Store().insert(id, menuTemplate);
}

std::optional<QByteArray> FindMenuResource(int id) {
    const auto it = Store().constFind(id);
    if (it == Store().constEnd())
        return std::nullopt;
    // The template is returned by value; a missing id gives nullopt.
    return *it;
}

} // namespace toolkit
