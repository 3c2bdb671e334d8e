#include "book/text/text_output_pool.h"

#include "book/text/text_conversion.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::TestTempFolder;

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every file of `folder` by name, with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readBytes(entry.path());
    }
    return files;
}

std::string page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body><p>" + body +
           "</p><p>and a second paragraph to be worth a text file</p></body></html>";
}

// A site whose text names collide in every way the naming knows: many pages
// of one title (numbered "Home0.txt", "Home1.txt", ...), short titles that
// fall back to the page's file name, the same file name in many folders,
// titles made of forbidden characters, pages too small for a text file,
// frameset pages without a body, and a page whose title names the numbered
// fallback of another. Each page's body is its own, so a text written under
// the wrong name shows.
std::vector<fs::path> writeCollidingSite(const fs::path& root) {
    std::vector<fs::path> pages;
    auto add = [&](const std::string& name, const std::string& html) {
        writeBytes(root / name, html);
        pages.push_back(root / name);
    };
    for (int i = 0; i < 160; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
        case 0:
            add("home/" + n + ".html", page("Home", "home page " + n));
            break;
        case 1:
            add("f" + n + "/index.html", page("H", "short title " + n));
            break;
        case 2:
            add("f" + n + "/about.html", page("", "no title " + n));
            break;
        case 3:
            add("odd/" + n + ".html", page("A/B: C? " + std::to_string(i % 3), "odd title " + n));
            break;
        case 4:
            add("tiny/" + n + ".html", "<p>" + n + "</p>");
            break;
        case 5:
            add("frames/" + n + ".html", "<html><head><title>Frames</title></head><frameset>"
                                         "<frame src=\"a.html\"></frameset></html>" +
                                             std::string(20, ' '));
            break;
        case 6:
            add("home/n" + n + ".html", page("Home" + std::to_string(i % 4), "numbered " + n));
            break;
        default:
            add("big/" + n + ".html",
                page("Chapter " + std::to_string(i % 5), std::string(2000 + i * 37, 'x') + n));
            break;
        }
    }
    return pages;
}

TEST(TextOutputPool, NamesAndTextsAreThoseOfConvertingPageAfterPage) {
    TestTempFolder temp;
    const std::vector<fs::path> pages = writeCollidingSite(temp.path() / "site");
    const fs::path sequential = temp.path() / "sequential";
    fs::create_directories(sequential);
    for (const fs::path& p : pages) {
        ConvertPageToText(p.string(), sequential.string() + "/");
    }
    // Pages read back by the pool, or (every other run) two pages in three
    // rendered by the caller and handed in as text, as a crawl's workers do.
    for (const bool rendered : {false, true}) {
        for (std::size_t threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(::testing::Message() << threads << (rendered ? " rendered" : ""));
            const fs::path pooled =
                temp.path() / ("pooled" + std::to_string(threads) + (rendered ? "r" : ""));
            fs::create_directories(pooled);
            TextOutputPool pool(threads);
            std::size_t index = 0;
            for (const fs::path& p : pages) {
                if (!rendered || index++ % 3 == 0) {
                    pool.add(p.string(), pooled.string() + "/");
                    continue;
                }
                const std::optional<std::string> bytes = ReadPageForText(p.string());
                std::optional<PageText> text;
                if (bytes) {
                    text = RenderPageText(*bytes);
                }
                if (text) {
                    pool.addRendered(p.string(), std::move(*text), pooled.string() + "/");
                }
            }
            pool.drain();
            EXPECT_EQ(folderContents(pooled), folderContents(sequential));
        }
    }
    // The site does exercise the numbered names and the file-name fallback.
    const auto expected = folderContents(sequential);
    EXPECT_TRUE(expected.count("Home.txt") && expected.count("Home0.txt") &&
                expected.count("Home18.txt"));
    EXPECT_TRUE(expected.count("index.txt") && expected.count("index0.txt"));
    EXPECT_TRUE(expected.count("A B  C  0.txt") && expected.count("A B  C  00.txt"));
    EXPECT_EQ(expected.count("Frames.txt"), 0u);
}

TEST(TextOutputPool, TextComesFromThePageAsItWasWhenAdded) {
    TestTempFolder temp;
    const fs::path site = temp.path() / "site";
    const fs::path texts = temp.path() / "texts";
    fs::create_directories(texts);
    writeBytes(site / "a.html", page("Before", "the page as processed"));
    TextOutputPool pool;
    pool.add((site / "a.html").string(), texts.string() + "/");
    // Rewritten afterwards (as the link repair may do) before its text is
    // written: the text still shows the page as it was handed in.
    writeBytes(site / "a.html", page("After", "the page rewritten later"));
    pool.drain();
    const auto files = folderContents(texts);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files.count("Before.txt"), 1u);
    EXPECT_NE(files.at("Before.txt").find("the page as processed"), std::string::npos);
}

TEST(TextOutputPool, DestructionWritesEveryPageAdded) {
    TestTempFolder temp;
    const fs::path site = temp.path() / "site";
    const fs::path texts = temp.path() / "texts";
    fs::create_directories(texts);
    {
        TextOutputPool pool(2);
        for (int i = 0; i < 40; ++i) {
            const fs::path p = site / (std::to_string(i) + ".html");
            writeBytes(p, page("Same", "page " + std::to_string(i)));
            pool.add(p.string(), texts.string() + "/");
        }
    }
    const auto files = folderContents(texts);
    ASSERT_EQ(files.size(), 40u);
    EXPECT_NE(files.at("Same.txt").find("page 0\r\n"), std::string::npos);
    EXPECT_NE(files.at("Same38.txt").find("page 39\r\n"), std::string::npos);
}

TEST(TextOutputPool, NoFolderOrUnreadablePageWritesNothing) {
    TestTempFolder temp;
    const fs::path texts = temp.path() / "texts";
    fs::create_directories(texts);
    writeBytes(temp.path() / "p.html", page("Title", "text"));
    TextOutputPool pool;
    pool.add((temp.path() / "p.html").string(), "");
    pool.add((temp.path() / "missing.html").string(), texts.string() + "/");
    pool.drain();
    EXPECT_TRUE(folderContents(texts).empty());
}

} // namespace
} // namespace lumetta
