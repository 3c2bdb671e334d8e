/*
 * Copies program-wide options and crawl state into one ChmProjectInputs value and, from that value
 * or the job path alone, works out the book's language, folder, name and path.
 */
#include "book/chm/chm_project_inputs.h"

#include "book/collection/collection_pages.h"
#include "http/fetcher.h"
#include "job/job_identity.h"
#include "job/options_store.h"

namespace lumetta {

ChmProjectInputs CurrentChmProjectInputs() {
    ChmProjectInputs inputs;
    inputs.workMode = currentSystemOptions().APP_WORK_MODE;
    inputs.fullTextSearch = currentSystemOptions().FULL_TEXT_SEARCH != 0;
    inputs.contentLanguage = LastContentLanguage();
    inputs.defaultLanguageId = UserDefaultLanguageId();
    inputs.collectedPages = CollectedPages();
    inputs.collectionIndexPage = CollectionIndexPage();
    return inputs;
}

int32_t BookLanguageId(const ChmProjectInputs& inputs, std::string_view pageLanguage) {
    // The order of the list is the order of preference: a tag that LanguageTagToId answers with -1
    // falls through, so the page's language counts only when the content language gives no id.
    for (std::string_view tag : {std::string_view(inputs.contentLanguage), pageLanguage}) {
        if (const int32_t id = LanguageTagToId(tag); id != -1) {
            return id;
        }
    }
    return inputs.defaultLanguageId;
}

std::string ChmSourceFolder(std::string_view jobPath) {
    const std::size_t slash = jobPath.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(jobPath.substr(0, slash));
}

std::string ChmBookName(std::string_view jobPath) {
    return jobIdentityFromJobPath(jobPath).projectName;
}

std::string ChmBookPath(std::string_view jobPath) {
    const std::string folder = ChmSourceFolder(jobPath);
    // Without this test a job file without a source folder would give "/name.chm", a path in the
    // root folder.
    if (folder.empty()) {
        return {};
    }
    return folder + "/" + ChmBookName(jobPath) + ".chm";
}

} // namespace lumetta
