#pragma once
// The one queue between the threads of a pipeline: bounded, first in first
// out, with close and abort.
//
// - Push waits while the item's lane is full; Pop waits while the queue is
//   empty.
// - Close: nothing more comes; readers take what is queued, then end.
// - Abort: every waiter wakes at once; pushes and pops fail from then on.
//   Tied to an AbortFlag (AbortOn), the queue aborts when the flag is raised.
//
// Items of different kinds may share the one order but not the one bound
// (a picture weighs more than a block of sound): each lane has its own
// capacity. With refillAtHalf, a push into a full lane waits until the lane
// is down to half, so that the threads do not take turns at every item.

#include "platform/threads/AbortFlag.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace threads {

template <class T> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity, bool refillAtHalf = false)
        : BoundedQueue(std::vector<std::size_t>{capacity}, refillAtHalf) {}
    BoundedQueue(std::vector<std::size_t> laneCapacities, bool refillAtHalf)
        : capacity_(std::move(laneCapacities)), count_(capacity_.size(), 0),
          refillAtHalf_(refillAtHalf) {
        for (std::size_t& c : capacity_)
            c = c == 0 ? 1 : c;
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Aborts this queue when flag is raised (at once when it already is),
    // for as long as the queue lives. Call before any thread waits on it.
    void AbortOn(const AbortFlag& flag) {
        waker_ = flag.OnRaise([this] { Abort(); });
    }

    // False, with item dropped, once the queue is closed or aborted.
    bool Push(T item, std::size_t lane = 0) {
        std::unique_lock lock(mutex_);
        std::size_t& n = count_[lane];
        const std::size_t cap = capacity_[lane];
        if (n >= cap) {
            const std::size_t resume = refillAtHalf_ ? cap / 2 : cap - 1;
            ++waiting_;
            space_.wait(lock, [&] { return aborted_ || closed_ || n <= resume; });
            --waiting_;
        }
        if (aborted_ || closed_)
            return false;
        items_.emplace_back(std::move(item), lane);
        ++n;
        lock.unlock();
        data_.notify_one();
        return true;
    }

    // The next item; nothing at the end (closed and drained) or once
    // aborted.
    std::optional<T> Pop() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        data_.wait(lock, [&] { return aborted_ || closed_ || !items_.empty(); });
        --waiting_;
        return TakeFront(lock);
    }

    // Waits until there is an item to take (true), or the queue is closed
    // and drained or aborted (false). Takes nothing: a reader that must hold
    // a lock of its own to take items in order waits here without it, then
    // takes with TryPop.
    bool WaitForItem() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        data_.wait(lock, [&] { return aborted_ || closed_ || !items_.empty(); });
        --waiting_;
        return !aborted_ && !items_.empty();
    }

    // The next item when there is one; never waits.
    std::optional<T> TryPop() {
        std::unique_lock lock(mutex_);
        return TakeFront(lock);
    }

    void Close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        data_.notify_all();
        space_.notify_all();
    }

    void Abort() {
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
        }
        data_.notify_all();
        space_.notify_all();
    }

    bool Aborted() const {
        std::lock_guard lock(mutex_);
        return aborted_;
    }
    // How many pushes and pops are waiting (lets a test know a call blocks).
    std::size_t Waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    std::size_t Size(std::size_t lane = 0) const {
        std::lock_guard lock(mutex_);
        return count_[lane];
    }

private:
    // The first item, if any and not aborted; unlocks lock either way.
    std::optional<T> TakeFront(std::unique_lock<std::mutex>& lock) {
        if (aborted_ || items_.empty())
            return std::nullopt;
        auto [item, lane] = std::move(items_.front());
        items_.pop_front();
        --count_[lane];
        lock.unlock();
        space_.notify_all();
        return std::move(item);
    }

    mutable std::mutex mutex_;
    std::condition_variable data_, space_;
    std::deque<std::pair<T, std::size_t>> items_;
    std::vector<std::size_t> capacity_;
    std::vector<std::size_t> count_;
    const bool refillAtHalf_;
    bool closed_ = false, aborted_ = false;
    std::size_t waiting_ = 0;
    // Declared last: unregistered first, before the queue's parts go.
    AbortFlag::Waker waker_;
};

} // namespace threads
