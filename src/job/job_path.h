// The job file path of a download, derived from the save path the user chose.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// "<folder>/<file>" → "<folder>/<name>/<name>_WEB_SRC/<file>", where <name>
// is <file> up to its first ".". "/books/site.job" gives
// "/books/site/site_WEB_SRC/site.job". A save path without "/" gets the
// inserted part at its start.
std::string jobPathFromSavePath(std::string_view savePath);

} // namespace lumetta
