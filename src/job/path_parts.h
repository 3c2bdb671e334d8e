// Small helpers that take POSIX paths apart, as the job path and the job
// identity need them. They work on text only and never touch the disk.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// The part after the last "/"; the whole path when it has none.
std::string_view lastComponent(std::string_view path);

// The path without its last component and the "/" before it. A path without
// "/" gives "", a component directly under the root gives "/".
std::string_view withoutLastComponent(std::string_view path);

// The folder that a file at `path` lies in: withoutLastComponent, or "."
// for a bare name (the current folder).
std::string containingFolder(std::string_view path);

// `fileName` up to its first "."; the whole name when it has none.
std::string_view nameBeforeFirstDot(std::string_view fileName);

} // namespace lumetta
