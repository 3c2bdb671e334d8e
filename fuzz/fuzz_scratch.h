// A scratch folder for the fuzz entries that work on files: made once per
// process under the system's temporary folder and removed at exit.
#pragma once

#include <string>

namespace lumetta::fuzz {

// The folder's absolute path, without a "/" at the end.
const std::string& FuzzScratchFolder();

// The names in `folder` (no "." and ".."), sorted; empty when it cannot be
// read.
std::string FolderListing(const std::string& folder);

} // namespace lumetta::fuzz
