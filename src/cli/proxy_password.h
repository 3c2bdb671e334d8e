// The proxy password of lumetta-cli: taken from the environment or asked
// for on the terminal without echo, never from the command line.
//
// The password is held only in the DownloadOptions record, where the HTTP
// client reads it. It is never printed, logged or written to a file.
#pragma once

#include "job/download_options.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta::cli {

// Where a password can come from; each gives nothing when it has none.
struct PasswordSources {
    std::function<std::optional<std::string>()> environment;
    std::function<std::optional<std::string>(std::string_view prompt)> terminal;
};

// The real sources: the variable PROXY_PASSWORD_VARIABLE (removed from the
// environment once read, so that nothing started later inherits it) and
// the controlling terminal (/dev/tty) with echo switched off.
PasswordSources systemPasswordSources();

// Sets USER_PASSWORD from the environment, or else from the terminal with a
// prompt that names the proxy user. False when neither gives a password.
bool obtainProxyPassword(DownloadOptions& options, const PasswordSources& sources);

} // namespace lumetta::cli
