#pragma once
// A control created by class id through the component registry and placed in
// a site its owner gives: the control's dispatch interface, an advised event
// sink, and taking it down again. Plain C++; platform::ControlHost adds a
// site over Qt's event loop.

#include "platform/automation/ComponentRegistry.h"
#include "platform/automation/Dispatch.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace automation {

class HostedControl {
public:
    // Receives the control's events on the thread the control fires them on.
    using EventHandler = std::function<void(DISPID, std::vector<Variant>&)>;

    HostedControl();
    ~HostedControl();
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    // Creates the control and places it in site (which must outlive it); the
    // handler gets its events. Returns the creation's HRESULT
    // (REGDB_E_CLASSNOTREG when it is not registered).
    HRESULT Create(const CLSID& clsid, ControlSite* site, EventHandler onEvent = {});
    // Removes the sink, tells the control it is being destroyed, releases it.
    void Release();

    bool IsCreated() const { return static_cast<bool>(dispatch_); }
    IDispatch* Dispatch() const { return dispatch_.Get(); }

    // Calls a method or reads or writes a property; args in declaration order.
    HRESULT Call(DISPID id, std::vector<Variant> args = {}, Variant* result = nullptr,
                 std::uint16_t flags = DISPATCH_METHOD);
    HRESULT Get(DISPID id, Variant* result, std::vector<Variant> args = {});
    HRESULT Put(DISPID id, Variant value);

private:
    class Sink;
    ComPtr<IDispatch> dispatch_;
    ComPtr<IControl> control_;
    ComPtr<IEventSource> events_;
    ComPtr<Sink> sink_;
    std::uint32_t cookie_ = 0;
};

} // namespace automation
