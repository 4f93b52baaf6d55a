#pragma once
// The audio output formats, each described once: its entry in the settings
// dialog's format list, its file extension, the encoder program that makes it
// (none when the media control writes the output itself), which of a task's
// settings apply to it, and how its encoder's command line is built. The
// settings dialog, the run and the command lines all read this table.

#include "audio/AudioTask.h"
#include "audio/EncoderCommand.h"

#include <QString>

#include <optional>
#include <span>

// The settings a format uses; the settings dialog enables exactly these.
enum AudioSetting : unsigned {
    kSetWavChannels = 1u << 0,
    kSetWavSize = 1u << 1,
    kSetWavRate = 1u << 2,
    kSetMp3Bitrate = 1u << 3,
    kSetMp3Rate = 1u << 4,
    kSetMp3Mode = 1u << 5,
    kSetMp3Vbr = 1u << 6,
    kSetWmaProfile = 1u << 7,
    kSetOggQuality = 1u << 8,
    kSetOggRate = 1u << 9,
    kSetOggChannels = 1u << 10,
    kSetApeLevel = 1u << 11,
    kSetAac = 1u << 12,
};

struct AudioFormatInfo {
    AudioFormat format;
    const char* listEntry; // in the settings dialog's format list
    const char* extension; // output files, and the encoder's temporary cstmp.<extension>
    const char* program;   // the encoder program; null: the media control writes the output
    unsigned settings;     // AudioSetting bits
    // The encoder's command line for a task; null with program.
    EncoderCommand (*command)(const QString& program, const QString& input, const QString& output,
                              const AudioTask& task);
    // Reads the encoder's progress (0..1) from a line of its error output;
    // null when the encoder shows none.
    std::optional<double> (*progressOf)(const QByteArray& line) = nullptr;

    bool NeedsEncoder() const { return program != nullptr; }
};

// All formats in list order (positions 0 to 5).
std::span<const AudioFormatInfo> AudioFormats();
// The format at a list position; null when there is none.
const AudioFormatInfo* FormatInfo(int format);
