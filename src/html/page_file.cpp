#include "html/page_file.h"

#include "html/text_utils.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>

namespace lumetta {
namespace {

// How many leading bytes of a file are searched for an "<html" tag.
constexpr std::size_t PAGE_SNIFF_BYTES = 510;

using TypeMap = std::unordered_map<std::string, std::string>;

// Lines of mime.types: a content type followed by its extensions; "#" starts
// a comment.
TypeMap loadMimeTypes(const char* file) {
    TypeMap types;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string type;
        std::string extension;
        if (!(fields >> type)) {
            continue;
        }
        while (fields >> extension) {
            types.emplace(asciiLowered(extension), asciiLowered(type));
        }
    }
    types["htm"] = "text/html";
    types["html"] = "text/html";
    return types;
}

const TypeMap& mimeTypes() {
    static const TypeMap types = loadMimeTypes(MIME_TYPES_FILE);
    return types;
}

// The extension of the file name in `path`, dot included, or empty.
std::string_view fileExtension(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find(' ', dot) != std::string_view::npos) {
        return {};
    }
    return name.substr(dot);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string RegisteredContentType(std::string_view extension) {
    if (extension.starts_with('.')) {
        extension.remove_prefix(1);
    }
    const TypeMap& types = mimeTypes();
    auto found = types.find(asciiLowered(extension));
    return found == types.end() ? std::string() : found->second;
}

bool HasPageExtension(std::string_view path) {
    std::string_view extension = fileExtension(path);
    if (extension.empty()) {
        return false;
    }
    if (RegisteredContentType(extension) == "text/html") {
        return true;
    }
    for (std::string_view page : PAGE_EXTENSIONS) {
        if (equalsNoCase(extension, page)) {
            return true;
        }
    }
    return false;
}

namespace {

bool startsAsPage(std::string_view head) {
    return findNoCase(head.substr(0, std::min(head.size(), PAGE_SNIFF_BYTES)), "<html") !=
           std::string_view::npos;
}

} // namespace

bool IsPageContent(std::string_view path, std::string_view bytes) {
    return !path.empty() && (HasPageExtension(path) || startsAsPage(bytes));
}

bool IsPageFile(std::string_view path) {
    std::string file(path);
    if (file.empty() || !isRegularFile(file)) {
        return false;
    }
    if (HasPageExtension(file)) {
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    char head[PAGE_SNIFF_BYTES];
    in.read(head, sizeof head);
    return startsAsPage(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

} // namespace lumetta
