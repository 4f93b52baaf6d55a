#include "ControlHost.h"

namespace platform {

ControlHost::ControlHost() : site_(std::make_unique<QtControlSite>()) {}

ControlHost::~ControlHost() {
    // The control goes before its site.
    Release();
}

automation::HRESULT ControlHost::Create(const automation::CLSID& clsid, EventHandler onEvent) {
    return HostedControl::Create(clsid, site_.get(), std::move(onEvent));
}

} // namespace platform
