#pragma once
// The format --format names and the tasks its --set settings make, read from
// the same descriptors the settings dialogs are built from: an audio
// format's settings with their values, defaults and rules, or a video
// kind's keys through formats::SetVideoKey. Also --list-formats.

#include "formats/AudioFormats.h"
#include "formats/VideoKinds.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace convert {

using Settings = std::vector<std::pair<QString, QString>>;

// The media control's profiles, by index; known is false when the control
// could not be asked.
struct ControlProfiles {
    bool known = false;
    QStringList names;
};

struct FormatChoice {
    const formats::AudioFormat* audio = nullptr;
    const formats::VideoKind* video = nullptr;
    bool IsValid() const { return audio || video; }
};

FormatChoice ChoiceById(const QString& id);
// "unknown format "x" (formats: wav, mp3, ...)".
QString UnknownFormatText(const QString& id);

// An audio task of format with settings applied in order, as the settings
// dialog would have made it: the format's defaults (for a list the control
// fills, its last sound profile), each setting's rules run when it is set,
// and the settings given explicitly winning over what a rule chose for
// them. False with the reason (naming the allowed keys or values) in error.
// notes tells of settings that have no effect with the others.
bool MakeAudioTask(const formats::AudioFormat& format, const Settings& settings,
                   const ControlProfiles& profiles, AudioTask* task, QString* error,
                   QStringList* notes);

// A video task of kind for a source of the given frame size and rate (0
// when unknown), with settings applied in order, as the settings dialog
// would have made it (its profile the control's last video profile unless
// one is chosen); files the settings name are made absolute. False with the
// reason in error.
bool MakeVideoTask(const formats::VideoKind& kind, const Settings& settings,
                   const ControlProfiles& profiles, int width, int height, float fps,
                   VideoTask* task, QString* error);

// One line per format: its id, then each setting as KEY=values with the
// default marked by a "*" (or "(default: ...)" where the values are not a
// list).
QStringList FormatLines(const ControlProfiles& profiles);

} // namespace convert
