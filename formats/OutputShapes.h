#pragma once
// What a finished output must hold, by format: the codecs of its streams,
// whether it keeps the samples bit for bit, and the rate and channels a
// task asks for. The check after each conversion holds the decoded file
// against this. A new format or kind is one more line in OutputShapes.cpp,
// keyed by its descriptor's id.

#include "formats/AudioTask.h"

#include <QString>

namespace formats {

struct OutputShape {
    const char* id;          // the descriptor's id (AudioFormat::id, VideoKind::id)
    const char* audioCodecs; // the decoder names the sound may have, "|" between; null: any
    const char* videoCodecs; // the same for the pictures; null: any (or none for sound)
    bool lossless;           // the decoded samples are the ones written, bit for bit
    // The sample rate and channels a task asks for (0: whatever was
    // written); null: those of the sound written.
    void (*asked)(const AudioTask& task, int& rate, int& channels) = nullptr;
};

// Null when the id has no line (the output is then checked for what every
// output must be: readable, whole, of the length written).
const OutputShape* AudioOutputShape(const QString& id);
const OutputShape* VideoOutputShape(const QString& id);

} // namespace formats
