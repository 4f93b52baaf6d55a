/*
 * Forwards calls to the CD control by its dispatch ids. CCDRomsRef reads the drive list and
 * CTracksRef reads each track's tags and start by index, both through Read on a list object.
 * CTrakkon gets and puts the control's properties and calls its play, rip, tag and eject methods.
 * Strings pass as std::string with no conversion of their bytes.
 */
#include "wrappers/CTrakkon.h"

using namespace automation;
using namespace trakkon;

// The count comes back as 16 bits, the same width as the index FindCDRomName takes.
short CCDRomsRef::GetCount() const {
    return List().Read<std::int16_t>(DISPID_CDRoms_Count);
}
std::string CCDRomsRef::FindCDRomName(short index) const {
    return List().Read<std::string>(DISPID_CDRoms_FindCDRomName, index);
}

short CTracksRef::GetCount() const {
    return List().Read<std::int16_t>(DISPID_Tracks_Count);
}
// Each Find reads one field of the track at index i; the index is passed to the control unchanged.
std::string CTracksRef::FindAlbum(short i) const {
    return List().Read<std::string>(DISPID_Tracks_FindAlbum, i);
}
std::string CTracksRef::FindArtist(short i) const {
    return List().Read<std::string>(DISPID_Tracks_FindArtist, i);
}
std::string CTracksRef::FindComment(short i) const {
    return List().Read<std::string>(DISPID_Tracks_FindComment, i);
}
std::string CTracksRef::FindGenre(short i) const {
    return List().Read<std::string>(DISPID_Tracks_FindGenre, i);
}
std::string CTracksRef::FindSong(short i) const {
    return List().Read<std::string>(DISPID_Tracks_FindSong, i);
}
short CTracksRef::FindYear(short i) const {
    return List().Read<std::int16_t>(DISPID_Tracks_FindYear, i);
}
bool CTracksRef::FindIsAudio(short i) const {
    return List().Read<bool>(DISPID_Tracks_FindIsAudio, i);
}
long CTracksRef::FindStartSector(short i) const {
    // Unlike the other fields, the start sector is read as a Variant and converted to 32 bits,
    // with -1 given to As as the fallback.
    return List().Read<Variant>(DISPID_Tracks_FindStartSector, i).As<std::int32_t>(-1);
}

CCDRomsRef CTrakkon::GetCDRoms() const {
    // The list ref is built from the returned ComPtr itself rather than from a raw pointer.
    return CCDRomsRef(Control().Get<ComPtr<IDispatch>>(DISPID_CDRoms));
}
short CTrakkon::GetCDRom() const {
    return Control().Get<std::int16_t>(DISPID_CDRom);
}
void CTrakkon::SetCDRom(short index) {
    Control().Put(DISPID_CDRom, index);
}
CTracksRef CTrakkon::GetTracks() const {
    return CTracksRef(Control().Get<ComPtr<IDispatch>>(DISPID_Tracks));
}
bool CTrakkon::PlayTrack(short track) {
    return Control().Call<bool>(DISPID_PlayTrack, track);
}
void CTrakkon::PauseTrack() {
    Control().Call(DISPID_PauseTrack);
}
void CTrakkon::ResumeTrack() {
    Control().Call(DISPID_ResumeTrack);
}
void CTrakkon::StopRip() {
    Control().Call(DISPID_StopRip);
}
void CTrakkon::AbortRip() {
    Control().Call(DISPID_AbortRip);
}
// The bit rates go out as shorts, and the channel and frequency Variants are passed through as
// given, in the control's argument order.
bool CTrakkon::Rip2Ogg(short trackNo, const std::string& oggFile, short minBitRate,
                       short nomBitRate, short maxBitRate, const Variant& audioChannel,
                       const Variant& frequency) {
    return Control().Call<bool>(DISPID_Rip2Ogg, trackNo, oggFile, minBitRate, nomBitRate,
                                maxBitRate, audioChannel, frequency);
}
bool CTrakkon::Rip2MP3(short trackNo, const std::string& mp3File, short audioBitRate, short quality,
                       short vbrMode, short vbrQuality, const Variant& audioChannel,
                       const Variant& frequency) {
    return Control().Call<bool>(DISPID_Rip2MP3, trackNo, mp3File, audioBitRate, quality, vbrMode,
                                vbrQuality, audioChannel, frequency);
}
bool CTrakkon::Rip2Flac(short trackNo, const std::string& file) {
    return Control().Call<bool>(DISPID_Rip2Flac, trackNo, file);
}
bool CTrakkon::Rip2Wav(short trackNo, const std::string& file) {
    return Control().Call<bool>(DISPID_Rip2Wav, trackNo, file);
}
long CTrakkon::GetLeadOut() const {
    // The lead-out is read as a 32-bit value and widened to long.
    return Control().Get<std::int32_t>(DISPID_LeadOut);
}
long CTrakkon::GetReadOffset() const {
    return Control().Get<std::int32_t>(DISPID_ReadOffset);
}
// The sample count is cast to 32 bits so that the argument type does not follow the width of long.
void CTrakkon::SetReadOffset(long samples) {
    Control().Put(DISPID_ReadOffset, static_cast<std::int32_t>(samples));
}
void CTrakkon::SetAlbumInfo(const std::string& albumArtist, const std::string& coverPath) {
    Control().Call(DISPID_SetAlbumInfo, albumArtist, coverPath);
}
bool CTrakkon::EjectCD(bool flag) {
    return Control().Call<bool>(DISPID_EjectCD, flag);
}
bool CTrakkon::RefreshCDRom(short index) {
    return Control().Call<bool>(DISPID_RefreshCDRom, index);
}
// All eight arguments go out in the control's order; newTrackNo and year are 16-bit values.
bool CTrakkon::SetID3Tag(short track, const std::string& artist, const std::string& album,
                         const std::string& song, const std::string& comment,
                         const std::string& genre, short newTrackNo, short year) {
    return Control().Call<bool>(DISPID_SetID3Tag, track, artist, album, song, comment, genre,
                                newTrackNo, year);
}
void CTrakkon::StopPlayTrack() {
    Control().Call(DISPID_StopPlayTrack);
}
void CTrakkon::AboutBox() {
    Control().Call(DISPID_ABOUTBOX);
}
