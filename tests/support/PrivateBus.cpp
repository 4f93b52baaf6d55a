/*
 * Starts a private dbus-daemon for the test and reads the bus address it prints; Connection()
 * joins it under one fixed connection name, which the destructor drops before killing the daemon.
 */
#include "tests/support/PrivateBus.h"

#include <QStandardPaths>

namespace testing_support {

namespace {
const QString kConnection = QStringLiteral("private-bus-test");
}

PrivateBus::PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000))
        return;
    // Waits up to about 10 s, 100 tries of 100 ms, for the address line; if none comes, address_
    // stays empty.
    for (int i = 0; i < 100 && !daemon_.canReadLine(); ++i)
        daemon_.waitForReadyRead(100);
    address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    QDBusConnection::disconnectFromBus(kConnection);
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connection() const {
    return QDBusConnection::connectToBus(address_, kConnection);
}

void PrivateBus::UseAsSessionBus() const {
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
}

} // namespace testing_support
