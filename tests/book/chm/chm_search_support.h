// Searching a book with pychm's full-text search (python3-chm), which walks
// the book's "/$FIftiMain" the way the viewers on Linux do and resolves its
// hits through the topic tables.
#pragma once

#include "book/chm/chm_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lumetta::testing {

struct SearchQuery {
    std::string word; // UTF-8
    bool wholeWords = true;
    bool titlesOnly = false;
    std::string found; // the files found, sorted, comma-separated
};

// Runs each query through pychm's search; the typed word is given in the
// book's code page, else in ISO-8859-1, else in UTF-8, the first that holds
// all of its characters. One line per query: the files found, sorted.
inline std::vector<std::string> pychmSearch(const std::string& book, const std::string& codec,
                                            const std::vector<SearchQuery>& queries) {
    const std::string script =
        "import sys, struct\n"
        "import chm.chmlib as chmlib, chm.extra as extra\n"
        "extra.struct = struct\n"
        "f = chmlib.chm_open(sys.argv[1])\n"
        "codec = sys.argv[2]\n"
        "args = sys.argv[3:]\n"
        "for i in range(0, len(args), 3):\n"
        "    word, whole, titles = args[i], int(args[i + 1]), int(args[i + 2])\n"
        "    for encoding in (codec, 'latin-1', 'utf-8'):\n"
        "        try: typed = word.encode(encoding); break\n"
        "        except UnicodeEncodeError: pass\n"
        "    result = extra.search(f, typed, whole, titles)\n"
        "    urls = result[1].values() if result else []\n"
        "    urls = [u.decode('latin-1') if isinstance(u, bytes) else u for u in urls]\n"
        "    print(','.join(sorted(urls)))\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, book, codec};
    for (const SearchQuery& query : queries) {
        argv.push_back(query.word);
        argv.push_back(query.wholeWords ? "1" : "0");
        argv.push_back(query.titlesOnly ? "1" : "0");
    }
    const ProgramRun run = runProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline void expectFound(const std::string& book, const std::string& codec,
                        const std::vector<SearchQuery>& queries) {
    const std::vector<std::string> lines = pychmSearch(book, codec, queries);
    ASSERT_EQ(lines.size(), queries.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(lines[i], queries[i].found)
            << codec << ": " << queries[i].word << (queries[i].wholeWords ? "" : " (partial)")
            << (queries[i].titlesOnly ? " (titles only)" : "");
    }
}

} // namespace lumetta::testing
