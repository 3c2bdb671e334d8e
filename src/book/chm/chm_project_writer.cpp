#include "book/chm/chm_project_writer.h"

#include "book/chm/chm_contents_tree.h"
#include "book/chm/chm_entry_names.h"
#include "book/chm/chm_page_language.h"
#include "engine/url_record.h"
#include "html/html_file.h"
#include "html/local_naming.h"
#include "html/page_file.h"
#include "html/query_folding.h"
#include "job/job_file.h"
#include "platform/parallel_indices.h"
#include "platform/temp_file_name.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#ifndef LUMETTA_CHM_TITLE_CREDIT
#define LUMETTA_CHM_TITLE_CREDIT "Web Site Books"
#endif

namespace lumetta {
namespace {

constexpr std::string_view TEMP_PREFIX = "~temp";

constexpr std::string_view CONTENTS_HEADER =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name=\"GENERATOR\" content=\"Lumetta 1.0 \">\n<!-- Sitemap 1.0 -->\n"
    "</HEAD><BODY>\n<OBJECT type=\"text/site properties\">\n"
    "<param name=\"ImageType\" value=\"book\">\n</OBJECT>\n <UL>";
constexpr std::string_view CONTENTS_FOOTER = "</UL></BODY></HTML>";
constexpr std::string_view INDEX_HEADER = "<HTML>\n<HEAD>\n</HEAD>\n<BODY>\n<UL>\n";
constexpr std::string_view INDEX_FOOTER = "</UL>\n</BODY>\n</HTML>";
constexpr std::string_view ENTRY_START = "<LI> <OBJECT type=\"text/sitemap\">\n";

// Writes `text` with every LF stored as CR LF, creating or truncating the
// file. False when the file cannot be written completely.
bool writeTextFile(const std::string& path, std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// Reads what the job file holds; a file cut short gives what was read
// before the cut. False when it cannot be opened.
bool readJob(const std::string& jobPath, JobFileContents& job) {
    std::ifstream in(jobPath, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodeJobFile(bytes, job);
    return true;
}

// The file in which the crawl saved the URL of `line` (a URL line, depth
// byte allowed); empty when the URL cannot be named.
std::string localPathOfLine(const std::string& sourceFolder, std::string_view line) {
    return LocalPathForUrl(NamingContext{sourceFolder}, FoldQuery(parseUrlLine(line).text));
}

void appendEntries(const std::vector<ContentsEntry>& entries, std::string& output) {
    for (const ContentsEntry& entry : entries) {
        output += ENTRY_START;
        if (entry.folder) {
            output += "<param name=\"Name\" value=\"" + entry.name + "\">\n";
            output += "</OBJECT>\n<UL>";
            appendEntries(entry.children, output);
            output += "</UL>\n";
            continue;
        }
        output += " <param name=\"Name\" value=\"" + entry.name + "\">\n";
        output += " <param name=\"Local\" value=\"" + entry.path + "\">\n</OBJECT>\n";
    }
}

int32_t bookLanguageOf(const std::string& folder, const JobFileContents& job,
                       const ChmProjectInputs& inputs) {
    const std::string topic = BookDefaultTopic(folder, job, inputs);
    return BookLanguageId(inputs, topic.empty() ? std::string() : PageFileLanguage(topic));
}

char hexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xF];
}

// "%x": lower-case hexadecimal without leading zeros.
std::string lowerHex(int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), hexDigit(bits));
        bits >>= 4;
    } while (bits != 0);
    return digits;
}

} // namespace

std::string_view ChmTitleCredit() {
    return LUMETTA_CHM_TITLE_CREDIT;
}

std::string BookDefaultTopic(const std::string& folder, const JobFileContents& job,
                             const ChmProjectInputs& inputs) {
    if (inputs.workMode == 1) {
        return localPathOfLine(folder, job.root);
    }
    if (!inputs.collectionIndexPage.empty()) {
        return inputs.collectionIndexPage;
    }
    return inputs.collectedPages.empty() ? std::string() : inputs.collectedPages.front();
}

void AppendFolderEntries(const std::string& folder, std::string& output, int32_t ansiCodePage) {
    const auto namer = [ansiCodePage](const std::string& path, bool,
                                      bool page) -> std::optional<std::string> {
        if (!page) {
            return FileEntryName(path, ansiCodePage);
        }
        CHtmlFile file;
        if (file.Load(path) != 0) {
            return std::nullopt;
        }
        return PageEntryName(file, path, ansiCodePage);
    };
    appendEntries(ContentsTree(folder, namer), output);
}

std::string WriteContentsFile(const std::string& jobPath, const ChmProjectInputs& inputs) {
    const std::string folder = ChmSourceFolder(jobPath);
    if (folder.empty()) {
        return {};
    }
    // A job file that cannot be read names no root page; the language then
    // comes from the content language or the user's default.
    JobFileContents job;
    readJob(jobPath, job);
    std::string text(CONTENTS_HEADER);
    AppendFolderEntries(folder, text, AnsiCodePageOfLanguage(bookLanguageOf(folder, job, inputs)));
    text += CONTENTS_FOOTER;
    const std::string path = MakeTempFileName(folder, TEMP_PREFIX, "hhc");
    return writeTextFile(path, text) ? path : std::string();
}

std::string WriteIndexFile(const std::string& jobPath, const ChmProjectInputs& inputs) {
    const std::string folder = ChmSourceFolder(jobPath);
    JobFileContents job;
    if (folder.empty() || !readJob(jobPath, job)) {
        return {};
    }
    const int32_t ansiCodePage = AnsiCodePageOfLanguage(bookLanguageOf(folder, job, inputs));
    // Each done page's entry: its name needs the page read, so pages are
    // read on two threads at once; entries keep the job's order.
    std::vector<std::string> entries(job.done.size());
    ForEachIndexOnThreads(entries.size(), 2, [&](std::size_t i, unsigned) {
        const std::string& line = job.done[i];
        if (line.size() < 3) {
            return;
        }
        // A file under its final name is a whole download (the fetcher
        // renames it only at its end), so a page without "</html>" is whole
        // too and has its entry.
        const std::string local = localPathOfLine(folder, line);
        CHtmlFile page;
        if (local.empty() || page.Load(local) != 0) {
            return;
        }
        entries[i] = std::string(ENTRY_START) + "<param name=\"Name\" value=\"" +
                     PageEntryName(page, local, ansiCodePage) + "\">\n" +
                     "<param name=\"Local\" value=\"" + local + "\"></OBJECT>";
    });
    std::string text(INDEX_HEADER);
    for (const std::string& entry : entries) {
        text += entry;
    }
    text += INDEX_FOOTER;
    const std::string path = MakeTempFileName(folder, TEMP_PREFIX, "hhk");
    return writeTextFile(path, text) ? path : std::string();
}

std::string WriteProjectFile(const std::string& jobPath, const std::string& contentsName,
                             const std::string& indexName, const ChmProjectInputs& inputs) {
    const std::string folder = ChmSourceFolder(jobPath);
    JobFileContents job;
    if (folder.empty() || !readJob(jobPath, job) || job.done.empty()) {
        return {};
    }
    const bool autoMode = inputs.workMode == 1;
    const std::string topic = BookDefaultTopic(folder, job, inputs);

    std::string text = "[OPTIONS]\nCompatibility=1.1 or later\n";
    text += "Compiled file=" + ChmBookName(jobPath) + ".chm\n";
    text += "Contents file=" + contentsName + "\n";
    text += "Default Window=winmy\n";
    text += "Default topic=" + topic + "\n";
    text += "Display compile progress=Yes\n";
    text += std::string("Full-text search=") + (inputs.fullTextSearch ? "Yes" : "No") + "\n";
    text += "Index file=" + indexName + "\n";
    text += "Language=0x" + lowerHex(bookLanguageOf(folder, job, inputs)) + "\n";
    text += "Title=Powered By Lumetta-" + std::string(ChmTitleCredit()) + "\n[WINDOWS]\n";
    text += "winmy=,\"" + contentsName + "\",\"" + indexName + "\",\"" + topic + "\",\"" + topic +
            "\",,,,,0x2120,,0x106e,,0x10c30000,0x22000,,,,,0\n\n\n";
    text += "[FILES]\n";
    if (!autoMode) {
        if (!inputs.collectionIndexPage.empty()) {
            text += inputs.collectionIndexPage + "\n";
            for (const std::string& page : inputs.collectedPages) {
                text += page + "\n";
            }
        } else {
            text +=
                (inputs.collectedPages.empty() ? std::string() : inputs.collectedPages.front()) +
                "\n";
        }
    }
    // A page is listed once for every time it was queued: each URL is named
    // and looked at once, and its line repeated.
    std::unordered_map<std::string_view, std::string> listed; // URL line -> its line, or empty
    for (const std::string& line : job.done) {
        auto [known, added] = listed.try_emplace(line);
        if (added) {
            std::string local = localPathOfLine(folder, line);
            if (FileHasContent(local)) {
                known->second = std::move(local) + "\n";
            }
        }
        text += known->second;
    }
    const std::string path = MakeTempFileName(folder, TEMP_PREFIX, "hhp");
    return writeTextFile(path, text) ? path : std::string();
}

} // namespace lumetta
