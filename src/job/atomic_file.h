// Writing files that users keep so that a crash or a full disk never leaves
// them half-written: the bytes go to a temporary file beside the target,
// which is flushed to disk and then renamed over the target.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// True when `path` now holds exactly `bytes`; on failure an older file at
// `path` is left as it was and no temporary file remains.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace lumetta
