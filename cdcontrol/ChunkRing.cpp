#include "cdcontrol/ChunkRing.h"

#include <algorithm>
#include <cstring>

namespace trakkon {

ChunkRing::ChunkRing(int chunkValues, const std::atomic<int>& stop, Encode encode)
    : chunk_(std::max(chunkValues, 1)), stop_(stop), encode_(std::move(encode)),
      slots_(static_cast<size_t>(kSlots) * static_cast<size_t>(chunk_)), lengths_(kSlots, 0) {}

ChunkRing::~ChunkRing() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            abandon_ = true;
        }
        data_.notify_all();
        thread_.join();
    }
}

void ChunkRing::Start() {
    // Running from before the thread starts, so no chunk is dropped before
    // it has begun.
    running_ = true;
    thread_ = std::thread([this] { EncoderLoop(); });
}

void ChunkRing::Wake() {
    // Under the mutex: a side that has just found stop unset is then already
    // waiting, and gets the notification.
    { std::lock_guard lock(mutex_); }
    space_.notify_all();
    data_.notify_all();
}

void ChunkRing::Push(const std::int16_t* values, int count) {
    if (!running_.load() || stop_.load())
        return;
    count = std::min(count, chunk_);
    std::unique_lock lock(mutex_);
    // The encoder wakes this as soon as it has made room, Wake on a stop,
    // and the encoder's end (running_ is cleared under the mutex).
    space_.wait(lock, [this] {
        return free_.load(std::memory_order_acquire) >= kSlots / 2 || stop_.load() != 0 ||
               !running_.load();
    });
    if (count <= 0 || stop_.load() != 0 || !running_.load())
        return;
    std::memcpy(&slots_[static_cast<size_t>(write_) * chunk_], values,
                static_cast<size_t>(count) * sizeof(std::int16_t));
    lengths_[write_] = count;
    write_ = (write_ + 1) % kSlots;
    if (free_.fetch_sub(1, std::memory_order_acq_rel) == kSlots)
        data_.notify_one();
}

void ChunkRing::EncoderLoop() {
    std::vector<std::int16_t> buffer(static_cast<size_t>(chunk_));
    for (;;) {
        int n = 0;
        {
            std::unique_lock lock(mutex_);
            // Woken by the next chunk, by Finish, by Wake on a stop, and by
            // the destructor.
            data_.wait(lock, [this] {
                return free_.load(std::memory_order_acquire) < kSlots || done_.load() ||
                       stop_.load() != 0 || abandon_.load();
            });
            if (stop_.load() != 0 || abandon_.load() ||
                free_.load(std::memory_order_acquire) == kSlots)
                break; // stopped, or done with every chunk taken
            n = lengths_[read_];
            std::memcpy(buffer.data(), &slots_[static_cast<size_t>(read_) * chunk_],
                        static_cast<size_t>(n) * sizeof(std::int16_t));
            read_ = (read_ + 1) % kSlots;
            if (free_.fetch_add(1, std::memory_order_acq_rel) + 1 == kSlots / 2)
                space_.notify_one();
        }
        if (n > 0)
            encode_(buffer.data(), n);
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    space_.notify_all();
}

void ChunkRing::Finish() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    data_.notify_one();
    // The encoder thread ends once it has drained the ring, or at once on a
    // stop (Wake): no deadline is needed to bound this wait.
    if (thread_.joinable())
        thread_.join();
}

} // namespace trakkon
