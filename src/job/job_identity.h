// The names a crawl session derives from its job file path.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// For "/books/site/site_WEB_SRC/site.job": job file name "site.job", source
// folder "/books/site/site_WEB_SRC" (receives the mirrored site), project
// folder "/books/site" (also holds the text folder), project name "site"
// (labels the session in the workspace tree), text folder
// "/books/site/site_TXT_DIR/" (one text file per page).
struct JobIdentity {
    std::string jobPath;
    std::string jobFileName;   // after the last "/"
    std::string sourceFolder;  // jobPath without its last component
    std::string projectFolder; // sourceFolder without its last component
    std::string projectName;   // jobFileName up to its first "."
    std::string textFolder;    // textFolderPath(jobPath)
    // projectFolder + "/" + PROJECT_STATE_FOLDER: what the program keeps
    // about the project besides the mirror (its lock, the records a later
    // run resumes from); empty when there is no project folder.
    std::string stateFolder;
};

inline constexpr std::string_view PROJECT_STATE_FOLDER = ".lumetta";

JobIdentity jobIdentityFromJobPath(std::string_view jobPath);

// The text folder for a job path "<save folder>/<name>/<name>_WEB_SRC/<name>.job"
// (or any path whose second-last folder is the job's <name> folder, such as
// the source folder with a trailing "/"): "<save folder>/<name>/<name>_TXT_DIR/",
// always with a trailing "/", named after the project folder. An empty path,
// or one with fewer than two folders above its last part, gives "". Nothing
// is created.
std::string textFolderPath(std::string_view path);

} // namespace lumetta
