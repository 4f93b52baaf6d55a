/*
 * Answers the automation calls of the drive and track objects and of their two collections, and
 * implements the collections' enumerators. Each Invoke picks its member by DISPID. Properties are
 * read-only and refuse a put with CTL_E_SETNOTSUPPORTED. The Find methods take a 0-based index,
 * while Item takes a 1-based position or a name. Each enumerator reaches its collection's shared
 * list through a weak pointer, so the collection can go away while an enumerator is still held.
 */
#include "cdcontrol/Collections.h"

namespace trakkon {

using namespace automation;

namespace {

// A method call and a property get both count as reads, so a script may call a property as if it
// were a method.
bool IsGet(std::uint16_t flags) {
    return (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
}

// Read-only properties: writing is refused the way the framework refuses it.
HRESULT ReadOnly(std::uint16_t flags, Variant* result, Variant value) {
    if (!IsGet(flags))
        return CTL_E_SETNOTSUPPORTED;
    SetResult(result, std::move(value));
    return S_OK;
}

// Item's key: a name compared byte for byte, or a 1-based position.
template <class T> IDispatch* FindItem(const ObjectList<T>& list, const Variant& key) {
    // A string key must match exactly, and the first item with that name wins; null items are
    // passed over. Any other key is converted to a 32-bit integer. A failed conversion or a
    // position outside 1..size gives null, not an error. For a list of 3, key 1 gives the first
    // item, and key 0 or 4 gives null.
    if (key.Type() == VT_BSTR) {
        for (const ComPtr<T>& item : list)
            if (item && item->Name() == key.AsStr())
                return item.Get();
        return nullptr;
    }
    std::int32_t pos = 0;
    if (Failed(key.ToI4(pos)) || pos < 1 || pos > static_cast<std::int32_t>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(pos - 1)].Get();
}

template <class T>
HRESULT NewEnum(const IID& iid, const std::shared_ptr<ObjectList<T>>& list, Variant* result) {
    // Each call makes a new enumerator over the collection's shared list, starting at the first
    // item.
    auto* e = new CEnumVariant<T>(iid, list);
    e->Reset();
    SetResult(result, Variant::Unknown(e));
    e->Release(); // the variant holds the first reference
    return S_OK;
}

// The collections' Item and _NewEnum: read-only properties.
template <class T>
HRESULT ItemProperty(std::uint16_t flags, DispatchArgs& a, const ObjectList<T>& list,
                     Variant* result) {
    if (!IsGet(flags))
        return CTL_E_SETNOTSUPPORTED;
    // A missing key is an error, but a key that finds nothing still succeeds, with a null dispatch
    // as its result.
    if (a.IsMissing(0))
        return DISP_E_PARAMNOTFOUND;
    SetResult(result, Variant::Dispatch(FindItem(list, a.At(0))));
    return S_OK;
}

template <class T>
HRESULT EnumProperty(std::uint16_t flags, const IID& iid,
                     const std::shared_ptr<ObjectList<T>>& list, Variant* result) {
    if (!IsGet(flags))
        return CTL_E_SETNOTSUPPORTED;
    return NewEnum(iid, list, result);
}

} // namespace

HRESULT DispatchObject::QueryInterface(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    // The object's own interface is handed out as the same IDispatch pointer as IUnknown and
    // IDispatch. Each success adds a reference that the caller must release.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iid_) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CCDRom::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>&, Variant* result) {
    if (id == DISPID_CDRom_Name)
        return ReadOnly(flags, result, Variant::Str(name_));
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CTrack::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>&, Variant* result) {
    // Every track property is read-only through automation; the fields themselves are set in C++
    // through the class's public members.
    switch (id) {
    case DISPID_Track_Name:
        return ReadOnly(flags, result, Variant::Str(name));
    case DISPID_Track_IsAudio:
        return ReadOnly(flags, result, Variant::Bool(isAudio));
    case DISPID_Track_StartSector:
        return ReadOnly(flags, result, Variant::I4(startSector));
    case DISPID_Track_Album:
        return ReadOnly(flags, result, Variant::Str(album));
    case DISPID_Track_Artist:
        return ReadOnly(flags, result, Variant::Str(artist));
    case DISPID_Track_Year:
        return ReadOnly(flags, result, Variant::I2(year));
    case DISPID_Track_Genre:
        return ReadOnly(flags, result, Variant::Str(genre));
    case DISPID_Track_Song:
        return ReadOnly(flags, result, Variant::Str(song));
    case DISPID_Track_Comment:
        return ReadOnly(flags, result, Variant::Str(comment));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

template <class T> HRESULT CEnumVariant<T>::QueryInterface(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumVARIANT || iid == iid_) {
        *object = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

template <class T>
HRESULT CEnumVariant<T>::Next(std::uint32_t celt, Variant* rgVar, std::uint32_t* pceltFetched) {
    // A null count pointer is accepted only when at most one item is asked for.
    if (!pceltFetched && celt > 1)
        return E_INVALIDARG;
    if (pceltFetched)
        *pceltFetched = 0;
    // Locking the weak pointer keeps the list alive for this call; if it has expired, the
    // collection is gone.
    auto list = list_.lock();
    if (!list)
        return E_UNEXPECTED;
    if (celt > 0 && !rgVar)
        return E_POINTER;
    std::uint32_t fetched = 0;
    // The count is updated after each item, so if a null item stops the walk with E_UNEXPECTED,
    // the caller still knows how many variants were filled. With 3 items, pos_ at 2 and celt 2,
    // one item is fetched and S_FALSE is returned.
    while (fetched < celt && pos_ < list->size()) {
        const ComPtr<T>& item = (*list)[pos_];
        if (!item)
            return E_UNEXPECTED;
        rgVar[fetched] = Variant::Dispatch(item.Get());
        ++fetched;
        ++pos_;
        if (pceltFetched)
            *pceltFetched = fetched;
    }
    return fetched == celt ? S_OK : S_FALSE;
}

template <class T> HRESULT CEnumVariant<T>::Skip(std::uint32_t celt) {
    auto list = list_.lock();
    if (!list)
        return E_UNEXPECTED;
    std::uint32_t passed = 0;
    // Skipping stops at the end of the list: with 3 items and pos_ at 1, Skip(5) moves pos_ to 3
    // and returns S_FALSE.
    while (passed < celt && pos_ < list->size()) {
        ++pos_;
        ++passed;
    }
    return passed == celt ? S_OK : S_FALSE;
}

template <class T> HRESULT CEnumVariant<T>::Reset() {
    pos_ = 0;
    return S_OK;
}

template <class T> HRESULT CEnumVariant<T>::Clone(IEnumVARIANT** ppenum) {
    if (!ppenum)
        return E_POINTER;
    // The clone shares the weak pointer to the list and starts at the current position. From then
    // on it moves independently of this enumerator.
    auto* e = new (std::nothrow) CEnumVariant<T>(iid_, list_, pos_);
    *ppenum = e;
    return e ? S_OK : E_OUTOFMEMORY;
}

// The member templates are defined only in this file, so these two explicit instantiations are the
// only element types other files can use.
template class CEnumVariant<CCDRom>;
template class CEnumVariant<CTrack>;

void CCDRoms::Add(const std::string& name) {
    list_->push_back(ComPtr<CCDRom>::Attach(new CCDRom(name)));
}

// Takes a 0-based index, unlike Item's 1-based position; an index outside the list gives an empty
// name.
std::string CCDRoms::FindCDRomName(int index) const {
    if (index < 0 || index >= static_cast<int>(list_->size()))
        return {};
    return (*list_)[static_cast<size_t>(index)]->Name();
}

HRESULT CCDRoms::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                        Variant* result) {
    DispatchArgs a(args);
    switch (id) {
    case DISPID_CDRoms_Count:
        return ReadOnly(flags, result, Variant::I2(Count()));
    // FindCDRomName is a method, so its flags are not checked. An argument that cannot be read as
    // a 16-bit integer returns the conversion's HRESULT.
    case DISPID_CDRoms_FindCDRomName: {
        std::int16_t i = 0;
        if (HRESULT hr = a.I2(0, i); Failed(hr))
            return hr;
        SetResult(result, Variant::Str(FindCDRomName(i)));
        return S_OK;
    }
    case DISPID_CDRoms_Item:
        return ItemProperty(flags, a, *list_, result);
    case DISPID_NEWENUM:
        return EnumProperty(flags, IID_IEnumCDRoms, list_, result);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// 0-based; null outside the list.
CTrack* CTracks::At(int index) const {
    if (index < 0 || index >= static_cast<int>(list_->size()))
        return nullptr;
    return (*list_)[static_cast<size_t>(index)].Get();
}

HRESULT CTracks::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                        Variant* result) {
    DispatchArgs a(args);
    // The Find methods are treated as one contiguous run of DISPIDs from FindAlbum to
    // FindStartSector. Any id in that run that is not named below is answered as FindStartSector,
    // so a new Find id must keep that order. An index outside the list is not an error: text
    // results are empty, year is 0, IsAudio is false and the start sector is -1.
    if (id >= DISPID_Tracks_FindAlbum && id <= DISPID_Tracks_FindStartSector) {
        std::int16_t i = 0;
        if (HRESULT hr = a.I2(0, i); Failed(hr))
            return hr;
        const CTrack* t = At(i);
        // Reads the chosen string member through a pointer to member, giving an empty string when
        // there is no track at that index.
        auto text = [&](const std::string CTrack::*field) {
            return Variant::Str(t ? t->*field : std::string());
        };
        switch (id) {
        case DISPID_Tracks_FindAlbum:
            SetResult(result, text(&CTrack::album));
            break;
        case DISPID_Tracks_FindArtist:
            SetResult(result, text(&CTrack::artist));
            break;
        case DISPID_Tracks_FindComment:
            SetResult(result, text(&CTrack::comment));
            break;
        case DISPID_Tracks_FindGenre:
            SetResult(result, text(&CTrack::genre));
            break;
        case DISPID_Tracks_FindSong:
            SetResult(result, text(&CTrack::song));
            break;
        case DISPID_Tracks_FindYear:
            SetResult(result, Variant::I2(t ? t->year : 0));
            break;
        case DISPID_Tracks_FindIsAudio:
            SetResult(result, Variant::Bool(t ? t->isAudio : false));
            break;
        default: // DISPID_Tracks_FindStartSector
            SetResult(result, Variant::I4(t ? t->startSector : -1));
            break;
        }
        return S_OK;
    }
    switch (id) {
    case DISPID_Tracks_Count:
        return ReadOnly(flags, result, Variant::I2(Count()));
    case DISPID_Tracks_Item:
        return ItemProperty(flags, a, *list_, result);
    case DISPID_NEWENUM:
        return EnumProperty(flags, IID_IEnumTracks, list_, result);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace trakkon
