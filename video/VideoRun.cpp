#include "video/VideoRun.h"

#include "batch/Numbers.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The clip of one input: the typed times, or the whole file.
bool ClipOf(CFennick& media, const QString& file, const QString& start, const QString& stop,
            double* from, double* to) {
    if (!start.isEmpty()) {
        *from = LeadingDecimal(start);
        *to = LeadingDecimal(stop);
        return true;
    }
    *from = 0;
    *to = media.QueryDuration(file);
    return *to > 0;
}

short FitOf(int resizeChoice) {
    return resizeChoice == 0 ? 2 : resizeChoice == 1 ? 0 : 3;
}

} // namespace

VideoRun::VideoRun(CFennick& media, QObject* parent) : batch::BatchRun(parent), media_(media) {}

VideoRun::~VideoRun() {
    if (writing_) {
        writing_ = false;
        media_.AbortWrite();
    }
}

void VideoRun::Start(const VideoTaskTable& table, const QString& outputFolder) {
    writing_ = false;
    outputFile_.clear();
    run_.clear();
    QStringList sources;
    QList<int> taskSlots;
    for (int slot = 0; slot < table.SlotCount(); ++slot) {
        if (table[slot].IsEmpty())
            continue;
        run_.push_back(table[slot]);
        taskSlots << slot;
        sources << table[slot].sourcePath << table[slot].audioSource;
    }
    Begin(taskSlots, outputFolder, sources);
}

void VideoRun::ApplyOutputSettings(CFennick& media, const VideoTask& task) {
    media.SetOutputWidth(static_cast<short>(task.width));
    media.SetOutputHeight(static_cast<short>(task.height));
    switch (task.format) {
    case kVideoMpg:
        if (task.mpegMode >= 0 && task.mpegMode <= 5) {
            media.SetOutputKind(task.mpegMode);
        } else {
            media.SetOutputKind(6);
            media.SetCustomMpegType(task.mpegMode == 7 ? 1 : 0);
            media.SetMpegAudioKbps(224);
            media.SetMpegVideoKbps(task.mpegBitrate);
            media.SetOutputHeight(static_cast<short>(task.mpegHeight));
            media.SetOutputWidth(static_cast<short>(task.mpegWidth));
        }
        if (task.mpegRateControl == 0) {
            media.SetMpegVbrOn(true);
            media.SetMpegVbrLevel(90);
        } else {
            media.SetMpegVbrOn(false);
        }
        break;
    case kVideoAvi: {
        media.SetOutputKind(7);
        media.SetOutputFrameRate(task.frameRate);
        const bool video = task.compressorChoice == 1 || task.compressorChoice == 3;
        const bool audio = task.compressorChoice == 2 || task.compressorChoice == 3;
        media.SetVideoCompressorOn(video);
        media.SetAudioCompressorOn(audio);
        if (video)
            media.SetVideoCompressorIndex(static_cast<short>(task.videoCompressor));
        if (audio)
            media.SetAudioCompressorIndex(static_cast<short>(task.audioCompressor));
        media.SetMpegVbrOn(false);
        break;
    }
    default:
        media.SetOutputKind(8);
        // The control keeps a profile file between writes: a task that uses a
        // built-in profile must not inherit an earlier task's file.
        media.SetMediaProfileFile(task.profileFile);
        if (task.profileFile.isEmpty())
            media.SetMediaProfileIndex(static_cast<short>(task.wmvProfile));
        media.SetMpegVbrOn(false);
        break;
    }
}

void VideoRun::StartTask(int index) {
    const VideoTask& task = run_[index];
    if (!media_.IsCreated())
        return Fail(QStringLiteral("the media control is not available"));
    outputFile_ = ClaimOutput(VideoOutputFileFor(OutputFolder(), task.sourcePath, task.format));
    // An earlier output may be this task's sound source: it is never written over.
    const QString target = SourceAmong({outputFile_});
    if (!target.isEmpty())
        return Fail(QStringLiteral("the output file %1 is a source file and was left untouched")
                        .arg(target));

    ApplyOutputSettings(media_, task);
    media_.ClearInputs();
    double start = 0, stop = 0;
    if (!ClipOf(media_, task.sourcePath, task.videoClipStart, task.videoClipStop, &start, &stop))
        return Fail(QStringLiteral("the file cannot be read as video"));
    media_.SetVideoInput(task.sourcePath, start, stop, FitOf(task.fit));
    if (!task.audioSource.isEmpty()) {
        if (!ClipOf(media_, task.audioSource, task.audioClipStart, task.audioClipStop, &start,
                    &stop))
            return Fail(QStringLiteral("the sound source %1 cannot be read").arg(task.audioSource));
        media_.SetAudioInput(task.audioSource, start, stop);
    }
    // The logo is in place before the first frame is written.
    ApplyLogo();
    // The control writes to a temporary name and replaces an earlier output
    // only when the new one is complete.
    earlierOutput_ = batch::FileIdentity(outputFile_);
    if (!media_.WriteVideoFile(outputFile_)) {
        const QString why = media_.GetLastError();
        return Fail(why.isEmpty() ? QStringLiteral("Save failed! Please check your settings or "
                                                   "specify another supported file.")
                                  : why);
    }
    writing_ = true;
    ReportProgress(index, 0);
}

void VideoRun::ApplyLogo() {
    const QString& logo = run_[CurrentIndex()].logoPicture;
    if (!logo.isEmpty())
        media_.OverlayPicture(logo, kLogoLeft, kLogoTop, kLogoColourKey, kLogoLevel);
}

void VideoRun::OnWriteProgress(double position, double total) {
    if (!IsRunning() || !writing_)
        return;
    int percent = 0;
    if (total > 0 && std::isfinite(position))
        percent = static_cast<int>(std::clamp(position / total, 0.0, 1.0) * 100);
    ReportProgress(CurrentIndex(), percent);
    ApplyLogo();
}

void VideoRun::OnWriteFinished() {
    if (!IsRunning() || !writing_)
        return;
    writing_ = false;
    const QString why = media_.GetLastError();
    if (!why.isEmpty())
        return Fail(why);
    if (!QFileInfo::exists(outputFile_))
        return Fail(QStringLiteral("the media control wrote no output file"));
    EndOfTask();
}

void VideoRun::Cancel() {
    if (!IsRunning())
        return;
    BatchRun::Cancel();
    if (writing_) {
        // The control removes the partial file and reports nothing more. The
        // task was abandoned, not converted: the run ends as cancelled
        // without reporting the task as finished. Only a write that had
        // already put its file in place (its report still on the way) counts
        // as done.
        writing_ = false;
        media_.AbortWrite();
        const auto now = batch::FileIdentity(outputFile_);
        if (now && now != earlierOutput_)
            EndOfTask();
        else
            Abandon();
    }
    // Otherwise a failed task's end is queued and ends the run.
}

void VideoRun::Fail(const QString& reason) {
    writing_ = false;
    FailTask(reason);
}
