// The per-user folders of the XDG base-directory rules, and the folders and
// files Lumetta keeps in them.
//
//   configuration: $XDG_CONFIG_HOME, else $HOME/.config
//   data:          $XDG_DATA_HOME,   else $HOME/.local/share
//
// A variable that is unset, empty or not an absolute path is ignored, as the
// rules say. $HOME comes from the environment, else from the password
// database. When no home folder can be found at all, the folder of the
// running executable stands in, so a caller always gets a usable path.
// Nothing here creates a folder except ensurePrivateFolder.
#pragma once

#include <string>

namespace lumetta {

std::string userConfigFolder();
std::string userDataFolder();

// "<data>/Lumetta": the download history and the settings key live here.
std::string applicationDataFolder();

// "<configuration>/LUMETTA/Lumetta.conf": the settings file.
std::string settingsFilePath();

// Creates `folder` and its missing parents, each new one readable by its
// owner only (0700); folders that exist are left as they are. True when
// `folder` is a folder afterwards.
bool ensurePrivateFolder(const std::string& folder);

} // namespace lumetta
