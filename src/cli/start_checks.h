// What a run checks before it starts a crawl, so that a folder it cannot
// use is reported by name with the system's reason instead of ending the
// job with the network message.
//
// - The save path: the project folder <folder>/<name>/ and the source
//   folder <folder>/<name>/<name>_WEB_SRC/ are created (as the crawl would
//   create them) and a file is created in the source folder and removed
//   again. A read-only folder, a name taken by a file, a name or path too
//   long for the file system all fail here.
// - The temporary folder (TMPDIR, else /tmp): the URL queues live there. It
//   must be a folder in which a file can be created.
#pragma once

#include <string>

namespace lumetta::cli {

struct StartProblem {
    bool found = false;
    std::string message; // one line: what, the path, and the system's reason
};

// `savePath` has passed validateSavePath.
StartProblem checkSaveFolders(const std::string& savePath);

StartProblem checkTempFolder();

} // namespace lumetta::cli
