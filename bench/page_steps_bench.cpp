// Times the steps a crawl runs on each downloaded page against hostile
// pages of growing size, to show that each step stays linear.
//
//   lumetta_page_steps_bench [sizes-in-KB...] [--only PATTERN]
//
// For each pattern and size (100 KB, 1 MB and 8 MB by default) a page is
// generated and put through
//   scan:    CHtmlFile Load, GetAttributes "src" and "href", GetCharset,
//            GetDocumentTitle;
//   rewrite: RewritePage (every stage, links rewritten and collected);
//   +repair: RewritePage with every local link reported to the link repair,
//            as the crawl session runs it;
//   text:    ConvertPageToText (decoding, guard, parse or plain extraction).
// Each step runs in a child process of its own, so its peak resident memory
// is its own; a step that takes longer than STEP_TIME_LIMIT is stopped and
// shown as "stop". Prints seconds per MB and the peak memory in MB for each
// pattern, step and size: flat rows mean linear steps.
#include "book/text/text_conversion.h"
#include "engine/link_repair.h"
#include "engine/page_rewriting.h"
#include "html/html_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lumetta;

namespace {

constexpr unsigned STEP_TIME_LIMIT_SECONDS = 300;

// `unit(i)` repeated after `head` until the page holds `size` bytes.
std::string page(std::size_t size, const std::string& head,
                 const std::function<std::string(std::size_t)>& unit) {
    std::string html = head;
    for (std::size_t i = 0; html.size() < size; ++i) {
        html += unit(i);
    }
    html.resize(size);
    return html;
}

struct Pattern {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> all = {
        {"ordinary",
         [](std::size_t size) {
             return page(size, "<html><head><title>Ordinary</title></head><body>",
                         [](std::size_t i) {
                             const std::string n = std::to_string(i);
                             return "<div class=\"item\"><h2>Part " + n +
                                    "</h2><p>Some <b>bold</b>"
                                    " text and <a href=\"page" +
                                    n +
                                    ".html\">a link</a>.</p>"
                                    "<img src=\"pic" +
                                    n + ".gif\" alt=\"x\"></div>\n";
                         });
         }},
        {"formatting",
         [](std::size_t size) {
             const char* tags[] = {"b", "i",     "u",   "em", "strong",
                                   "s", "small", "big", "tt", "code"};
             std::string head = "<title>Formatting</title><p>";
             for (int i = 0; i < 500; ++i) {
                 head += std::string("<") + tags[i % 10] + " id=" + std::to_string(i) + ">";
             }
             return page(size, head, [](std::size_t) { return std::string("<div>x</div>"); });
         }},
        {"nesting",
         [](std::size_t size) {
             return page(size, "<title>Nesting</title>",
                         [](std::size_t i) { return i % 8 == 7 ? "<span>x" : "<div>"; });
         }},
        {"attributes",
         [](std::size_t size) {
             // Tags of a thousand attributes each.
             return page(size, "<title>Attributes</title><p", [](std::size_t i) {
                 return i % 1000 == 999 ? std::string(">x<p") : " a" + std::to_string(i) + "=\"v\"";
             });
         }},
        {"links",
         [](std::size_t size) {
             return page(size, "<title>Links</title>", [](std::size_t i) {
                 return "<a href=\"/d" + std::to_string(i % 100) + "/p" + std::to_string(i) +
                        ".html#s\">" + std::to_string(i) + "</a>\n";
             });
         }},
        {"meta-no-gt",
         [](std::size_t size) {
             return page(size, "<title>Meta</title>",
                         [](std::size_t) { return std::string("<meta charset "); });
         }},
        {"recreated",
         [](std::size_t size) {
             // Few enough formatting elements for the list, re-created for
             // every repeat.
             std::string head = "<title>Recreated</title><p>";
             for (int i = 0; i < 64; ++i) {
                 head += "<b id=" + std::to_string(i) + ">";
             }
             return page(size, head, [](std::size_t) { return std::string("<div>x</div>"); });
         }},
        {"src-values",
         [](std::size_t size) {
             return page(size, "<title>Sources</title>", [](std::size_t i) {
                 return "<img src=\"i" + std::to_string(i) + ".gif\"><img src=\"same.gif\">";
             });
         }},
    };
    return all;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void scan(const fs::path& path) {
    CHtmlFile html;
    if (html.Load(path.string()) != 0) {
        std::fprintf(stderr, "scan: cannot load %s\n", path.c_str());
        std::exit(1);
    }
    html.GetAttributes("src");
    html.GetAttributes("href");
    std::string charset;
    html.GetCharset(charset);
    std::string title;
    html.GetDocumentTitle(title);
}

void rewrite(const fs::path& path) {
    const DownloadOptions options;
    const PageRewriteContext context{options, {}, {}};
    URL_RECORD record = parseUrlLine("http://bench.example/dir/page.html");
    record.depth = 1;
    record.localPath = path.string();
    std::vector<std::string> pageLinks;
    std::vector<std::string> resourceLinks;
    RewritePage(context, record, pageLinks, resourceLinks);
}

// Rewriting as the crawl session runs it: every local link written is
// reported to the end-of-job link repair.
void rewriteWithRepair(const fs::path& path) {
    const DownloadOptions options;
    const NamingContext naming{path.parent_path().string()};
    LinkRepair repair;
    PageRewriteContext context{options, {}, {}};
    context.localLinkWritten = [&](std::string_view url) { repair.localLink(naming, url, {}); };
    URL_RECORD record = parseUrlLine("http://bench.example/dir/page.html");
    record.depth = 1;
    record.localPath = path.string();
    std::vector<std::string> pageLinks;
    std::vector<std::string> resourceLinks;
    repair.beginPage(record.localPath);
    RewritePage(context, record, pageLinks, resourceLinks);
    repair.endPage();
}

void text(const fs::path& path) {
    const fs::path folder = path.parent_path() / "text";
    fs::create_directories(folder);
    ConvertPageToText(path.string(), folder.string() + "/");
}

struct StepResult {
    double seconds = -1; // -1: stopped or failed
    long peakKb = 0;
};

// Runs `step` on a fresh copy of the page in a child process.
StepResult runStep(const std::function<void(const fs::path&)>& step, const fs::path& work,
                   const std::string& html) {
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path path = work / "page.html";
    writeFile(path, html);
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(STEP_TIME_LIMIT_SECONDS);
        const auto start = std::chrono::steady_clock::now();
        step(path);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (::write(channel[1], &seconds, sizeof seconds) != sizeof seconds) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    StepResult result;
    double seconds = 0;
    if (::read(channel[0], &seconds, sizeof seconds) == sizeof seconds) {
        result.seconds = seconds;
    }
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.seconds = -1;
    }
    result.peakKb = usage.ru_maxrss;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizesKb;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::atol(argv[i]) > 0) {
            sizesKb.push_back(static_cast<std::size_t>(std::atol(argv[i])));
        } else {
            std::fprintf(stderr, "usage: %s [sizes-in-KB...] [--only PATTERN]\n", argv[0]);
            return 2;
        }
    }
    if (sizesKb.empty()) {
        sizesKb = {100, 1024, 8192};
    }
    char pattern[] = "/tmp/lumetta-page-steps-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work(pattern);

    const std::pair<const char*, std::function<void(const fs::path&)>> steps[] = {
        {"scan", scan}, {"rewrite", rewrite}, {"+repair", rewriteWithRepair}, {"text", text}};

    std::printf("%-11s %-8s", "pattern", "step");
    for (std::size_t kb : sizesKb) {
        std::printf(" | %6zu KB: s/MB  RSS MB", kb);
    }
    std::printf("\n");
    for (const Pattern& p : patterns()) {
        if (!only.empty() && only != p.name) {
            continue;
        }
        std::vector<std::string> pages;
        for (std::size_t kb : sizesKb) {
            pages.push_back(p.make(kb * 1024));
        }
        for (const auto& [stepName, step] : steps) {
            std::printf("%-11s %-8s", p.name, stepName);
            std::fflush(stdout);
            for (const std::string& html : pages) {
                const StepResult result = runStep(step, work / "case", html);
                const double megabytes = static_cast<double>(html.size()) / (1024.0 * 1024.0);
                if (result.seconds < 0) {
                    std::printf(" | %16s %7.1f", "stop", result.peakKb / 1024.0);
                } else {
                    std::printf(" | %16.4f %7.1f", result.seconds / megabytes,
                                result.peakKb / 1024.0);
                }
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    }
    fs::remove_all(work);
    return 0;
}
