#pragma once
// A session bus of the test's own (dbus-daemon --session), ended with it, so
// tests that talk over D-Bus never touch the desktop's bus.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace testing_support {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when no daemon could be started (the test skips then).
    QString Address() const { return address_; }
    // The test's own connection to the bus: the desktop's side.
    QDBusConnection Connection() const;
    // Points this process's session bus at it, for code that connects to
    // the session bus itself; call before that code's first use of it.
    void UseAsSessionBus() const;

private:
    QProcess daemon_;
    QString address_;
};

} // namespace testing_support
