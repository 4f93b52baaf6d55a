#pragma once
// Hosting a control on a page or in a tool: a HostedControl whose site runs
// over Qt's event loop on the thread that creates the host (the
// user-interface thread). The control is taken down in the destructor.

#include "platform/QtControlSite.h"
#include "platform/automation/HostedControl.h"

#include <QString>

#include <memory>

namespace platform {

class ControlHost : public automation::HostedControl {
public:
    ControlHost();
    ~ControlHost();

    // Creates and places the control in this host's site; the handler gets
    // its events. Returns the creation's HRESULT (REGDB_E_CLASSNOTREG when it
    // is not registered).
    automation::HRESULT Create(const automation::CLSID& clsid, EventHandler onEvent = {});

    QtControlSite& Site() { return *site_; }

    // Why creating clsid failed with hr, for a person: the library file and
    // the loader's reason. The file is the registered one, or
    // expectedLibrary when the class was never registered.
    static QString FailureText(const automation::CLSID& clsid, const QString& expectedLibrary,
                               automation::HRESULT hr);

private:
    std::unique_ptr<QtControlSite> site_;
};

} // namespace platform
