#include "platform/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace lumetta {
namespace {

[[noreturn]] void writeAndExit(std::string_view message, int exitCode) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::exit(exitCode);
}

std::mutex& handlerLock() {
    static std::mutex lock;
    return lock;
}

FatalErrorHandler& installedHandler() {
    static FatalErrorHandler handler;
    return handler;
}

} // namespace

FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler) {
    std::lock_guard guard(handlerLock());
    return std::exchange(installedHandler(), std::move(handler));
}

void reportFatalError(std::string_view message, int exitCode) {
    FatalErrorHandler handler;
    {
        // Copied out so that the handler does not run under the lock.
        std::lock_guard guard(handlerLock());
        handler = installedHandler();
    }
    if (!handler) {
        writeAndExit(message, exitCode);
    }
    handler(message, exitCode);
}

} // namespace lumetta
