// Fatal errors: failures after which the program cannot go on.
//
// reportFatalError hands the message and the exit code to the installed
// handler. The default handler writes the message to stderr and ends the
// process with the exit code (std::exit). A front end installs a handler that
// shows the message to the user before it ends the process; tests install
// one that records the call and returns.
//
// When a handler returns, reportFatalError returns too, and the caller goes
// on with its own failure result (an object left not open, a false return).
#pragma once

#include <functional>
#include <string_view>

namespace lumetta {

using FatalErrorHandler = std::function<void(std::string_view message, int exitCode)>;

// Installs `handler` (an empty one restores the default) and returns the
// handler that was installed before. Safe to call from any thread; the
// handler itself runs on the thread that reports the error.
FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler);

void reportFatalError(std::string_view message, int exitCode);

} // namespace lumetta
