#pragma once
// Encoded packets passed from one thread to another through an unnamed file
// beside the output: the writer of a later stretch of a stream puts its
// packets here while an earlier stretch is still being written, and the
// muxing side takes them in order afterwards. Memory stays bounded however
// long the stretch, and the file has no name, so nothing is left on disk
// whatever happens to the program.

#include "platform/threads/AbortFlag.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct AVPacket;

namespace fennick {

class PacketSpill {
public:
    PacketSpill() = default;
    ~PacketSpill();
    PacketSpill(const PacketSpill&) = delete;
    PacketSpill& operator=(const PacketSpill&) = delete;

    // Makes the unnamed file in folder. False with a reason on failure.
    bool Open(const std::string& folder, std::string& error);

    // The putting side. Put copies the packet's data, times and flags; false
    // with a reason when the file cannot take it (a full disk).
    bool Put(const AVPacket& packet, std::string& error);
    // The putting side has found where its packets begin: the taking side
    // may count on them.
    void MarkReady();
    // No more packets come.
    void Finish();
    // No more packets come because the putting side failed.
    void Fail(const std::string& reason);

    // The taking side: waits until the putting side is ready (true) or has
    // ended or failed without becoming ready, or stop is raised (false).
    bool WaitReady(const threads::AbortFlag* stop);
    // The next packet, in the order put. Waits while none is there yet, or
    // until stop is raised. Returns 1 with a packet, 0 at the end, -1 with a
    // reason (the putting side failed, the file could not be read, or stop
    // was raised).
    int Take(AVPacket* packet, const threads::AbortFlag* stop, std::string& error);

private:
    int fd_ = -1;
    std::int64_t putAt_ = 0;  // the putting side's own
    std::int64_t takeAt_ = 0; // the taking side's own
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t complete_ = 0; // bytes of whole records, under mutex_
    bool finished_ = false;     // under mutex_
    bool ready_ = false;        // under mutex_
    bool failed_ = false;       // under mutex_
    std::string reason_;        // under mutex_
};

} // namespace fennick
