#include "platform/session/SessionServices.h"
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Services.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>

namespace platform {

namespace {

// A logind inhibitor lock: held as long as its file descriptor is open.
class LogindInhibition final : public Inhibition {
public:
    explicit LogindInhibition(int fd) : fd_(fd) {}
    ~LogindInhibition() override { ::close(fd_); }

private:
    int fd_;
};

class LogindSystem final : public System {
public:
    std::unique_ptr<Inhibition> Inhibit(const QString& what, const QString& who,
                                        const QString& why) override {
        QDBusInterface logind(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
        if (!logind.isValid())
            return nullptr;
        QDBusReply<QDBusUnixFileDescriptor> reply =
            logind.call(QStringLiteral("Inhibit"), what, who, why, QStringLiteral("block"));
        if (!reply.isValid() || !reply.value().isValid())
            return nullptr;
        // The reply's descriptor closes with it: keep a copy of our own.
        const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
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
        QDBusMessage reply = logind.call(QStringLiteral("PowerOff"), false);
        return reply.type() != QDBusMessage::ErrorMessage;
    }
};

} // namespace

void InstallSessionServices() {
    static LogindSystem system;
    Install(&system);
}

} // namespace platform
