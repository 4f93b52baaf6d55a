#pragma once
// The audio conversion run: the live tasks of the page's table, converted
// several at once (one per core, at most kMaxParallel). Each running task
// has a lane of its own: a media-control instance, a private folder for its
// temporary files (so every task's files keep the names cstmp.WAV,
// cstmp.MP3, ...), an encoder process and its watch. A task is a write by the
// lane's control, ended by its WriteFinished event, and for the formats made
// by an outside encoder a second step: the encoder turns the temporary WAV
// into the output, watched by timer 333 (every 2000 ms) and by the process's
// own end. The run owns its state; the page only wires its buttons, list
// and bars to it.
//
// Progress: the write is measured by the control's WriteProgress reports; an
// encoder that shows its own progress on its error output (lame, oggenc, our
// mac and aacenc32) is followed by that; one that shows none, by the growth
// of its output where its size can be foreseen (a constant bitrate), and
// otherwise reports -1 (busy) until it ends. With an encoder the write is the first
// kWriteShare percent of the task.

#include "batch/BatchRun.h"
#include "formats/AudioTask.h"

#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class AudioRun : public batch::BatchRun {
    Q_OBJECT
public:
    static constexpr int kPollTimer = 333;
    static constexpr int kPollPeriod = 2000;
    // How long a stopped encoder may take to end before it is killed.
    static constexpr int kEncoderGraceMs = 2000;
    // The write's part of a task that is encoded afterwards, in percent.
    static constexpr int kWriteShare = 30;
    // How often a growing encoder output is measured.
    static constexpr int kGrowthPeriod = 250;
    // The most tasks converted at once.
    static constexpr int kMaxParallel = 8;

    explicit AudioRun(QObject* parent = nullptr);
    ~AudioRun() override;

    // The cores this program may run on (at least 1).
    static int OnlineCores();
    // Tasks converted at once from the next Start on; 0 (the default) means
    // one per online core. Always 1..kMaxParallel.
    void SetParallelTasks(int tasks);
    int ParallelTasks() const;

    // Copies the table's live tasks in slot order and converts them into
    // outputFolder (already checked by the caller).
    void Start(const AudioTaskTable& table, const QString& outputFolder);

    // Stops at once: the encoders are ended, the writes abandoned, temporary
    // files removed (nothing half made reaches the output folder), and
    // Finished reports a cancelled run. Outputs finished before stay.
    void Abort();
    void Cancel() override { Abort(); }

    // Timer 333: every running encoder is looked at.
    void OnTimer(int id);

    // The poll timer of the first running task whose encoder runs (else an
    // idle one).
    const QTimer& PollTimer() const;
    // The encoder output being watched for the first running task whose
    // encoder runs; empty when no encoder runs.
    QString PolledFile() const;
    // The command line of the encoder started last.
    QString LastEncoderCommand() const { return lastCommand_; }
    // The size that encoder's output is expected to reach; 0 when it cannot
    // be foreseen (the encoder stage then shows busy).
    qint64 ExpectedEncoderSize() const;
    // The private folder of the temporary files of the task running in lane
    // (0..ParallelTasks()-1); the run makes it while it needs it. Empty when
    // the program has no private folder.
    static QString LaneFolder(int lane);

protected:
    void StartTask(int index) override;
    void CleanUp() override;
    void CleanUpTask(int) override {} // a lane clears its own files as it fails
    QString SourceOf(int index) const override { return run_[index].sourcePath; }

private:
    struct Lane;
    Lane* LaneOf(int index) const;
    const Lane* Watched() const;
    void OnWriteProgress(Lane& lane, double position, double total);
    void OnWriteFinished(Lane& lane);
    void StartCheck(Lane& lane, const QString& file);
    void OnCheckFinished(Lane& lane);
    void Poll(Lane& lane);
    void StartEncoder(Lane& lane);
    void StopSteps(Lane& lane);
    void RemoveTemporaryFiles(Lane& lane);
    void Fail(Lane& lane, const QString& reason);
    void Done(Lane& lane);
    void ReportGrowth(Lane& lane);
    void OnEncoderLine(Lane& lane, const QByteArray& line);
    void ReportEncoderShare(Lane& lane, double done);
    void Report(Lane& lane, int percent);

    std::vector<AudioTask> run_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    int parallel_ = 0;
    QString lastCommand_;
    QTimer idleTimer_;
};
