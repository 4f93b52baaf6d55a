#pragma once
// The shape every control wrapper has: it speaks to a hosted control through
// typed calls, one wrapper method per dispatch identifier with fixed argument
// types. The wrapper is attached to the host (the host owns the control;
// a wrapper that hosts its control itself attaches to its own host). While
// the host holds no control, every call does nothing and answers its
// fallback.

#include "platform/automation/Caller.h"
#include "platform/automation/HostedControl.h"

namespace automation {

class ControlWrapper {
protected:
    ControlWrapper() = default;
    explicit ControlWrapper(HostedControl* host) : host_(host) {}
    ~ControlWrapper() = default;

    void SetHost(HostedControl* host) { host_ = host; }
    HostedControl* Host() const { return host_; }
    Caller Control() const { return Caller(host_ ? host_->Dispatch() : nullptr); }

private:
    HostedControl* host_ = nullptr;
};

} // namespace automation
