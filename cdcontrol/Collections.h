/*
 * Declares the automation objects for drives and tracks, and the two collections that hold them in
 * insertion order. Every object counts its own references and deletes itself on its last Release.
 * Each collection keeps its items in a list behind a shared pointer, and enumerators hold only a
 * weak pointer to that list, so no enumerator keeps the list alive beyond a single call.
 */
#pragma once
// The drives and tracks collections: automation objects in insertion order,
// found by 1-based position or by name, walked with enumerators.

#include "cdcontrol/ids/TrakkonIds.h"

#include "platform/automation/DispatchArgs.h"

#include <memory>
#include <string>
#include <vector>

namespace trakkon {

using automation::ComPtr;
using automation::DISPID;
using automation::HRESULT;
using automation::IDispatch;
using automation::IID;
using automation::Variant;

// An automation object with one interface of its own besides IDispatch.
class DispatchObject : public IDispatch {
public:
    explicit DispatchObject(const IID& iid) : iid_(iid) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override { return refs_.Add(); }
    // The object deletes itself when the count reaches zero, and the protected destructor keeps
    // other code from deleting it directly. No caller may touch the object after its last Release.
    std::uint32_t Release() override {
        const std::uint32_t left = refs_.Drop();
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~DispatchObject() = default;

private:
    automation::RefCount refs_;
    // The one interface besides IUnknown and IDispatch that QueryInterface answers.
    IID iid_;
};

class CCDRom final : public DispatchObject {
public:
    explicit CCDRom(std::string name) : DispatchObject(IID_ICDRom), name_(std::move(name)) {}
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                   Variant* result) override;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

class CTrack final : public DispatchObject {
public:
    CTrack() : DispatchObject(IID_iTrack) {}
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                   Variant* result) override;
    const std::string& Name() const { return name; }

    // Public fields set from C++; Invoke only reads them.
    std::string name;
    bool isAudio = true;
    std::int32_t startSector = 0;
    std::string album, artist, genre, song, comment;
    std::int16_t year = 0;
};

template <class T> using ObjectList = std::vector<ComPtr<T>>;

// Walks a collection's list. It holds no reference to the collection; once
// the collection is gone it answers E_UNEXPECTED.
template <class T> class CEnumVariant final : public automation::IEnumVARIANT {
public:
    CEnumVariant(const IID& iid, std::weak_ptr<ObjectList<T>> list, size_t pos = 0)
        : iid_(iid), list_(std::move(list)), pos_(pos) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override { return refs_.Add(); }
    std::uint32_t Release() override {
        const std::uint32_t left = refs_.Drop();
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Next(std::uint32_t celt, Variant* rgVar, std::uint32_t* pceltFetched) override;
    HRESULT Skip(std::uint32_t celt) override;
    HRESULT Reset() override;
    HRESULT Clone(automation::IEnumVARIANT** ppenum) override;

private:
    automation::RefCount refs_;
    IID iid_;
    std::weak_ptr<ObjectList<T>> list_;
    // Index of the next item Next returns. It can end up past the list's end after the list
    // shrinks, and Next then fetches nothing.
    size_t pos_;
};

class CCDRoms final : public DispatchObject {
public:
    CCDRoms() : DispatchObject(IID_ICDRoms) {}
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                   Variant* result) override;
    void Add(const std::string& name);
    std::string FindCDRomName(int index) const;
    short Count() const { return static_cast<short>(list_->size()); }

private:
    // Held by a shared pointer so that enumerators can take a weak pointer to the list.
    std::shared_ptr<ObjectList<CCDRom>> list_ = std::make_shared<ObjectList<CCDRom>>();
};

class CTracks final : public DispatchObject {
public:
    CTracks() : DispatchObject(IID_ITracks) {}
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                   Variant* result) override;
    // Clearing empties the list in place, so open enumerators see the new contents rather than a
    // copy of the old ones.
    void Clear() { list_->clear(); }
    void Add(ComPtr<CTrack> track) { list_->push_back(std::move(track)); }
    CTrack* At(int index) const;
    short Count() const { return static_cast<short>(list_->size()); }

private:
    std::shared_ptr<ObjectList<CTrack>> list_ = std::make_shared<ObjectList<CTrack>>();
};

} // namespace trakkon
