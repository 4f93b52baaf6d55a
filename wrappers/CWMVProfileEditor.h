#pragma once
// The program's wrapper of the WMV profile-creator control: one method per
// dispatch identifier with fixed argument types (see ControlWrapper),
// attached to the host its user creates the control in (the profile
// creator dialog's). Plain C++.

#include "components/profilecreator/ids/ProfileCreatorIds.h"

#include "platform/automation/ControlWrapper.h"

#include <string>

// One of the control's lists (codecs, audio formats, languages), held for
// one call sequence.
class CWMVProfileList {
public:
    explicit CWMVProfileList(automation::ComPtr<automation::IDispatch> d) : d_(std::move(d)) {}
    bool IsValid() const { return static_cast<bool>(d_); }
    short GetCount() const;
    short IndexOfName(const std::string& name) const;
    std::string NameAt(short index) const;

private:
    automation::Caller List() const { return automation::Caller(d_.Get()); }
    automation::ComPtr<automation::IDispatch> d_;
};

class CWMVProfileEditor : private automation::ControlWrapper {
public:
    CWMVProfileEditor() = default;
    explicit CWMVProfileEditor(automation::HostedControl& host) : ControlWrapper(&host) {}
    void Attach(automation::HostedControl& host) { SetHost(&host); }
    void Detach() { SetHost(nullptr); }
    bool IsAttached() const { return Host() != nullptr; }

    CWMVProfileList GetVideoCodecs() const;
    CWMVProfileList GetAudioCodecs() const;
    CWMVProfileList GetAudioFormats() const;
    CWMVProfileList GetLanguages() const;
    bool CodecAllowsVbr(short videoCodec);
    void AddVideoStream(short codec, long bitrate, short quality, short width, short height,
                        short frameRate, short keyFrameInterval, long bufferMs, short mode,
                        short vbrQuality, long maxBitrate, long maxBufferMs, bool smpte,
                        short language);
    void AddAudioStream(short codec, short format, short bufferMs, bool smpte, short language);
    bool SaveProfile(const std::string& name, const std::string& description,
                     const std::string& path);
};
