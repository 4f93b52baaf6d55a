#include "audio/AudioRun.h"

#include "batch/Numbers.h"
#include "check/OutputCheck.h"
#include "components/tagcopy/TagCopy.h"
#include "formats/AudioFormats.h"
#include "formats/EncoderCommand.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "wrappers/CFennick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

#include <sched.h>
#include <unistd.h>

namespace {
// The size an encoder's output reaches for seconds of sound, when its
// bitrate is constant; 0 otherwise.
qint64 ForeseenSize(const AudioTask& t, double seconds) {
    const formats::AudioFormat* f = formats::AudioFormatAt(t.format);
    const int kbps = f && f->constantKbps ? f->constantKbps(t) : 0;
    if (kbps <= 0 || !(seconds > 0))
        return 0;
    return static_cast<qint64>(kbps * 1000.0 / 8 * seconds);
}

// The source's tags go into a finished output whose format holds them. A
// file that cannot take them is kept as converted, without them.
void CarryTags(const QString& source, const QString& output, const formats::AudioFormat& format) {
    if (format.tags == tagcopy::TagKind::None)
        return;
    std::string why;
    if (!tagcopy::CopyTags(QFile::encodeName(source).toStdString(),
                           QFile::encodeName(output).toStdString(), format.tags, why))
        qInfo("The tags of %s were not carried into %s: %s", qUtf8Printable(source),
              qUtf8Printable(output), why.c_str());
}
} // namespace

struct AudioRun::Lane {
    explicit Lane(int n) : number(n) {}
    QString Temporary(const QString& extension) const {
        return folder.isEmpty() ? QString() : folder + QStringLiteral("/cstmp.") + extension;
    }

    const int number;
    int index = -1; // the task under way here; -1 when the lane is free
    CFennick media;
    QString folder;
    bool writing = false;
    bool encoderPending = false;
    QString outputFile;
    QString polledFile;
    QTimer poll;
    QTimer growth;
    double duration = 0; // seconds of sound written, for the expected size
    qint64 expectedSize = 0;
    // The running encoder's own progress reader; null when it shows none.
    std::optional<double> (*encoderProgress)(const QByteArray& line) = nullptr;
    bool encoderSpoke = false; // it has shown progress of its own
    int lastPercent = -2;
    std::unique_ptr<platform::Process> encoder;
    // The check: the finished file it decodes (kept under a name of its
    // own until it passes), and what the write put out.
    bool checking = false;
    QString placeFrom;
    files::HeldLock placeLock; // keeps it from another run's sweep
    MediaMeasure written;
};

AudioRun::AudioRun(QObject* parent) : batch::BatchRun(parent) {
    idleTimer_.setInterval(kPollPeriod);
}

AudioRun::~AudioRun() {
    for (auto& lane : lanes_)
        StopSteps(*lane);
    if (IsRunning())
        CleanUp();
    // The controls go first: none of their events may reach a lane that is
    // gone.
    for (auto& lane : lanes_)
        lane->media.Release();
}

int AudioRun::OnlineCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void AudioRun::SetParallelTasks(int tasks) {
    parallel_ = std::clamp(tasks, 0, kMaxParallel);
}

int AudioRun::ParallelTasks() const {
    return parallel_ > 0 ? parallel_ : std::clamp(OnlineCores(), 1, kMaxParallel);
}

QString AudioRun::LaneFolder(int lane) {
    const QString base = platform::TempDir();
    if (base.isEmpty() || lane < 0)
        return {};
    return base + QStringLiteral("/task-%1").arg(lane + 1);
}

AudioRun::Lane* AudioRun::LaneOf(int index) const {
    for (const auto& lane : lanes_)
        if (lane->index == index)
            return lane.get();
    return nullptr;
}

const AudioRun::Lane* AudioRun::Watched() const {
    for (int index : RunningTasks())
        if (const Lane* lane = LaneOf(index); lane && lane->encoder)
            return lane;
    return nullptr;
}

const QTimer& AudioRun::PollTimer() const {
    const Lane* lane = Watched();
    return lane ? lane->poll : idleTimer_;
}

QString AudioRun::PolledFile() const {
    const Lane* lane = Watched();
    return lane ? lane->polledFile : QString();
}

qint64 AudioRun::ExpectedEncoderSize() const {
    const Lane* lane = Watched();
    return lane ? lane->expectedSize : 0;
}

void AudioRun::StopSteps(Lane& lane) {
    lane.poll.stop();
    lane.growth.stop();
    if (lane.encoder) {
        // Asked first, so an encoder that cleans up after itself can.
        lane.encoder->Terminate(kEncoderGraceMs);
        lane.encoder.reset();
    }
    lane.polledFile.clear();
    lane.expectedSize = 0;
    lane.encoderPending = false;
    if (lane.checking) {
        lane.checking = false;
        lane.media.AbortWrite();
    }
    if (lane.writing) {
        lane.writing = false;
        lane.media.AbortWrite();
    }
}

void AudioRun::Abort() {
    if (!IsRunning())
        return;
    for (auto& lane : lanes_) {
        StopSteps(*lane);
        lane->index = -1;
    }
    Abandon();
}

void AudioRun::Start(const AudioTaskTable& table, const QString& outputFolder) {
    for (auto& lane : lanes_) {
        StopSteps(*lane);
        lane->index = -1;
    }
    run_.clear();
    QStringList sources;
    QList<int> taskSlots;
    for (int slot = 0; slot < table.SlotCount(); ++slot) {
        if (table[slot].IsEmpty())
            continue;
        run_.push_back(table[slot]);
        taskSlots << slot;
        sources << table[slot].sourcePath;
    }
    const int parallel = ParallelTasks();
    while (static_cast<int>(lanes_.size()) < parallel) {
        auto lane = std::make_unique<Lane>(static_cast<int>(lanes_.size()));
        Lane* l = lane.get();
        l->poll.setInterval(kPollPeriod);
        connect(&l->poll, &QTimer::timeout, this, [this, l] { Poll(*l); });
        l->growth.setInterval(kGrowthPeriod);
        connect(&l->growth, &QTimer::timeout, this, [this, l] { ReportGrowth(*l); });
        lanes_.push_back(std::move(lane));
    }
    SetConcurrency(parallel);
    Begin(taskSlots, outputFolder, sources);
}

void AudioRun::StartTask(int index) {
    Lane* free = nullptr;
    for (auto& lane : lanes_)
        if (lane->index < 0 && lane->number < Concurrency()) {
            free = lane.get();
            break;
        }
    if (!free) // cannot happen: a lane ends its task before another starts
        return FailTask(index,
                        QCoreApplication::translate("AudioRun", "no lane was free for the task"));
    Lane& lane = *free;
    lane.index = index;
    lane.lastPercent = -2;
    const AudioTask& task = run_[index];
    const formats::AudioFormat* format = formats::AudioFormatAt(task.format);
    if (!format)
        return Fail(lane, QCoreApplication::translate("AudioRun", "the task has no output format"));
    lane.encoderPending = format->NeedsEncoder();
    // Inside the program's private folder, so private too; made afresh
    // after an earlier run removed it.
    lane.folder = LaneFolder(lane.number);
    if (!lane.folder.isEmpty() && !QFileInfo(lane.folder).isDir() && !QDir().mkdir(lane.folder))
        lane.folder.clear();
    if (lane.encoderPending && lane.folder.isEmpty())
        return Fail(lane, QCoreApplication::translate(
                              "AudioRun", "no private folder for temporary files could be made"));
    lane.outputFile = ClaimOutput(OutputFileFor(OutputFolder(), task.sourcePath, task.format));

    if (!lane.media.IsCreated()) {
        Lane* l = &lane;
        lane.media.Create(CFennick::Events::OnThreadOf(
            this, [this, l] { OnWriteFinished(*l); },
            [this, l](double position, double total) { OnWriteProgress(*l, position, total); }));
    }
    if (!lane.media.IsCreated())
        return Fail(lane,
                    QCoreApplication::translate("AudioRun", "the media control is not available"));
    // The output (or a temporary file) must never be one of the sources.
    const QString source = SourceAmong({lane.outputFile, lane.Temporary(QStringLiteral("WAV")),
                                        lane.Temporary(QString::fromLatin1(format->extension))});
    if (!source.isEmpty())
        return Fail(lane,
                    QCoreApplication::translate(
                        "AudioRun", "the output file %1 is a source file and was left untouched")
                        .arg(source));

    CFennick& media = lane.media;
    media.SetWritesAtOnce(std::min(ParallelTasks(), static_cast<int>(run_.size())));
    media.ClearInputs();
    double start = 0, stop = 0;
    if (!task.clipStart.isEmpty()) {
        start = LeadingDecimal(task.clipStart);
        stop = LeadingDecimal(task.clipStop);
    } else {
        stop = media.QueryDuration(task.sourcePath);
        if (stop <= 0)
            return Fail(
                lane, QCoreApplication::translate("AudioRun", "the file cannot be read as audio"));
    }
    media.SetAudioInput(task.sourcePath, start, stop);
    lane.duration = stop - start;

    // The control writes the output itself, or the WAV the encoder reads.
    // An output to be checked is written under a name of its own first.
    if (CheckOutputs() && !lane.encoderPending) {
        QString why;
        lane.placeFrom = check::CheckTarget(lane.outputFile, &why, &lane.placeLock);
        if (lane.placeFrom.isEmpty())
            return Fail(lane, check::TargetFailed(why));
    }
    const QString target = lane.encoderPending        ? lane.Temporary(QStringLiteral("WAV"))
                           : lane.placeFrom.isEmpty() ? lane.outputFile
                                                      : lane.placeFrom;
    const formats::MediaWrite write = format->write ? format->write(task) : formats::kEncoderInput;
    // A file of ours left at the target goes; an earlier output stays until
    // the control puts the new one in its place, complete.
    if (target != lane.outputFile)
        QFile::remove(target);
    bool started = false;
    if (write.kind == formats::MediaWrite::Profile) {
        media.SetMediaProfileIndex(static_cast<short>(write.profile));
        started = media.WriteMediaAudioFile(target);
    } else if (write.kind == formats::MediaWrite::Encoded) {
        started = media.WriteAudioFile(target, static_cast<short>(write.audioKind), write.value);
    } else {
        started = media.WriteWaveFile(target, static_cast<short>(write.channels), write.rate,
                                      static_cast<short>(write.bytesPerSample));
    }
    if (!started) {
        const QString why = media.GetLastError();
        return Fail(lane, why.isEmpty()
                              ? QCoreApplication::translate(
                                    "AudioRun", "the media control could not start writing")
                              : why);
    }
    lane.writing = true;
    Report(lane, 0);
}

void AudioRun::Report(Lane& lane, int percent) {
    if (percent == lane.lastPercent || lane.index < 0)
        return;
    lane.lastPercent = percent;
    ReportProgress(lane.index, percent);
}

void AudioRun::OnWriteProgress(Lane& lane, double position, double total) {
    if (!IsRunning() || !lane.writing || !(total > 0) || !std::isfinite(position))
        return;
    const int share = lane.encoderPending ? kWriteShare : 100;
    Report(lane, static_cast<int>(std::clamp(position / total, 0.0, 1.0) * share));
}

void AudioRun::ReportGrowth(Lane& lane) {
    if (!lane.encoder || lane.expectedSize <= 0)
        return;
    ReportEncoderShare(lane, double(QFileInfo(lane.polledFile).size()) / lane.expectedSize);
}

void AudioRun::ReportEncoderShare(Lane& lane, double done) {
    // The output is never complete before the encoder has ended.
    done = std::clamp(done, 0.0, 0.99);
    Report(lane, kWriteShare + static_cast<int>(done * (100 - kWriteShare)));
}

void AudioRun::OnEncoderLine(Lane& lane, const QByteArray& line) {
    if (!lane.encoder || !lane.encoderProgress)
        return;
    if (const std::optional<double> done = lane.encoderProgress(line)) {
        lane.encoderSpoke = true;
        ReportEncoderShare(lane, *done);
    }
}

void AudioRun::OnWriteFinished(Lane& lane) {
    if (lane.checking)
        return OnCheckFinished(lane);
    if (!IsRunning() || !lane.writing || lane.index < 0)
        return;
    lane.writing = false;
    const QString why = lane.media.GetLastError();
    if (!why.isEmpty())
        return Fail(lane, why);
    lane.written = CheckOutputs() ? lane.media.GetMeasure() : MediaMeasure();
    if (lane.encoderPending)
        return StartEncoder(lane);
    const QString written = lane.placeFrom.isEmpty() ? lane.outputFile : lane.placeFrom;
    if (!QFileInfo::exists(written))
        return Fail(lane, QCoreApplication::translate("AudioRun",
                                                      "the media control wrote no output file"));
    CarryTags(run_[lane.index].sourcePath, written,
              *formats::AudioFormatAt(run_[lane.index].format));
    if (!lane.placeFrom.isEmpty())
        return StartCheck(lane, lane.placeFrom);
    Done(lane);
}

// The finished file is decoded whole by the lane's control while the other
// lanes convert; it is moved into place only once it passes.
void AudioRun::StartCheck(Lane& lane, const QString& file) {
    lane.placeFrom = file;
    check::HoldCheckTarget(file, lane.placeLock); // what the write put there
    if (!lane.media.MeasureFile(file)) {
        MarkCheckFailed(lane.index);
        return Fail(lane, check::MeasureFailed(lane.media.GetLastError()));
    }
    lane.checking = true;
}

void AudioRun::OnCheckFinished(Lane& lane) {
    lane.checking = false;
    if (!IsRunning() || lane.index < 0)
        return;
    MediaMeasure found = lane.media.GetMeasure();
    if (!found.valid)
        found.error = lane.media.GetLastError();
    const QString reason =
        check::Judge(check::ForAudio(run_[lane.index], lane.written, lane.duration), found);
    if (!reason.isEmpty()) {
        MarkCheckFailed(lane.index);
        return Fail(lane, check::CheckFailed(reason));
    }
    const QString moveError = batch::MoveIntoPlace(lane.placeFrom, lane.outputFile);
    QFile::remove(lane.placeFrom);
    lane.placeFrom.clear();
    if (!moveError.isEmpty())
        return Fail(lane, check::TargetFailed(moveError));
    MarkChecked(lane.index);
    Done(lane);
}

void AudioRun::StartEncoder(Lane& lane) {
    const AudioTask& task = run_[lane.index];
    const formats::AudioFormat& format = *formats::AudioFormatAt(task.format);
    const QString program = FindEncoder(QString::fromLatin1(format.program));
    if (program.isEmpty())
        return Fail(lane,
                    QCoreApplication::translate("AudioRun", "the encoder program %1 was not found")
                        .arg(format.program));
    const QString input = lane.Temporary(QStringLiteral("WAV"));
    const QString output = lane.Temporary(QString::fromLatin1(format.extension));
    // A file left by an earlier run must not pass for this encoder's output.
    QFile::remove(output);
    const EncoderCommand cmd = format.command(program, input, output, task);
    lastCommand_ = cmd.text;
    lane.polledFile = output;
    lane.expectedSize = ForeseenSize(task, lane.duration);
    lane.encoderProgress = format.progressOf;
    lane.encoderSpoke = false;
    // The process's end is looked at at once, not only on the next tick; the
    // look is queued so the process object is never deleted inside its own
    // notification.
    Lane* l = &lane;
    lane.encoder = platform::processes().StartWatched(
        cmd.program, cmd.args,
        [this, l] {
            QMetaObject::invokeMethod(
                this, [this, l] { Poll(*l); }, Qt::QueuedConnection);
        },
        [this, l](const QByteArray& line) { OnEncoderLine(*l, line); });
    lane.poll.start();
    if (lane.encoderProgress) {
        Report(lane, kWriteShare);
    } else if (lane.expectedSize > 0) {
        Report(lane, kWriteShare);
        lane.growth.start();
    } else {
        Report(lane, -1);
    }
}

void AudioRun::OnTimer(int id) {
    if (id != kPollTimer)
        return;
    for (auto& lane : lanes_)
        Poll(*lane);
}

void AudioRun::Poll(Lane& lane) {
    if (!lane.encoder || lane.index < 0)
        return;
    if (lane.encoder->IsRunning()) {
        if (lane.encoderSpoke)
            return; // its own reports carry the progress
        // One that should show its progress and has not (another build of
        // it, say) is followed as though it showed none.
        if (lane.expectedSize > 0)
            ReportGrowth(lane);
        else
            Report(lane, -1);
        return;
    }
    lane.poll.stop();
    lane.growth.stop();
    lane.expectedSize = 0;
    const bool ok = lane.encoder->Succeeded();
    const QString why = lane.encoder->ErrorText();
    lane.encoder.reset();
    const QString encoded = lane.polledFile;
    lane.polledFile.clear();
    lane.encoderPending = false;
    QFile::remove(lane.Temporary(QStringLiteral("WAV")));
    if (!ok)
        return Fail(lane,
                    QCoreApplication::translate("AudioRun", "the encoder failed: %1").arg(why));
    if (QFileInfo(encoded).size() <= 0)
        return Fail(lane,
                    QCoreApplication::translate("AudioRun", "the encoder wrote no output file"));
    const AudioTask& task = run_[lane.index];
    CarryTags(task.sourcePath, encoded, *formats::AudioFormatAt(task.format));
    if (CheckOutputs())
        return StartCheck(lane, encoded);
    const QString moveError = batch::MoveIntoPlace(encoded, lane.outputFile);
    QFile::remove(encoded);
    if (!moveError.isEmpty())
        return Fail(lane, QCoreApplication::translate("AudioRun",
                                                      "the output file could not be written: %1")
                              .arg(moveError));
    Done(lane);
}

void AudioRun::RemoveTemporaryFiles(Lane& lane) {
    if (!lane.placeFrom.isEmpty())
        QFile::remove(lane.placeFrom);
    lane.placeFrom.clear();
    if (lane.folder.isEmpty())
        return;
    for (const formats::AudioFormat& f : formats::AudioFormats())
        if (f.NeedsEncoder())
            QFile::remove(lane.Temporary(QString::fromLatin1(f.extension)));
    QFile::remove(lane.Temporary(QStringLiteral("WAV")));
}

void AudioRun::CleanUp() {
    for (auto& lane : lanes_) {
        RemoveTemporaryFiles(*lane);
        // The folder goes too once empty; nothing else is ever put there.
        if (!lane->folder.isEmpty())
            QDir().rmdir(lane->folder);
        lane->folder.clear();
    }
}

void AudioRun::Done(Lane& lane) {
    const int index = lane.index;
    lane.index = -1; // free before the next task is given out
    EndOfTask(index);
}

void AudioRun::Fail(Lane& lane, const QString& reason) {
    const int index = lane.index;
    StopSteps(lane);
    RemoveTemporaryFiles(lane);
    lane.index = -1;
    FailTask(index, reason);
}
