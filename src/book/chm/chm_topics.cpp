#include "book/chm/chm_topics.h"

#include "html/folder_paths.h"

namespace lumetta {

std::optional<uint32_t> ChmTopicList::find(std::string_view path) const {
    const auto known = numbers_.find(std::string(path));
    if (known == numbers_.end()) {
        return std::nullopt;
    }
    return known->second;
}

uint32_t ChmTopicList::add(const std::string& path, const std::string& title, bool inContents) {
    const auto known = numbers_.find(path);
    if (known != numbers_.end()) {
        return known->second;
    }
    const auto number = static_cast<uint32_t>(topics_.size());
    topics_.push_back({number, path, title, inContents});
    numbers_.emplace(path, number);
    return number;
}

ChmTopicList CollectChmTopics(const ChmTopicSources& sources) {
    ChmTopicList list;
    auto titleOf = [&](const std::string& file) {
        if (sources.pageTitle) {
            if (std::optional<std::string> title = sources.pageTitle(file);
                title && !title->empty()) {
                return *title;
            }
        }
        return std::string(FileNameOfPath(file));
    };
    auto addLocals = [&](const std::vector<ChmSitemapEntry>& entries, bool contents) {
        for (const ChmSitemapEntry& entry : entries) {
            for (std::size_t i = 0; i < entry.locals.size(); ++i) {
                const std::optional<std::string> file = sources.fileOfLocal(entry.locals[i]);
                if (!file || list.find(*file)) {
                    continue;
                }
                // A contents entry is titled by its Name.
                const bool named =
                    contents && i == 0 && !entry.names.empty() && !entry.names.front().empty();
                list.add(*file, named ? entry.names.front() : titleOf(*file), contents);
            }
        }
    };
    addLocals(sources.contents, true);
    addLocals(sources.index, false);
    for (const std::string& file : sources.bookFiles) {
        if (!list.find(file) && sources.isPage(file)) {
            list.add(file, titleOf(file), false);
        }
    }
    return list;
}

} // namespace lumetta
