#include "SessionServices.h"

#include "Services.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>

namespace platform {

namespace {

class LogindSystem final : public System {
public:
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
