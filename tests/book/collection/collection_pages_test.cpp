// The pages of a collection as written into the source folder: their bytes,
// the index page, the process-wide results, the links of caught elements,
// and the books made from them.
#include "book/collection/collection_pages.h"

#include "book/chm/chm_project_inputs.h"
#include "book/chm/chm_project_writer.h"
#include "book/collection/collected_page_text.h"
#include "book/epub/epub_builder.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "job/job_file.h"
#include "job/options_store.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::TestTempFolder;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string SCRIPT(COLLECTED_PAGE_SCRIPT);

class CollectionPagesTest : public ::testing::Test {
protected:
    CollectionPagesTest() {
        ClearCollectionOutput();
        system_.DOWN_MODE = OUTPUT_CHM;
    }
    ~CollectionPagesTest() override { ClearCollectionOutput(); }

    // The source folder of the job `name`, without and with its "/".
    std::string source(const std::string& name = "site") const {
        return temp_.str() + "/books/" + name + "/" + name + "_WEB_SRC";
    }
    std::string folder(const std::string& name = "site") const { return source(name) + "/"; }
    std::string local(const std::string& url, const std::string& name = "site") const {
        return LocalPathForUrl(NamingContext{source(name)}, FoldQuery(url));
    }
    // The collection-mode start's calls.
    int write(const CollectionOutline& outline, const std::string& name = "site",
              bool sessionCurrent = false) {
        WriteCollectionIndex(outline, folder(name));
        return WriteCollection(outline, folder(name), options_, system_, sessionCurrent);
    }

    TestTempFolder temp_;
    DownloadOptions options_;
    SystemOptions system_;
};

TEST_F(CollectionPagesTest, PagesAndIndexByteForByte) {
    const std::string indexHead = "<html> \r\n<body>";
    const std::string indexTail = "</body> \r\n</html> ";
    const struct {
        const char* name;
        std::vector<CollectionOutline::Page> pages;
        bool clearScript;
        std::map<std::string, std::string> files; // page URL -> bytes
        std::vector<std::string> entries;         // page URLs, in CollectedPages order
        std::string index;                        // empty: no index page
    } rows[] = {
        {"one",
         {{"http://host/dir/p.htm", "P", {"<p onclick=\"go()\">Hi</p>", "<script>x()</script>"}}},
         true,
         {{"http://host/dir/p.htm",
           "<html> \n<body><br><p onclick=\"\">Hi</p></br><br></br></body> \n</html>"}},
         {"http://host/dir/p.htm"},
         ""},
        {"two",
         {{"http://host/a.html", "Alpha", {"<p>a</p>"}},
          {"http://host/b/c.html", "Beta", {"<div>b</div>"}}},
         true,
         {{"http://host/a.html", "<html> \n<body><br><p>a</p></br></body> \n</html>"},
          {"http://host/b/c.html", "<html> \n<body><br><div>b</div></br></body> \n</html>"}},
         {"http://host/a.html", "http://host/b/c.html"},
         indexHead +
             "<DIV><br><A title=\"Alpha\" href=\"./host/a.html\" "
             "target=_top>Alpha</A></br></DIV>\r\n"
             "<DIV><br><A title=\"Beta\" href=\"./host/b/c.html\" "
             "target=_top>Beta</A></br></DIV>\r\n" +
             indexTail},
        {"same",
         {{"http://host/a.html", "First", {"<p>1</p>"}},
          {"http://HOST/a.html", "Second", {"<p>2</p>"}}},
         true,
         {{"http://host/a.html", "<html> \n<body><br><p>2</p></br></body> \n</html>"}},
         {"http://host/a.html", "http://host/a.html"},
         indexHead +
             "<DIV><br><A title=\"First\" href=\"./host/a.html\" "
             "target=_top>First</A></br></DIV>\r\n"
             "<DIV><br><A title=\"Second\" href=\"./host/a.html\" "
             "target=_top>Second</A></br></DIV>\r\n" +
             indexTail},
        {"keepscript",
         {{"http://host/k.html", "K", {"<p>k<script>s()</script><noscript>n</noscript></p>"}}},
         false,
         {{"http://host/k.html", "<html> \n" + SCRIPT +
                                     "<body><br><p>k<script>s()</script></p></br></body> \n"
                                     "</html>"}},
         {"http://host/k.html"},
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearCollectionOutput();
        options_.CLEAR_SCRIPT = row.clearScript ? 1 : 0;
        CollectionOutline outline;
        outline.pages = row.pages;
        EXPECT_EQ(write(outline, row.name), 0);
        for (const auto& [url, bytes] : row.files) {
            EXPECT_EQ(readBytes(local(url, row.name)), bytes) << url;
        }
        std::vector<std::string> entries;
        for (const std::string& url : row.entries) {
            entries.push_back(local(url, row.name));
        }
        EXPECT_EQ(CollectedPages(), entries);
        const std::string indexPath = source(row.name) + "/index.html";
        if (row.index.empty()) {
            EXPECT_EQ(CollectionIndexPage(), "");
            EXPECT_FALSE(fs::exists(indexPath));
        } else {
            EXPECT_EQ(CollectionIndexPage(), indexPath);
            EXPECT_EQ(readBytes(indexPath), row.index);
        }
    }
}

TEST_F(CollectionPagesTest, AnExistingIndexPageIsKeptAndStillNamed) {
    const std::string indexPath = source() + "/index.html";
    writeBytes(indexPath, "earlier");
    CollectionOutline outline;
    outline.pages = {{"http://host/a.html", "A", {"<p>a</p>"}},
                     {"http://host/b.html", "B", {"<p>b</p>"}}};
    EXPECT_EQ(WriteCollectionIndex(outline, folder()), 2);
    EXPECT_EQ(readBytes(indexPath), "earlier");
    EXPECT_EQ(CollectionIndexPage(), indexPath);
    // Fewer than two pages, or none: nothing is written and nothing named.
    ClearCollectionOutput();
    outline.pages.resize(1);
    EXPECT_EQ(WriteCollectionIndex(outline, folder("one")), 1);
    EXPECT_EQ(CollectionIndexPage(), "");
    outline.pages.clear();
    EXPECT_EQ(WriteCollection(outline, folder("none"), options_, system_, false), 1);
    EXPECT_TRUE(CollectedPages().empty());
    EXPECT_FALSE(fs::exists(source("none")));
}

TEST_F(CollectionPagesTest, UnwritablePagesGiveEmptyEntries) {
    CollectionOutline outline;
    outline.pages = {{"http://blocked/a.html", "A", {"<p>a</p>"}},
                     {"http://host/b.html", "B", {"<p>b</p>"}},
                     {"about:blank", "C", {"<p>c</p>"}}};
    // A file stands where the host's folder would go.
    writeBytes(source() + "/blocked", "a file");
    EXPECT_EQ(WriteCollection(outline, folder(), options_, system_, false), 0);
    EXPECT_EQ(CollectedPages(), (std::vector<std::string>{"", local("http://host/b.html"), ""}));
    ASSERT_EQ(CollectedPageLinks().size(), 1u);
    EXPECT_EQ(CollectedPageLinks()[0].localPath, local("http://host/b.html"));

    // While a session is current nothing is written at all.
    ClearCollectionOutput();
    EXPECT_EQ(WriteCollection(outline, folder("busy"), options_, system_, true), 0);
    EXPECT_EQ(CollectedPages(), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(CollectedPageLinks().empty());
    EXPECT_FALSE(fs::exists(source("busy") + "/host"));
}

// Links of caught elements: local only where the session fetches the
// target (or the mirror holds it), the page's own form kept otherwise.
TEST_F(CollectionPagesTest, LinksPointWhereTheCrawlWritesOrStayOnTheWeb) {
    writeBytes(local("http://host/dir/old.png"), "png");
    CollectionOutline outline;
    outline.pages = {
        {"http://host/dir/p.htm",
         "P",
         {"<p><a href=\"javascript:go()\">j</a><a href='#top'>t</a>"
          "<a href=\"Next.html#s2\">n</a><a href=Away.html>a</a>"
          "<a href=\"HTTP://Example.COM/X.html\">x</a><a href=\"mailto:a@b\">m</a>"
          "<a href=\"ftp://f/x\">f</a><a href=\"../other/q.htm\">q</a>"
          "<img src=\"Pics/A.GIF\"><img src=\"Pics/B.GIF\"><img src=\"old.png\"></p>"},
         {"http://host/dir/Next.html", "http://host/dir/pics/a.gif"}},
        {"http://host/other/q.htm", "Q", {"<p>q</p>"}},
    };
    ASSERT_EQ(WriteCollection(outline, folder(), options_, system_, false), 0);
    EXPECT_EQ(readBytes(local("http://host/dir/p.htm")),
              "<html> \n<body><br><p><a href=\" \">j</a><a href='#top'>t</a>"
              "<a href=\"./Next.html#s2\">n</a><a href=http://host/dir/Away.html>a</a>"
              "<a href=\"HTTP://Example.COM/X.html\">x</a><a href=\" \">m</a>"
              "<a href=\"ftp://f/x\">f</a><a href=\"../other/q.htm\">q</a>"
              "<img src=\"./pics/a.gif\"><img src=\"http://host/dir/Pics/B.GIF\">"
              "<img src=\"./old.png\"></p></br></body> \n</html>");
    // The session learns which local links the page holds, hrefs first.
    const std::vector<WrittenPageLinks> links = CollectedPageLinks();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].localPath, local("http://host/dir/p.htm"));
    EXPECT_EQ(links[0].localLinks,
              (std::vector<std::string>{"http://host/dir/Next.html", "http://host/other/q.htm",
                                        "http://host/dir/pics/a.gif", "http://host/dir/old.png"}));

    // The gathered image is a file the crawl writes only when the file
    // types admit it: otherwise the image stays on the web.
    ClearCollectionOutput();
    options_.DOWN_TYPES[1] = 0;
    outline.pages.resize(1);
    outline.pages[0].elementHtml = {"<img src=\"Pics/A.GIF\">"};
    ASSERT_EQ(WriteCollection(outline, folder(), options_, system_, false), 0);
    EXPECT_EQ(readBytes(local("http://host/dir/p.htm")),
              "<html> \n<body><br><img src=\"http://host/dir/Pics/A.GIF\"></br></body> \n</html>");
}

TEST_F(CollectionPagesTest, TextOutputConvertsEachWrittenPage) {
    system_.DOWN_MODE = OUTPUT_TEXT;
    CollectionOutline outline;
    outline.pages = {{"http://host/dir/p.htm", "P", {"<p>Caught words on a page.</p>"}}};
    ASSERT_EQ(WriteCollection(outline, folder(), options_, system_, false), 0);
    const std::string text = readBytes(temp_.str() + "/books/site/site_TXT_DIR/p.txt");
    EXPECT_NE(text.find("Caught words on a page."), std::string::npos) << text;
}

// The EPUB package document of the job.
std::string packageOf(const std::string& epubPath) {
    int error = 0;
    zip_t* archive = zip_open(epubPath.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        return {};
    }
    std::string data;
    zip_stat_t stat;
    if (zip_stat(archive, "EPUB/package.opf", 0, &stat) == 0) {
        data.resize(stat.size);
        if (zip_file_t* file = zip_fopen(archive, "EPUB/package.opf", 0)) {
            zip_fread(file, data.data(), data.size());
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return data;
}

// The books of a collection-mode job open at the index page (with one page:
// that page), and list the collected pages first.
TEST_F(CollectionPagesTest, BooksOpenAtTheIndexPageThenTheCollectedPages) {
    OptionsStore& store = OptionsStore::instance();
    store.loadDefaults();
    store.systemOptions()->APP_WORK_MODE = 0;
    const struct {
        const char* name;
        std::vector<CollectionOutline::Page> pages;
        std::vector<std::string> files; // local names, in [FILES] and spine order
    } rows[] = {
        {"two",
         {{"http://127.0.0.1/z.html", "Zulu", {"<p>z</p>"}},
          {"http://127.0.0.1/a.html", "Alpha", {"<p>a</p>"}}},
         {"index.html", "127.0.0.1/z.html", "127.0.0.1/a.html"}},
        {"one", {{"http://127.0.0.1/z.html", "Zulu", {"<p>z</p>"}}}, {"127.0.0.1/z.html"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearCollectionOutput();
        CollectionOutline outline;
        outline.pages = row.pages;
        ASSERT_EQ(write(outline, row.name), 0);
        // The session lists the collected URLs it found written as done.
        JobFileContents job;
        for (const auto& page : row.pages) {
            job.done.push_back(page.url);
        }
        const std::string jobPath = source(row.name) + "/" + row.name + ".job";
        ASSERT_TRUE(WriteJobFile(jobPath, job));

        const ChmProjectInputs inputs = CurrentChmProjectInputs();
        const std::string topic = source(row.name) + "/" + row.files.front();
        std::string files;
        for (const std::string& name : row.files) {
            files += source(row.name) + "/" + name + "\r\n";
        }
        const std::string project = WriteProjectFile(jobPath, "c.hhc", "i.hhk", inputs);
        const std::string text = readBytes(project);
        EXPECT_NE(text.find("Default topic=" + topic + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[FILES]\r\n" + files), std::string::npos) << text;

        ASSERT_EQ(BuildEpub(jobPath, inputs, nullptr, std::time_t{1700000000}).result,
                  EpubBuildResult::BookWritten);
        const std::string package = packageOf(EpubBookPath(jobPath));
        for (std::size_t i = 0; i < row.files.size(); ++i) {
            std::string href = row.files[i];
            href.replace(href.rfind(".html"), 5, ".xhtml");
            const std::string item =
                "<item id=\"p" + std::to_string(i + 1) + "\" href=\"" + href + "\"";
            EXPECT_NE(package.find(item), std::string::npos) << item << "\n" << package;
        }
    }
    store.loadDefaults();
}

} // namespace
} // namespace lumetta
