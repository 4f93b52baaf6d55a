/*
 * Carries out the System service over D-Bus. It uses logind on the system bus to take inhibitor
 * locks and power off, and the session bus to show desktop notifications and the launcher's
 * progress. InstallSessionServices passes a single function-local instance to Install, so the
 * service lives until the program exits. Each call builds its own proxy or message and keeps
 * nothing between calls, so a bus that appears or goes away later is seen on the next call.
 */
#include "platform/session/SessionServices.h"
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Services.h"
#include "platform/session/AppService.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>

namespace platform {

namespace {

// A logind inhibitor lock: held as long as its file descriptor is open.
class LogindInhibition final : public Inhibition {
public:
    // Takes ownership of a descriptor that is already duplicated; logind keeps the lock until the
    // destructor closes it.
    explicit LogindInhibition(int fd) : fd_(fd) {}
    ~LogindInhibition() override { ::close(fd_); }

private:
    int fd_;
};

class LogindSystem final : public System {
public:
    std::unique_ptr<Inhibition> Inhibit(const QString& what, const QString& who,
                                        const QString& why) override {
        // When logind cannot be reached, the proxy is invalid and the caller gets null, then runs
        // on without a lock.
        QDBusInterface logind(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
        if (!logind.isValid())
            return nullptr;
        // In "block" mode, logind holds back the operations listed in what until the returned
        // descriptor is closed.
        QDBusReply<QDBusUnixFileDescriptor> reply =
            logind.call(QStringLiteral("Inhibit"), what, who, why, QStringLiteral("block"));
        if (!reply.isValid() || !reply.value().isValid())
            return nullptr;
        // The reply's descriptor closes with it: keep a copy of our own.
        const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        // A failed duplicate also gives null, because the reply's own descriptor closes when the
        // reply goes.
        if (fd < 0)
            return nullptr;
        return std::make_unique<LogindInhibition>(fd);
    }
    bool PowerOff() override {
        // logind decides on policy (a password prompt is not allowed here:
        // the run is unattended); false interactive flag, nothing forced.
        QDBusInterface logind(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
        if (!logind.isValid())
            return false;
        // Any reply that is not an error counts as success; logind may still refuse later under
        // its own policy.
        QDBusMessage reply = logind.call(QStringLiteral("PowerOff"), false);
        return reply.type() != QDBusMessage::ErrorMessage;
    }
    void Notify(const QString& summary, const QString& body) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kAppId));
        // These are the arguments of the notification spec in order: app name, replaces-id 0 for a
        // new notification, the app id as icon, summary, body, no actions, hints, and -1 for the
        // server's default timeout.
        call << QStringLiteral("Quintrel") << uint(0) << QString::fromLatin1(kAppId) << summary
             << body << QStringList() << hints << int(-1);
        // Not waited for: a missing or slow notification service must not
        // hold the window up.
        bus.call(call, QDBus::NoBlock);
    }
    // Sent as a broadcast signal with no reply; fraction is clamped, so 1.3 is sent as 1.0 and
    // -0.2 as 0.0.
    void ShowProgress(double fraction, bool visible) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/quintrel/Quintrel/LauncherEntry"),
            QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        QVariantMap properties;
        properties.insert(QStringLiteral("progress"), std::clamp(fraction, 0.0, 1.0));
        properties.insert(QStringLiteral("progress-visible"), visible);
        // Launchers match the entry by this URI, which is built from kAppId plus ".desktop".
        signal << QStringLiteral("application://%1.desktop").arg(QString::fromLatin1(kAppId))
               << properties;
        bus.send(signal);
    }
};

} // namespace

void InstallSessionServices() {
    // Built on the first call; a second call installs the same object again.
    static LogindSystem system;
    Install(&system);
}

} // namespace platform
