#pragma once
// One choice a format offers: a list of entries as the settings dialog shows
// them, the values quintrel-convert takes for them, a default, and where the
// choice is kept in a task. The dialogs build their lists from these, the
// command line checks --set against them, and both store a choice the same
// way, so a format's settings are written down once.

#include <QString>
#include <QStringList>

#include <functional>

namespace formats {

// What a rule may do to the settings of its dialog (or of the command
// line's task being built): read a choice, select an entry, enable a list.
class SettingAccess {
public:
    virtual ~SettingAccess() = default;
    virtual int Position(const char* key) const = 0;
    virtual QString Entry(const char* key) const = 0;
    virtual void SelectEntry(const char* key, const QString& entry) = 0;
    virtual void Enable(const char* key, bool on) = 0;
};

template <class Task> struct Setting {
    const char* key;   // the command line's name: "bitrate"
    int controlId;     // the settings dialog's list
    const char* label; // its caption there, without the colon
    QStringList entries;
    // The command line's values, one per entry; empty: the entries
    // themselves. Where the entries come from the media control (profiles),
    // both are empty and the value is the control's index.
    QStringList values;
    int defaultPosition;
    // Kept in the task with the chosen position, the entry's text and, for
    // lists the media control fills, the control's index of the entry.
    std::function<void(Task&, int position, const QString& entry, int controlIndex)> store;
    bool shown = true;        // false: kept in the task, never on screen
    bool fromControl = false; // entries are the media control's profiles
    // The entry at a position as the dialog shows it, in the user's
    // language, where the entries are made from numbers; unset: the entry
    // through the "formats" translations.
    QString (*shownEntry)(const Setting& self, int position) = nullptr;

    QString ValueAt(int position) const {
        if (position < 0)
            return {};
        if (position < values.size())
            return values[position];
        return position < entries.size() ? entries[position] : QString();
    }
    // The position of a command-line value; -1 when it is not one.
    int PositionOf(const QString& value) const {
        const QStringList& list = values.isEmpty() ? entries : values;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].compare(value, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// A rule between settings: when the list trigger changes, apply runs.
struct SettingRule {
    const char* trigger;
    void (*apply)(SettingAccess&);
};

} // namespace formats
