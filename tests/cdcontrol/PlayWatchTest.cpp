// Play, pause, resume and stop through a drive of the test's own that
// reports play states: what the watch reports on each tick, and that only
// an end of play the host did not ask for is reported as one.

#include "cdcontrol/PlayWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace trakkon;

namespace {

// Plays a track of a few ticks; paused or stopped it reports not playing.
class FakePlayDrive final : public PlayDrive {
public:
    int Play(short trackNumber) override {
        calls.push_back("play " + std::to_string(trackNumber));
        if (trackNumber < 1 || trackNumber > 2)
            return 1;
        state = kPlaying;
        position = 0;
        return 0;
    }
    void Pause(int pause) override {
        calls.push_back(pause ? "pause" : "resume");
        if (state != kStopped)
            state = pause ? kPaused : kPlaying;
    }
    void Stop() override {
        calls.push_back("stop");
        state = kStopped;
    }
    bool Playing() override {
        if (state == kPlaying && position >= length)
            state = kStopped; // the track's end
        return state == kPlaying;
    }
    void Position(int* inTrack, int* onDisc) override {
        *inTrack = position;
        *onDisc = 1000 + position;
        position += 75;
    }

    enum { kStopped, kPlaying, kPaused } state = kStopped;
    int position = 0, length = 75 * 3;
    std::vector<std::string> calls;
};

struct Watch {
    explicit Watch(FakePlayDrive& drive)
        : watch(drive, {[this](bool run) { timer = run; },
                        [this](int t, int d) {
                            log.push_back("at " + std::to_string(t) + "/" + std::to_string(d));
                        },
                        [this] { log.push_back("end"); }}) {}
    // Ticks while the timer runs, at most n times.
    void Ticks(int n) {
        for (int i = 0; i < n && timer; ++i)
            watch.Tick();
    }
    PlayWatch watch;
    bool timer = false;
    std::vector<std::string> log;
};

TEST(PlayWatchTest, PlayToTheEndReportsPositionsThenTheEnd) {
    FakePlayDrive drive;
    Watch w(drive);
    EXPECT_FALSE(w.watch.Play(5));
    EXPECT_FALSE(w.timer);
    ASSERT_TRUE(w.watch.Play(2));
    EXPECT_TRUE(w.timer);
    w.Ticks(10);
    EXPECT_FALSE(w.timer);
    EXPECT_EQ((std::vector<std::string>{"at 0/1000", "at 75/1075", "at 150/1150", "end"}), w.log);
}

TEST(PlayWatchTest, PauseResumeAndStopEndTheWatchWithoutAnEnd) {
    FakePlayDrive drive;
    drive.length = 75 * 10;
    Watch w(drive);
    ASSERT_TRUE(w.watch.Play(1));
    w.Ticks(2);
    w.watch.Pause();
    w.Ticks(3); // one tick sees the pause and ends the watch
    EXPECT_FALSE(w.timer);
    w.watch.Resume();
    EXPECT_TRUE(w.timer);
    w.Ticks(1);
    w.watch.Stop();
    w.Ticks(3);
    EXPECT_FALSE(w.timer);
    EXPECT_EQ((std::vector<std::string>{"at 0/1000", "at 75/1075", "at 150/1150"}), w.log);
    EXPECT_EQ((std::vector<std::string>{"play 1", "pause", "resume", "stop"}), drive.calls);

    // Played again after a stop, its natural end is reported.
    ASSERT_TRUE(w.watch.Play(1));
    drive.length = 75;
    w.Ticks(5);
    EXPECT_EQ("end", w.log.back());
}

} // namespace
