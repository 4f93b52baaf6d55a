#pragma once
// Play through the drive's own audio output, and its watch: while the timer
// runs, each tick reports the play position while the drive plays, and the
// end of play once it stops by itself. A pause or a stop asked for by the
// host ends the watch without an end report.

#include <functional>

namespace trakkon {

// What playing needs of the drive (the CD access library; tests give a
// drive of their own).
class PlayDrive {
public:
    virtual ~PlayDrive() = default;
    // 0 when play started.
    virtual int Play(short trackNumber) = 0;
    virtual void Pause(int pause) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() = 0;
    virtual void Position(int* inTrack, int* onDisc) = 0;
};

PlayDrive& LibraryPlayDrive();

class PlayWatch {
public:
    struct Hooks {
        std::function<void(bool run)> timer; // starts or ends the watch timer
        std::function<void(int inTrack, int onDisc)> playing;
        std::function<void()> ended;
    };
    PlayWatch(PlayDrive& drive, Hooks hooks) : drive_(drive), hooks_(std::move(hooks)) {}

    bool Play(short trackNumber);
    void Pause();
    void Resume();
    void Stop();
    // The timer's tick.
    void Tick();

private:
    PlayDrive& drive_;
    Hooks hooks_;
    // Set when the host paused or stopped play: the next stop seen is not
    // an end of play.
    int playStop_ = 0;
};

} // namespace trakkon
