#include "BatchRun.h"

#include "Services.h"

namespace batch {

QStringList AfterAllEntries() {
    return {QStringLiteral("Do nothing"), QStringLiteral("Shut down computer")};
}

void Conclude(int afterAll, const QString& outputFolder, const Outcome& outcome) {
    if (afterAll == kAfterAllShutDown) {
        platform::system().PowerOff();
        return;
    }
    if (outcome.failures.empty()) {
        platform::messages().Show(
            QStringLiteral("Conversion has been finished successfully! Programme will open the "
                           "output folder for you to browse the converted files."),
            QStringLiteral("Congratulation"), platform::Icon::Information);
    } else {
        QString text = QStringLiteral("%1 of %2 files could not be converted:\n")
                           .arg(outcome.failures.size())
                           .arg(outcome.total);
        for (const TaskFailure& f : outcome.failures)
            text += QStringLiteral("\n%1: %2").arg(f.source, f.reason);
        text += QStringLiteral("\n\nProgramme will open the output folder for you to browse the "
                               "converted files.");
        platform::messages().Show(text, QStringLiteral("Conversion errors"),
                                  platform::Icon::Warning);
    }
    platform::shell().Open(outputFolder);
}

void ShowCancelled() {
    platform::messages().Show(QStringLiteral("You have cancelled the conversion process by force!"),
                              QStringLiteral("Message"), platform::Icon::Information);
}

void BatchRun::Cancel() {
    if (running_)
        cancelRequested_ = true;
}

void BatchRun::Begin(int count, const QString& outputFolder, const QStringList& sources) {
    count_ = count;
    current_ = 0;
    cancelRequested_ = false;
    currentFailed_ = false;
    outputFolder_ = outputFolder;
    outcome_ = Outcome{};
    outcome_.total = count;
    sources_.Clear();
    for (const QString& s : sources)
        sources_.Add(s);
    running_ = true;
    if (count_ == 0) {
        Finish(false);
        return;
    }
    emit TaskStarted(current_, count_);
    StartTask(current_);
}

void BatchRun::FailTask(const QString& reason) {
    outcome_.failures.push_back({SourceOf(current_), reason});
    currentFailed_ = true;
    CleanUp();
    QMetaObject::invokeMethod(
        this, [this] { EndOfTask(); }, Qt::QueuedConnection);
}

void BatchRun::EndOfTask() {
    if (!running_)
        return;
    const bool ok = !currentFailed_;
    currentFailed_ = false;
    emit TaskFinished(current_, ok);
    if (cancelRequested_) {
        cancelRequested_ = false;
        Finish(true);
        return;
    }
    ++current_;
    if (current_ < count_) {
        emit TaskStarted(current_, count_);
        StartTask(current_);
        return;
    }
    Finish(false);
}

void BatchRun::Abandon() {
    if (!running_)
        return;
    cancelRequested_ = false;
    Finish(true);
}

void BatchRun::Finish(bool cancelled) {
    running_ = false;
    CleanUp();
    outcome_.cancelled = cancelled;
    emit Finished(outcome_);
}

} // namespace batch
