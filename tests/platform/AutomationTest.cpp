/*
 * Tests the automation layer from the bottom up. It covers Guid text, Variant coercion and
 * DispatchArgs lookup first. Then a test component is registered, created by CLSID and driven
 * through IDispatch, and finally the same component is hosted in platform::ControlHost. The event
 * checks need the calling thread to pump QCoreApplication::processEvents, because the events are
 * fired from the control's worker thread and must be delivered here; each wait gives up after five
 * seconds.
 */
#include "platform/ControlHost.h"
#include "platform/QtControlSite.h"
#include "platform/automation/ComponentRegistry.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/DispatchArgs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace automation;

TEST(Guid, ParsesAndPrintsItsTextForm) {
    constexpr Guid g = MakeGuid("{30b7a913-C86B-486F-9DB1-1D326E09EAD8}");
    // Hex digits are read in either case but always printed in upper case, and the printed form
    // parses back to the same value.
    EXPECT_EQ(g.ToString(), "{30B7A913-C86B-486F-9DB1-1D326E09EAD8}");
    EXPECT_EQ(Guid::Parse(g.ToString()), g);
    // Each rejected string breaks one rule: it is empty, lacks the closing brace, lacks braces and
    // dashes, uses a wrong separator, or has a non-hex digit.
    for (const char* bad :
         {"", "{30B7A913-C86B-486F-9DB1-1D326E09EAD8", "30B7A913C86B486F9DB11D326E09EAD8",
          "{30B7A913-C86B-486F-9DB1+1D326E09EAD8}", "{30B7A913-C86B-486F-9DB1-1D326E09EAG8}"})
        EXPECT_FALSE(Guid::Parse(bad)) << bad;
}

TEST(Variant, CoercesLikeAutomation) {
    struct Case {
        Variant v;
        HRESULT hr;
        std::int32_t i4;
    };
    // Doubles round to the nearest even value at halves (3.5 gives 4). Strings are trimmed but
    // must be wholly numeric. true becomes -1, and 3e10 is beyond int32. An empty Variant gives 0,
    // while Missing is a type mismatch.
    const Case cases[] = {
        {Variant::I2(-3), S_OK, -3},
        {Variant::R8(2.5), S_OK, 2}, // half to even
        {Variant::R8(3.5), S_OK, 4},
        {Variant::Str(" 17 "), S_OK, 17},
        {Variant::Str("3"), S_OK, 3},
        {Variant::Str("03x"), DISP_E_TYPEMISMATCH, 0},
        {Variant::Str(""), DISP_E_TYPEMISMATCH, 0},
        {Variant::Bool(true), S_OK, -1},
        {Variant::R8(3e10), DISP_E_OVERFLOW, 0},
        {Variant::Missing(), DISP_E_TYPEMISMATCH, 0},
        {Variant(), S_OK, 0},
    };
    for (const auto& c : cases) {
        std::int32_t out = 0;
        // The value is compared only for rows expected to succeed.
        EXPECT_EQ(c.v.ToI4(out), c.hr) << c.v.Type();
        if (c.hr == S_OK) {
            EXPECT_EQ(out, c.i4);
        }
    }
    std::int16_t s = 0;
    // 40000 is above the int16 maximum of 32767.
    EXPECT_EQ(Variant::I4(40000).ToI2(s), DISP_E_OVERFLOW);
    std::string text;
    EXPECT_EQ(Variant::R8(0.25).ToStr(text), S_OK);
    EXPECT_EQ(text, "0.25");
    EXPECT_TRUE(Variant::Missing().IsMissing());
    EXPECT_EQ(Variant::Missing().AsError(), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(static_cast<std::uint32_t>(DISP_E_PARAMNOTFOUND), 0x80020004u);
}

TEST(DispatchArgs, TrailingAndExplicitlyMissingArgumentsAreMissing) {
    std::vector<Variant> args{Variant::I2(5), Variant::Missing()};
    DispatchArgs a(args);
    std::int16_t v = 0;
    EXPECT_EQ(a.I2(0, v), S_OK);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(a.IsMissing(1));
    // Index 2 lies past the two given arguments and is treated like an explicit Missing. Reading
    // an index that is Missing or out of range, as with 1 or 7, returns DISP_E_PARAMNOTFOUND.
    EXPECT_TRUE(a.IsMissing(2));
    EXPECT_EQ(a.I2(1, v), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(a.I2(7, v), DISP_E_PARAMNOTFOUND);
}

namespace {

// An event sink that records what the control fires.
class RecordingSink final : public IDispatch {
    AUTOMATION_REFCOUNTED
public:
    // Answers only IUnknown and IDispatch, adding one reference on success; for any other IID it
    // clears *object and returns E_NOINTERFACE.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Records every fired DISPID with a copy of its arguments; the flags and the result pointer
    // are ignored.
    HRESULT Invoke(DISPID id, std::uint16_t, std::vector<Variant>& args, Variant*) override {
        events.push_back({id, args});
        return S_OK;
    }
    std::vector<std::pair<DISPID, std::vector<Variant>>> events;
};

constexpr CLSID CLSID_TestComponent = MakeGuid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

} // namespace

TEST(ComponentRegistry, ComponentRoundTrip) {
    // Registers itself into the registry of this test's configuration folder.
    HRESULT hr = E_FAIL;
    // The component must load, have its registration entry point called, and have that call report
    // S_OK through hr.
    ASSERT_EQ(RegisterServer(QUINTREL_TEST_COMPONENT, &hr), SelfRegistration::Called);
    ASSERT_EQ(hr, S_OK);

    // A registry read afterwards must list the CLSID with its ProgID, the canonical path of the
    // library and its type library written as a GUID plus a version.
    ComponentRegistry registry;
    auto entry = registry.FindClass(CLSID_TestComponent);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->progId, "QUINTREL.TestComponent.1");
    EXPECT_EQ(QString::fromStdString(entry->library),
              QFileInfo(QStringLiteral(QUINTREL_TEST_COMPONENT)).canonicalFilePath());
    EXPECT_EQ(entry->typeLib, "{1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9} 1.0");
    EXPECT_EQ(registry.FindProgId("QUINTREL.TestComponent.1"), CLSID_TestComponent);

    ComPtr<IDispatch> control;
    ASSERT_EQ(CreateInstance(CLSID_TestComponent, IID_IDispatch, control.PutVoid()), S_OK);

    // A missing optional argument arrives as DISP_E_PARAMNOTFOUND.
    for (auto args : {std::vector<Variant>{}, std::vector<Variant>{Variant::Missing()}}) {
        Variant result;
        ASSERT_EQ(control->Invoke(1, DISPATCH_METHOD, args, &result), S_OK);
        EXPECT_EQ(result.AsStr(), "missing");
    }
    // Method 1 returns its optional argument as text, so an empty list and an explicit Missing
    // both give "missing", and I2(12) gives "12".
    std::vector<Variant> given{Variant::I2(12)};
    Variant result;
    ASSERT_EQ(control->Invoke(1, DISPATCH_METHOD, given, &result), S_OK);
    EXPECT_EQ(result.AsStr(), "12");
    std::vector<Variant> none;
    // An unknown DISPID fails with DISP_E_MEMBERNOTFOUND, and no result pointer is needed.
    EXPECT_EQ(control->Invoke(99, DISPATCH_METHOD, none, nullptr), DISP_E_MEMBERNOTFOUND);

    // Events: placed in a site, advised a sink, fired from the control's
    // worker thread and delivered on this (the user-interface) thread.
    platform::QtControlSite site;
    auto placed = control.As<IControl>(IID_IControl);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->Create(&site), S_OK);
    auto source = control.As<IEventSource>(IID_IEventSource);
    ASSERT_TRUE(source);
    auto sink = ComPtr<RecordingSink>::Attach(new RecordingSink);
    std::uint32_t cookie = 0;
    ASSERT_EQ(source->Advise(sink.Get(), &cookie), S_OK);

    std::vector<Variant> ping{Variant::I4(42)};
    // Method 2 makes the control fire event 7 with the same argument. The loop pumps events in 20
    // ms slices for up to 5 s, and exactly one event must arrive.
    ASSERT_EQ(control->Invoke(2, DISPATCH_METHOD, ping, nullptr), S_OK);
    QElapsedTimer t;
    t.start();
    while (sink->events.empty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].first, 7);
    EXPECT_EQ(sink->events[0].second.at(0).AsI4(), 42);

    // A cookie works only once, so the second Unadvise gets E_INVALIDARG.
    EXPECT_EQ(source->Unadvise(cookie), S_OK);
    EXPECT_EQ(source->Unadvise(cookie), E_INVALIDARG);
    placed->Destroy();
}

TEST(ComponentRegistry, CreatingAnUnknownOrBrokenClassFails) {
    // Starts non-null so the check below proves that a failed CreateInstance clears the out
    // pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CreateInstance(MakeGuid("{00000000-1111-2222-3333-444444444444}"), IID_IDispatch, &object),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    QTemporaryDir dir;
    // A registry stored in a file in the temporary folder keeps these entries apart from the one
    // RegisterServer wrote to.
    ComponentRegistry registry(dir.filePath(QStringLiteral("r.reg")).toStdString());
    const CLSID gone = MakeGuid("{ABCDEF00-1111-2222-3333-444444444444}");
    // Registering does not require the library to exist; the missing file only shows up as
    // CO_E_DLLNOTFOUND at creation.
    ASSERT_EQ(registry.RegisterClass({gone, "Gone.1", "/nonexistent/libGone.so", ""}), S_OK);
    EXPECT_EQ(CreateInstance(gone, IID_IDispatch, &object, registry), CO_E_DLLNOTFOUND);

    // Re-registering replaces the entry; unregistering removes it.
    ASSERT_EQ(registry.RegisterClass({gone, "Gone.1", "/elsewhere/libGone.so", ""}), S_OK);
    EXPECT_EQ(registry.FindClass(gone)->library, "/elsewhere/libGone.so");
    ASSERT_EQ(registry.UnregisterClass(gone), S_OK);
    EXPECT_FALSE(registry.FindClass(gone));
}

TEST(ComponentRegistry, SelfRegistrationOfFilesThatAreNotComponents) {
    QTemporaryDir dir;
    // A text file with a component-like name cannot be loaded, and neither can a missing path. A
    // real library without the registration entry gives NoEntryPoint instead.
    const QString text = dir.filePath(QStringLiteral("ac3filter.ax"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    EXPECT_EQ(RegisterServer(text.toStdString()), SelfRegistration::NotLoadable);
    EXPECT_EQ(RegisterServer(dir.filePath(QStringLiteral("missing.so")).toStdString()),
              SelfRegistration::NotLoadable);
    EXPECT_EQ(RegisterServer(QUINTREL_PLAIN_LIBRARY), SelfRegistration::NoEntryPoint);
}

TEST(ControlHost, HostsAComponentAndDeliversItsEvents) {
    ASSERT_EQ(RegisterServer(QUINTREL_TEST_COMPONENT), SelfRegistration::Called);
    platform::ControlHost host;
    std::vector<std::int32_t> received;
    // The callback keeps only the first argument of event 7, read as an int32.
    ASSERT_EQ(host.Create(CLSID_TestComponent,
                          [&](DISPID id, std::vector<Variant>& args) {
                              if (id == 7)
                                  received.push_back(args.at(0).AsI4());
                          }),
              S_OK);
    Variant result;
    // Call takes its arguments as a list, and the result pointer is optional.
    ASSERT_EQ(host.Call(1, {Variant::Missing()}, &result), S_OK);
    EXPECT_EQ(result.AsStr(), "missing");
    ASSERT_EQ(host.Call(2, {Variant::I4(5)}), S_OK);
    QElapsedTimer t;
    t.start();
    while (received.empty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(received, std::vector<std::int32_t>{5});
    // Once released, a call is refused and nothing more arrives.
    host.Release();
    EXPECT_EQ(host.Call(1), E_UNEXPECTED);
    // Create reports an unregistered CLSID as REGDB_E_CLASSNOTREG.
    EXPECT_EQ(host.Create(MakeGuid("{00000000-1111-2222-3333-444444444444}")), REGDB_E_CLASSNOTREG);
}
