/*
 * Carries encoded packets from one thread to another through an unnamed temporary file, as records
 * of a fixed header followed by the packet's bytes. Put appends a record at putAt_ and then
 * publishes the new end in complete_ under the mutex. Take waits on the condition variable until
 * complete_ passes takeAt_, then reads the record without the lock, since those bytes are already
 * whole. MarkReady, Finish and Fail set flags under the same mutex and wake the waiters. WaitReady
 * and Take also hook the abort flag, so raising it ends their wait.
 */
#include "components/fennick/PacketSpill.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/packet.h>
}

namespace fennick {

namespace {

// One record: this header, then size bytes of data.
struct Header {
    // Written and read as raw bytes by the same program, so the layout, padding included, need
    // only agree with itself.
    std::int64_t pts, dts, duration;
    std::int32_t flags, size;
};

// No encoder makes a packet anywhere near this; a larger size is damage.
constexpr std::int32_t kMaxPacket = 256 << 20;

// pwrite at an explicit offset shares no file position with the reading thread. The loop retries
// on EINTR and continues after a short write; a write of zero bytes is reported as a full disk.
bool WriteAll(int fd, const void* data, std::size_t size, std::int64_t at) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// The reading twin of WriteAll: positioned reads, retried on EINTR, until the whole size is in.
bool ReadAll(int fd, void* data, std::size_t size, std::int64_t at) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // shorter than what was put: cannot happen
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

} // namespace

PacketSpill::~PacketSpill() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool PacketSpill::Open(const std::string& folder, std::string& error) {
    // An empty folder means the current directory.
    const std::string dir = folder.empty() ? std::string(".") : folder;
    // O_TMPFILE makes a file with no name in dir, which disappears when the descriptor is closed.
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string path = dir + "/.spill.XXXXXX";
        fd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(path.c_str());
    }
    if (fd_ < 0) {
        error = "cannot create a file in \"" + dir + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PacketSpill::Put(const AVPacket& packet, std::string& error) {
    if (packet.size < 0 || packet.size > kMaxPacket) {
        error = "an encoded packet is too large";
        return false;
    }
    const Header h{packet.pts, packet.dts, packet.duration, packet.flags, packet.size};
    // The header goes first, then the data after it; complete_ moves only once both are written,
    // so the taking side never sees half a record.
    if (!WriteAll(fd_, &h, sizeof h, putAt_) ||
        (packet.size > 0 && !WriteAll(fd_, packet.data, packet.size, putAt_ + sizeof h))) {
        error = std::string("cannot keep the encoded video: ") + std::strerror(errno);
        return false;
    }
    putAt_ += static_cast<std::int64_t>(sizeof h) + packet.size;
    {
        std::lock_guard lock(mutex_);
        // complete_ is the only value the taking side reads from the putting side, so it is
        // published under the mutex before the waiters are woken.
        complete_ = putAt_;
    }
    changed_.notify_all();
    return true;
}

void PacketSpill::MarkReady() {
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    changed_.notify_all();
}

// The waker locks and unlocks the mutex before notifying, so its wake-up cannot fall between the
// waiter's test of the predicate and its sleep.
bool PacketSpill::WaitReady(const threads::AbortFlag* stop) {
    threads::AbortFlag::Waker waker;
    if (stop)
        waker = stop->OnRaise([this] {
            { std::lock_guard lock(mutex_); }
            changed_.notify_all();
        });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_ || finished_ || failed_ || (stop && stop->load()); });
    // A raised stop returns false even when the putting side is ready.
    return ready_ && !(stop && stop->load());
}

void PacketSpill::Finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void PacketSpill::Fail(const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        reason_ = reason;
    }
    changed_.notify_all();
}

int PacketSpill::Take(AVPacket* packet, const threads::AbortFlag* stop, std::string& error) {
    {
        // Registered before the lock is taken: the waker takes it.
        threads::AbortFlag::Waker waker;
        if (stop)
            waker = stop->OnRaise([this] {
                { std::lock_guard lock(mutex_); }
                changed_.notify_all();
            });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return complete_ > takeAt_ || finished_ || failed_ || (stop && stop->load());
        });
        // Stop counts only when no complete record is waiting; records already whole are still
        // handed out.
        if (complete_ <= takeAt_ && stop && stop->load()) {
            error = "aborted";
            return -1;
        }
        // A failure is reported only after every complete record has been taken.
        if (complete_ <= takeAt_) {
            if (failed_) {
                error = reason_;
                return -1;
            }
            return 0; // finished, all taken
        }
    }
    // Reading needs no lock: bytes below complete_ are never rewritten, and takeAt_ belongs to
    // this side alone.
    Header h{};
    // The size is checked again, so a damaged header cannot ask for a huge allocation.
    if (!ReadAll(fd_, &h, sizeof h, takeAt_) || h.size < 0 || h.size > kMaxPacket) {
        error = std::string("cannot read the encoded video back: ") + std::strerror(errno);
        return -1;
    }
    // The previous contents are released first, so a reused packet does not leak.
    av_packet_unref(packet);
    if (av_new_packet(packet, h.size) < 0) {
        error = "out of memory";
        return -1;
    }
    if (h.size > 0 && !ReadAll(fd_, packet->data, h.size, takeAt_ + sizeof h)) {
        error = std::string("cannot read the encoded video back: ") + std::strerror(errno);
        return -1;
    }
    packet->pts = h.pts;
    packet->dts = h.dts;
    packet->duration = h.duration;
    packet->flags = h.flags;
    takeAt_ += static_cast<std::int64_t>(sizeof h) + h.size;
    return 1;
}

} // namespace fennick
