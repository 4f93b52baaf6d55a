/*
 * Builds a DiscToc from the control's track list: one start sector and audio flag per track, plus
 * the lead-out. It returns an empty toc when there are no tracks or the lead-out is not positive.
 */
#include "cdpage/DiscInfo.h"

disclookup::DiscToc DiscTocOf(const CTrakkon& control) {
    disclookup::DiscToc toc;
    const CTracksRef tracks = control.GetTracks();
    const short count = tracks.IsValid() ? tracks.GetCount() : 0;
    const long leadOut = control.GetLeadOut();
    if (count <= 0 || leadOut <= 0)
        return toc;
    for (short i = 0; i < count; ++i) {
        toc.starts.push_back(static_cast<std::int32_t>(tracks.FindStartSector(i)));
        toc.audio.push_back(tracks.FindIsAudio(i));
    }
    toc.leadOut = static_cast<std::int32_t>(leadOut);
    return toc;
}
