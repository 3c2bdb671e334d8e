#include "platform/parallel_indices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace lumetta {
namespace {

// Every index is worked on exactly once, by one of the threads asked for,
// whatever the count (none, fewer than the threads, many).
TEST(ForEachIndexOnThreads, EveryIndexOnceOnTheThreadsAskedFor) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
        std::vector<std::atomic<int>> calls(count);
        std::atomic<bool> threadInRange{true};
        ForEachIndexOnThreads(count, 3, [&](std::size_t index, unsigned thread) {
            ++calls[index];
            if (thread >= 3) {
                threadInRange = false;
            }
        });
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(calls[i].load(), 1) << "index " << i << " of " << count;
        }
        EXPECT_TRUE(threadInRange.load());
    }
}

// A call that throws stops the rest from being taken; the exception comes
// back to the caller once every thread has ended.
TEST(ForEachIndexOnThreads, AThrowingCallReachesTheCaller) {
    const auto throwAtTen = [](std::atomic<int>& calls) {
        return [&calls](std::size_t index, unsigned) {
            ++calls;
            if (index == 10) {
                throw std::runtime_error("page unreadable");
            }
        };
    };
    // On two threads the exception reaches the caller after both ended (how
    // many calls the other thread made meanwhile depends on timing).
    std::atomic<int> calls{0};
    EXPECT_THROW(ForEachIndexOnThreads(100000, 2, throwAtTen(calls)), std::runtime_error);
    // On one thread no call follows the failing one.
    std::atomic<int> alone{0};
    EXPECT_THROW(ForEachIndexOnThreads(100000, 1, throwAtTen(alone)), std::runtime_error);
    EXPECT_EQ(alone.load(), 11);
}

} // namespace
} // namespace lumetta
