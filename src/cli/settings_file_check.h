// Whether the user's settings file can be read. The settings reader treats
// a file it cannot read as an empty one (the records' defaults); a run says
// so, so that settings the user made are not dropped without a word.
#pragma once

#include <string>

namespace lumetta::cli {

// Empty when the file at `path` is absent (a first run) or readable;
// otherwise one line naming the file and the reason.
std::string unreadableSettingsNotice(const std::string& path);

} // namespace lumetta::cli
