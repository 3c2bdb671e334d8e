#include "site_generator.h"

#include <fstream>
#include <sstream>

namespace lumetta::bench {
namespace {

void writeFile(const std::filesystem::path& root, const std::string& urlPath,
               const std::string& content) {
    std::filesystem::path file = root / urlPath.substr(1);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// Page i lives in folder section<i % 10>/part<(i / 10) % 10>/.
std::string pagePath(std::size_t i) {
    if (i == 0) {
        return "/index.html";
    }
    std::ostringstream path;
    path << "/section" << i % 10 << "/part" << (i / 10) % 10 << "/page" << i << ".html";
    return path.str();
}

std::string imagePath(std::size_t i) {
    std::ostringstream path;
    path << "/images/set" << i % 8 << "/picture" << i << ".png";
    return path.str();
}

// A small body of PNG-looking bytes, varied by `i`.
std::string imageBytes(std::size_t i) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    for (std::size_t k = 0; k < 1500 + (i * 37) % 3000; ++k) {
        bytes.push_back(static_cast<char>((k * 31 + i) & 0xFF));
    }
    return bytes;
}

} // namespace

GeneratedSite generateSite(const std::filesystem::path& root, std::size_t files) {
    GeneratedSite site;
    const std::size_t images = files / 4;
    const std::size_t pages = files - images - 1; // one style sheet
    const std::string style = "/style/site.css";
    site.paths.reserve(files);
    for (std::size_t i = 0; i < pages; ++i) {
        site.paths.push_back(pagePath(i));
    }
    for (std::size_t i = 0; i < images; ++i) {
        site.paths.push_back(imagePath(i));
    }
    site.paths.push_back(style);
    site.pages = pages;
    site.resources = images + 1;

    writeFile(root, style, "body { font-family: serif; margin: 2em; }\n");
    for (std::size_t i = 0; i < images; ++i) {
        writeFile(root, imagePath(i), imageBytes(i));
    }
    for (std::size_t i = 0; i < pages; ++i) {
        std::ostringstream html;
        html << "<html><head><title>Page " << i << "</title>"
             << "<link rel=\"stylesheet\" href=\"" << style << "\"></head><body>\n"
             << "<h1>Page " << i << "</h1>\n";
        // Links to the next pages keep every page reachable from the index,
        // and a few links back make the graph realistic.
        for (std::size_t k = 1; k <= 3; ++k) {
            std::size_t next = i * 3 + k;
            if (next < pages) {
                html << "<p><a href=\"" << pagePath(next) << "\">Next " << next << "</a></p>\n";
            }
        }
        html << "<p><a href=\"/index.html\">Home</a></p>\n";
        if (images > 0) {
            html << "<img src=\"" << imagePath(i % images) << "\" alt=\"picture\">\n";
        }
        for (std::size_t k = 0; k < 20; ++k) {
            html << "<p>Paragraph " << k << " of page " << i
                 << ": some ordinary text that a book would hold.</p>\n";
        }
        html << "</body></html>\n";
        writeFile(root, pagePath(i), html.str());
    }
    return site;
}

} // namespace lumetta::bench
