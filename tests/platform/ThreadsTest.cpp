#include "platform/threads/AbortFlag.h"
#include "platform/threads/BoundedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using threads::AbortFlag;
using threads::BoundedQueue;

namespace {

// A push or pop on another thread, and whether it has returned.
struct Blocked {
    std::atomic<bool> returned{false};
    std::atomic<bool> result{false};
    std::thread thread;
    template <class F>
    explicit Blocked(F f)
        : thread([this, f] {
              result = f();
              returned = true;
          }) {}
    ~Blocked() {
        if (thread.joinable())
            thread.join();
    }
    bool Join() {
        thread.join();
        return result;
    }
};

// Until n calls wait in q: they are then blocked, however slow the machine.
void UntilWaiting(const BoundedQueue<int>& q, std::size_t n = 1) {
    while (q.Waiting() < n)
        std::this_thread::yield();
}

} // namespace

TEST(BoundedQueue, KeepsOrderAcrossLanesAndBoundsEachLane) {
    BoundedQueue<int> q({2, 5}, false);
    ASSERT_TRUE(q.Push(1, 0));
    ASSERT_TRUE(q.Push(2, 1));
    ASSERT_TRUE(q.Push(3, 0));
    ASSERT_TRUE(q.Push(4, 1)); // lane 0 is full, lane 1 is not
    EXPECT_EQ(2u, q.Size(0));
    std::vector<int> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(*q.Pop());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), got);
}

TEST(BoundedQueue, PushWaitsWhileFullAndPopWhileEmpty) {
    // Full: the push goes on once an item is taken.
    BoundedQueue<int> full(1);
    ASSERT_TRUE(full.Push(1));
    Blocked push([&] { return full.Push(2); });
    UntilWaiting(full);
    EXPECT_EQ(1, *full.Pop());
    EXPECT_TRUE(push.Join());
    EXPECT_EQ(2, *full.Pop());

    // Empty: the pop goes on once an item comes.
    BoundedQueue<int> empty(1);
    std::optional<int> popped;
    Blocked pop([&] { return (popped = empty.Pop()).has_value(); });
    UntilWaiting(empty);
    ASSERT_TRUE(empty.Push(7));
    EXPECT_TRUE(pop.Join());
    EXPECT_EQ(7, *popped);
}

TEST(BoundedQueue, RefillAtHalfHoldsAFullLaneUntilHalfIsTaken) {
    BoundedQueue<int> q(4, true);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(q.Push(i));
    Blocked push([&] { return q.Push(4); });
    UntilWaiting(q);
    q.Pop(); // three left: more than half, so the push cannot go on
    EXPECT_FALSE(push.returned.load());
    q.Pop(); // two left
    EXPECT_TRUE(push.Join());
    EXPECT_EQ(3u, q.Size());
}

TEST(BoundedQueue, CloseEndsReadersAfterTheLastItem) {
    BoundedQueue<int> q(4);
    ASSERT_TRUE(q.Push(1));
    ASSERT_TRUE(q.Push(2));
    q.Close();
    EXPECT_FALSE(q.Push(3));
    EXPECT_EQ(1, *q.Pop());
    EXPECT_EQ(2, *q.Pop());
    EXPECT_FALSE(q.Pop().has_value());

    BoundedQueue<int> waiting(1);
    Blocked pop([&] { return waiting.Pop().has_value(); });
    UntilWaiting(waiting);
    waiting.Close();
    EXPECT_FALSE(pop.Join());
}

// A reader that takes items under a lock of its own waits without taking,
// and finds the item gone when another took it first.
TEST(BoundedQueue, WaitForItemTakesNothingAndTryPopNeverWaits) {
    BoundedQueue<int> q(4);
    EXPECT_FALSE(q.TryPop().has_value());
    Blocked wait([&] { return q.WaitForItem(); });
    UntilWaiting(q);
    ASSERT_TRUE(q.Push(1));
    EXPECT_TRUE(wait.Join());
    EXPECT_EQ(1u, q.Size()); // still there
    EXPECT_EQ(1, *q.TryPop());
    EXPECT_FALSE(q.TryPop().has_value());

    // Closed: true while items are left, false once drained.
    ASSERT_TRUE(q.Push(2));
    q.Close();
    EXPECT_TRUE(q.WaitForItem());
    EXPECT_EQ(2, *q.TryPop());
    EXPECT_FALSE(q.WaitForItem());

    // Aborted: false, and the items left are dropped.
    BoundedQueue<int> aborted(4);
    ASSERT_TRUE(aborted.Push(3));
    aborted.Abort();
    EXPECT_FALSE(aborted.WaitForItem());
    EXPECT_FALSE(aborted.TryPop().has_value());
}

TEST(BoundedQueue, AbortWakesABlockedPushAndABlockedPopAtOnce) {
    AbortFlag abort; // outlives the queues tied to it
    BoundedQueue<int> full(1), empty(1);
    ASSERT_TRUE(full.Push(1));
    Blocked push([&] { return full.Push(2); });
    Blocked pop([&] { return empty.Pop().has_value(); });
    UntilWaiting(full);
    UntilWaiting(empty);
    // One flag aborts both queues, as a write's abort ends all its stages.
    full.AbortOn(abort);
    empty.AbortOn(abort);
    abort.store(true);
    EXPECT_FALSE(push.Join());
    EXPECT_FALSE(pop.Join());
    EXPECT_FALSE(full.Pop().has_value()); // queued items are dropped too
    EXPECT_FALSE(empty.Push(3));
}

TEST(AbortFlag, WakesOnlyRegisteredWakersAndALateOneAtOnce) {
    AbortFlag flag;
    int first = 0, gone = 0;
    auto keep = flag.OnRaise([&] { ++first; });
    {
        auto dropped = flag.OnRaise([&] { ++gone; });
    }
    flag.store(false); // lowering wakes nobody
    EXPECT_EQ(0, first);
    flag.store(true);
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, gone);
    EXPECT_TRUE(flag.load());
    int late = 0;
    auto lateWaker = flag.OnRaise([&] { ++late; });
    EXPECT_EQ(1, late);
    BoundedQueue<int> q(1);
    q.AbortOn(flag);
    EXPECT_TRUE(q.Aborted());
}
