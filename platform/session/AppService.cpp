/*
 * Makes the program a single instance on the session bus. Register exports this object's
 * scriptable slots at kAppObjectPath and then claims kAppId. HandOver is the other side: it sends
 * Activate or Open, in the org.freedesktop.Application form, to whichever process owns kAppId,
 * with a short timeout. Incoming calls land in Activate, Open and ActivateAction, which turn them
 * into ActivateRequested and OpenRequested signals.
 */
#include "platform/session/AppService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QUrl>

namespace platform {

namespace {
// A second start waits this long for the first to answer; a hung first
// instance must not hold the second one up for the bus's default 25 s.
constexpr int kHandOverTimeoutMs = 5000;
} // namespace

AppService::AppService(QObject* parent) : QObject(parent) {}

AppService::~AppService() {
    // Nothing was claimed unless Register succeeded, and Register undoes its own partial work when
    // it fails.
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kAppObjectPath));
    bus.unregisterService(QString::fromLatin1(kAppId));
}

bool AppService::Register(QString* why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why)
            *why = QStringLiteral("no session bus: %1").arg(bus.lastError().message());
        return false;
    }
    // The object is exported before the name is claimed, so that once the name is owned, calls to
    // the path already find this object.
    if (!bus.registerObject(QString::fromLatin1(kAppObjectPath), this,
                            QDBusConnection::ExportScriptableSlots)) {
        if (why)
            *why = QStringLiteral("the object path is taken");
        return false;
    }
    // Not queued: a name we do not get now is held by another running copy.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromLatin1(kAppId),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        // Undone so that a process which lost the name does not keep exporting the path.
        bus.unregisterObject(QString::fromLatin1(kAppObjectPath));
        if (why)
            *why = reply.isValid() ? QStringLiteral("the name is held by another process")
                                   : reply.error().message();
        return false;
    }
    registered_ = true;
    return true;
}

bool AppService::HandOver(const QStringList& paths, QString* why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why)
            *why = QStringLiteral("no session bus");
        return false;
    }
    QDBusMessage call;
    if (paths.isEmpty()) {
        call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kAppId), QString::fromLatin1(kAppObjectPath),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
        // Activate takes only the platform-data dictionary, which is sent empty.
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const QString& p : paths)
            uris << QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
        call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kAppId), QString::fromLatin1(kAppObjectPath),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
        call << uris << QVariantMap();
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    // A timeout and an error reply both land here; only a proper reply counts as handed over.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (why)
            *why = reply.errorMessage();
        return false;
    }
    return true;
}

void AppService::Activate(const QVariantMap&) {
    emit ActivateRequested();
}

void AppService::Open(const QStringList& uris, const QVariantMap&) {
    QStringList paths;
    for (const QString& u : uris) {
        const QUrl url(u);
        // Only local files: a remote address has no path the pages can read.
        if (url.isLocalFile())
            paths << url.toLocalFile();
        else if (url.scheme().isEmpty() && u.startsWith(QLatin1Char('/')))
            paths << u;
    }
    // The window is asked to activate even when every URI was dropped; OpenRequested follows only
    // when at least one path is left.
    emit ActivateRequested();
    if (!paths.isEmpty())
        emit OpenRequested(paths);
}

// Every named action just activates; the action name and its parameters are ignored.
void AppService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
    emit ActivateRequested();
}

} // namespace platform
