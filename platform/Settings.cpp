/*
 * Opens the per-user INI settings only while remembering is on; the switch is an atomic flag that
 * any thread may read. If Qt reports the file as malformed, it is renamed aside (or deleted when
 * renaming fails) and then reopened empty, so the program runs on its defaults.
 */
#include "platform/Settings.h"

#include "platform/Paths.h"

#include <QFile>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
std::atomic<bool> g_enabled{false};
} // namespace

void EnableRememberedSettings(bool on) {
    g_enabled = on;
}

bool RememberedSettingsEnabled() {
    return g_enabled;
}

QString SettingsFile() {
    return ConfigDir() + QStringLiteral("/Quintrel.conf");
}

std::unique_ptr<QSettings> OpenSettings() {
    if (!g_enabled)
        return nullptr;
    const QString file = SettingsFile();
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() != QSettings::FormatError)
        return settings;
    settings.reset();
    // Kept for whoever wants to look at it; the next write starts afresh.
    const QString aside = file + QStringLiteral(".damaged");
    // Any older damaged copy is removed first, because QFile::rename fails when the target already
    // exists.
    QFile::remove(aside);
    if (!QFile::rename(file, aside) && !QFile::remove(file))
        std::fprintf(stderr, "Quintrel: the damaged settings file %s could not be moved aside\n",
                     qPrintable(file));
    else
        std::fprintf(stderr, "Quintrel: the settings file could not be read; moved to %s\n",
                     qPrintable(aside));
    // Reopened at the now-empty path; any status other than NoError gives null rather than a
    // half-usable object.
    settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return nullptr;
    return settings;
}

bool CheckOutputsSetting() {
    const auto settings = OpenSettings();
    // With remembering off, or with no settings to read, checking stays on through the default
    // true.
    return !settings || settings->value(QLatin1String(kCheckOutputsKey), true).toBool();
}

} // namespace platform
