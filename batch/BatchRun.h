#pragma once
// A conversion run: the tasks of a page converted as chains of steps on the
// user-interface thread, each step begun by the end of the one before. Tasks
// start in run-list order; a run converts one task at a time unless its
// subclass allows more at once (SetConcurrency), and then a task starts as
// soon as a running one ends. This base holds what every run shares: the
// tasks started and running, the cancel request, the sources that may never
// be written over, the failures, the combined progress, and the end-of-task
// steps. A run reports through its signals and ends with exactly one
// Finished.

#include "batch/Placement.h"
#include "platform/Services.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace batch {

struct TaskFailure {
    QString source;
    QString reason;
};

struct Renamed {
    QString wanted; // the output name the task would have had
    QString given;  // the name it was written under
};

struct Outcome {
    int total = 0; // tasks in the run list
    std::vector<TaskFailure> failures;
    // Outputs that would have replaced another output of the same batch.
    std::vector<Renamed> renamed;
    bool cancelled = false;
    int checked = 0; // outputs decoded back and found as asked
};

// The after-all list: position 0 "Do nothing", position 1 "Shut down computer".
enum AfterAll { kAfterAllNothing = 0, kAfterAllShutDown = 1 };
QStringList AfterAllEntries();

// How long the failures are shown before a chosen shut-down goes ahead.
inline constexpr int kShutDownDelaySeconds = 60;

// The end of a batch that was not cancelled. With shut-down chosen: when
// every task converted, asks the system to power off and shows nothing; when
// some failed, keeps their list in the state folder and shows it with a
// countdown first, and Cancel there keeps the computer running. Otherwise
// the completion message, or the list of failed sources with their reasons;
// the output folder is opened through the shell when something was written.
void Conclude(int afterAll, const QString& outputFolder, const Outcome& outcome);
// "n of m files could not be converted:" and one line per failed source.
QString FailureSummary(const Outcome& outcome);
// The message after a cancel.
void ShowCancelled();
// A refusal's own text, and the reason on a line of its own when one is
// known: "Can't support the audio file ...\ncannot read "/x.wav": ...".
QString WithReason(const QString& text, const QString& reason);

class BatchRun : public QObject {
    Q_OBJECT
public:
    explicit BatchRun(QObject* parent = nullptr) : QObject(parent) {}

    bool IsRunning() const { return running_; }
    bool CancelRequested() const { return cancelRequested_; }
    int RunCount() const { return count_; }
    // The task started last (in a run of one task at a time, the current one).
    int CurrentIndex() const { return current_; }
    // The tasks under way, in the order they started.
    const QList<int>& RunningTasks() const { return active_; }
    // How many tasks run at once.
    int Concurrency() const { return concurrency_; }
    const QString& OutputFolder() const { return outputFolder_; }
    const Outcome& LastOutcome() const { return outcome_; }
    // The output name the task at index was given (see ClaimOutput); empty
    // until it has claimed one. A front end reports written files by it.
    QString OutputOf(int index) const {
        return index >= 0 && index < static_cast<int>(outputs_.size()) ? outputs_[index]
                                                                       : QString();
    }
    // The page's table slot of the task at index in the run list.
    int SlotOf(int index) const {
        return index >= 0 && index < static_cast<int>(slots_.size()) ? slots_[index] : index;
    }

    // Whether each output is decoded back and checked before it is put in
    // place (on by default); from the next task on.
    void SetCheckOutputs(bool on) { checkOutputs_ = on; }
    bool CheckOutputs() const { return checkOutputs_; }
    // The output of the task at index was checked and found as asked.
    bool WasChecked(int index) const {
        return index >= 0 && index < static_cast<int>(checked_.size()) && checked_[index] == 1;
    }
    // The task at index failed its check (its reason says why).
    bool CheckFailedAt(int index) const {
        return index >= 0 && index < static_cast<int>(checked_.size()) && checked_[index] == 2;
    }

    // Asks the run to stop at the end of the current step: the steps in
    // progress complete, no further task is started, and Finished reports
    // a cancelled outcome. Nothing when no run is under way. A run whose step
    // can be abandoned safely may end it at once instead.
    virtual void Cancel();

signals:
    // A run of the tasks of taskSlots (table slots, in run order) begins;
    // sent before the first task starts.
    void RunStarted(const QList<int>& taskSlots);
    // The task at index (of count) begins.
    void TaskStarted(int index, int count);
    // The task at index moved: percent 0..100, or -1 while no measure exists
    // (a busy indication).
    void TaskProgress(int index, int percent);
    // The running tasks together, sent with every start, move and end:
    // percent is the mean of their last measured percents (-1 when every
    // one of them is busy); tasksDone is the finished tasks plus the
    // measured fractions of the running ones (0..RunCount()).
    void Progress(int percent, double tasksDone);
    // The task at index failed for reason; TaskFinished(index, false) follows.
    void TaskFailed(int index, const QString& reason);
    // The task at index has ended, converted or failed. A task abandoned by
    // a cancel does not end this way: Finished reports the cancel.
    void TaskFinished(int index, bool ok);
    // The run has ended: the whole list, or a cancel.
    void Finished(const batch::Outcome& outcome);

protected:
    // Starts a run of count tasks; sources are never written over. The
    // first task starts at once (or Finished is sent when count is 0).
    void Begin(int count, const QString& outputFolder, const QStringList& sources);
    // The same for the tasks of the given table slots, in run order.
    void Begin(const QList<int>& taskSlots, const QString& outputFolder,
               const QStringList& sources);
    // The number of tasks run at once from the next Begin on (at least 1).
    void SetConcurrency(int tasks) { concurrency_ = tasks < 1 ? 1 : tasks; }
    // The task at index is to start: the subclass begins its first step.
    virtual void StartTask(int index) = 0;
    // Called once when the run ends in any way: remove temporary files.
    virtual void CleanUp() {}
    // Called when the task at index fails: remove its temporary files. By
    // default CleanUp, which suits a run of one task at a time.
    virtual void CleanUpTask(int index);

    // The task at index failed: its reason is kept for the closing message
    // and the run goes on with the next task (queued, so a batch of tasks
    // that all fail at once does not recurse).
    void FailTask(int index, const QString& reason);
    void FailTask(const QString& reason) { FailTask(current_, reason); }
    // The end-of-task steps after the task's last step.
    void EndOfTask(int index);
    void EndOfTask() { EndOfTask(current_); }
    // Ends the run at once as cancelled (the subclass has stopped its steps).
    void Abandon();
    // The task at index moved (see TaskProgress); also sends Progress.
    void ReportProgress(int index, int percent);
    // The output of the task at index passed its check, or failed it (the
    // run then fails the task with the reason).
    void MarkChecked(int index);
    void MarkCheckFailed(int index);
    // The target that may not be written because it is a source; empty when
    // every target is safe.
    QString SourceAmong(const QStringList& targets) const {
        return sources_.FirstSourceAmong(targets);
    }
    // The output name the current task may use: wanted, or when an earlier
    // task of this batch already took that name, wanted with " (2)" (then
    // " (3)", ...) before its extension, so that no task of a batch replaces
    // another's output. Files from earlier runs are replaced as before. The
    // name is kept as the output of the task started last (OutputOf).
    QString ClaimOutput(const QString& wanted);
    // The source path of the task at index, for failure reports.
    virtual QString SourceOf(int index) const = 0;
    // Why the machine is kept awake while the run is under way; the system
    // shows it to a person who asks to sleep or shut down.
    virtual QString BusyReason() const { return QStringLiteral("Converting files"); }

private:
    void StartMore();
    void SendProgress();
    void Finish(bool cancelled);

    int count_ = 0;
    int concurrency_ = 1;
    QList<int> slots_;
    int current_ = 0;
    int next_ = 0;      // the next task to start
    int finished_ = 0;  // tasks ended, converted or failed
    QList<int> active_; // tasks under way
    // Per task: the last measured percent, whether its last report was busy,
    // and a failure's reason until the task's end reports it.
    std::vector<int> measured_;
    std::vector<char> busy_;
    std::vector<char> failed_;
    std::vector<QString> reasons_;
    std::vector<QString> outputs_; // per task: the name ClaimOutput gave it
    std::vector<char> checked_;    // per task: 1 checked, 2 failed its check
    bool checkOutputs_ = true;
    // Counts the runs, so an end queued by one run never reaches the next.
    quint64 generation_ = 0;
    bool running_ = false;
    bool cancelRequested_ = false;
    QString outputFolder_;
    SourceSet sources_;
    QSet<QString> claimed_;
    Outcome outcome_;
    // The machine does not sleep while a run is under way.
    std::unique_ptr<platform::Inhibition> noSleep_;
};

} // namespace batch
