// The EPUB of a small mirror: its package document and navigation byte for
// byte, links inside and outside the book, and a container that readers
// and checkers accept, the same bytes on every run.
#include "book/epub/epub_builder.h"
#include "book/epub/epub_package.h"

#include "html/local_naming.h"
#include "html/query_folding.h"
#include "job/job_file.h"
#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;

// Builds EPUB books from a small mirror written to a temporary folder and checks the finished file
// through libzip or as raw bytes. The fixture's put stores a file where the naming code expects it
// and notes its URL in the job, writeJob saves that job, and build runs the builder with a fixed
// time. The order counts: the job file must be written after the last put, or the later URLs are
// not in it. Each test starts with a fresh fixture and folder.
constexpr const char* ROOT_URL = "http://127.0.0.1:8080/index.html";
// Passed to every build, so the modified date in the package and the bytes of the container do not
// depend on the clock.
constexpr std::time_t FIXED_TIME = 1700000000; // 2023-11-14T22:13:20Z

// A file that cannot be opened reads as an empty string, so callers must check the size before
// they index into the result.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The entries of a zip file, in order, read with libzip.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // A book that cannot be opened gives an empty list, which then shows up in the tests as
    // missing entries.
    if (archive == nullptr) {
        return entries;
    }
    // Entries are visited by index, which keeps the archive's own order; the package test compares
    // that order.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string data(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file != nullptr) {
            zip_fread(file, data.data(), data.size());
            zip_fclose(file);
        }
        // The name in stat belongs to the archive, so it is copied into a string here, before
        // zip_close.
        entries.emplace_back(stat.name, data);
    }
    zip_close(archive);
    return entries;
}

// A missing entry comes back as a message with its name instead of an empty string, so a failed
// comparison says which entry was absent.
std::string entry(const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& name) {
    for (const auto& [entryName, data] : entries) {
        if (entryName == name) {
            return data;
        }
    }
    return "(no entry " + name + ")";
}

class EpubBuilderTest : public ::testing::Test {
protected:
    // The job file lies inside the mirror folder itself, and the folder must exist before writeJob
    // can create it.
    EpubBuilderTest() : folder_(temp_.str() + "/books/site/site_WEB_SRC") {
        fs::create_directories(folder_);
        jobPath_ = folder_ + "/site.job";
        inputs_.defaultLanguageId = 0x407; // German: no header and no lang name one
    }

    // The path comes from the same query folding and local naming that the tests use to find
    // mirror files, so a test gives only the URL. With record set to false the file would be in
    // the mirror but not among the job's finished URLs.
    void put(const std::string& url, const std::string& bytes, bool record = true) {
        const std::string path = LocalPathForUrl(NamingContext{folder_}, FoldQuery(url));
        // An output stream does not create folders, so those above the file must be made first.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        if (record) {
            job_.done.push_back(url);
        }
    }

    // Writes the whole job afresh from job_, so it can be called again after more files were put.
    void writeJob() {
        job_.root = ROOT_URL;
        std::ofstream(jobPath_, std::ios::binary) << EncodeJobFile(job_);
    }

    // The small site: two pages (one in windows-1251), a style sheet with
    // a background image, a logo, an image no page uses and a PDF.
    void putSite() {
        // Each link stands for one case: an anchor that b.html has, one it lacks, a mirrored file
        // the book does not take, an outside address, and a page that is never put. The tests
        // below expect a different result for each.
        put(ROOT_URL,
            "<html><head><title>Home &amp; Away</title>"
            "<link rel=stylesheet href=\"./css/site.css\"></head><body>"
            "<p><a href=\"./docs/b.html#part\">B</a> <a href=\"./docs/b.html#nowhere\">B2</a> "
            "<a href=\"./files/manual.pdf\">PDF</a> "
            "<a href=\"http://example.org/x?a=1&amp;b=2\">ext</a> "
            "<a href=\"./docs/never.html\">lost</a></p>"
            "<img src=\"./img/logo.png\" alt=\"logo\"></body></html>");
        // The title and heading are windows-1251 bytes, so the book has the right text only if the
        // page's charset is honoured on the way to UTF-8.
        put("http://127.0.0.1:8080/docs/b.html",
            "<html><head><meta charset=\"windows-1251\"><title>\xCF\xF7\xE5\xEB\xE0</title></head>"
            "<body><h2 id=\"part\">\xCF</h2><a href=\"../index.html\">home</a></body></html>");
        // This is the only reference to bg.gif, so the image reaches the book only if style sheets
        // are searched for links too.
        put("http://127.0.0.1:8080/css/site.css", "body{background:url(../img/bg.gif)}");
        put("http://127.0.0.1:8080/img/logo.png", png());
        put("http://127.0.0.1:8080/img/bg.gif", std::string("GIF89a\1\0\1\0\0\0\0,bg;", 17));
        // The same valid image as the logo, so it can be left out only because nothing refers to
        // it.
        put("http://127.0.0.1:8080/img/unused.png", png());
        put("http://127.0.0.1:8080/files/manual.pdf", "%PDF-1.4 manual");
        writeJob();
    }

    // A PNG as whole as the book asks: header chunk, end chunk.
    static std::string png() {
        return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, '\x01') +
               std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    }

    // Reads inputs_ at the time of the call, so a test changes the inputs first and builds
    // afterwards.
    EpubBuildSummary build() { return BuildEpub(jobPath_, inputs_, nullptr, FIXED_TIME); }

    // Declared first because folder_ is built from its path. It is also destroyed last, after the
    // strings and job data that refer to it.
    testing::TestTempFolder temp_;
    std::string folder_;
    std::string jobPath_;
    JobFileContents job_;
    ChmProjectInputs inputs_;
};

TEST_F(EpubBuilderTest, PackageAndNavigationOfASmallSite) {
    putSite();
    const EpubBuildSummary summary = build();
    ASSERT_EQ(summary.result, EpubBuildResult::BookWritten);
    EXPECT_EQ(summary.pages, 2u);
    // The style sheet, its background image and the logo count; unused.png and the PDF do not.
    EXPECT_EQ(summary.resources, 3u);
    const auto entries = zipEntries(EpubBookPath(jobPath_));

    std::vector<std::string> names;
    for (const auto& [name, data] : entries) {
        names.push_back(name);
    }
    // The fixed parts come first, then the pages in reading order, then the resources by path.
    // Pages change their extension to .xhtml but keep their folders.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "mimetype", "META-INF/container.xml", "EPUB/package.opf", "EPUB/nav.xhtml",
                         "EPUB/toc.ncx", "EPUB/127.0.0.1/index.xhtml",
                         "EPUB/127.0.0.1/docs/b.xhtml", "EPUB/127.0.0.1/css/site.css",
                         "EPUB/127.0.0.1/img/bg.gif", "EPUB/127.0.0.1/img/logo.png"}));

    // The name that is hashed joins the root URL and the job's name with a newline. The hash
    // itself is checked against a known value in the last test, so using the same function here
    // hides nothing.
    const std::string identifier = NameBasedUrnUuid(std::string(ROOT_URL) + "\nsite");
    // Pages are numbered p1, p2 and resources r1 to r3 in the order of the container, and the
    // spine refers to the page ids. A change in page order therefore changes both the manifest and
    // the spine.
    EXPECT_EQ(entry(entries, "EPUB/package.opf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
              "unique-identifier=\"book-id\" xml:lang=\"de\">\n"
              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
              "<dc:identifier id=\"book-id\">" +
                  identifier +
                  "</dc:identifier>\n"
                  "<dc:title>Home &amp; Away</dc:title>\n"
                  "<dc:language>de</dc:language>\n"
                  "<dc:source>http://127.0.0.1:8080/index.html</dc:source>\n"
                  "<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>\n"
                  "</metadata>\n<manifest>\n"
                  "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                  "properties=\"nav\"/>\n"
                  "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
                  "<item id=\"p1\" href=\"127.0.0.1/index.xhtml\" "
                  "media-type=\"application/xhtml+xml\"/>\n"
                  "<item id=\"p2\" href=\"127.0.0.1/docs/b.xhtml\" "
                  "media-type=\"application/xhtml+xml\"/>\n"
                  "<item id=\"r1\" href=\"127.0.0.1/css/site.css\" media-type=\"text/css\"/>\n"
                  "<item id=\"r2\" href=\"127.0.0.1/img/bg.gif\" media-type=\"image/gif\"/>\n"
                  "<item id=\"r3\" href=\"127.0.0.1/img/logo.png\" media-type=\"image/png\"/>\n"
                  "</manifest>\n<spine toc=\"ncx\">\n<itemref idref=\"p1\"/>\n"
                  "<itemref idref=\"p2\"/>\n</spine>\n</package>\n");

    // The root page first (the book opens there), then the contents tree
    // of the mirror: folders as sections, only those that hold pages.
    EXPECT_EQ(entry(entries, "EPUB/nav.xhtml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
              "xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"de\" xml:lang=\"de\">\n"
              "<head>\n<meta charset=\"UTF-8\"/>\n<title>Home &amp; Away</title>\n</head>\n"
              "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>Home &amp; Away</h1>\n<ol>\n"
              "<li><a href=\"127.0.0.1/index.xhtml\">Home &amp; Away</a></li>\n"
              "<li><span>127.0.0.1</span>\n<ol>\n<li><span>docs</span>\n<ol>\n"
              "<li><a href=\"127.0.0.1/docs/b.xhtml\">\xD0\x9F\xD1\x87\xD0\xB5\xD0\xBB\xD0\xB0"
              "</a></li>\n</ol>\n</li>\n</ol>\n</li>\n"
              "</ol>\n</nav>\n</body>\n</html>\n");

    EXPECT_EQ(entry(entries, "EPUB/toc.ncx"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
              "<head>\n<meta name=\"dtb:uid\" content=\"" +
                  identifier +
                  "\"/>\n<meta name=\"dtb:depth\" content=\"3\"/>\n"
                  "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
                  "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n"
                  "<docTitle><text>Home &amp; Away</text></docTitle>\n<navMap>\n"
                  "<navPoint id=\"np1\" playOrder=\"1\"><navLabel><text>Home &amp; Away</text>"
                  "</navLabel><content src=\"127.0.0.1/index.xhtml\"/>\n</navPoint>\n"
                  "<navPoint id=\"np2\" playOrder=\"2\"><navLabel><text>127.0.0.1</text>"
                  "</navLabel><content src=\"127.0.0.1/docs/b.xhtml\"/>\n"
                  "<navPoint id=\"np3\" playOrder=\"2\"><navLabel><text>docs</text></navLabel>"
                  "<content src=\"127.0.0.1/docs/b.xhtml\"/>\n"
                  "<navPoint id=\"np4\" playOrder=\"2\"><navLabel><text>"
                  "\xD0\x9F\xD1\x87\xD0\xB5\xD0\xBB\xD0\xB0</text></navLabel>"
                  "<content src=\"127.0.0.1/docs/b.xhtml\"/>\n</navPoint>\n</navPoint>\n"
                  "</navPoint>\n</navMap>\n</ncx>\n");
}

TEST_F(EpubBuilderTest, LinksStayInsideTheBookOrLeadToTheWeb) {
    putSite();
    ASSERT_EQ(build().result, EpubBuildResult::BookWritten);
    const auto entries = zipEntries(EpubBookPath(jobPath_));
    const std::string index = entry(entries, "EPUB/127.0.0.1/index.xhtml");
    struct Expected {
        const char* what;
        const char* text;
    };
    // The texts are searched for in the rewritten page, so they hold its XHTML form: quoted
    // attributes, closed empty elements and .xhtml names.
    const Expected expected[] = {
        {"a page of the book, fragment kept", "<a href=\"docs/b.xhtml#part\">B</a>"},
        {"a fragment the page lacks is dropped", "<a href=\"docs/b.xhtml\">B2</a>"},
        {"a mirror file outside the book is its web address",
         "<a href=\"http://127.0.0.1:8080/files/manual.pdf\">PDF</a>"},
        {"a web link stays", "<a href=\"http://example.org/x?a=1&amp;b=2\">ext</a>"},
        {"a link to no file keeps its text", "<a>lost</a>"},
        {"an image of the book", "<img src=\"img/logo.png\" alt=\"logo\"/>"},
        {"the style sheet", "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/site.css\"/>"},
    };
    for (const Expected& row : expected) {
        EXPECT_NE(index.find(row.text), std::string::npos) << row.what << "\n" << index;
    }
    const std::string page = entry(entries, "EPUB/127.0.0.1/docs/b.xhtml");
    // The way back up is rewritten as well: index.html became index.xhtml in the book, and the ../
    // stays because the folders did not change.
    EXPECT_NE(page.find("<a href=\"../index.xhtml\">home</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h2 id=\"part\">\xD0\x9F</h2>"), std::string::npos) << page;
    // The address in the style sheet is written with quotes. Its path is unchanged because the
    // sheet and the image keep their places relative to each other.
    EXPECT_EQ(entry(entries, "EPUB/127.0.0.1/css/site.css"),
              "body{background:url(\"../img/bg.gif\")}");
}

TEST_F(EpubBuilderTest, TheContainerIsReproducibleWithItsMimetypeFirstAndStored) {
    // The pages go through a scratch folder of their own, gone afterwards.
    const std::string scratch = temp_.str() + "/scratch";
    fs::create_directories(scratch);
    // Must be set before the first build, so that the builder's temporary files land in the folder
    // checked below.
    testing::ScopedEnv tmpdir("TMPDIR", scratch);
    putSite();
    ASSERT_EQ(build().result, EpubBuildResult::BookWritten);
    // Read before the second build, which writes to the same path.
    const std::string first = readBytes(EpubBookPath(jobPath_));
    ASSERT_EQ(build().result, EpubBuildResult::BookWritten);
    EXPECT_EQ(readBytes(EpubBookPath(jobPath_)), first);
    EXPECT_TRUE(fs::is_empty(scratch));

    // The first local header: stored (method 0), no extra field, the name
    // "mimetype" and its uncompressed content right after it.
    ASSERT_GT(first.size(), 58u);
    EXPECT_EQ(first.substr(0, 4), "PK\x03\x04");
    // Bytes 8 and 9 hold the compression method and bytes 28 and 29 the length of the extra field.
    // With both zero, the content starts at byte 38, right after the name.
    EXPECT_EQ(first[8], 0);
    EXPECT_EQ(first[9], 0);
    EXPECT_EQ(first[28], 0);
    EXPECT_EQ(first[29], 0);
    EXPECT_EQ(first.substr(30, 28), "mimetypeapplication/epub+zip");
}

TEST_F(EpubBuilderTest, CollectionModeReadsTheIndexPageThenTheCollectedPages) {
    putSite();
    put("http://127.0.0.1:8080/a.html", "<title>Alpha</title><p>a</p>");
    put("http://127.0.0.1:8080/z.html", "<title>Zulu</title><p>z</p>");
    // putSite saved the job before these two pages were put, so it has to be saved again.
    writeJob();
    // Gives the same path that put used for the URL, so the inputs name files that exist in the
    // mirror.
    const auto local = [this](const std::string& url) {
        return LocalPathForUrl(NamingContext{folder_}, FoldQuery(url));
    };
    inputs_.workMode = 0;
    inputs_.collectionIndexPage = local("http://127.0.0.1:8080/docs/b.html");
    // Listed with z before a, so sorting by path or title would give a different order and fail
    // the test.
    inputs_.collectedPages = {local("http://127.0.0.1:8080/z.html"),
                              local("http://127.0.0.1:8080/a.html")};
    ASSERT_EQ(build().result, EpubBuildResult::BookWritten);
    const std::string package = entry(zipEntries(EpubBookPath(jobPath_)), "EPUB/package.opf");
    // The spine: the index page, the collected pages in collection order,
    // then the rest of the contents.
    const std::vector<std::string> order = {"docs/b.xhtml", "z.xhtml", "a.xhtml", "index.xhtml"};
    // Page ids are numbered in reading order, so finding p1 to p4 with these addresses proves the
    // order without comparing the whole package.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string item =
            "<item id=\"p" + std::to_string(i + 1) + "\" href=\"127.0.0.1/" + order[i] + "\"";
        EXPECT_NE(package.find(item), std::string::npos) << item << "\n" << package;
    }
    // The book takes its title from the collection's index page, docs/b.html, and no longer from
    // the root page, Home & Away.
    EXPECT_NE(package.find("<dc:title>\xD0\x9F\xD1\x87\xD0\xB5\xD0\xBB\xD0\xB0</dc:title>"),
              std::string::npos)
        << package;
}

TEST_F(EpubBuilderTest, NoBookWithoutJobOrPages) {
    // The mirror folder exists at this point but the job file does not, since writeJob has not
    // run.
    EXPECT_EQ(build().result, EpubBuildResult::NoJob);
    // An image alone makes a valid job with nothing to read, which is a different result from
    // having no job.
    put("http://127.0.0.1:8080/img/logo.png", png());
    writeJob();
    EXPECT_EQ(build().result, EpubBuildResult::NoPages);
    // Neither refused build may leave a file at the book's path.
    EXPECT_FALSE(fs::exists(EpubBookPath(jobPath_)));
}

TEST(EpubPackage, NameBasedIdentifierIsTheHashOfTheName) {
    // SHA-256("abc") = ba7816bf 8f01cfea 414140de 5dae2223 ..., with the
    // version (8) and variant (10) bits set.
    EXPECT_EQ(NameBasedUrnUuid("abc"), "urn:uuid:ba7816bf-8f01-8fea-8141-40de5dae2223");
    EXPECT_EQ(PackageDate(0), "1970-01-01T00:00:00Z");
}

} // namespace
} // namespace lumetta
