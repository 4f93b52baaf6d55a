#pragma once
// The check after each conversion: the finished output, decoded whole by
// the media control, is held against what the task asked for and what its
// write put out, before it is moved into place. A reason in plain words
// when it does not match; nothing when it does.

#include "formats/AudioTask.h"
#include "platform/files/Temporaries.h"
#include "wrappers/MediaMeasure.h"

#include <QString>

namespace check {

struct OutputExpectation {
    bool sound = false, pictures = false;
    QString audioCodecs, videoCodecs; // "a|b"; empty: any
    int rate = 0, channels = 0;       // 0: not asked
    int width = 0, height = 0;
    bool lossless = false;
    // The length asked for, in seconds (0: unknown); what the write put out
    // counts first when it is known.
    double seconds = 0;
    MediaMeasure written; // valid: what the write sent to its encoders
};

// Why file does not hold what expect says; empty when it does.
QString Judge(const OutputExpectation& expect, const MediaMeasure& file);

// What an audio task's output must hold: its format's shape, the task's
// rate and channels, written (the media control's write for the task: the
// output itself, or the encoder's input) and the clip's length.
OutputExpectation ForAudio(const AudioTask& task, const MediaMeasure& written, double seconds);
// The same for a video task of the given kind id: the frame size is the
// one the control wrote (it fits sizes to what its encoders take).
OutputExpectation ForVideo(const QString& kindId, const MediaMeasure& written, double seconds);

// A new, empty, uniquely named hidden file beside output for a write to
// fill before its check: ".NAME.XXXXXX.check.EXT" for "NAME.EXT" ("" with
// why set when none can be made). It is moved onto output only once
// checked. Given a lock, the file is held locked by it; a run that holds
// the lock on what the write put there (HoldCheckTarget) keeps it from the
// sweep: such files that no one holds, left by a killed run, are removed
// from the folder first.
QString CheckTarget(const QString& output, QString* why = nullptr, files::HeldLock* lock = nullptr);
// Locks the file a write put at a check target, for as long as lock lives.
void HoldCheckTarget(const QString& target, files::HeldLock& lock);
// Whether a file name is one of CheckTarget's.
bool IsCheckTarget(const std::string& name);

// "check failed: " + reason: how a failed check is reported.
QString CheckFailed(const QString& reason);
// A failed check whose measure could not start: why, as the media control
// gave it, or that the file could not be measured.
QString MeasureFailed(const QString& why);
// Why a check could not be made: no output file to fill and move (why, as
// the system gives it), or no media control to decode it.
QString TargetFailed(const QString& why);
QString NoMediaControl();

} // namespace check
