/*
 * Works out a job's text folder from a path and creates it unless the path yields none.
 */
#include "book/text/text_folder.h"

#include "html/folder_paths.h"
#include "job/job_identity.h"

namespace lumetta {

std::string GetTextFolder(std::string_view path) {
    std::string folder = textFolderPath(path);
    if (!folder.empty()) {
        EnsureFolder(folder);
    }
    return folder;
}

} // namespace lumetta
