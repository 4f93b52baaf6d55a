/*
 * Turns a component library's static class table into its exported entry points. Registration
 * records the optional type library and each class in the per-user registry. Class-object lookup
 * builds a factory bound to one table entry. Factories and live objects share one counter that
 * DllCanUnloadNow reads.
 */
#include "platform/automation/Component.h"

namespace automation {

// A function-local static, so the counter exists before any factory or object constructor in the
// module touches it.
std::atomic<int>& ModuleLocks() {
    static std::atomic<int> locks{0};
    return locks;
}

namespace {

class ClassFactory final : public IClassFactory {
    AUTOMATION_REFCOUNTED
public:
    // Each factory counts as a module lock for its whole life, so the library reports it cannot
    // unload while a factory is held.
    explicit ClassFactory(const ComponentClass& cls) : cls_(cls) { ModuleLocks()++; }
    ~ClassFactory() { ModuleLocks()--; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Aggregation is refused; object was already cleared, so the caller never sees a stale
        // pointer.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return cls_.create(iid, object);
    }
    HRESULT LockServer(bool lock) override {
        lock ? ModuleLocks()++ : ModuleLocks()--;
        return S_OK;
    }

private:
    // A reference into the class table, which must outlive the factory.
    const ComponentClass& cls_;
};

std::string TypeLibText(const ComponentTypeLib* t) {
    // With an id {X} at version "1.0" this gives "{X} 1.0"; with no type library it gives an empty
    // string.
    return t ? t->id.ToString() + " " + t->version : std::string();
}

} // namespace

HRESULT RegisterComponent(const void* anchor, const ComponentTypeLib* typeLib,
                          std::span<const ComponentClass> classes) {
    const std::string library = ModulePathOf(anchor);
    if (library.empty())
        return SELFREG_E_CLASS;
    ComponentRegistry registry;
    // The type library is recorded first, and any failure stops registration with earlier records
    // left in place, since each registry call rewrites the file separately.
    if (typeLib && Failed(registry.RegisterTypeLib({typeLib->id, typeLib->version, library,
                                                    typeLib->helpFile ? typeLib->helpFile : ""})))
        return SELFREG_E_TYPELIB;
    for (const auto& c : classes)
        if (Failed(registry.RegisterClass({c.clsid, c.progId, library, TypeLibText(typeLib)})))
            return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterComponent(const ComponentTypeLib* typeLib,
                            std::span<const ComponentClass> classes) {
    ComponentRegistry registry;
    if (typeLib && Failed(registry.UnregisterTypeLib(typeLib->id, typeLib->version)))
        return SELFREG_E_TYPELIB;
    for (const auto& c : classes)
        if (Failed(registry.UnregisterClass(c.clsid)))
            return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT GetComponentClassObject(std::span<const ComponentClass> classes, const CLSID& clsid,
                                const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const auto& c : classes) {
        // Entries with no create function, such as property pages, are registered but answer
        // CLASS_E_CLASSNOTAVAILABLE here.
        if (c.clsid == clsid && c.create) {
            ComPtr<ClassFactory> factory = ComPtr<ClassFactory>::Attach(new ClassFactory(c));
            return factory->QueryInterface(iid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace automation
