#include "BatchRun.h"

#include "Paths.h"
#include "Services.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace batch {

QStringList AfterAllEntries() {
    return {QStringLiteral("Do nothing"), QStringLiteral("Shut down computer")};
}

QString FailureSummary(const Outcome& outcome) {
    QString text = QStringLiteral("%1 of %2 files could not be converted:\n")
                       .arg(outcome.failures.size())
                       .arg(outcome.total);
    for (const TaskFailure& f : outcome.failures)
        text += QStringLiteral("\n%1: %2").arg(f.source, f.reason);
    return text;
}

QString RenamedSummary(const Outcome& outcome) {
    if (outcome.renamed.empty())
        return {};
    QString text = QStringLiteral("\n\nThese files were given new names, so that no output of "
                                  "this batch replaced another:");
    for (const Renamed& r : outcome.renamed)
        text += QStringLiteral("\n%1 \u2192 %2")
                    .arg(QFileInfo(r.wanted).fileName(), QFileInfo(r.given).fileName());
    return text;
}

QString KeepSummary(const Outcome& outcome) {
    const QString path = platform::StateDir() + QStringLiteral("/last-batch.txt");
    QSaveFile file(path);
    const QByteArray text = FailureSummary(outcome).toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return {};
    return path;
}

void Conclude(int afterAll, const QString& outputFolder, const Outcome& outcome) {
    const int written = outcome.total - static_cast<int>(outcome.failures.size());
    if (afterAll == kAfterAllShutDown) {
        if (!outcome.failures.empty()) {
            // The failures are seen before the machine goes down, and kept.
            const QString kept = KeepSummary(outcome);
            QString text = FailureSummary(outcome);
            if (!kept.isEmpty())
                text += QStringLiteral("\n\nThis list is kept in %1.").arg(kept);
            text += QStringLiteral("\n\nThe computer will shut down. Press Cancel to keep it "
                                   "running.");
            if (platform::messages().ShowCountdown(text, QStringLiteral("Conversion errors"),
                                                   platform::Icon::Warning,
                                                   kShutDownDelaySeconds) != platform::IDOK)
                return;
        }
        platform::system().PowerOff();
        return;
    }
    if (outcome.failures.empty()) {
        platform::messages().Show(
            QStringLiteral("Conversion has been finished successfully! Programme will open the "
                           "output folder for you to browse the converted files.") +
                RenamedSummary(outcome),
            QStringLiteral("Congratulation"), platform::Icon::Information);
    } else {
        QString text = FailureSummary(outcome) + RenamedSummary(outcome);
        // The folder is worth opening only when something was written there.
        text += written > 0 ? QStringLiteral("\n\nProgramme will open the output folder for you "
                                             "to browse the converted files.")
                            : QStringLiteral("\n\nNo file was converted.");
        platform::messages().Show(text, QStringLiteral("Conversion errors"),
                                  platform::Icon::Warning);
        if (written <= 0)
            return;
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
    QList<int> taskSlots;
    for (int i = 0; i < count; ++i)
        taskSlots << i;
    Begin(taskSlots, outputFolder, sources);
}

void BatchRun::Begin(const QList<int>& taskSlots, const QString& outputFolder,
                     const QStringList& sources) {
    slots_ = taskSlots;
    count_ = static_cast<int>(taskSlots.size());
    current_ = 0;
    cancelRequested_ = false;
    currentFailed_ = false;
    outputFolder_ = outputFolder;
    outcome_ = Outcome{};
    outcome_.total = count_;
    sources_.Clear();
    claimed_.clear();
    for (const QString& s : sources)
        sources_.Add(s);
    running_ = true;
    noSleep_ = platform::system().Inhibit(QStringLiteral("sleep:idle"), QStringLiteral("Quintrel"),
                                          QStringLiteral("Converting files"));
    emit RunStarted(slots_);
    if (count_ == 0) {
        Finish(false);
        return;
    }
    emit TaskStarted(current_, count_);
    StartTask(current_);
}

QString BatchRun::ClaimOutput(const QString& wanted) {
    // One file by its cleaned path: "a//b.MP3" and "a/b.MP3" are the same.
    const auto key = [](const QString& path) { return QDir::cleanPath(path); };
    QString given = wanted;
    if (claimed_.contains(key(wanted))) {
        const int slash = wanted.lastIndexOf(QLatin1Char('/'));
        int dot = wanted.lastIndexOf(QLatin1Char('.'));
        if (dot <= slash)
            dot = static_cast<int>(wanted.size());
        for (int n = 2; claimed_.contains(key(given)); ++n)
            given = wanted.left(dot) + QStringLiteral(" (%1)").arg(n) + wanted.mid(dot);
        outcome_.renamed.push_back({wanted, given});
    }
    claimed_.insert(key(given));
    return given;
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
    if (!ok && !outcome_.failures.empty())
        emit TaskFailed(current_, outcome_.failures.back().reason);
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
    noSleep_.reset();
    CleanUp();
    outcome_.cancelled = cancelled;
    emit Finished(outcome_);
}

} // namespace batch
