#include "platform/parallel_indices.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetta {

void ForEachIndexOnThreads(std::size_t count, unsigned threads,
                           const std::function<void(std::size_t index, unsigned thread)>& work) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto run = [&](unsigned thread) {
        try {
            for (std::size_t i = next++; i < count; i = next++) {
                work(i, thread);
            }
        } catch (...) {
            next = count;
            std::lock_guard guard(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned thread = 1; thread < threads && thread < count; ++thread) {
        try {
            helpers.emplace_back(run, thread);
        } catch (const std::system_error&) {
            break;
        }
    }
    run(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace lumetta
