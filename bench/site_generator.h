// Generates a static test site on disk: nested folders of linked pages with
// images and a style sheet, every file reachable from /index.html by links.
// Used by the crawl benchmark and by crawl tests that need a real site.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumetta::bench {

struct GeneratedSite {
    std::vector<std::string> paths; // URL paths of every file, "/index.html" first
    std::size_t pages = 0;
    std::size_t resources = 0;
};

// Writes about `files` files under `root` (created if missing): roughly three
// pages for every image. Deterministic for a given count.
GeneratedSite generateSite(const std::filesystem::path& root, std::size_t files);

} // namespace lumetta::bench
