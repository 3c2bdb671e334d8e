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
    return identity;
}

} // namespace lumetta
