// The names a crawl session derives from its job file path.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// For "/books/site/site_WEB_SRC/site.job": job file name "site.job", source
// folder "/books/site/site_WEB_SRC" (receives the mirrored site), project
// folder "/books/site" (also holds the text folder), project name "site"
// (labels the session in the workspace tree).
struct JobIdentity {
    std::string jobPath;
    std::string jobFileName;   // after the last "/"
    std::string sourceFolder;  // jobPath without its last component
    std::string projectFolder; // sourceFolder without its last component
    std::string projectName;   // jobFileName up to its first "."
};

JobIdentity jobIdentityFromJobPath(std::string_view jobPath);

} // namespace lumetta
