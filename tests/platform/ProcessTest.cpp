// Outside programs whose error output is watched: lines as progress
// displays write them, bounded, all delivered before the end is told, and a
// program that floods the pipe still ends and can still be stopped.

#include "platform/Services.h"
#include "tests/support/Wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

struct Watched {
    QList<QByteArray> lines;
    bool finished = false;
    int linesAtFinish = -1;
    std::unique_ptr<platform::Process> process;

    void Start(const QString& script) {
        process = platform::processes().StartWatched(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
            [this] {
                finished = true;
                linesAtFinish = int(lines.size());
            },
            [this](const QByteArray& line) { lines.append(line); });
    }
};

} // namespace

TEST(WatchedProcess, LinesEndAtNewlinesOrReturnsAreBoundedAndAllComeBeforeTheEnd) {
    Watched w;
    // Two progress updates ended by returns, an empty line, a line far over
    // the bound, and a last line with no ending at all.
    w.Start(QStringLiteral("printf '  1/10 (10%%)|\\r  2/10 (20%%)|\\r\\n\\n' >&2; "
                           "head -c 10000 /dev/zero | tr '\\0' x >&2; "
                           "printf '\\nlast' >&2; echo not-errors"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w.finished; }, 10000));
    EXPECT_TRUE(w.process->Succeeded());
    ASSERT_EQ(w.lines.size(), 4);
    EXPECT_EQ(w.lines[0], QByteArray("  1/10 (10%)|"));
    EXPECT_EQ(w.lines[1], QByteArray("  2/10 (20%)|"));
    EXPECT_EQ(w.lines[2], QByteArray(platform::Processes::kMaxErrorLine, 'x'));
    EXPECT_EQ(w.lines[3], QByteArray("last"));
    EXPECT_EQ(w.linesAtFinish, 4);
}

TEST(WatchedProcess, AFloodOfErrorsNeitherStallsTheProgramNorStopsItsEnd) {
    {
        Watched w; // 8 MB of errors, then a clean end
        w.Start(QStringLiteral("head -c 8000000 /dev/zero | tr '\\0' '\\r' >&2; exit 3"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w.finished; }, 20000));
        EXPECT_FALSE(w.process->Succeeded());
        EXPECT_EQ(w.process->ErrorText(), QStringLiteral("the program ended with exit code 3"));
        EXPECT_TRUE(w.lines.isEmpty()); // returns only: no text
    }
    {
        Watched w; // errors for ever, ended by Terminate while nobody reads
        w.Start(QStringLiteral("trap 'echo bye >&2; exit 0' TERM; "
                               "while :; do echo progress >&2; done"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !w.lines.isEmpty(); }, 10000));
        QElapsedTimer took;
        took.start();
        w.process->Terminate(2000);
        EXPECT_LT(took.elapsed(), 3000);
        EXPECT_FALSE(w.process->IsRunning());
    }
}

TEST(WatchedProcess, AProgramThatCannotStartSaysSoAndDeliversNothing) {
    Watched w;
    w.process = platform::processes().StartWatched(
        QStringLiteral("/nonexistent/encoder"), {}, [&] { w.finished = true; },
        [&](const QByteArray& line) { w.lines.append(line); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w.finished; }, 5000));
    EXPECT_FALSE(w.process->Succeeded());
    EXPECT_TRUE(
        w.process->ErrorText().startsWith(QStringLiteral("the program could not be started")));
    EXPECT_TRUE(w.lines.isEmpty());
}
