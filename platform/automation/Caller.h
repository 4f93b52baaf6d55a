#pragma once
// Typed calls on a dispatch interface: what a control's wrapper, and the list
// objects it hands out, are made of. Each wrapper method is then one line
// naming its dispatch identifier, its argument types and its result type.

#include "platform/automation/Dispatch.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace automation {

// A typed argument as a variant.
inline Variant ToVariant(const Variant& v) {
    return v;
}
inline Variant ToVariant(bool v) {
    return Variant::Bool(v);
}
inline Variant ToVariant(std::int16_t v) {
    return Variant::I2(v);
}
inline Variant ToVariant(std::int32_t v) {
    return Variant::I4(v);
}
inline Variant ToVariant(long v) {
    return Variant::I4(static_cast<std::int32_t>(v));
}
inline Variant ToVariant(float v) {
    return Variant::R4(v);
}
inline Variant ToVariant(double v) {
    return Variant::R8(v);
}
inline Variant ToVariant(const std::string& v) {
    return Variant::Str(v);
}

class Caller {
public:
    // target may be null: then every call does nothing and answers the
    // result type's fallback. The caller keeps target alive during a call.
    explicit Caller(IDispatch* target) : target_(target) {}

    // The raw call; the result stays empty when there is no target or the
    // call fails.
    Variant Invoke(DISPID member, std::uint16_t flags, std::vector<Variant> args = {}) const {
        Variant result;
        if (target_)
            target_->Invoke(member, flags, args, &result);
        return result;
    }

    // R is void, Variant, ComPtr<IDispatch> (an object result, null when the
    // result is no object) or a type Variant::As converts to (its fallback
    // when the result does not convert).
    template <class R = void, class... A> R Call(DISPID member, const A&... args) const {
        return Result<R>(Invoke(member, DISPATCH_METHOD, {ToVariant(args)...}));
    }
    template <class R, class... A> R Get(DISPID member, const A&... args) const {
        return Result<R>(Invoke(member, DISPATCH_PROPERTYGET, {ToVariant(args)...}));
    }
    // A member that is a property or a method answering a value, called with
    // both flags (the way collections' Count and Item-like members are read).
    template <class R, class... A> R Read(DISPID member, const A&... args) const {
        return Result<R>(
            Invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {ToVariant(args)...}));
    }
    template <class V> void Put(DISPID member, const V& value) const {
        Invoke(member, DISPATCH_PROPERTYPUT, {ToVariant(value)});
    }

private:
    template <class R> static R Result(const Variant& v) {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_same_v<R, Variant>)
            return v;
        else if constexpr (std::is_same_v<R, ComPtr<IDispatch>>)
            return ComPtr<IDispatch>(v.Type() == VT_DISPATCH ? v.AsDispatch() : nullptr);
        else
            return v.template As<R>();
    }

    IDispatch* target_;
};

} // namespace automation
