#pragma once
// The rip engine: accepts one rip request at a time and runs it on a rip
// thread that reads the track's sectors block by block, cuts them into the
// stream's chunks and hands them through a ChunkRing to an encoder thread.
// A track is written under a temporary name beside its output and renamed
// only when it is complete; a track that cannot be read or written whole
// fails with its reason and leaves nothing behind.

#include "cdcontrol/EncoderStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trakkon {

// What the rip thread needs of the drive (the CD access library; tests
// give a drive of their own).
class RipDrive {
public:
    virtual ~RipDrive() = default;
    virtual void LockDoor(int lock) = 0;
    virtual int OpenRange(int* blockBytes, int first, int end) = 0;
    virtual int ReadBlock(unsigned char* buffer, int* bytesRead, const std::atomic<int>* stop) = 0;
    virtual void ReadDetail() = 0;
    // After status 1: the sector that could not be read (-1 when unknown).
    virtual int ErrorSector() { return -1; }
    virtual short Progress() = 0;
    virtual void CloseRange() = 0;
};

RipDrive& LibraryDrive();

// A DiscTable entry taken when the request is accepted: its sector range
// runs up to the next entry's start.
class ChunkRing;

struct RipTrack {
    int first = 0;
    int end = 0;
    bool audio = true;
    TagRecord tags;
    int number = 0; // the track's number in messages (DiscTable position + 1)
    // The disc's first or last audio track (their edges are left out of
    // the AccurateRip sums), and the disc's lead-out sector: a read offset
    // never reads past it (0: unknown, no limit).
    bool firstAudio = false, lastAudio = false;
    int leadOut = 0;
};

class RipEngine {
public:
    static constexpr int kStopKeep = 1;
    static constexpr int kStopDiscard = 2;
    using StreamFactory =
        std::function<std::unique_ptr<EncoderStream>(const StreamSettings&, const std::string&)>;
    struct Events {
        std::function<void(short percent)> ripping;
        std::function<void()> endRip;
        std::function<void(int failure)> failed;
        // The finished track's AccurateRip sums, just before endRip.
        std::function<void(std::uint32_t v1, std::uint32_t v2)> checksums;
        // The finished track's samples, before its sums: their hash (see
        // EVENTID_TrackSamples), how many per channel and their level.
        std::function<void(std::uint64_t hash, std::int64_t samples, double rms)> samples;
    };

    // controlDir ends with "/"; encoder.ini lives there.
    RipEngine(std::string controlDir, RipDrive& drive, Events events,
              StreamFactory factory = CreateEncoderStream);
    ~RipEngine();

    // FALSE (false) while a rip runs or for an empty output path.
    bool RipMP3(const RipTrack& track, const std::string& path, int bitrateIndex, int preset,
                int vbrMode, int vbrQuality, int channelMode, int sampleRate);
    bool RipOgg(const RipTrack& track, const std::string& path, short minimum, short nominal,
                short maximum, bool mono, int sampleRate);
    // format: Flac or Wav; the disc's samples as they are.
    bool RipLossless(const RipTrack& track, const std::string& path, RipFormat format);
    // The drive's read offset in samples: every rip reads that many samples
    // later (earlier when negative), so that its audio and sums are those
    // of a drive without one. Past the disc's ends it reads silence.
    void SetReadOffset(int samples) { readOffset_ = samples; }
    int ReadOffset() const { return readOffset_.load(); }
    // Asks the running rip to end; does not wait. The file keeps what was
    // encoded until then.
    void Stop() { SetStop(kStopKeep); }
    // Asks the running rip to end and to remove what it wrote; does not wait.
    // An earlier file of the output's name is left as it was.
    void Abort() { SetStop(kStopDiscard); }
    // Aborts and waits for every rip thread to end.
    void Shutdown();
    bool Busy() const { return busy_.load() != 0; }
    // Waits until no rip thread runs (for tests and tools).
    bool WaitIdle(int timeoutMs);

    // Why the last rip failed, in words ("Track 3 could not be read at
    // 2:13"); set before the failed event fires.
    std::string FailureText() const;

private:
    bool Accept(const RipTrack& track, const std::string& path);
    void Launch();
    void RipThread(std::vector<RipTrack> selection, StreamSettings settings, short oggMin,
                   short oggNom, short oggMax, int offset);
    void ReapThreads(bool all);
    void SetFailure(std::string text);
    // Sets stop and wakes the ring of the track being ripped.
    void SetStop(int how);

    const std::string dir_;
    RipDrive& drive_;
    Events events_;
    StreamFactory factory_;

    std::atomic<int> busy_{0};
    std::atomic<int> stop_{0};
    // The ring of the track being ripped, woken by SetStop.
    std::mutex ringMutex_;
    ChunkRing* ring_ = nullptr;
    std::atomic<int> readOffset_{0};
    // The request's values; written only while accepting.
    StreamSettings session_;
    short oggMin_ = 0, oggNom_ = 0, oggMax_ = 0;
    std::vector<RipTrack> selection_;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex threadsMutex_;
    std::vector<Worker> threads_;
    mutable std::mutex failureMutex_;
    std::string failureText_;
    std::mutex idleMutex_;
    std::condition_variable idle_;
    int live_ = 0;
};

} // namespace trakkon
