// The help project reader and the staging for chmcmd on any project text:
// every path staged for chmcmd lies below the project folder, written
// relative to it, and the files it must compile are listed.
#include "fuzz_entries.h"

#include "book/chm/chm_project_file.h"
#include "book/chm/chm_project_staging.h"

#include <algorithm>

namespace lumetta::fuzz {
namespace {

constexpr std::string_view PROJECT_FOLDER = "/fuzz/project";
constexpr std::string_view EXTRA_FILE = "extra/page.html";

std::string checkRelative(std::string_view path, std::string_view what) {
    if (path.empty() || path.front() == '/') {
        return std::string(what) + " is not a relative path: '" + std::string(path) + "'";
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return std::string(what) + " has the component '" + std::string(part) + "'";
        }
        start = end + 1;
    }
    return {};
}

} // namespace

std::string FuzzChmProject(std::string_view input) {
    const ChmProject project = ParseChmProject(input);
    for (const ChmWindowDefinition& window : project.windows) {
        for (const std::string& field : window.fields) {
            WindowNumber(field, 7);
        }
    }
    ReadProjectOptions(input);

    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view line = input.substr(start, end - start);
        if (const std::optional<std::string> relative = ProjectRelativePath(line, PROJECT_FOLDER)) {
            if (std::string broken = checkRelative(*relative, "a project path"); !broken.empty()) {
                return broken;
            }
        }
        start = end + 1;
    }

    std::vector<std::string> locals;
    RelativeSitemap(input, PROJECT_FOLDER, locals);
    for (const std::string& local : locals) {
        if (std::string broken = checkRelative(local, "a sitemap's Local"); !broken.empty()) {
            return broken;
        }
    }

    const ChmcmdStagedNames staged{"staged.hhc", "staged.hhk", "staged.chm"};
    std::vector<std::string> leftOut;
    const std::string rewritten =
        RewriteProjectForChmcmd(input, PROJECT_FOLDER, staged, {std::string(EXTRA_FILE)}, leftOut);
    const ChmProject chmcmd = ParseChmProject(rewritten);
    for (const std::string& file : chmcmd.files) {
        if (std::string broken = checkRelative(file, "a staged [FILES] line"); !broken.empty()) {
            return broken;
        }
    }
    if (std::find(chmcmd.files.begin(), chmcmd.files.end(), EXTRA_FILE) == chmcmd.files.end()) {
        return "a file the book needs is not in the staged [FILES]";
    }
    return {};
}

} // namespace lumetta::fuzz
