/*
 * Hosts one automation control through its interfaces. Create makes it by class id, advises a Sink
 * when the object is an IEventSource and a handler was given, and asks IControl, if offered, to
 * create itself in the site. Release takes these down in roughly reverse order, and Call, Get and
 * Put forward to IDispatch::Invoke. The Sink's handler is cleared under a mutex before unadvising,
 * so a thread still firing reaches an empty handler.
 */
#include "platform/automation/HostedControl.h"

#include <mutex>

namespace automation {

// The sink outlives nothing it points to: Release() disconnects it before the
// host goes, and a late event on another thread finds no handler.
class HostedControl::Sink final : public IDispatch {
    // Supplies AddRef/Release; the count starts at 1, which ComPtr::Attach in Create adopts
    // without adding another.
    AUTOMATION_REFCOUNTED
public:
    explicit Sink(EventHandler handler) : handler_(std::move(handler)) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Invoke(DISPID id, std::uint16_t, std::vector<Variant>& args, Variant*) override {
        // The handler is copied under the lock and called outside it, so a handler that leads to
        // Release, and so to Disconnect, does not deadlock on mutex_.
        EventHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler)
            handler(id, args);
        return S_OK;
    }
    void Disconnect() {
        std::lock_guard lock(mutex_);
        handler_ = nullptr;
    }

private:
    std::mutex mutex_;
    EventHandler handler_;
};

HostedControl::HostedControl() = default;

HostedControl::~HostedControl() {
    Release();
}

HRESULT HostedControl::Create(const CLSID& clsid, ControlSite* site, EventHandler onEvent) {
    // Drops any control made before, so Create can be called again on the same object.
    Release();
    ComPtr<IDispatch> dispatch;
    HRESULT hr = CreateInstance(clsid, IID_IDispatch, dispatch.PutVoid());
    if (Failed(hr))
        return hr;
    dispatch_ = dispatch;
    events_ = dispatch_.As<IEventSource>(IID_IEventSource);
    // The sink is advised before control_->Create, so events fired while the control sets itself
    // up can already reach the handler.
    if (events_ && onEvent) {
        sink_ = ComPtr<Sink>::Attach(new Sink(std::move(onEvent)));
        events_->Advise(sink_.Get(), &cookie_);
    }
    control_ = dispatch_.As<IControl>(IID_IControl);
    // A control without IControl is kept as a plain dispatch object, and Create still succeeds.
    if (control_) {
        hr = control_->Create(site);
        if (Failed(hr)) {
            Release();
            return hr;
        }
    }
    return S_OK;
}

void HostedControl::Release() {
    if (sink_)
        sink_->Disconnect();
    if (events_ && cookie_)
        events_->Unadvise(cookie_);
    cookie_ = 0;
    if (control_)
        control_->Destroy();
    sink_.Reset();
    events_.Reset();
    control_.Reset();
    dispatch_.Reset();
}

HRESULT HostedControl::Call(DISPID id, std::vector<Variant> args, Variant* result,
                            std::uint16_t flags) {
    if (!dispatch_)
        return E_UNEXPECTED;
    return dispatch_->Invoke(id, flags, args, result);
}

HRESULT HostedControl::Get(DISPID id, Variant* result, std::vector<Variant> args) {
    return Call(id, std::move(args), result, DISPATCH_PROPERTYGET);
}

HRESULT HostedControl::Put(DISPID id, Variant value) {
    return Call(id, {std::move(value)}, nullptr, DISPATCH_PROPERTYPUT);
}

} // namespace automation
