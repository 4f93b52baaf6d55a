// The run skeleton every conversion run shares, driven by a scripted run:
// the order of its reports, failures carried to the end, cancel at a step's
// end, and the closing messages.

#include "batch/BatchRun.h"
#include "tests/support/Recorders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testing_support::MessageRecorder;
using testing_support::ShellRecorder;
using testing_support::SystemRecorder;

// Each task ends a moment after it starts, as a real step does; a task whose
// script says "fail" fails with that reason.
class ScriptedRun : public batch::BatchRun {
public:
    QStringList sources;
    QStringList script; // per task: "" converts, anything else is the failure
    QStringList events;
    int cleanUps = 0;

    void Start(const QString& folder) {
        connect(this, &BatchRun::TaskStarted, this,
                [this](int i, int n) { events << QStringLiteral("start %1/%2").arg(i).arg(n); });
        connect(this, &BatchRun::TaskFinished, this, [this](int i, bool ok) {
            events << QStringLiteral("end %1 %2").arg(i).arg(ok ? "ok" : "failed");
        });
        connect(this, &BatchRun::Finished, this, [this](const batch::Outcome& o) {
            outcome = o;
            events << (o.cancelled ? QStringLiteral("cancelled") : QStringLiteral("finished"));
        });
        Begin(static_cast<int>(sources.size()), folder, sources);
    }
    batch::Outcome outcome;

protected:
    void StartTask(int index) override {
        QTimer::singleShot(1, this, [this, index] {
            if (script.value(index).isEmpty())
                EndOfTask();
            else
                FailTask(script[index]);
        });
    }
    void CleanUp() override { ++cleanUps; }

public:
    using BatchRun::ClaimOutput;
    QString SourceOf(int index) const override { return sources[index]; }
};

void WaitForEnd(const batch::BatchRun& run) {
    QElapsedTimer t;
    t.start();
    while (run.IsRunning() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(BatchRun, TasksRunInOrderAndFailuresReachTheEnd) {
    ScriptedRun run;
    run.sources = {"/a.wav", "/b.wav", "/c.wav"};
    run.script = {"", "the file cannot be read", ""};
    run.Start("/out");
    WaitForEnd(run);
    EXPECT_EQ(run.events, (QStringList{"start 0/3", "end 0 ok", "start 1/3", "end 1 failed",
                                       "start 2/3", "end 2 ok", "finished"}));
    ASSERT_EQ(run.outcome.failures.size(), 1u);
    EXPECT_EQ(run.outcome.failures[0].source, "/b.wav");
    EXPECT_EQ(run.outcome.failures[0].reason, "the file cannot be read");
    EXPECT_EQ(run.outcome.total, 3);
    EXPECT_FALSE(run.outcome.cancelled);
    EXPECT_GE(run.cleanUps, 1);
}

TEST(BatchRun, CancelTakesEffectWhenTheCurrentStepEnds) {
    ScriptedRun run;
    run.sources = {"/a.wav", "/b.wav", "/c.wav"};
    QObject::connect(&run, &batch::BatchRun::TaskStarted, &run, [&](int i) {
        if (i == 1) {
            run.Cancel();
            EXPECT_TRUE(run.CancelRequested());
        }
    });
    run.Start("/out");
    WaitForEnd(run);
    EXPECT_EQ(run.events,
              (QStringList{"start 0/3", "end 0 ok", "start 1/3", "end 1 ok", "cancelled"}));
    EXPECT_FALSE(run.CancelRequested());
    run.Cancel(); // nothing runs: nothing to cancel
    EXPECT_FALSE(run.CancelRequested());
}

// Tasks that end only when the test says so, several at once.
class HeldRun : public batch::BatchRun {
public:
    explicit HeldRun(int concurrency) { SetConcurrency(concurrency); }
    QStringList events;
    QString progress;        // the last Progress report
    QStringList failAtStart; // per task: a failure reported from StartTask

    void Start(int count) {
        connect(this, &BatchRun::TaskStarted, this,
                [this](int i) { events << QStringLiteral("start %1").arg(i); });
        connect(this, &BatchRun::TaskFailed, this, [this](int i, const QString& why) {
            events << QStringLiteral("failed %1: %2").arg(i).arg(why);
        });
        connect(this, &BatchRun::TaskFinished, this, [this](int i, bool ok) {
            events << QStringLiteral("end %1 %2").arg(i).arg(ok ? "ok" : "failed");
        });
        connect(this, &BatchRun::Progress, this, [this](int percent, double done) {
            progress = QStringLiteral("%1 %2").arg(percent).arg(done);
        });
        connect(this, &BatchRun::Finished, this, [this](const batch::Outcome& o) {
            events << (o.cancelled ? QStringLiteral("cancelled") : QStringLiteral("finished"));
        });
        QStringList sources;
        for (int i = 0; i < count; ++i)
            sources << QStringLiteral("/%1.wav").arg(i);
        names = sources;
        Begin(count, "/out", sources);
    }
    using BatchRun::EndOfTask;
    using BatchRun::FailTask;
    using BatchRun::ReportProgress;
    QStringList names;

protected:
    void StartTask(int index) override {
        if (!failAtStart.value(index).isEmpty())
            FailTask(index, failAtStart[index]);
    }
    QString SourceOf(int index) const override { return names[index]; }
};

TEST(BatchRun, SeveralTasksAtOnceStartInOrderAsOthersEnd) {
    HeldRun run(2);
    run.failAtStart = {"", "", "unreadable", "", ""};
    run.Start(5);
    EXPECT_EQ(run.events, (QStringList{"start 0", "start 1"}));
    EXPECT_EQ(run.RunningTasks(), (QList<int>{0, 1}));

    run.ReportProgress(0, 50);
    run.ReportProgress(1, -1); // busy: counted at its last measure
    EXPECT_EQ(run.progress, "25 0.5");
    run.ReportProgress(0, -1);
    EXPECT_EQ(run.progress, "-1 0.5") << "all running tasks busy";
    run.ReportProgress(3, 10); // not running: ignored
    EXPECT_EQ(run.progress, "-1 0.5");

    run.EndOfTask(1); // the second ends first; the third fails as it starts
    QCoreApplication::processEvents();
    EXPECT_EQ(run.events, (QStringList{"start 0", "start 1", "end 1 ok", "start 2",
                                       "failed 2: unreadable", "end 2 failed", "start 3"}));
    EXPECT_EQ(run.RunningTasks(), (QList<int>{0, 3}));
    run.EndOfTask(1); // ended already: nothing
    EXPECT_EQ(run.events.size(), 7);

    // A soft cancel lets both running tasks end, and starts nothing more.
    run.Cancel();
    run.EndOfTask(0);
    EXPECT_TRUE(run.IsRunning());
    run.EndOfTask(3);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(run.events.mid(7), (QStringList{"end 0 ok", "end 3 ok", "cancelled"}));
    ASSERT_EQ(run.LastOutcome().failures.size(), 1u);
    EXPECT_EQ(run.LastOutcome().failures[0].source, "/2.wav");
}

// A failure's end is queued; when a new run has begun by the time it
// arrives, it belongs to nothing and ends nothing.
TEST(BatchRun, AQueuedEndNeverReachesTheNextRun) {
    HeldRun run(2);
    run.Start(2);
    run.FailTask(0, "gone");
    run.Start(2); // as after an abort: the queued end is still on its way
    run.events.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(run.events.isEmpty()) << run.events.join(", ").toStdString();
    EXPECT_EQ(run.RunningTasks(), (QList<int>{0, 1}));
}

TEST(BatchRun, AnEmptyRunFinishesAtOnce) {
    ScriptedRun run;
    run.Start("/out");
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(run.events, QStringList{"finished"});
}

TEST(BatchRun, TheEndOfABatchSaysWhatHappened) {
    batch::Outcome clean;
    clean.total = 2;
    batch::Outcome failed = clean;
    failed.failures = {{"/in/b.wav", "the encoder failed: the program ended with exit code 3"}};
    {
        MessageRecorder messages;
        ShellRecorder shell;
        batch::Conclude(batch::kAfterAllNothing, "/out", clean);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Congratulation");
        EXPECT_EQ(messages.shown[0].icon, platform::Icon::Information);
        EXPECT_EQ(shell.opened, QStringList{"/out"});
    }
    {
        MessageRecorder messages;
        ShellRecorder shell;
        batch::Conclude(batch::kAfterAllNothing, "/out", failed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Conversion errors");
        EXPECT_TRUE(messages.shown[0].text.startsWith(
            "1 of 2 files could not be converted:\n\n/in/b.wav: the encoder failed"));
    }
    {
        MessageRecorder messages;
        ShellRecorder shell;
        SystemRecorder system;
        batch::Conclude(batch::kAfterAllShutDown, "/out", clean);
        EXPECT_EQ(system.powerOffs, 1);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(shell.opened.isEmpty());
    }
    {
        // Nothing was written: no folder to browse, and no promise of one.
        batch::Outcome none;
        none.total = 1;
        none.failures = {{"/in/a.wav", "the file cannot be read as audio"}};
        MessageRecorder messages;
        ShellRecorder shell;
        batch::Conclude(batch::kAfterAllNothing, "/out", none);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_FALSE(messages.shown[0].text.contains("open the output folder"));
        EXPECT_TRUE(messages.shown[0].text.endsWith("No file was converted."));
        EXPECT_TRUE(shell.opened.isEmpty());
    }
}

// With shut-down chosen, failures are shown (and kept) before the machine
// goes down, and the person may stop the shut-down there.
TEST(BatchRun, FailuresAreShownAndKeptBeforeAShutDown) {
    QTemporaryDir state;
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    batch::Outcome failed;
    failed.total = 2;
    failed.failures = {{"/in/b.wav", "the encoder failed"}};
    for (const int answer : {platform::IDCANCEL, platform::IDOK}) {
        SCOPED_TRACE(answer);
        MessageRecorder messages;
        ShellRecorder shell;
        SystemRecorder system;
        messages.Answer(answer);
        batch::Conclude(batch::kAfterAllShutDown, "/out", failed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].buttons, platform::Buttons::OkCancel);
        EXPECT_TRUE(messages.shown[0].text.contains("/in/b.wav: the encoder failed"));
        EXPECT_EQ(system.powerOffs, answer == platform::IDOK ? 1 : 0);
        EXPECT_TRUE(shell.opened.isEmpty());
        QFile kept(state.path() + "/Quintrel/last-batch.txt");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll().contains("1 of 2 files could not be converted"));
        EXPECT_TRUE(messages.shown[0].text.contains(kept.fileName()));
    }
    qputenv("XDG_STATE_HOME", old);
}

// Two tasks of one batch never write one name: the later gets " (2)", and
// the end message says so. The machine is kept awake while the run lasts.
TEST(BatchRun, OutputsOfABatchNeverReplaceEachOtherAndSleepWaits) {
    SystemRecorder system;
    ScriptedRun run;
    run.sources = {"/a/song.wav", "/b/song.wav", "/c/song.wav", "/c/other"};
    QStringList given;
    QObject::connect(&run, &batch::BatchRun::TaskStarted, &run, [&](int i) {
        given << run.ClaimOutput(i < 3 ? "/out//song.MP3" : "/out/other");
        if (i == 0) {
            EXPECT_EQ(system.held, 1);
        }
    });
    // A second claim of a name already given also moves on.
    run.Start("/out");
    WaitForEnd(run);
    EXPECT_EQ(given, (QStringList{"/out//song.MP3", "/out//song (2).MP3", "/out//song (3).MP3",
                                  "/out/other"}));
    ASSERT_EQ(run.outcome.renamed.size(), 2u);
    for (int i = 0; i < static_cast<int>(given.size()); ++i)
        EXPECT_EQ(run.OutputOf(i), given[i]) << "task " << i;
    EXPECT_EQ(run.OutputOf(static_cast<int>(given.size())), QString());
    EXPECT_EQ(system.held, 0) << "released at the end";
    ASSERT_EQ(system.inhibits.size(), 1u);
    EXPECT_EQ(system.inhibits[0].what, "sleep:idle");
    EXPECT_EQ(system.inhibits[0].who, "Quintrel");

    MessageRecorder messages;
    ShellRecorder shell;
    batch::Conclude(batch::kAfterAllNothing, "/out", run.outcome);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QString::fromUtf8("song.MP3 \u2192 song (2).MP3")))
        << messages.shown[0].text.toStdString();
}

} // namespace
