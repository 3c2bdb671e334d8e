// Whether a name is taken in the file system.
#pragma once

#include <string>

namespace lumetta {

// True when anything exists at `path`: a file, a folder, or a symbolic link,
// which is not followed (a dangling link counts). Local files are never
// fetched, named or written over when this holds.
bool PathEntryExists(const std::string& path);

} // namespace lumetta
