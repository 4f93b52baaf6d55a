#pragma once
// The audio output formats, each described once: its stable id, its entry
// in the settings dialog's format list, its file extension, its settings
// (their lists, defaults and rules), the encoder program that makes it and
// that program's command line (none when the media control writes the
// output itself), how the encoder shows its progress, and the tags the
// output carries. The settings dialog, the audio run, quintrel-convert and
// the tag copy read this table; nothing else names an audio format.
//
// A new format is one more entry in AudioFormats.cpp, after the others.

#include "components/fennick/ids/FennickIds.h"
#include "components/tagcopy/TagCopy.h"
#include "formats/AudioTask.h"
#include "formats/EncoderCommand.h"
#include "formats/Setting.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace formats {

using AudioSetting = Setting<AudioTask>;

// What the media control writes for a task: a WAV file of the given shape,
// a file through one of its media profiles, or a compressed sound file of
// one of its kinds (fennick::AudioKind) with its level or kbit/s.
struct MediaWrite {
    enum Kind { Wave, Profile, Encoded } kind = Wave;
    int channels = 2, rate = 44100, bytesPerSample = 2;
    int profile = -1;
    int audioKind = -1, value = 0;
};
// The temporary WAV an encoder reads.
inline constexpr MediaWrite kEncoderInput{};

struct AudioFormat {
    AudioFormatId format;  // the task's format field: the position in the list
    const char* id;        // quintrel-convert's --format
    const char* listEntry; // in the settings dialog's format list
    const char* extension; // output files, and the encoder's temporary cstmp.<extension>
    int groupId;           // the dialog's group box of its settings
    const char* groupTitle;
    bool wideGroup; // the group spans the dialog's two columns
    std::vector<AudioSetting> settings;
    std::vector<SettingRule> rules;
    // The media control's write for a task: the output itself, or with an
    // encoder kEncoderInput.
    MediaWrite (*write)(const AudioTask& task) = nullptr;
    const char* program = nullptr; // the encoder; null: the media control writes the output
    // The encoder's command line for a task; null with program.
    EncoderCommand (*command)(const QString& program, const QString& input, const QString& output,
                              const AudioTask& task) = nullptr;
    // Reads the encoder's progress (0..1) from a line of its error output;
    // null when the encoder shows none.
    std::optional<double> (*progressOf)(const QByteArray& line) = nullptr;
    // The constant bitrate (kbit/s) a task's output has, so its size can be
    // foreseen; 0 when it varies. Null: never constant.
    int (*constantKbps)(const AudioTask& task) = nullptr;
    tagcopy::TagKind tags = tagcopy::TagKind::None;

    bool NeedsEncoder() const { return program != nullptr; }
    const AudioSetting* SettingOf(const char* key) const;
};

// All formats in list order.
std::span<const AudioFormat> AudioFormats();
// The format at a list position (a task's format field); null when none.
const AudioFormat* AudioFormatAt(int format);
// The format of a command-line id; null when none.
const AudioFormat* AudioFormatById(const QString& id);
// A task holding every format's default settings, with format chosen:
// what the settings dialog makes when OK is pressed at once. Settings whose
// entries come from the media control are left as they are (-1).
AudioTask DefaultAudioTask(int format);

} // namespace formats
