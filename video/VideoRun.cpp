#include "video/VideoRun.h"

#include "batch/Numbers.h"
#include "check/OutputCheck.h"
#include "formats/VideoKinds.h"

#include <QCoreApplication>
#include <QFile>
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

// The write plan's properties, set on the control as the plan names them.
class ControlSink : public formats::VideoPropertySink {
public:
    explicit ControlSink(CFennick& media) : m_(media) {}
    void OutputKind(fennick::OutputKind kind) override { m_.SetOutputKind(kind); }
    void OutputSize(int width, int height) override {
        m_.SetOutputWidth(static_cast<short>(width));
        m_.SetOutputHeight(static_cast<short>(height));
    }
    void OutputFrameRate(float fps) override { m_.SetOutputFrameRate(fps); }
    void CustomMpeg(int type, int audioKbps, int videoKbps) override {
        m_.SetCustomMpegType(type);
        m_.SetMpegAudioKbps(audioKbps);
        m_.SetMpegVideoKbps(videoKbps);
    }
    void MpegVbr(bool on, int level) override {
        m_.SetMpegVbrOn(on);
        if (on)
            m_.SetMpegVbrLevel(level);
    }
    void Compressors(bool video, int videoIndex, bool audio, int audioIndex) override {
        m_.SetVideoCompressorOn(video);
        m_.SetAudioCompressorOn(audio);
        if (video)
            m_.SetVideoCompressorIndex(static_cast<short>(videoIndex));
        if (audio)
            m_.SetAudioCompressorIndex(static_cast<short>(audioIndex));
    }
    void MediaProfile(const QString& file, int index) override {
        // The control keeps a profile file between writes: a task that uses
        // a built-in profile must not inherit an earlier task's file.
        m_.SetMediaProfileFile(file);
        if (file.isEmpty())
            m_.SetMediaProfileIndex(static_cast<short>(index));
    }

    void WebVideo(int quality, const QString& preset, int soundKbps) override {
        m_.SetVideoQuality(quality);
        m_.SetVideoPreset(preset);
        m_.SetSoundKbps(soundKbps < 0 ? 0 : soundKbps);
    }

private:
    CFennick& m_;
};

} // namespace

VideoRun::VideoRun(CFennick& media, QObject* parent) : batch::BatchRun(parent), media_(media) {}

VideoRun::~VideoRun() {
    if (writing_ || checking_) {
        writing_ = checking_ = false;
        media_.AbortWrite();
    }
    if (!placeFrom_.isEmpty())
        QFile::remove(placeFrom_);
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
    ControlSink sink(media);
    formats::PlanVideoWrite(task, sink);
}

void VideoRun::StartTask(int index) {
    const VideoTask& task = run_[index];
    if (!media_.IsCreated())
        return Fail(QCoreApplication::translate("VideoRun", "the media control is not available"));
    outputFile_ = ClaimOutput(VideoOutputFileFor(OutputFolder(), task.sourcePath, task.format));
    // An earlier output may be this task's sound source: it is never written over.
    const QString target = SourceAmong({outputFile_});
    if (!target.isEmpty())
        return Fail(QCoreApplication::translate(
                        "VideoRun", "the output file %1 is a source file and was left untouched")
                        .arg(target));

    ApplyOutputSettings(media_, task);
    media_.ClearInputs();
    double start = 0, stop = 0;
    if (!ClipOf(media_, task.sourcePath, task.videoClipStart, task.videoClipStop, &start, &stop))
        return Fail(QCoreApplication::translate("VideoRun", "the file cannot be read as video"));
    clipSeconds_ = stop - start;
    media_.SetVideoInput(task.sourcePath, start, stop,
                         static_cast<short>(formats::FitOf(task.fit)));
    if (!task.audioSource.isEmpty()) {
        if (!ClipOf(media_, task.audioSource, task.audioClipStart, task.audioClipStop, &start,
                    &stop))
            return Fail(
                QCoreApplication::translate("VideoRun", "the sound source %1 cannot be read")
                    .arg(task.audioSource));
        media_.SetAudioInput(task.audioSource, start, stop);
    }
    // The logo is in place before the first frame is written.
    ApplyLogo();
    // The control writes to a temporary name and replaces an earlier output
    // only when the new one is complete.
    earlierOutput_ = batch::FileIdentity(outputFile_);
    // An output to be checked is written under a name of its own first.
    placeFrom_.clear();
    if (CheckOutputs()) {
        QString why;
        placeFrom_ = check::CheckTarget(outputFile_, &why, &placeLock_);
        if (placeFrom_.isEmpty())
            return Fail(check::TargetFailed(why));
    }
    media_.SetCheckWrite(!placeFrom_.isEmpty());
    if (!media_.WriteVideoFile(placeFrom_.isEmpty() ? outputFile_ : placeFrom_)) {
        const QString why = media_.GetLastError();
        return Fail(why.isEmpty() ? QCoreApplication::translate(
                                        "VideoRun", "Save failed! Please check your settings or "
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
    if (checking_)
        return OnCheckFinished();
    if (!IsRunning() || !writing_)
        return;
    writing_ = false;
    const QString why = media_.GetLastError();
    if (!why.isEmpty())
        return Fail(why);
    if (!QFileInfo::exists(placeFrom_.isEmpty() ? outputFile_ : placeFrom_))
        return Fail(
            QCoreApplication::translate("VideoRun", "the media control wrote no output file"));
    if (placeFrom_.isEmpty())
        return EndOfTask();
    written_ = media_.GetMeasure();
    check::HoldCheckTarget(placeFrom_, placeLock_); // what the write put there
    // Tasks are written one at a time: the check has the machine to itself.
    if (!media_.MeasureFile(placeFrom_, 0)) {
        MarkCheckFailed(CurrentIndex());
        return Fail(check::MeasureFailed(media_.GetLastError()));
    }
    checking_ = true;
}

void VideoRun::OnCheckFinished() {
    checking_ = false;
    if (!IsRunning())
        return;
    MediaMeasure found = media_.GetMeasure();
    if (!found.valid)
        found.error = media_.GetLastError();
    const formats::VideoKind* kind = formats::VideoKindOf(run_[CurrentIndex()]);
    const QString reason = check::Judge(
        check::ForVideo(kind ? QString::fromLatin1(kind->id) : QString(), written_, clipSeconds_),
        found);
    if (!reason.isEmpty()) {
        MarkCheckFailed(CurrentIndex());
        return Fail(check::CheckFailed(reason));
    }
    const QString moveError = batch::MoveIntoPlace(placeFrom_, outputFile_);
    QFile::remove(placeFrom_);
    placeFrom_.clear();
    if (!moveError.isEmpty())
        return Fail(check::TargetFailed(moveError));
    MarkChecked(CurrentIndex());
    EndOfTask();
}

void VideoRun::Cancel() {
    if (!IsRunning())
        return;
    BatchRun::Cancel();
    if (checking_) {
        // Nothing of the task is in place yet: it was abandoned.
        checking_ = false;
        media_.AbortWrite();
        QFile::remove(placeFrom_);
        placeFrom_.clear();
        return Abandon();
    }
    if (writing_ && !placeFrom_.isEmpty()) {
        writing_ = false;
        media_.AbortWrite();
        QFile::remove(placeFrom_);
        placeFrom_.clear();
        return Abandon();
    }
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
    if (!placeFrom_.isEmpty()) {
        QFile::remove(placeFrom_);
        placeFrom_.clear();
    }
    FailTask(reason);
}
