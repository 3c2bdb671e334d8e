#include "job/job_path.h"

#include "job/path_parts.h"

namespace lumetta {

std::string jobPathFromSavePath(std::string_view savePath) {
    const std::size_t slash = savePath.rfind('/');
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = nameBeforeFirstDot(savePath.substr(fileStart));

    std::string jobPath;
    jobPath.reserve(savePath.size() + 2 * name.size() + 10);
    jobPath.append(savePath.substr(0, fileStart));
    jobPath.append(name);
    jobPath.append("/");
    jobPath.append(name);
    jobPath.append("_WEB_SRC/");
    jobPath.append(savePath.substr(fileStart));
    return jobPath;
}

} // namespace lumetta
