/*
 * Builds conversion tasks from command-line settings the way the format dialog would. Offered
 * describes the values each audio setting accepts: its fixed entries, or the media control's sound
 * profiles named by index. TaskAccess plays the dialog's controls for the format's rules, keeping
 * chosen positions and disabled keys while storing each choice into the AudioTask. MakeAudioTask
 * applies each --set in order, each followed by its rules, and then reapplies what was asked.
 * MakeVideoTask checks keys, profile and named files. FormatLines describes the same choices for
 * listing.
 */
#include "tools/convert/FormatChoice.h"

#include "formats/MediaProfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace convert {

namespace {

// Audio ids come first, then video ids; the list fills the unknown-format message.
QStringList AllIds() {
    QStringList ids;
    for (const formats::AudioFormat& f : formats::AudioFormats())
        ids << QString::fromLatin1(f.id);
    for (const formats::VideoKind& k : formats::VideoKinds())
        ids << QString::fromLatin1(k.id);
    return ids;
}

// What a setting offers on the command line: its entries, the values that
// name them, and for a list the control fills, the control's index of each.
struct Offered {
    QStringList entries;
    QStringList values;
    QList<int> controlIndex;
    int defaultPosition = -1;

    // Case is ignored and the first match wins, so "ABC" finds "abc".
    int PositionOf(const QString& value) const {
        for (int i = 0; i < values.size(); ++i)
            if (values[i].compare(value, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

Offered OfferedBy(const formats::AudioSetting& s, const ControlProfiles& profiles) {
    Offered o;
    // A fixed list is named by its own values and has no control index (-1).
    if (!s.fromControl) {
        o.entries = s.entries;
        for (int i = 0; i < s.entries.size(); ++i) {
            o.values << s.ValueAt(i);
            o.controlIndex << -1;
        }
        o.defaultPosition = s.defaultPosition;
        return o;
    }
    // The control's sound profiles, named by their index; the last is the
    // dialog's first choice.
    for (int i = 0; i < profiles.names.size(); ++i) {
        // Values are indexes into the whole name list, so they can skip numbers: with audio names
        // at 0 and 2 the values are "0" and "2" at positions 0 and 1, and the default is position
        // 1; with no audio name it is -1.
        if (!formats::IsAudioProfileName(profiles.names[i]))
            continue;
        o.entries << profiles.names[i];
        o.values << QString::number(i);
        o.controlIndex << i;
    }
    o.defaultPosition = static_cast<int>(o.entries.size()) - 1;
    return o;
}

// The settings a person can choose: those the dialog shows.
std::vector<const formats::AudioSetting*> ShownSettings(const formats::AudioFormat& f) {
    std::vector<const formats::AudioSetting*> shown;
    for (const formats::AudioSetting& s : f.settings)
        if (s.shown)
            shown.push_back(&s);
    return shown;
}

// A rule's view of the task being built: the chosen positions by key.
class TaskAccess : public formats::SettingAccess {
public:
    TaskAccess(const formats::AudioFormat& f, const ControlProfiles& profiles, AudioTask& task)
        : format_(f), profiles_(profiles), task_(task) {
        // Every setting, shown or not, starts at its default, so a rule that reads a position
        // before any choice sees the dialog's starting state.
        for (const formats::AudioSetting& s : f.settings)
            positions_[QLatin1String(s.key)] = OfferedBy(s, profiles).defaultPosition;
    }
    int Position(const char* key) const override {
        return positions_.value(QLatin1String(key), -1);
    }
    QString Entry(const char* key) const override {
        const formats::AudioSetting* s = format_.SettingOf(key);
        // QStringList::value gives an empty string for -1 or any position past the end.
        return s ? OfferedBy(*s, profiles_).entries.value(Position(key)) : QString();
    }
    void SelectEntry(const char* key, const QString& entry) override {
        if (const formats::AudioSetting* s = format_.SettingOf(key))
            Choose(*s, static_cast<int>(OfferedBy(*s, profiles_).entries.indexOf(entry)));
    }
    void Enable(const char* key, bool on) override {
        if (on)
            disabled_.remove(QLatin1String(key));
        else
            disabled_.insert(QLatin1String(key));
    }

    void Choose(const formats::AudioSetting& s, int position) {
        const Offered o = OfferedBy(s, profiles_);
        // An out-of-range position changes nothing: neither the position kept nor the task.
        if (position < 0 || position >= o.entries.size())
            return;
        positions_[QLatin1String(s.key)] = position;
        // The task gets the position, its entry's text and the control's index (-1 for a fixed
        // list).
        s.store(task_, position, o.entries[position], o.controlIndex[position]);
    }
    void RunRules(const QString& trigger) {
        // Each rule whose trigger names the changed key runs, in the format's order.
        for (const formats::SettingRule& rule : format_.rules)
            if (trigger == QLatin1String(rule.trigger))
                rule.apply(*this);
    }
    bool IsDisabled(const QString& key) const { return disabled_.contains(key); }

private:
    const formats::AudioFormat& format_;
    const ControlProfiles& profiles_;
    AudioTask& task_;
    QHash<QString, int> positions_;
    QSet<QString> disabled_;
};

QString Absolute(const QString& path) {
    // A relative path is joined to the current folder and cleaned ("a/../b.png" becomes
    // "<cwd>/b.png"); an empty path stays empty so an unset file is skipped.
    return path.isEmpty() || path.startsWith(QLatin1Char('/'))
               ? path
               : QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
}

// "8|16|...|128*|..." : the values with the default marked.
QString ValueList(const QStringList& values, int defaultPosition) {
    QStringList shown = values;
    // Values "8", "16" with default 1 give "8|16*".
    if (defaultPosition >= 0 && defaultPosition < shown.size())
        shown[defaultPosition] += QLatin1Char('*');
    return shown.join(QLatin1Char('|'));
}

} // namespace

FormatChoice ChoiceById(const QString& id) {
    FormatChoice c;
    c.audio = formats::AudioFormatById(id);
    // Audio formats are searched first, so an id found in both is audio; an unknown id leaves both
    // empty.
    if (!c.audio)
        c.video = formats::VideoKindById(id);
    return c;
}

QString UnknownFormatText(const QString& id) {
    return QCoreApplication::translate("quintrel-convert", "unknown format \"%1\" (formats: %2)")
        .arg(id, AllIds().join(QStringLiteral(", ")));
}

bool MakeAudioTask(const formats::AudioFormat& format, const Settings& settings,
                   const ControlProfiles& profiles, AudioTask* task, QString* error,
                   QStringList* notes) {
    // Control-backed settings are chosen first so the task holds the control's default profile
    // even when no --set names it.
    AudioTask t = formats::DefaultAudioTask(format.format);
    TaskAccess access(format, profiles, t);
    const std::vector<const formats::AudioSetting*> shown = ShownSettings(format);
    for (const formats::AudioSetting* s : shown)
        if (s->fromControl)
            access.Choose(*s, OfferedBy(*s, profiles).defaultPosition);

    // Each setting as the dialog takes a change: chosen, then its rules.
    std::vector<std::pair<const formats::AudioSetting*, int>> chosen;
    // Settings apply in command-line order; a key given twice is applied twice and the later value
    // ends up chosen.
    for (const auto& [key, value] : settings) {
        const formats::AudioSetting* setting = nullptr;
        QStringList keys;
        // Only shown settings are accepted; their keys are gathered for the error message.
        for (const formats::AudioSetting* s : shown) {
            keys << QString::fromLatin1(s->key);
            if (key == QLatin1String(s->key))
                setting = s;
        }
        if (!setting) {
            *error =
                QCoreApplication::translate("quintrel-convert",
                                            "unknown setting \"%1\" for %2 (this format takes: %3)")
                    .arg(key, QString::fromLatin1(format.id), keys.join(QStringLiteral(", ")));
            return false;
        }
        const Offered o = OfferedBy(*setting, profiles);
        const int position = o.PositionOf(value);
        // An empty value list only comes from the control offering no sound profile, which gets
        // its own message.
        if (position < 0) {
            *error =
                o.values.isEmpty()
                    ? QCoreApplication::translate(
                          "quintrel-convert", "%1 has no values: the media control offers no sound "
                                              "profile")
                          .arg(key)
                    : QCoreApplication::translate("quintrel-convert",
                                                  "\"%1\" is not a value of %2 (allowed: %3)")
                          .arg(value, key, o.values.join(QLatin1Char('|')));
            return false;
        }
        access.Choose(*setting, position);
        // A rule may change other settings, including ones chosen earlier; the loop after this one
        // restores those.
        access.RunRules(key);
        chosen.emplace_back(setting, position);
    }
    // What was asked for stands, whatever a later rule chose for it.
    for (const auto& [setting, position] : chosen)
        access.Choose(*setting, position);
    // Keeps each key's note to one even when the key was given twice.
    QSet<QString> told;
    for (const auto& [setting, position] : chosen) {
        const QString key = QString::fromLatin1(setting->key);
        // Whether a key is disabled is what the rules left after every choice.
        if (access.IsDisabled(key) && !told.contains(key)) {
            told.insert(key);
            *notes << QCoreApplication::translate("quintrel-convert",
                                                  "%1 has no effect with the other settings")
                          .arg(key);
        }
    }
    *task = t;
    return true;
}

bool MakeVideoTask(const formats::VideoKind& kind, const Settings& settings,
                   const ControlProfiles& profiles, int width, int height, float fps,
                   VideoTask* task, QString* error) {
    VideoTask t = formats::DefaultVideoTask(kind, width, height, fps);
    // The dialog keeps its profile list's choice in every task.
    QStringList videoProfiles;
    for (int i = 0; i < profiles.names.size(); ++i)
        if (!formats::IsAudioProfileName(profiles.names[i]))
            videoProfiles << QString::number(i);
    // The default is the last non-audio profile's index: names audio, video, video give indexes 1
    // and 2, so 2; with none it is -1.
    const int lastProfile = videoProfiles.isEmpty() ? -1 : videoProfiles.last().toInt();
    t.wmvProfile = lastProfile;
    // The first key SetVideoKey refuses ends the build with its error.
    for (const auto& [key, value] : settings)
        if (!formats::SetVideoKey(t, key, value, error))
            return false;
    // A chosen profile must be one the dialog would have offered.
    if (t.profileFile.isEmpty() && t.wmvProfile != lastProfile && profiles.known &&
        !videoProfiles.contains(QString::number(t.wmvProfile))) {
        *error =
            QCoreApplication::translate(
                "quintrel-convert", "%1 is not a video profile of the media control (allowed: %2, "
                                    "or a .prx file)")
                .arg(t.wmvProfile)
                .arg(videoProfiles.join(QLatin1Char('|')));
        return false;
    }
    // Files named by settings are read from where the command was given.
    for (QString* file : {&t.audioSource, &t.logoPicture, &t.profileFile}) {
        *file = Absolute(*file);
        // Checked after being made absolute; an empty path means no file was asked for.
        if (!file->isEmpty() && !QFileInfo(*file).isFile()) {
            *error = QCoreApplication::translate("quintrel-convert", "no such file: %1").arg(*file);
            return false;
        }
    }
    *task = t;
    return true;
}

QStringList FormatLines(const ControlProfiles& profiles) {
    QStringList lines;
    for (const formats::AudioFormat& f : formats::AudioFormats()) {
        QStringList parts{QString::fromLatin1(f.id)};
        for (const formats::AudioSetting* s : ShownSettings(f)) {
            const Offered o = OfferedBy(*s, profiles);
            QString values = ValueList(o.values, o.defaultPosition);
            // With unknown profiles the values can't be listed, so the rule is described instead.
            if (s->fromControl && !profiles.known)
                values = QCoreApplication::translate(
                    "quintrel-convert", "a sound profile of the media control (default: the last)");
            else if (o.values.isEmpty())
                values = QCoreApplication::translate(
                    "quintrel-convert", "none: the media control offers no sound profile");
            parts << QStringLiteral("%1=%2").arg(QString::fromLatin1(s->key), values);
        }
        lines << parts.join(QStringLiteral("  "));
    }
    for (const formats::VideoKind& k : formats::VideoKinds()) {
        QStringList parts{QString::fromLatin1(k.id)};
        for (const formats::VideoKey& key : k.keys) {
            const QString allowed = QString::fromLatin1(key.allowed);
            const QString fallback = QString::fromLatin1(key.fallback);
            // When allowed holds one item or the fallback is not among its values, the line reads
            // "allowed (default: fallback)" instead.
            const QStringList values = allowed.split(QLatin1Char('|'));
            const int at = static_cast<int>(values.indexOf(fallback));
            parts << QStringLiteral("%1=%2").arg(
                QString::fromLatin1(key.key),
                values.size() > 1 && at >= 0
                    ? ValueList(values, at)
                    : QCoreApplication::translate("quintrel-convert", "%1 (default: %2)")
                          .arg(allowed, fallback));
        }
        for (const formats::VideoSetting& s : k.settings) {
            QStringList values;
            // Video settings list their values with the default marked, like audio ones.
            for (int i = 0; i < s.entries.size(); ++i)
                values << s.ValueAt(i);
            parts << QStringLiteral("%1=%2").arg(QString::fromLatin1(s.key),
                                                 ValueList(values, s.defaultPosition));
        }
        lines << parts.join(QStringLiteral("  "));
    }
    return lines;
}

} // namespace convert
