/*
 * Implements the Variant's object constructors, its type tag and its coercions. Every conversion
 * to an integer, float or boolean goes through ToR8, which reads numbers, booleans and strings as
 * doubles; ToInteger then rounds and range-checks the result. ToStr formats each scalar kind
 * directly. Error and object values convert to nothing and give DISP_E_TYPEMISMATCH.
 */
#include "platform/automation/Variant.h"

#include "platform/automation/Dispatch.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace automation {

Variant Variant::Dispatch(IDispatch* d) {
    return Variant(Value(std::in_place_index<8>, DispatchRef{ComPtr<IUnknown>(d)}));
}

Variant Variant::Unknown(IUnknown* u) {
    return Variant(Value(std::in_place_index<9>, UnknownRef{ComPtr<IUnknown>(u)}));
}

VarType Variant::Type() const {
    // Indexed by the std::variant alternative, so this order must follow Value's: monostate, I2,
    // I4, R4, R8, bool, string, ErrorCode, DispatchRef, UnknownRef.
    static constexpr VarType kTypes[] = {VT_EMPTY, VT_I2,   VT_I4,    VT_R4,       VT_R8,
                                         VT_BOOL,  VT_BSTR, VT_ERROR, VT_DISPATCH, VT_UNKNOWN};
    return kTypes[value_.index()];
}

bool Variant::IsMissing() const {
    return value_.index() == 7 && std::get<7>(value_).code == DISP_E_PARAMNOTFOUND;
}

IDispatch* Variant::AsDispatch() const {
    // std::get throws std::bad_variant_access unless the value holds a DispatchRef.
    return static_cast<IDispatch*>(std::get<8>(value_).p.Get());
}

IUnknown* Variant::AsUnknown() const {
    // A dispatch value answers too, since it is stored as IUnknown; any kind other than the two
    // object kinds throws from std::get.
    if (value_.index() == 8)
        return std::get<8>(value_).p.Get();
    return std::get<9>(value_).p.Get();
}

namespace {

// Automation reads numbers from strings in full: surrounding blanks allowed,
// anything else is a type mismatch.
bool ParseNumber(const std::string& s, double& out) {
    // Example: " +12.5" followed by a tab trims to "+12.5", skips the sign and yields 12.5;
    // "12abc" fails because from_chars stops before the end.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    if (b == e)
        return false;
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over here.
    if (s[b] == '+')
        ++b;
    const auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e, out);
    return ec == std::errc() && ptr == s.data() + e;
}

template <class Int> HRESULT ToInteger(const Variant& v, Int& out) {
    double d = 0;
    HRESULT hr = v.ToR8(d);
    if (Failed(hr))
        return hr;
    // Rounds half to even, as automation does.
    d = std::nearbyint(d);
    // Written as a negated range test so that NaN, which fails every comparison, also gives
    // DISP_E_OVERFLOW; 40000 into std::int16_t overflows the same way.
    if (!(d >= std::numeric_limits<Int>::min() && d <= std::numeric_limits<Int>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<Int>(d);
    return S_OK;
}

} // namespace

HRESULT Variant::ToR8(double& out) const {
    switch (value_.index()) {
    case 0:
        out = 0;
        return S_OK;
    case 1:
        out = AsI2();
        return S_OK;
    case 2:
        out = AsI4();
        return S_OK;
    case 3:
        out = AsR4();
        return S_OK;
    case 4:
        out = AsR8();
        return S_OK;
    case 5:
        // Automation's true is -1 (VARIANT_TRUE), so converting Bool(true) with ToI4 gives -1.
        out = AsBool() ? -1 : 0;
        return S_OK;
    case 6:
        return ParseNumber(AsStr(), out) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT Variant::ToR4(float& out) const {
    double d = 0;
    HRESULT hr = ToR8(d);
    if (Succeeded(hr))
        out = static_cast<float>(d);
    return hr;
}

HRESULT Variant::ToI2(std::int16_t& out) const {
    return ToInteger(*this, out);
}
HRESULT Variant::ToI4(std::int32_t& out) const {
    return ToInteger(*this, out);
}

HRESULT Variant::ToBool(bool& out) const {
    if (value_.index() == 6) {
        const std::string& s = AsStr();
        // Only these three spellings count as words; any other string goes on to ParseNumber,
        // where "0" is false, "2" is true and "yes" is a type mismatch.
        if (s == "True" || s == "true" || s == "TRUE") {
            out = true;
            return S_OK;
        }
        if (s == "False" || s == "false" || s == "FALSE") {
            out = false;
            return S_OK;
        }
    }
    double d = 0;
    HRESULT hr = ToR8(d);
    if (Succeeded(hr))
        out = d != 0;
    return hr;
}

HRESULT Variant::ToStr(std::string& out) const {
    char buf[64];
    switch (value_.index()) {
    case 0:
        out.clear();
        return S_OK;
    case 1:
        out = std::to_string(AsI2());
        return S_OK;
    case 2:
        out = std::to_string(AsI4());
        return S_OK;
    case 3:
        // %.15g prints the double 0.1 as 0.1, where 17 digits would show 0.10000000000000001; %.7g
        // does the same for a float.
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(AsR4()));
        out = buf;
        return S_OK;
    case 4:
        std::snprintf(buf, sizeof buf, "%.15g", AsR8());
        out = buf;
        return S_OK;
    case 5:
        out = AsBool() ? "True" : "False";
        return S_OK;
    case 6:
        out = AsStr();
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace automation
