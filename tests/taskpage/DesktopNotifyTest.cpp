// The desktop learns of a batch: progress on the dock through the
// launcher-entry signal while it runs, and a notification at its end when
// the window is not the active one. Against a session bus of the test's own,
// with a small notification service and a signal watcher on it.

#include "audio/CAudioPage.h"
#include "platform/session/SessionServices.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/Recorders.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// What a notification daemon is asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app, summary, body, desktopEntry;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        shown.push_back(
            {app, summary, body, hints.value(QStringLiteral("desktop-entry")).toString()});
        return static_cast<uint>(shown.size());
    }
};

// The launcher-entry updates seen on the bus.
class DockWatcher : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString app;
        double progress;
        bool visible;
    };
    std::vector<Update> updates;

public slots:
    void OnUpdate(const QString& app, const QVariantMap& properties) {
        updates.push_back({app, properties.value(QStringLiteral("progress")).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }
};

} // namespace

TEST(DesktopNotify, ABatchEndingBehindAnotherWindowIsToldAndItsProgressShownOnTheDock) {
    audiotest::UseRealControl();
    testing_support::PrivateBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon could be started for a private session bus";
    // The program's session services use it.
    bus.UseAsSessionBus();
    QDBusConnection desktop = bus.Connection();
    ASSERT_TRUE(desktop.isConnected());
    FakeNotifications notifications;
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                       &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
    DockWatcher dock;
    ASSERT_TRUE(desktop.connect(QString(), QStringLiteral("/org/quintrel/Quintrel/LauncherEntry"),
                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                QStringLiteral("Update"), &dock,
                                SLOT(OnUpdate(QString, QVariantMap))));
    platform::InstallSessionServices();

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(out));
    for (const char* name : {"a.wav", "b.wav"}) {
        audiotest::MakeTone(dir.filePath(name), 1.0);
    }
    CAudioPage page;
    audiotest::AddFile(page, dir.filePath(QStringLiteral("a.wav")));
    audiotest::AddFile(page, dir.filePath(QStringLiteral("b.wav")));
    page.OutputEdit()->setText(out);
    page.show();
    // Another window has the focus: the user works elsewhere.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_FALSE(page.isActiveWindow());

    testing_support::MessageRecorder messages;
    page.StartButton()->click();
    ASSERT_TRUE(audiotest::WaitForRunEnd(page, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifications.shown.empty(); }, 10000));
    ASSERT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(notifications.shown[0].app, "Quintrel");
    EXPECT_EQ(notifications.shown[0].summary, "Conversion finished");
    EXPECT_EQ(notifications.shown[0].body, "2 file(s) converted.");
    EXPECT_EQ(notifications.shown[0].desktopEntry, "org.quintrel.Quintrel");

    // The dock: shown from 0 at the start, moving up, hidden at the end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !dock.updates.empty() && !dock.updates.back().visible; }, 10000));
    ASSERT_GE(dock.updates.size(), 2u);
    EXPECT_EQ(dock.updates.front().app, "application://org.quintrel.Quintrel.desktop");
    EXPECT_TRUE(dock.updates.front().visible);
    EXPECT_EQ(dock.updates.front().progress, 0.0);
    double last = 0;
    for (size_t i = 0; i + 1 < dock.updates.size(); ++i) {
        EXPECT_TRUE(dock.updates[i].visible) << i;
        EXPECT_GE(dock.updates[i].progress, last) << i;
        EXPECT_LE(dock.updates[i].progress, 1.0) << i;
        last = dock.updates[i].progress;
    }
    EXPECT_GE(last, 0.5); // the first file's end was shown
    EXPECT_FALSE(dock.updates.back().visible);

    // With the window in front, the user sees the end for themselves.
    notifications.shown.clear();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.StartButton()->click();
    ASSERT_TRUE(audiotest::WaitForRunEnd(page, 60000));
    QTest::qWait(500);
    EXPECT_TRUE(notifications.shown.empty());
}

#include "DesktopNotifyTest.moc"
