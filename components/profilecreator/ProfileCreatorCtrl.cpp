// The WMV profile-creator control: builds a profile from one video and one
// audio stream and writes it as a .prx file. Its codec and format lists are
// the media control's own, so every profile it writes can be written as a
// WMV file.
//
// A stream is recorded as given; SaveProfile checks it. Adding a stream of a
// kind already added replaces it (the last one wins). Every save, saved or
// refused, uses up the streams added for it: the next one holds exactly
// the streams its host adds again. An existing file of the same name is
// replaced.

#include "components/profilecreator/ids/ProfileCreatorIds.h"

#include "components/fennick/PrxProfile.h"
#include "platform/automation/ControlObject.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace profilecreator {
namespace {

using namespace automation;
using fennick::PrxAudioStream;
using fennick::PrxProfile;
using fennick::PrxVideoStream;

// Language tags a stream may be marked with, by index.
const std::vector<std::string>& LanguageTags() {
    static const std::vector<std::string> tags = {
        "ar-sa", "cs-cz", "da-dk", "de-de", "el-gr", "en-au", "en-ca", "en-gb", "en-us", "es-es",
        "es-mx", "fi-fi", "fr-ca", "fr-fr", "he-il", "hu-hu", "it-it", "ja-jp", "ko-kr", "nb-no",
        "nl-nl", "pl-pl", "pt-br", "pt-pt", "ru-ru", "sv-se", "th-th", "tr-tr", "zh-cn", "zh-tw"};
    return tags;
}

// A read-only list of names: Count, IndexOfName, NameAt.
class CNameList final : public IDispatch {
    AUTOMATION_REFCOUNTED
public:
    explicit CNameList(std::vector<std::string> names) : names_(std::move(names)) {
        ModuleLocks()++;
    }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT Invoke(DISPID id, std::uint16_t, std::vector<Variant>& args, Variant* result) override {
        DispatchArgs a(args);
        switch (id) {
        case dispid::ListCount:
            SetResult(result, Variant::I2(static_cast<std::int16_t>(names_.size())));
            return S_OK;
        case dispid::ListIndexOfName: {
            std::string name;
            if (HRESULT hr = a.Str(0, name); Failed(hr))
                return hr;
            std::int16_t index = -1;
            for (std::size_t i = 0; i < names_.size(); ++i)
                if (names_[i] == name) {
                    index = static_cast<std::int16_t>(i);
                    break;
                }
            SetResult(result, Variant::I2(index));
            return S_OK;
        }
        case dispid::ListNameAt: {
            std::int16_t index = 0;
            if (HRESULT hr = a.I2(0, index); Failed(hr))
                return hr;
            if (index < 0 || static_cast<std::size_t>(index) >= names_.size())
                return DISP_E_BADINDEX;
            SetResult(result, Variant::Str(names_[static_cast<std::size_t>(index)]));
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ~CNameList() { ModuleLocks()--; }
    std::vector<std::string> names_;
};

template <class T, class Fn>
std::vector<std::string> NamesOf(const std::vector<T>& items, Fn name) {
    std::vector<std::string> out;
    for (const T& item : items)
        out.push_back(name(item));
    return out;
}

bool InRange(long v, long lo, long hi) {
    return v >= lo && v <= hi;
}

// A file name this system and a Windows copy of the profile both accept.
bool IsProfileFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f ||
            std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

bool HasControlCharacters(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
            return true;
    return false;
}

// Video stream as AddVideoStream received it.
struct VideoArgs {
    std::int16_t codec, quality, width, height, frameRate, keyFrameInterval, mode, vbrQuality,
        language;
    std::int32_t bitrate, buffer, maxBitrate, maxBuffer;
    bool smpte;
};

struct AudioArgs {
    std::int16_t codec, format, buffer, language;
    bool smpte;
};

class CProfileCreatorCtrl final : public ControlObject {
public:
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                   Variant* result) override {
        DispatchArgs a(args);
        const auto list = [&](std::vector<std::string> names) {
            if (!(flags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            ComPtr<CNameList> l = ComPtr<CNameList>::Attach(new CNameList(std::move(names)));
            SetResult(result, Variant::Dispatch(l.Get()));
            return S_OK;
        };
        const auto codecName = [](const fennick::PrxCodec& c) { return c.name; };
        switch (id) {
        case dispid::VideoCodecs:
            return list(NamesOf(fennick::PrxVideoCodecs(), codecName));
        case dispid::AudioCodecs:
            return list(NamesOf(fennick::PrxAudioCodecs(), codecName));
        case dispid::AudioFormats:
            return list(NamesOf(fennick::PrxAudioFormats(),
                                [](const fennick::PrxAudioFormat& f) { return f.name; }));
        case dispid::Languages:
            return list(LanguageTags());
        case dispid::CodecAllowsVbr: {
            std::int16_t index = 0;
            if (HRESULT hr = a.I2(0, index); Failed(hr))
                return hr;
            const auto& codecs = fennick::PrxVideoCodecs();
            const bool vbr = index >= 0 && static_cast<std::size_t>(index) < codecs.size() &&
                             codecs[static_cast<std::size_t>(index)].allowsVbr;
            SetResult(result, Variant::Bool(vbr));
            return S_OK;
        }
        case dispid::AddVideoStream:
            return AddVideoStream(a);
        case dispid::AddAudioStream:
            return AddAudioStream(a);
        case dispid::SaveProfile: {
            std::string name, description, path;
            HRESULT hr;
            if (Failed(hr = a.Str(0, name)) || Failed(hr = a.Str(1, description)) ||
                Failed(hr = a.Str(2, path)))
                return hr;
            SetResult(result, Variant::Bool(SaveProfile(name, description, path)));
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT AddVideoStream(const DispatchArgs& a) {
        VideoArgs v{};
        HRESULT hr;
        if (Failed(hr = a.I2(0, v.codec)) || Failed(hr = a.I4(1, v.bitrate)) ||
            Failed(hr = a.I2(2, v.quality)) || Failed(hr = a.I2(3, v.width)) ||
            Failed(hr = a.I2(4, v.height)) || Failed(hr = a.I2(5, v.frameRate)) ||
            Failed(hr = a.I2(6, v.keyFrameInterval)) || Failed(hr = a.I4(7, v.buffer)) ||
            Failed(hr = a.I2(8, v.mode)) || Failed(hr = a.I2(9, v.vbrQuality)) ||
            Failed(hr = a.I4(10, v.maxBitrate)) || Failed(hr = a.I4(11, v.maxBuffer)) ||
            Failed(hr = a.Bool(12, v.smpte)) || Failed(hr = a.I2(13, v.language)))
            return hr;
        video_ = v;
        return S_OK;
    }

    HRESULT AddAudioStream(const DispatchArgs& a) {
        AudioArgs au{};
        HRESULT hr;
        if (Failed(hr = a.I2(0, au.codec)) || Failed(hr = a.I2(1, au.format)) ||
            Failed(hr = a.I2(2, au.buffer)) || Failed(hr = a.Bool(3, au.smpte)) ||
            Failed(hr = a.I2(4, au.language)))
            return hr;
        audio_ = au;
        return S_OK;
    }

    // The recorded video stream as a profile's, or nothing when a value is
    // outside what a WMV file can be written with.
    static std::optional<PrxVideoStream> VideoStream(const VideoArgs& v) {
        const auto& codecs = fennick::PrxVideoCodecs();
        const long languages = static_cast<long>(LanguageTags().size());
        if (!InRange(v.codec, 0, static_cast<long>(codecs.size()) - 1) ||
            !InRange(v.bitrate, 4000, 20000000) || !InRange(v.quality, 1, 100) ||
            !InRange(v.width, 1, 1000) || !InRange(v.height, 1, 1000) ||
            !InRange(v.frameRate, 1, 72) || !InRange(v.keyFrameInterval, 0, 100) ||
            !InRange(v.buffer, 1, 100000) || !InRange(v.mode, 0, 3) ||
            !InRange(v.vbrQuality, 0, 100) || !InRange(v.maxBitrate, 4000, 60000000) ||
            !InRange(v.maxBuffer, 1, 100000) || !InRange(v.language, 0, languages - 1))
            return std::nullopt;
        const fennick::PrxCodec& codec = codecs[static_cast<std::size_t>(v.codec)];
        // A codec without the variable modes is written at a constant rate.
        if (v.mode != 0 && !codec.allowsVbr)
            return std::nullopt;
        PrxVideoStream s;
        s.codec = codec.tag;
        s.bitrate = v.bitrate;
        s.quality = v.quality;
        // The encoders take even sizes only: the profile says what is written.
        s.width = v.width > 1 ? v.width & ~1 : 2;
        s.height = v.height > 1 ? v.height & ~1 : 2;
        s.frameRate = v.frameRate;
        s.keyFrameInterval = v.keyFrameInterval;
        s.buffer = v.buffer;
        s.mode = v.mode;
        s.vbrQuality = v.vbrQuality;
        s.maxBitrate = v.maxBitrate;
        s.maxBuffer = v.maxBuffer;
        s.smpte = v.smpte;
        s.language = v.language;
        return s;
    }

    static std::optional<PrxAudioStream> AudioStream(const AudioArgs& au) {
        const auto& codecs = fennick::PrxAudioCodecs();
        const auto& formats = fennick::PrxAudioFormats();
        const long languages = static_cast<long>(LanguageTags().size());
        // The buffer travels as a 16-bit number: a caller wanting more than
        // 32767 ms passes 32767.
        if (!InRange(au.codec, 0, static_cast<long>(codecs.size()) - 1) ||
            !InRange(au.format, 0, static_cast<long>(formats.size()) - 1) ||
            !InRange(au.buffer, 1, 32767) || !InRange(au.language, 0, languages - 1))
            return std::nullopt;
        const fennick::PrxAudioFormat& f = formats[static_cast<std::size_t>(au.format)];
        PrxAudioStream s;
        s.codec = codecs[static_cast<std::size_t>(au.codec)].tag;
        s.bitrate = f.bitrate;
        s.sampleRate = f.sampleRate;
        s.channels = f.channels;
        s.buffer = au.buffer;
        s.smpte = au.smpte;
        s.language = au.language;
        return s;
    }

    bool SaveProfile(const std::string& name, const std::string& description,
                     const std::string& path) {
        // Each save takes the streams added for it, saved or not: a stream
        // the host added for a refused save never slips into the next one,
        // whose host may have turned that stream off meanwhile.
        const std::optional<VideoArgs> video = std::exchange(video_, std::nullopt);
        const std::optional<AudioArgs> audio = std::exchange(audio_, std::nullopt);
        const std::size_t slash = path.find_last_of('/');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!IsProfileFileName(file) || !IsProfileFileName(name) ||
            HasControlCharacters(description) || (!video && !audio))
            return false;
        PrxProfile p;
        p.name = name;
        p.description = description;
        if (video && !(p.video = VideoStream(*video)))
            return false;
        if (audio && !(p.audio = AudioStream(*audio)))
            return false;
        std::string error;
        return fennick::WritePrx(path, p, error);
    }

    std::optional<VideoArgs> video_;
    std::optional<AudioArgs> audio_;
};

const ComponentTypeLib kTypeLib{LIBID_ProfileCreator, "1.0", ""};
const ComponentClass kClasses[] = {
    {CLSID_ProfileCreator, kProgId, &ControlObject::CreateAs<CProfileCreatorCtrl>},
};

} // namespace
} // namespace profilecreator

AUTOMATION_COMPONENT_EXPORTS(&profilecreator::kTypeLib, profilecreator::kClasses)
