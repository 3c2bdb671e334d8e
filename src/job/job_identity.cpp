#include "job/job_identity.h"

#include "job/path_parts.h"

namespace lumetta {

JobIdentity jobIdentityFromJobPath(std::string_view jobPath) {
    JobIdentity identity;
    identity.jobPath = jobPath;
    identity.jobFileName = lastComponent(jobPath);
    identity.sourceFolder = withoutLastComponent(jobPath);
    identity.projectFolder = withoutLastComponent(identity.sourceFolder);
    identity.projectName = nameBeforeFirstDot(identity.jobFileName);
    identity.textFolder = textFolderPath(jobPath);
    if (!identity.projectFolder.empty()) {
        identity.stateFolder = identity.projectFolder + "/" + std::string(PROJECT_STATE_FOLDER);
    }
    return identity;
}

std::string textFolderPath(std::string_view path) {
    // `path` up to, not including, its last "/"; "" when it has none.
    auto beforeLastSlash = [](std::string_view text) {
        const std::size_t slash = text.rfind('/');
        return slash == std::string_view::npos ? std::string_view{} : text.substr(0, slash);
    };
    if (path.empty()) {
        return {};
    }
    const std::string_view projectFolder = beforeLastSlash(beforeLastSlash(path));
    if (projectFolder.empty()) {
        return {};
    }
    const std::string_view name = projectFolder.substr(projectFolder.rfind('/') + 1);
    std::string folder(projectFolder);
    folder += '/';
    folder += name;
    folder += "_TXT_DIR/";
    return folder;
}

} // namespace lumetta
