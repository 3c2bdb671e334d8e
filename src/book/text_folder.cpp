#include "book/text_folder.h"

#include "html/folder_paths.h"

namespace lumetta {
namespace {

// `path` up to, not including, its last "/"; "" when it has none.
std::string_view beforeLastSlash(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

} // namespace

std::string GetTextFolder(std::string_view path) {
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
    EnsureFolder(folder);
    return folder;
}

} // namespace lumetta
