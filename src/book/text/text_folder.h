// The text folder of a job: where the text output puts one .txt per page.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// For a job path "<save folder>/<name>/<name>_WEB_SRC/<name>.job" (or any
// path whose second-last folder is the job's <name> folder, such as the
// source folder with a trailing "/") returns "<save folder>/<name>/<name>_TXT_DIR/"
// (textFolderPath of job_identity.h), always with a trailing "/", after
// creating it with any missing parents. The folder name is returned whether
// or not it could be created. An empty path, or one with fewer than two
// folders above its last part, gives "".
std::string GetTextFolder(std::string_view path);

} // namespace lumetta
