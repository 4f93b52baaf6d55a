#pragma once
// An abort that wakes whoever waits for it. A thread that blocks (on a
// queue, on another thread's result) registers a waker for as long as it
// may block; raising the flag calls every registered waker at once, so no
// waiting thread has to wake up now and then to look at the flag.
//
// load() and store() read and set the flag as a std::atomic<bool> would.
// Wakers run on the raising thread, under the flag's own lock: a waker only
// takes its waiter's lock and notifies, and a waiter never registers or
// unregisters while holding a lock a waker takes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace threads {

class AbortFlag {
public:
    AbortFlag() = default;
    AbortFlag(const AbortFlag&) = delete;
    AbortFlag& operator=(const AbortFlag&) = delete;

    bool load(std::memory_order order = std::memory_order_seq_cst) const {
        return raised_.load(order);
    }

    // Raising wakes every registered waiter; lowering (for the next job)
    // wakes nobody.
    void store(bool raised) {
        std::lock_guard lock(mutex_);
        raised_.store(raised);
        if (raised)
            for (auto& [id, wake] : wakers_)
                wake();
    }

    // Unregisters its waker when it goes.
    class Waker {
    public:
        Waker() = default;
        Waker(Waker&& other) noexcept
            : flag_(std::exchange(other.flag_, nullptr)), id_(other.id_) {}
        Waker& operator=(Waker&& other) noexcept {
            if (this != &other) {
                Reset();
                flag_ = std::exchange(other.flag_, nullptr);
                id_ = other.id_;
            }
            return *this;
        }
        ~Waker() { Reset(); }
        void Reset() {
            if (flag_) {
                std::lock_guard lock(flag_->mutex_);
                flag_->wakers_.erase(id_);
                flag_ = nullptr;
            }
        }

    private:
        friend class AbortFlag;
        Waker(const AbortFlag* flag, std::uint64_t id) : flag_(flag), id_(id) {}
        const AbortFlag* flag_ = nullptr;
        std::uint64_t id_ = 0;
    };

    // Registers wake; when the flag is already raised, wake is called at
    // once as well, so a waiter that registers late is never missed.
    [[nodiscard]] Waker OnRaise(std::function<void()> wake) const {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = ++lastId_;
        wakers_.emplace(id, std::move(wake));
        if (raised_.load())
            wakers_[id]();
        return Waker(this, id);
    }

private:
    std::atomic<bool> raised_{false};
    mutable std::mutex mutex_;
    mutable std::map<std::uint64_t, std::function<void()>> wakers_;
    mutable std::uint64_t lastId_ = 0;
};

} // namespace threads
