// The topics of a book: the pages a reader can reach by name, numbered.
//
// Every other table of the book that points at a page does so by its topic
// number: the topic tables (chm_topic_tables.h), the binary index, the
// full-text index. A topic is one file of the book (a Local value with a
// fragment, "a.html#part", names the topic of "a.html").
//
// The topics are, in this order, each file once:
//  1. the pages the contents file names, in the order it names them;
//  2. the pages the index file names, in its order;
//  3. every other HTML page of the book (IsPageFile), in the order the
//     compiler took the files in ([FILES] first).
// Only files that are in the book are topics: a Local value that names
// nothing in the book, or a page outside it, gives none.
//
// A topic's title is the Name of its first contents entry; for a page the
// contents do not name, the text of the page's own <title>; failing both,
// its file name.
#pragma once

#include "book/chm/chm_sitemap_entries.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumetta {

struct ChmTopic {
    uint32_t number = 0; // its position in the list, from 0
    std::string path;    // in the book, without the leading "/": "docs/a.html"
    std::string title;   // UTF-8; never empty
    bool inContents = false;
};

class ChmTopicList {
public:
    // The topic number of the book file `path` (as in ChmTopic::path).
    std::optional<uint32_t> find(std::string_view path) const;

    const std::vector<ChmTopic>& topics() const { return topics_; }

    // Adds the topic `path` unless it is known: its number either way.
    uint32_t add(const std::string& path, const std::string& title, bool inContents);

private:
    std::vector<ChmTopic> topics_;
    std::unordered_map<std::string, uint32_t> numbers_;
};

// What the topic collection needs to know of the book being made.
struct ChmTopicSources {
    std::vector<ChmSitemapEntry> contents;
    std::vector<ChmSitemapEntry> index;
    // The files of the book, relative to the project folder, in the order
    // the compiler took them in.
    std::vector<std::string> bookFiles;
    // The book file a Local value names ("a.html#x" names "a.html"), if
    // any.
    std::function<std::optional<std::string>(const std::string& local)> fileOfLocal;
    // True for a book file that is an HTML page.
    std::function<bool(const std::string& file)> isPage;
    // The text of the page's own title (UTF-8, references decoded), if it
    // has one.
    std::function<std::optional<std::string>(const std::string& file)> pageTitle;
};

ChmTopicList CollectChmTopics(const ChmTopicSources& sources);

} // namespace lumetta
