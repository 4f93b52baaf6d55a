// The program as the desktop starts it: help and version without a display,
// files on its command line listed, a second start handing its file over the
// session bus to the first, which lists it, while the second ends at once.

#include "platform/About.h"
#include "platform/widgets/CAboutDlg.h"
#include "platform/widgets/DialogRunner.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/PrivateBus.h"
#include "update/CUpdatePage.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Removes the display variables together with the platform override, so the child cannot open a
// window even if it tries.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// code stays -1 when the program timed out or did not exit normally; out and err hold its whole
// output.
struct Answer {
    int code = -1;
    QString out, err;
};

Answer RunQuintrel(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUINTREL_PROGRAM), args);
    Answer a;
    // A program that hangs is killed after 20 s and reported as code -1 with no output.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return a;
    }
    // A crash counts as -1 rather than as its exit code.
    a.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    a.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    a.err = QString::fromLocal8Bit(p.readAllStandardError());
    return a;
}

// Asks the running program over the bus for the sources in its task list. Until a program has
// taken the name the call fails, and the invalid reply becomes an empty list.
QStringList ListedSources(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.quintrel.Quintrel"), QStringLiteral("/org/quintrel/Quintrel/Tasks"),
        QStringLiteral("org.quintrel.Quintrel.Tasks"), QStringLiteral("Sources"));
    const QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, 5000);
    return reply.isValid() ? reply.value() : QStringList();
}

// Waits, without the event loop (the bus calls block), until sources
// matches or the time is up.
QStringList WaitForSources(const QDBusConnection& bus, qsizetype count) {
    QElapsedTimer t;
    t.start();
    QStringList sources;
    // Polls every 100 ms for up to 30 s and stops once at least count sources are listed. The last
    // list is returned even when it is short, so the expectation shows what had arrived.
    while (t.elapsed() < 30000) {
        sources = ListedSources(bus);
        if (sources.size() >= count)
            break;
        QThread::msleep(100);
    }
    return sources;
}

} // namespace

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    const QProcessEnvironment env = WithoutDisplay();
    struct Case {
        QStringList args;
        int code;
        QString inOut;
    } cases[] = {
        {{"--version"}, 0, QStringLiteral("quintrel ") + platform::ProgramVersion()},
        {{"-v"}, 0, QStringLiteral("GPL-3.0-or-later")},
        {{"--help"}, 0, QStringLiteral("Usage: quintrel [OPTION]... [FILE]...")},
        // Help wins wherever it stands, before the toolkit looks for a display.
        {{"song.ogg", "-h"}, 0, QStringLiteral("--version")},
    };
    // Each case is traced by its arguments, so a failure names the command line, and standard
    // error is printed beside a wrong code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Answer a = RunQuintrel(c.args, env);
        EXPECT_EQ(a.code, c.code) << a.err.toStdString();
        EXPECT_TRUE(a.out.contains(c.inOut)) << a.out.toStdString();
    }
}

TEST(CommandLine, TheUsersLanguageIsSpoken) {
    // The German translation is built into the program and chosen by the
    // locale; an unknown language falls back to the English source texts.
    struct Case {
        const char* lang;
        QString expected;
    } cases[] = {
        {"de_DE.UTF-8", QStringLiteral("Aufruf: quintrel [OPTION]... [DATEI]...")},
        {"de_AT.UTF-8", QStringLiteral("Aufruf: quintrel")},
        {"C.UTF-8", QStringLiteral("Usage: quintrel")},
        {"xx_YY.UTF-8", QStringLiteral("Usage: quintrel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // All locale variables are removed and only LC_ALL is set, so neither the user's own
        // settings nor LANGUAGE can choose another language. de_AT shows that a region without a
        // translation of its own still gets German.
        QProcessEnvironment env = WithoutDisplay();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.lang));
        const Answer a = RunQuintrel({QStringLiteral("--help")}, env);
        EXPECT_EQ(a.code, 0);
        EXPECT_TRUE(a.out.contains(c.expected)) << a.out.toStdString();
    }
}

TEST(CommandLine, AnUnknownOptionIsRefusedWithStatusTwo) {
    // The offscreen platform lets the program start without a screen. A fresh configuration folder
    // keeps it away from the user's settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QTemporaryDir config;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const Answer a = RunQuintrel({QStringLiteral("--frobnicate")}, env);
    EXPECT_EQ(a.code, 2);
    EXPECT_TRUE(a.err.contains(QStringLiteral("unknown option: --frobnicate")))
        << a.err.toStdString();
}

TEST(OpenFiles, CommandLineFilesAreListedAndASecondStartHandsItsFileOver) {
    // A private bus keeps the test apart from the desktop's own session. Without dbus-daemon the
    // test is skipped rather than failed.
    testing_support::PrivateBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon could be started for a private session bus";
    QDBusConnection test = bus.Connection();
    ASSERT_TRUE(test.isConnected());

    QTemporaryDir work, other, config;
    const QString a = work.filePath(QStringLiteral("a.wav"));
    const QString b = work.filePath(QStringLiteral("b.wav"));
    const QString c = other.filePath(QStringLiteral("c.wav"));
    for (const QString& f : {a, b, c})
        audiotest::MakeTone(f, 1.0);

    // Both programs get the same environment: the private bus, the empty configuration folder and
    // the offscreen platform. This lets the second start find the first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUINTREL_HEADLESS"), QStringLiteral("1"));

    QProcess first;
    first.setProcessEnvironment(env);
    // Relative names are taken from the folder the program starts in.
    first.setWorkingDirectory(work.path());
    // One name is relative and one absolute; both must come back absolute and in command-line
    // order.
    first.start(QStringLiteral(QUINTREL_PROGRAM), {QStringLiteral("a.wav"), b});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QStringList listed = WaitForSources(test, 2);
    EXPECT_EQ(listed, (QStringList{a, b})) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    // c lies in another folder, and the second start has no working folder set, so c is passed as
    // an absolute path.
    second.start(QStringLiteral(QUINTREL_PROGRAM), {c});
    // The second must exit with status 0 and print no refusal text. With a bus it hands its file
    // over instead of being refused as in InstanceTest.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray secondErr = second.readAllStandardError();
    EXPECT_FALSE(secondErr.contains("Another Quintrel Programme is running now!"))
        << secondErr.constData();

    // The handed-over file is appended after the first program's own two.
    EXPECT_EQ(WaitForSources(test, 3), (QStringList{a, b, c}))
        << first.readAllStandardError().toStdString();
    // The first program must still be running after the handover.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

TEST(AboutBox, ShowsTheVersionLicenceAndCredits) {
    CUpdatePage page;
    auto* about = page.findChild<QPushButton*>(QStringLiteral("about"));
    ASSERT_TRUE(about);
    QString shown;
    // The runner stands in for running any dialog. It copies the About box's text and answers
    // Accepted without showing anything, so the click returns at once.
    platform::InstallDialogRunner([&](QDialog& d) {
        if (auto* box = qobject_cast<CAboutDlg*>(&d))
            shown = box->Text();
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(about, Qt::LeftButton);
    // The runner is removed again, so it applies only to this one click.
    platform::InstallDialogRunner({});
    EXPECT_TRUE(shown.contains(platform::ProgramVersion())) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("GPL-3.0-or-later")));
    EXPECT_TRUE(shown.contains(QStringLiteral("FFmpeg")));
    EXPECT_TRUE(shown.contains(QStringLiteral("libcdio")));
}
