/*
 * Hosts one control in a Qt-based site owned by the host and turns a failed creation into a
 * message naming the library file.
 */
#include "platform/ControlHost.h"

#include "platform/automation/ComponentRegistry.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {

ControlHost::ControlHost() : site_(std::make_unique<QtControlSite>()) {}

ControlHost::~ControlHost() {
    // The control goes before its site.
    Release();
}

automation::HRESULT ControlHost::Create(const automation::CLSID& clsid, EventHandler onEvent) {
    return HostedControl::Create(clsid, site_.get(), std::move(onEvent));
}

QString ControlHost::FailureText(const automation::CLSID& clsid, const QString& expectedLibrary,
                                 automation::HRESULT hr) {
    // A registered class supplies its own library path; otherwise the caller's expected file is
    // named.
    const auto entry = automation::ComponentRegistry().FindClass(clsid);
    const QString file = entry ? QFile::decodeName(entry->library.c_str()) : expectedLibrary;
    const QString reason =
        QString::fromLocal8Bit(automation::LoadFailure(QFile::encodeName(file).toStdString()));
    // An empty loader reason gives a generic text: the HRESULT as eight zero-padded hex digits, or
    // "not registered".
    if (reason.isEmpty())
        return entry ? QCoreApplication::translate(
                           "platform", "%1: the control could not be created (error 0x%2)")
                           .arg(file)
                           .arg(quint32(hr), 8, 16, QLatin1Char('0'))
                     : QCoreApplication::translate("platform", "%1: the control is not registered")
                           .arg(file);
    // The file is prefixed only when the loader's reason does not already mention it.
    return reason.contains(file) ? reason : file + QStringLiteral(": ") + reason;
}

} // namespace platform
