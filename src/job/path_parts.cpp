#include "job/path_parts.h"

namespace lumetta {

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view withoutLastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    if (slash == 0) {
        return path.substr(0, 1);
    }
    return path.substr(0, slash);
}

std::string containingFolder(std::string_view path) {
    return path.find('/') == std::string_view::npos ? std::string(".")
                                                    : std::string(withoutLastComponent(path));
}

std::string_view nameBeforeFirstDot(std::string_view fileName) {
    return fileName.substr(0, fileName.find('.'));
}

} // namespace lumetta
