#pragma once
// What the program remembers between starts: output folders, the last
// choices of the settings dialogs, the action after all conversions (never
// shutting down), the window's place. One INI file per user in the
// configuration folder ($XDG_CONFIG_HOME/Quintrel/Quintrel.conf).
//
// Off until the program turns it on, so that tests of other parts, which
// share one configuration folder per test program, start from the defaults.

#include <QSettings>
#include <QString>

#include <memory>

namespace platform {

void EnableRememberedSettings(bool on);
bool RememberedSettingsEnabled();

QString SettingsFile();
// The settings, or null when remembering is off. A file that cannot be read
// as settings is moved aside to "Quintrel.conf.damaged" (with a line on
// standard error) and the program starts from its defaults: never fatal.
std::unique_ptr<QSettings> OpenSettings();

// Whether each output is decoded back and checked before it counts: one
// setting for the audio, video and CD pages, on unless turned off.
inline constexpr char kCheckOutputsKey[] = "CheckOutputs";
bool CheckOutputsSetting();

} // namespace platform
