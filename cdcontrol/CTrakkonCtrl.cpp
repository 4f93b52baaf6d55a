/*
 * Runs the scripted CD control. It lists the drives and the current disc's tracks, and it keeps
 * the disc's table with per-track tags under a mutex. It hands rips to a RipEngine and playback to
 * a PlayWatch, and turns their callbacks into fired events. OnCreate loads settings, fills the
 * drive list, starts the status timer and reads the table; RefreshCDRom reads it again. Invoke
 * maps each dispatch id and its positional arguments onto the typed methods.
 */
#include "cdcontrol/CTrakkonCtrl.h"

#include "cdcontrol/EncoderSettingsFile.h"
#include "components/cdaccess/CdAccess.h"

#include <cstdio>
#include <filesystem>

namespace trakkon {

using namespace automation;

namespace {

// The folder of this module file, ending with "/".
std::string ModuleFolder() {
    // The address of this static lies inside this module, so ModulePathOf is given a point within
    // the module's own file.
    static const int anchor = 0;
    std::string path = ModulePathOf(&anchor);
    const size_t slash = path.rfind('/');
    // With no slash in the path this gives "./"; otherwise it gives everything up to and including
    // the last slash, so /opt/x/lib.so gives /opt/x/.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// An optional VARIANT argument's 32-bit value, or the fallback when it was
// left out or does not convert.
std::int32_t OptionalI4(const DispatchArgs& a, size_t i, std::int32_t fallback) {
    if (a.IsMissing(i))
        return fallback;
    std::int32_t v = 0;
    // An argument that is present but does not convert also gives the fallback rather than an
    // error.
    return Succeeded(a.At(i).ToI4(v)) ? v : fallback;
}

std::string DiscText(int trackNumber, int field) {
    // The buffer starts zeroed, so the string is empty if nothing is written into it.
    char text[cdaccess::kTextSize] = {};
    CdGetText(trackNumber, field, text, sizeof text);
    return text;
}

} // namespace

// The engine callbacks are wired to events before the engine is made, since the engine takes them
// by move. The failure callback reads engine_, which is assigned last.
CTrakkonCtrl::CTrakkonCtrl()
    : drives_(ComPtr<CCDRoms>::Attach(new CCDRoms())),
      tracks_(ComPtr<CTracks>::Attach(new CTracks())), controlDir_(ModuleFolder()),
      play_(LibraryPlayDrive(), PlayHooks()) {
    RipEngine::Events events;
    events.ripping = [this](short pos) { Events().Fire(EVENTID_Ripping, {Variant::I2(pos)}); };
    events.endRip = [this] { Events().Fire(EVENTID_EndRip); };
    // The unsigned checksums are sent as signed 32-bit values with their bits kept, so 0xFFFFFFFF
    // arrives as -1.
    events.checksums = [this](std::uint32_t v1, std::uint32_t v2) {
        Events().Fire(EVENTID_TrackChecksums, {Variant::I4(static_cast<std::int32_t>(v1)),
                                               Variant::I4(static_cast<std::int32_t>(v2))});
    };
    // The 64-bit hash goes out as 16 zero-padded lowercase hex digits, and 17 bytes leaves room
    // for the terminator; 0x1F becomes 000000000000001f. The sample count is narrowed to 32 bits.
    events.samples = [this](std::uint64_t hash, std::int64_t samples, double rms) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        Events().Fire(EVENTID_TrackSamples,
                      {Variant::Str(text), Variant::I4(static_cast<std::int32_t>(samples)),
                       Variant::R8(rms)});
    };
    events.failed = [this](int why) {
        Events().Fire(EVENTID_RipFailed, {Variant::I4(why), Variant::Str(engine_->FailureText())});
    };
    engine_ = std::make_unique<RipEngine>(controlDir_, LibraryDrive(), std::move(events));
}

// Builds the player's hooks. A timer request starts or stops a host timer that ticks play_, and
// playing and ended become events. Without a site, timer requests are ignored.
PlayWatch::Hooks CTrakkonCtrl::PlayHooks() {
    PlayWatch::Hooks hooks;
    hooks.timer = [this](bool run) {
        if (!Site())
            return;
        if (run)
            Site()->SetTimer(kPlayTimer, kPlayTimerMs, [this] { play_.Tick(); });
        else
            Site()->KillTimer(kPlayTimer);
    };
    hooks.playing = [this](int inTrack, int onDisc) {
        Events().Fire(EVENTID_PlayingTrack, {Variant::I4(inTrack), Variant::I4(onDisc)});
    };
    hooks.ended = [this] { Events().Fire(EVENTID_EndPlayTrack); };
    return hooks;
}

// Shuts the engine down while the control's members still exist.
CTrakkonCtrl::~CTrakkonCtrl() {
    engine_->Shutdown();
}

HRESULT CTrakkonCtrl::OnCreate() {
    CdSetSettingsFile(EncoderSettingsPath(controlDir_).c_str());
    CdInitialize();
    for (int i = 0; i < CdGetDriveCount(); ++i) {
        CdSelectDrive(static_cast<short>(i));
        char name[cdaccess::kDriveNameSize] = {};
        CdGetDriveName(name, sizeof name);
        drives_->Add(std::string("CD: ") + name);
    }
    // Reading the drive names left the last drive selected, so the drive that cdRom_ names is
    // selected again.
    CdSelectDrive(cdRom_);
    // Only when a host site exists does a timer report, as an event, whether a disc is ready.
    if (Site())
        Site()->SetTimer(kStatusTimer, kStatusTimerMs, [this] {
            Events().Fire(EVENTID_CDRomStatus, {Variant::Bool(CdIsDiscReady() == 1)});
        });
    ReadTable();
    // created_ lets OnDestroy unlock the door only after OnCreate has run.
    created_ = true;
    return S_OK;
}

HRESULT CTrakkonCtrl::OnDestroy() {
    if (Site()) {
        Site()->KillTimer(kStatusTimer);
        Site()->KillTimer(kPlayTimer);
    }
    engine_->Shutdown();
    if (created_)
        CdLockDoor(0);
    created_ = false;
    return S_OK;
}

// Reads the disc's table into discTable_ and adds one CTrack per track to tracks_. When no disc is
// ready or the drive is busy, it returns at once and changes neither.
void CTrakkonCtrl::ReadTable() {
    if (CdIsDiscReady() != 1 || CdIsBusy() != 0)
        return;
    std::vector<TocEntry> table;
    CdReadToc();
    const int n = CdGetTrackCount();
    // Reads entries 0 to n, where entry n is the lead-out, so entry i+1's start is where track i
    // ends. There are no entries when n is 0 or less.
    for (int i = 0; i <= n && n > 0; ++i) {
        // Each entry packs the start sector in bits 0 to 31, the control byte in bits 32 to 39 and
        // the track number in bits 40 to 47.
        const auto e = static_cast<std::uint64_t>(CdGetTocEntry(i));
        TocEntry entry;
        entry.startSector = static_cast<std::int32_t>(e & 0xFFFFFFFFu);
        // 80 minutes of sectors or more in the first entry is a drive's
        // misreading of a disc that starts at 0.
        if (i == 0 && entry.startSector >= 360000)
            entry.startSector = 0;
        entry.control = static_cast<std::uint8_t>((e >> 32) & 0xFF);
        entry.trackNumber = static_cast<std::uint8_t>((e >> 40) & 0xFF);
        table.push_back(entry);
    }
    // Tracks start with the disc's CD-Text, when it has any: the track's
    // title and performer (else the disc's), the disc's title as the album,
    // and the track's own number on the disc, which SetID3Tag may change.
    // The year stays unknown (0): no year is written for it.
    const std::string album = DiscText(0, cdaccess::kTextTitle);
    const std::string discPerformer = DiscText(0, cdaccess::kTextPerformer);
    // The last entry is the lead-out and gets no tags.
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        TagRecord& tags = table[i].tags;
        tags.trackNumber = table[i].trackNumber;
        tags.title = DiscText(table[i].trackNumber, cdaccess::kTextTitle);
        tags.artist = DiscText(table[i].trackNumber, cdaccess::kTextPerformer);
        if (tags.artist.empty())
            tags.artist = discPerformer;
        tags.album = album;
    }
    {
        // The table is replaced under the lock because TrackAt, SetID3Tag, LeadOut and
        // SetAlbumInfo use it under the same mutex. The track objects are then built from the
        // local copy.
        std::lock_guard lock(tableMutex_);
        discTable_ = table;
    }
    // Names come from the position, not the disc's track number, and are two digits: entry 0
    // becomes "01" and entry 9 becomes "10".
    for (int i = 0; i + 1 < static_cast<int>(table.size()); ++i) {
        auto track = ComPtr<CTrack>::Attach(new CTrack());
        char name[16];
        std::snprintf(name, sizeof name, "%02d", i + 1);
        track->name = name;
        track->isAudio = table[i].IsAudio();
        track->startSector = table[i].startSector;
        track->song = table[i].tags.title;
        track->artist = table[i].tags.artist;
        track->album = table[i].tags.album;
        tracks_->Add(std::move(track));
    }
}

// The track list is cleared before reading again. If no disc is ready, tracks_ stays empty while
// discTable_ keeps the previous disc's table. The method always returns true.
bool CTrakkonCtrl::RefreshCDRom(short index) {
    tracks_->Clear();
    CdSelectDrive(index);
    ReadTable();
    return true;
}

// Sets the tags of 1-based track on both the exposed CTrack and the table entry. Rips accepted
// later copy the table's tags, and newTrackNo changes only the table's track number.
bool CTrakkonCtrl::SetID3Tag(short track, const std::string& artist, const std::string& album,
                             const std::string& song, const std::string& comment,
                             const std::string& genre, short newTrackNo, short year) {
    if (track < 1 || track - 1 > tracks_->Count())
        return false;
    if (CTrack* t = tracks_->At(track - 1)) {
        t->artist = artist;
        t->album = album;
        t->song = song;
        t->comment = comment;
        t->genre = genre;
        t->year = year;
    }
    std::lock_guard lock(tableMutex_);
    if (track - 1 < static_cast<int>(discTable_.size())) {
        TagRecord& tags = discTable_[static_cast<size_t>(track - 1)].tags;
        tags.artist = artist;
        tags.album = album;
        tags.title = song;
        tags.comment = comment;
        tags.genre = genre;
        tags.year = year;
        tags.trackNumber = newTrackNo;
    }
    return true;
}

// The request takes its track's range and tags when it is accepted, so a
// later disc refresh cannot change a rip under way. Positions outside the
// table (the lead-out included) are refused.
bool CTrakkonCtrl::TrackAt(short pos, RipTrack& out) {
    std::lock_guard lock(tableMutex_);
    // The next entry must exist too, because its start is this track's end. For example, a 3-track
    // disc has 4 entries: pos 0 to 2 pass and pos 3, the lead-out, is refused.
    if (pos < 0 || pos + 1 >= static_cast<int>(discTable_.size()))
        return false;
    const TocEntry& e = discTable_[static_cast<size_t>(pos)];
    out.first = e.startSector;
    out.end = discTable_[static_cast<size_t>(pos) + 1].startSector;
    out.audio = e.IsAudio();
    out.tags = e.tags;
    out.number = pos + 1;
    // A read offset reads no further than the audio goes: a data track's
    // sectors are no samples, and past them is silence.
    out.leadOut = discTable_.back().startSector;
    // Scans the entries after pos, leaving out the lead-out. For example, audio at entries 0 to 8
    // and data at entry 9 give every audio track entry 9's start as its leadOut.
    for (size_t i = static_cast<size_t>(pos) + 1; i + 1 < discTable_.size(); ++i)
        if (!discTable_[i].IsAudio()) {
            out.leadOut = discTable_[i].startSector;
            break;
        }
    // Finds the disc's first and last audio tracks, so a data track at either end of the disc does
    // not count as first or last.
    int firstAudio = -1, lastAudio = -1;
    for (int i = 0; i + 1 < static_cast<int>(discTable_.size()); ++i)
        if (discTable_[static_cast<size_t>(i)].IsAudio()) {
            if (firstAudio < 0)
                firstAudio = i;
            lastAudio = i;
        }
    out.firstAudio = pos == firstAudio;
    out.lastAudio = pos == lastAudio;
    return true;
}

// Refused while the engine is busy, for an empty path, or for a position that TrackAt rejects.
bool CTrakkonCtrl::Rip2Lossless(short pos, const std::string& path, RipFormat format) {
    RipTrack track;
    if (engine_->Busy() || path.empty() || !TrackAt(pos, track))
        return false;
    return engine_->RipLossless(track, path, format);
}

// Gives 0 until a table with entries has been read, and otherwise the lead-out's start sector.
std::int32_t CTrakkonCtrl::LeadOut() {
    std::lock_guard lock(tableMutex_);
    return discTable_.size() > 1 ? discTable_.back().startSector : 0;
}

// Sets these on every entry, including the lead-out. Since TrackAt copies the tags, only rips
// accepted after this call get them.
void CTrakkonCtrl::SetAlbumInfo(const std::string& albumArtist, const std::string& coverPath) {
    std::lock_guard lock(tableMutex_);
    for (TocEntry& e : discTable_) {
        e.tags.albumArtist = albumArtist;
        e.tags.coverPath = coverPath;
    }
}

bool CTrakkonCtrl::Rip2MP3(short pos, const std::string& path, short bitrate, short quality,
                           short vbrMode, short vbrQuality, const Variant& channel,
                           const Variant& frequency) {
    RipTrack track;
    if (engine_->Busy() || path.empty() || !TrackAt(pos, track))
        return false;
    // Channel and frequency are optional: one that is missing or does not convert becomes 0 or
    // 44100 respectively.
    std::vector<Variant> v{channel, frequency};
    DispatchArgs a(v);
    return engine_->RipMP3(track, path, bitrate, quality, vbrMode, vbrQuality, OptionalI4(a, 0, 0),
                           OptionalI4(a, 1, 44100));
}

bool CTrakkonCtrl::Rip2Ogg(short pos, const std::string& path, short minimum, short nominal,
                           short maximum, const Variant& channel, const Variant& frequency) {
    RipTrack track;
    if (engine_->Busy() || path.empty() || !TrackAt(pos, track))
        return false;
    std::vector<Variant> v{channel, frequency};
    DispatchArgs a(v);
    // Only a given channel value of 1 asks for mono. A missing value or any other value does not.
    const bool mono = !a.IsMissing(0) && OptionalI4(a, 0, 0) == 1;
    return engine_->RipOgg(track, path, minimum, nominal, maximum, mono, OptionalI4(a, 1, 44100));
}

// Refused while the engine is busy. The door is unlocked before the eject, and flag true passes 1
// to CdEject.
bool CTrakkonCtrl::EjectCD(bool flag) {
    if (engine_->Busy())
        return false;
    CdLockDoor(0);
    CdEject(flag ? 1 : 0);
    return true;
}

bool CTrakkonCtrl::PlayTrack(short track) {
    return play_.Play(track);
}

void CTrakkonCtrl::PauseTrack() {
    play_.Pause();
}

void CTrakkonCtrl::ResumeTrack() {
    play_.Resume();
}

void CTrakkonCtrl::StopPlayTrack() {
    play_.Stop();
}

// Reads arguments by position into s (shorts) and t (strings) and returns the HRESULT of the first
// conversion that fails. Methods that answer a bool set it as the result. Read-only properties
// refuse a put with CTL_E_SETNOTSUPPORTED.
HRESULT CTrakkonCtrl::Invoke(DISPID id, std::uint16_t flags, std::vector<Variant>& args,
                             Variant* result) {
    DispatchArgs a(args);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    auto boolResult = [&](bool v) {
        SetResult(result, Variant::Bool(v));
        return S_OK;
    };
    std::int16_t s[6] = {};
    std::string t[5];
    switch (id) {
    case DISPID_CDRoms:
        if (put)
            return CTL_E_SETNOTSUPPORTED;
        SetResult(result, Variant::Dispatch(drives_.Get()));
        return S_OK;
    case DISPID_Tracks:
        if (put)
            return CTL_E_SETNOTSUPPORTED;
        SetResult(result, Variant::Dispatch(tracks_.Get()));
        return S_OK;
    case DISPID_CDRom:
        if (put) {
            // The value is the last argument of a property put.
            if (args.empty())
                return DISP_E_PARAMNOTFOUND;
            if (HRESULT hr = a.I2(args.size() - 1, s[0]); Failed(hr))
                return hr;
            cdRom_ = s[0];
            CdSelectDrive(cdRom_);
            return S_OK;
        }
        SetResult(result, Variant::I2(cdRom_));
        return S_OK;
    case DISPID_PlayTrack:
        if (HRESULT hr = a.I2(0, s[0]); Failed(hr))
            return hr;
        return boolResult(PlayTrack(s[0]));
    case DISPID_PauseTrack:
        PauseTrack();
        return S_OK;
    case DISPID_ResumeTrack:
        ResumeTrack();
        return S_OK;
    case DISPID_StopRip:
        StopRip();
        return S_OK;
    case DISPID_AbortRip:
        AbortRip();
        return S_OK;
    case DISPID_StopPlayTrack:
        StopPlayTrack();
        return S_OK;
    case DISPID_Rip2Ogg: {
        // Argument 0 is the position and 1 the path. Arguments 2 to 4 are minimum, nominal and
        // maximum, read into s[1] to s[3]. Arguments 5 and 6, channel and rate, are optional and
        // passed on as given.
        HRESULT hr = a.I2(0, s[0]);
        if (Succeeded(hr))
            hr = a.Str(1, t[0]);
        for (size_t i = 2; Succeeded(hr) && i < 5; ++i)
            hr = a.I2(i, s[i - 1]);
        if (Failed(hr))
            return hr;
        const Variant channel = a.IsMissing(5) ? Variant::Missing() : a.At(5);
        const Variant rate = a.IsMissing(6) ? Variant::Missing() : a.At(6);
        return boolResult(Rip2Ogg(s[0], t[0], s[1], s[2], s[3], channel, rate));
    }
    case DISPID_Rip2MP3: {
        // Arguments 2 to 5 are bitrate, quality, VBR mode and VBR quality, read into s[1] to s[4].
        // Arguments 6 and 7 are the optional channel and rate.
        HRESULT hr = a.I2(0, s[0]);
        if (Succeeded(hr))
            hr = a.Str(1, t[0]);
        for (size_t i = 2; Succeeded(hr) && i < 6; ++i)
            hr = a.I2(i, s[i - 1]);
        if (Failed(hr))
            return hr;
        const Variant channel = a.IsMissing(6) ? Variant::Missing() : a.At(6);
        const Variant rate = a.IsMissing(7) ? Variant::Missing() : a.At(7);
        return boolResult(Rip2MP3(s[0], t[0], s[1], s[2], s[3], s[4], channel, rate));
    }
    case DISPID_Rip2Flac:
    // Both take the position and the path, and differ only in the format passed on.
    case DISPID_Rip2Wav: {
        HRESULT hr = a.I2(0, s[0]);
        if (Succeeded(hr))
            hr = a.Str(1, t[0]);
        if (Failed(hr))
            return hr;
        return boolResult(
            Rip2Lossless(s[0], t[0], id == DISPID_Rip2Flac ? RipFormat::Flac : RipFormat::Wav));
    }
    case DISPID_LeadOut:
        if (put)
            return CTL_E_SETNOTSUPPORTED;
        SetResult(result, Variant::I4(LeadOut()));
        return S_OK;
    case DISPID_ReadOffset:
        if (put) {
            std::int32_t v = 0;
            if (args.empty())
                return DISP_E_PARAMNOTFOUND;
            // The last argument is converted straight to a 32-bit value, with no range check here.
            if (HRESULT hr = args.back().ToI4(v); Failed(hr))
                return hr;
            engine_->SetReadOffset(v);
            return S_OK;
        }
        SetResult(result, Variant::I4(engine_->ReadOffset()));
        return S_OK;
    case DISPID_SetAlbumInfo: {
        HRESULT hr = a.Str(0, t[0]);
        if (Succeeded(hr))
            hr = a.Str(1, t[1]);
        if (Failed(hr))
            return hr;
        SetAlbumInfo(t[0], t[1]);
        return S_OK;
    }
    case DISPID_EjectCD: {
        bool flag = false;
        if (HRESULT hr = a.Bool(0, flag); Failed(hr))
            return hr;
        return boolResult(EjectCD(flag));
    }
    case DISPID_RefreshCDRom:
        if (HRESULT hr = a.I2(0, s[0]); Failed(hr))
            return hr;
        return boolResult(RefreshCDRom(s[0]));
    case DISPID_SetID3Tag: {
        HRESULT hr = a.I2(0, s[0]);
        // Argument 0 is the track, 1 to 5 are artist, album, song, comment and genre, 6 is the new
        // track number and 7 is the year.
        for (size_t i = 0; Succeeded(hr) && i < 5; ++i)
            hr = a.Str(1 + i, t[i]);
        if (Succeeded(hr))
            hr = a.I2(6, s[1]);
        if (Succeeded(hr))
            hr = a.I2(7, s[2]);
        if (Failed(hr))
            return hr;
        return boolResult(SetID3Tag(s[0], t[0], t[1], t[2], t[3], t[4], s[1], s[2]));
    }
    case DISPID_ABOUTBOX:
        // Drawn by the host, modal to its window.
        if (ControlSite* site = Site())
            site->ShowAboutBox("About Trakkon", "Trakkon Version 1.0");
        return S_OK;
    default:
        // Any id not handled above is reported as an unknown member.
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace trakkon
