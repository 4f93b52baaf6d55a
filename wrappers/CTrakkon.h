#pragma once
// The program's wrapper of the CD ripping control: one method per dispatch
// identifier with fixed argument types (see ControlWrapper), attached to the
// host its user creates the control in (the CD page's, trakkon-cli's).
// Results a caller does not need are ignored. Plain C++, so that tools use
// it as the CD page does.

#include "cdcontrol/ids/TrakkonIds.h"

#include "platform/automation/ControlWrapper.h"

#include <string>

// The drives collection, held for one call sequence.
class CCDRomsRef {
public:
    explicit CCDRomsRef(automation::ComPtr<automation::IDispatch> d) : d_(std::move(d)) {}
    bool IsValid() const { return static_cast<bool>(d_); }
    short GetCount() const;
    std::string FindCDRomName(short index) const;

private:
    automation::Caller List() const { return automation::Caller(d_.Get()); }
    automation::ComPtr<automation::IDispatch> d_;
};

// The tracks collection, held for one call sequence.
class CTracksRef {
public:
    explicit CTracksRef(automation::ComPtr<automation::IDispatch> d) : d_(std::move(d)) {}
    bool IsValid() const { return static_cast<bool>(d_); }
    short GetCount() const;
    std::string FindAlbum(short index) const;
    std::string FindArtist(short index) const;
    std::string FindComment(short index) const;
    std::string FindGenre(short index) const;
    std::string FindSong(short index) const;
    short FindYear(short index) const;
    bool FindIsAudio(short index) const;
    long FindStartSector(short index) const;

private:
    automation::Caller List() const { return automation::Caller(d_.Get()); }
    automation::ComPtr<automation::IDispatch> d_;
};

class CTrakkon : private automation::ControlWrapper {
public:
    CTrakkon() = default;
    explicit CTrakkon(automation::HostedControl& host) : ControlWrapper(&host) {}
    void Attach(automation::HostedControl& host) { SetHost(&host); }
    void Detach() { SetHost(nullptr); }
    bool IsAttached() const { return Host() != nullptr; }

    CCDRomsRef GetCDRoms() const;
    short GetCDRom() const;
    void SetCDRom(short index);
    CTracksRef GetTracks() const;
    bool PlayTrack(short track);
    void PauseTrack();
    void ResumeTrack();
    void StopRip();
    // Stops the rip and removes its partial file.
    void AbortRip();
    bool Rip2Ogg(short trackNo, const std::string& oggFile, short minBitRate, short nomBitRate,
                 short maxBitRate, const automation::Variant& audioChannel,
                 const automation::Variant& frequency);
    bool Rip2MP3(short trackNo, const std::string& mp3File, short audioBitRate, short quality,
                 short vbrMode, short vbrQuality, const automation::Variant& audioChannel,
                 const automation::Variant& frequency);
    bool Rip2Flac(short trackNo, const std::string& file);
    bool Rip2Wav(short trackNo, const std::string& file);
    // The disc's lead-out sector; 0 without a disc.
    long GetLeadOut() const;
    long GetReadOffset() const;
    void SetReadOffset(long samples);
    void SetAlbumInfo(const std::string& albumArtist, const std::string& coverPath);
    bool EjectCD(bool flag);
    bool RefreshCDRom(short index);
    bool SetID3Tag(short track, const std::string& artist, const std::string& album,
                   const std::string& song, const std::string& comment, const std::string& genre,
                   short newTrackNo, short year);
    void StopPlayTrack();
    void AboutBox();
};
