/*
 * Drives the play watch over a PlayDrive, by default the CD access library. Play starts the timer,
 * and each Tick either reports the position or, once play has stopped, ends the timer and reports
 * the end unless the host paused or stopped.
 */
#include "cdcontrol/PlayWatch.h"

#include "components/cdaccess/CdAccess.h"

namespace trakkon {

namespace {

class CdLibraryPlayDrive final : public PlayDrive {
public:
    int Play(short trackNumber) override { return CdPlayTrack(trackNumber); }
    void Pause(int pause) override { CdPausePlay(pause); }
    void Stop() override { CdStopPlay(); }
    bool Playing() override { return CdGetAudioStatus() == cdaccess::kAudioPlaying; }
    void Position(int* inTrack, int* onDisc) override { CdGetPlayPosition(inTrack, onDisc); }
};

} // namespace

PlayDrive& LibraryPlayDrive() {
    static CdLibraryPlayDrive drive;
    return drive;
}

bool PlayWatch::Play(short trackNumber) {
    if (drive_.Play(trackNumber) == cdaccess::kPlayNotStarted)
        return false;
    if (hooks_.timer)
        hooks_.timer(true);
    return true;
}

void PlayWatch::Tick() {
    if (drive_.Playing()) {
        int inTrack = 0, onDisc = 0;
        drive_.Position(&inTrack, &onDisc);
        if (hooks_.playing)
            hooks_.playing(inTrack, onDisc);
        // Seeing play again clears the host's mark, so a later stop by itself counts as an end.
        playStop_ = 0;
        return;
    }
    if (hooks_.timer)
        hooks_.timer(false);
    if (!playStop_ && hooks_.ended)
        hooks_.ended();
    playStop_ = 0;
}

void PlayWatch::Pause() {
    playStop_ = 1;
    drive_.Pause(1);
}

void PlayWatch::Resume() {
    // The mark stays until a tick sees play again.
    playStop_ = 1;
    if (hooks_.timer)
        hooks_.timer(true);
    drive_.Pause(0);
}

void PlayWatch::Stop() {
    playStop_ = 1;
    drive_.Stop();
}

} // namespace trakkon
