/*
 * Drives a batch conversion. Begin resets every per-task table, keeps the machine awake, and hands
 * tasks to the subclass's StartTask through StartMore until the concurrency limit is reached. Each
 * task ends through FailTask (queued) or EndOfTask, which counts it, emits its signals and starts
 * the next one. A generation counter, raised by every Begin, lets each step notice that a signal
 * handler ended or restarted the run, and then stop. Finish releases the sleep inhibition, calls
 * CleanUp and emits the outcome, which the free functions turn into closing messages, a kept
 * failure list, a shut-down or an opened output folder.
 */
#include "batch/BatchRun.h"

#include "platform/Paths.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace batch {

QStringList AfterAllEntries() {
    // The order matches AfterAll (0 kAfterAllNothing, 1 kAfterAllShutDown), so a list position can
    // be passed to Conclude as it is.
    return {QCoreApplication::translate("batch", "Do nothing"), QCoreApplication::translate("batch", "Shut down computer")};
}

QString FailureSummary(const Outcome& outcome) {
    // The heading counts failures against the run list's length: 2 failures of 5 tasks give "2 of
    // 5 files could not be converted:", then a blank line and one "source: reason" line per
    // failure.
    QString text = QCoreApplication::translate("batch", "%1 of %2 files could not be converted:\n")
                       .arg(outcome.failures.size())
                       .arg(outcome.total);
    for (const TaskFailure& f : outcome.failures)
        text += QStringLiteral("\n%1: %2").arg(f.source, f.reason);
    return text;
}

QString RenamedSummary(const Outcome& outcome) {
    // Empty when nothing was renamed, so callers can always append the result.
    if (outcome.renamed.empty())
        return {};
    QString text = QCoreApplication::translate("batch", "\n\nThese files were given new names, so that no output of "
                                  "this batch replaced another:");
    for (const Renamed& r : outcome.renamed)
        text += QStringLiteral("\n%1 \u2192 %2")
                    .arg(QFileInfo(r.wanted).fileName(), QFileInfo(r.given).fileName());
    return text;
}

// Said after a batch whose outputs were all decoded back and checked.
QString CheckedSummary(const Outcome& outcome) {
    // Written means not failed: a total of 5 with 1 failure gives 4.
    const int written = outcome.total - static_cast<int>(outcome.failures.size());
    if (outcome.checked <= 0)
        return {};
    // Equal counts mean every written file passed its check; otherwise the number is given, e.g.
    // "3 of the files" when 3 of 4 were checked.
    if (outcome.checked == written)
        return QCoreApplication::translate("batch", "\n\nEvery file was decoded back and checked.");
    return QCoreApplication::translate("batch", "\n\n%1 of the files were decoded back and checked.")
        .arg(outcome.checked);
}

QString KeepSummary(const Outcome& outcome) {
    // An empty return means the list could not be kept, and Conclude then leaves out the "kept in"
    // line.
    const QString path = platform::StateDir() + QStringLiteral("/last-batch.txt");
    QSaveFile file(path);
    const QByteArray text = FailureSummary(outcome).toUtf8() + '\n';
    // An open failure, a short write or a failed commit all give up; QSaveFile replaces
    // last-batch.txt only on a successful commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return {};
    return path;
}

void Conclude(int afterAll, const QString& outputFolder, const Outcome& outcome) {
    const int written = outcome.total - static_cast<int>(outcome.failures.size());
    // With shut-down chosen and no failures, the machine powers off at once and no message is
    // shown.
    if (afterAll == kAfterAllShutDown) {
        if (!outcome.failures.empty()) {
            // The failures are seen before the machine goes down, and kept.
            const QString kept = KeepSummary(outcome);
            QString text = FailureSummary(outcome);
            if (!kept.isEmpty())
                text += QCoreApplication::translate("batch", "\n\nThis list is kept in %1.").arg(kept);
            text += QCoreApplication::translate("batch", "\n\nThe computer will shut down. Press Cancel to keep it "
                                   "running.");
            // Any answer other than IDOK returns before PowerOff, so the machine keeps running.
            if (platform::messages().ShowCountdown(text, QCoreApplication::translate("batch", "Conversion errors"),
                                                   platform::Icon::Warning,
                                                   kShutDownDelaySeconds) != platform::IDOK)
                return;
        }
        platform::system().PowerOff();
        return;
    }
    if (outcome.failures.empty()) {
        platform::messages().Show(
            QCoreApplication::translate("batch", "Conversion has been finished successfully! Programme will open the "
                           "output folder for you to browse the converted files.") +
                CheckedSummary(outcome) + RenamedSummary(outcome),
            QCoreApplication::translate("batch", "Congratulation"), platform::Icon::Information);
    } else {
        QString text = FailureSummary(outcome) + CheckedSummary(outcome) + RenamedSummary(outcome);
        // The folder is worth opening only when something was written there.
        text += written > 0 ? QCoreApplication::translate("batch", "\n\nProgramme will open the output folder for you "
                                             "to browse the converted files.")
                            : QCoreApplication::translate("batch", "\n\nNo file was converted.");
        platform::messages().Show(text, QCoreApplication::translate("batch", "Conversion errors"),
                                  platform::Icon::Warning);
        // Nothing was written, so the output folder is not opened.
        if (written <= 0)
            return;
    }
    platform::shell().Open(outputFolder);
}

void ShowCancelled() {
    platform::messages().Show(QCoreApplication::translate("batch", "You have cancelled the conversion process by force!"),
                              QCoreApplication::translate("batch", "Message"), platform::Icon::Information);
}

QString WithReason(const QString& text, const QString& reason) {
    // An empty reason leaves text unchanged; otherwise the reason follows on its own line.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

void BatchRun::Cancel() {
    // Only a flag: tasks under way go on, and EndOfTask finishes the run as cancelled once the
    // last active one ends.
    if (running_)
        cancelRequested_ = true;
}

void BatchRun::Begin(int count, const QString& outputFolder, const QStringList& sources) {
    // Maps run index i to table slot i, so SlotOf(i) returns i.
    QList<int> taskSlots;
    for (int i = 0; i < count; ++i)
        taskSlots << i;
    Begin(taskSlots, outputFolder, sources);
}

void BatchRun::Begin(const QList<int>& taskSlots, const QString& outputFolder,
                     const QStringList& sources) {
    // Raised first, so an end that FailTask queued in an earlier run finds a different generation
    // and does nothing.
    ++generation_;
    slots_ = taskSlots;
    count_ = static_cast<int>(taskSlots.size());
    current_ = 0;
    next_ = 0;
    finished_ = 0;
    active_.clear();
    // Each per-task vector is sized to count_, which keeps index access valid for indices 0 to
    // count_-1.
    measured_.assign(count_, 0);
    busy_.assign(count_, 0);
    failed_.assign(count_, 0);
    reasons_.assign(count_, QString());
    outputs_.assign(count_, QString());
    checked_.assign(count_, 0);
    cancelRequested_ = false;
    outputFolder_ = outputFolder;
    outcome_ = Outcome{};
    outcome_.total = count_;
    sources_.Clear();
    claimed_.clear();
    for (const QString& s : sources)
        sources_.Add(s);
    running_ = true;
    // The inhibition lasts while noSleep_ holds it; Finish resets the pointer to release it.
    noSleep_ = platform::system().Inhibit(QStringLiteral("sleep:idle"), QStringLiteral("Quintrel"),
                                          BusyReason());
    emit RunStarted(slots_);
    // An empty run list still emits RunStarted, then a single Finished that is not cancelled.
    if (count_ == 0) {
        Finish(false);
        return;
    }
    StartMore();
}

void BatchRun::StartMore() {
    const quint64 run = generation_;
    // Starts tasks in run order until concurrency_ are active: with concurrency 3 and 5 tasks,
    // tasks 0 to 2 start here, and 3 and 4 start from later EndOfTask calls.
    while (running_ && run == generation_ && !cancelRequested_ && next_ < count_ &&
           active_.size() < concurrency_) {
        const int index = next_++;
        current_ = index;
        active_ << index;
        emit TaskStarted(index, count_);
        SendProgress();
        // A handler may have ended the run, or this task, in the meantime.
        if (running_ && run == generation_ && active_.contains(index))
            StartTask(index);
    }
}

QString BatchRun::ClaimOutput(const QString& wanted) {
    // One file by its cleaned path: "a//b.MP3" and "a/b.MP3" are the same.
    const auto key = [](const QString& path) { return QDir::cleanPath(path); };
    QString given = wanted;
    // Trace: "/o/a.mp3" already claimed gives slash 2 and dot 4, then tries "/o/a (2).mp3", and
    // "/o/a (3).mp3" if that is taken too.
    if (claimed_.contains(key(wanted))) {
        const int slash = wanted.lastIndexOf(QLatin1Char('/'));
        int dot = wanted.lastIndexOf(QLatin1Char('.'));
        // A dot before the last slash belongs to a folder, as in "/o.d/a", so the number goes at
        // the end: "/o.d/a (2)".
        if (dot <= slash)
            dot = static_cast<int>(wanted.size());
        for (int n = 2; claimed_.contains(key(given)); ++n)
            given = wanted.left(dot) + QStringLiteral(" (%1)").arg(n) + wanted.mid(dot);
        outcome_.renamed.push_back({wanted, given});
    }
    claimed_.insert(key(given));
    // The name is stored against current_, the task started last, not against a task index passed
    // in.
    if (current_ >= 0 && current_ < count_)
        outputs_[current_] = given;
    return given;
}

void BatchRun::CleanUpTask(int) {
    CleanUp();
}

void BatchRun::FailTask(int index, const QString& reason) {
    // A task that is not active, or that has already failed, is ignored, so each task adds at most
    // one entry to failures.
    if (!running_ || !active_.contains(index) || failed_[index])
        return;
    outcome_.failures.push_back({SourceOf(index), reason});
    failed_[index] = 1;
    reasons_[index] = reason;
    CleanUpTask(index);
    const quint64 run = generation_;
    // Queued, so EndOfTask runs from the event loop instead of inside the failing step, and a
    // chain of tasks that fail at once cannot deepen the stack.
    QMetaObject::invokeMethod(
        this,
        [this, run, index] {
            if (run == generation_)
                EndOfTask(index);
        },
        Qt::QueuedConnection);
}

void BatchRun::EndOfTask(int index) {
    // removeOne fails when the task has already ended or the run has cleared active_, so each task
    // is counted once.
    if (!running_ || !active_.removeOne(index))
        return;
    const bool ok = !failed_[index];
    ++finished_;
    const quint64 run = generation_;
    if (!ok)
        emit TaskFailed(index, reasons_[index]);
    emit TaskFinished(index, ok);
    if (!running_ || run != generation_)
        return; // a handler ended the run
    // While a cancel is pending no task starts, and the run finishes cancelled only when the last
    // active task has ended.
    if (cancelRequested_) {
        if (active_.isEmpty()) {
            cancelRequested_ = false;
            Finish(true);
        }
        return;
    }
    StartMore();
    if (!running_ || run != generation_)
        return;
    // No task is running and none is left to start, so the run ends without a cancel.
    if (active_.isEmpty() && next_ >= count_) {
        Finish(false);
        return;
    }
    SendProgress();
}

void BatchRun::ReportProgress(int index, int percent) {
    if (!running_ || !active_.contains(index))
        return;
    // A negative percent marks the task busy and keeps its last measure; other values clear busy
    // and are capped, so 130 becomes 100.
    busy_[index] = percent < 0;
    if (percent >= 0)
        measured_[index] = std::min(percent, 100);
    emit TaskProgress(index, percent);
    SendProgress();
}

void BatchRun::MarkChecked(int index) {
    // Each task counts at most once toward outcome_.checked.
    if (!running_ || index < 0 || index >= count_ || checked_[index])
        return;
    checked_[index] = 1;
    ++outcome_.checked;
}

void BatchRun::MarkCheckFailed(int index) {
    if (running_ && index >= 0 && index < count_)
        checked_[index] = 2;
}

void BatchRun::SendProgress() {
    // Trace: finished_ 2 and active tasks at 40 and 60 give done = 2 + 0.4 + 0.6 = 3.0 and percent
    // = 100 / 2 = 50.
    double done = finished_;
    int sum = 0;
    // Starts true only when some task is active, so an empty active list never reports -1.
    bool allBusy = !active_.isEmpty();
    for (int index : active_) {
        sum += measured_[index];
        done += measured_[index] / 100.0;
        allBusy = allBusy && busy_[index];
    }
    // The integer mean truncates: 33 and 34 give 33.
    const int percent = active_.isEmpty() ? 0 : sum / static_cast<int>(active_.size());
    emit Progress(allBusy ? -1 : percent, done);
}

void BatchRun::Abandon() {
    if (!running_)
        return;
    // The request is cleared so that the run ends now, without waiting for active tasks.
    cancelRequested_ = false;
    Finish(true);
}

void BatchRun::Finish(bool cancelled) {
    // Cleared before CleanUp and the signal, so a late EndOfTask, FailTask or ReportProgress
    // returns early.
    running_ = false;
    active_.clear();
    noSleep_.reset();
    CleanUp();
    outcome_.cancelled = cancelled;
    emit Finished(outcome_);
}

} // namespace batch
