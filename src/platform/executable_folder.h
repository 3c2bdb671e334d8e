// The folder of the running program, the last resort for places that need a
// writable or existing folder when the usual ones are missing.
#pragma once

#include <string>

namespace lumetta {

// The folder of /proc/self/exe ("/" for a program in the root); "." when it
// cannot be read.
std::string executableFolder();

} // namespace lumetta
