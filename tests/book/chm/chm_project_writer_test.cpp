/*
 * Checks the writers of the three inputs of a book: the contents, the index and the project that
 * names them both. Each writer takes the path of a job file, puts its output into that file's
 * folder under a free temporary name and returns the path, or an empty string when nothing was
 * written. One test compares whole files with stored fixtures, and the others vary one input at a
 * time, such as the language, the full-text setting, a title or the collection. The entry tests
 * also call the folder walk and the text conversion directly, where the code page can be given by
 * hand.
 */
#include "book/chm/chm_project_file.h"
#include "book/chm/chm_project_writer.h"

#include "book/chm/chm_sitemap_text.h"
#include "book/chm/chm_test_support.h"
#include "engine/partial_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace lumetta {
namespace {

using testing::FixtureJob;
using testing::namesByLocal;
using testing::readBytes;
using testing::TestTempFolder;
using testing::withCrLf;
using testing::writeBytes;

// With no entries the contents file is exactly this header followed by the footer, which the test
// of a job without records relies on.
constexpr std::string_view CONTENTS_HEADER =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
    "<meta name=\"GENERATOR\" content=\"Lumetta 1.0 \">\r\n<!-- Sitemap 1.0 -->\r\n"
    "</HEAD><BODY>\r\n<OBJECT type=\"text/site properties\">\r\n"
    "<param name=\"ImageType\" value=\"book\">\r\n</OBJECT>\r\n <UL>";
constexpr std::string_view CONTENTS_FOOTER = "</UL></BODY></HTML>";

// An expected file of tests/fixtures/book/chm_expected, stored with LF line
// ends and "@SOURCE@" for the source folder.
std::string expectedFile(std::string_view name, const std::string& sourceFolder) {
    std::string text = readBytes(std::filesystem::path(LUMETTA_TEST_FIXTURES) / "book" /
                                 "chm_expected" / std::string(name));
    // The placeholders hold what differs between runs or builds: the temporary folder and the
    // title credit. They are filled in before the line ends are converted, so the whole text is
    // compared in CRLF form.
    testing::replaceAll(text, "@SOURCE@", sourceFolder);
    testing::replaceAll(text, "@CREDIT@", ChmTitleCredit());
    return withCrLf(text);
}

TEST(ChmProjectWriter, FixtureSiteGivesTheThreeFilesByteForByte) {
    FixtureJob fixture;
    const std::string source = fixture.sourceFolder();
    const ChmProjectInputs inputs; // auto mode, no content language, English

    const std::string contents = WriteContentsFile(fixture.jobPath(), inputs);
    const std::string index = WriteIndexFile(fixture.jobPath(), inputs);
    const std::string project =
        WriteProjectFile(fixture.jobPath(), "~temp0.hhc", "~temp0.hhk", inputs);
    // The names are asserted before anything is read, since the comparisons below open these paths
    // and a wrong one would only show up as a confusing difference in content.
    ASSERT_EQ(contents, source + "/~temp0.hhc");
    ASSERT_EQ(index, source + "/~temp0.hhk");
    ASSERT_EQ(project, source + "/~temp0.hhp");

    EXPECT_EQ(readBytes(contents), expectedFile("site.hhc", source));
    EXPECT_EQ(readBytes(index), expectedFile("site.hhk", source));
    EXPECT_EQ(readBytes(project), expectedFile("site.hhp", source));
}

// Each writer takes the first free temporary name of its extension.
TEST(ChmProjectWriter, TemporaryNamesSkipTakenOnes) {
    FixtureJob fixture;
    writeBytes(fixture.sourcePath() / "~temp0.hhk", "taken");
    EXPECT_EQ(WriteIndexFile(fixture.jobPath(), {}), fixture.sourceFolder() + "/~temp1.hhk");
    // The file that held the name must keep its bytes: skipping a taken name is what protects a
    // file that is already there.
    EXPECT_EQ(readBytes(fixture.sourcePath() / "~temp0.hhk"), "taken");
}

TEST(ChmProjectWriter, JobWithoutRecordsGivesNoProjectFile) {
    TestTempFolder folder;
    const std::string source = folder.str() + "/empty_WEB_SRC";
    std::filesystem::create_directories(source);
    // Only the root is set and the list of done addresses stays empty, which is the case under
    // test.
    JobFileContents job;
    job.root = "http://example.com/";
    const std::string jobPath = source + "/empty.job";
    ASSERT_TRUE(WriteJobFile(jobPath, job));

    // Only the job file in the folder: the contents list nothing.
    const std::string contents = WriteContentsFile(jobPath, {});
    EXPECT_EQ(readBytes(contents), std::string(CONTENTS_HEADER) + std::string(CONTENTS_FOOTER));
    const std::string index = WriteIndexFile(jobPath, {});
    EXPECT_EQ(readBytes(index),
              "<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<UL>\r\n</UL>\r\n</BODY>\r\n</HTML>");
    // The contents and the index are still written for such a job, but the project is refused, and
    // the next check makes sure that no empty .hhp stays behind.
    EXPECT_EQ(WriteProjectFile(jobPath, "~temp0.hhc", "~temp0.hhk", {}), "");
    EXPECT_FALSE(std::filesystem::exists(source + "/~temp0.hhp"));
}

TEST(ChmProjectWriter, NoFolderOrNoJobFileWritesNothing) {
    FixtureJob fixture;
    // Neither path has a usable folder part: the first has no slash, and the second has nothing
    // before its slash.
    for (const std::string& jobPath : {std::string("site.job"), std::string("/site.job")}) {
        SCOPED_TRACE(jobPath);
        EXPECT_EQ(WriteContentsFile(jobPath, {}), "");
        EXPECT_EQ(WriteIndexFile(jobPath, {}), "");
        EXPECT_EQ(WriteProjectFile(jobPath, "a.hhc", "a.hhk", {}), "");
    }
    const std::string missingJob = fixture.sourceFolder() + "/missing.job";
    EXPECT_EQ(WriteIndexFile(missingJob, {}), "");
    EXPECT_EQ(WriteProjectFile(missingJob, "a.hhc", "a.hhk", {}), "");
    // The calls that returned an empty string must not have left a partly written file in the
    // folder either.
    EXPECT_TRUE(fixture.temporaryFiles().empty());
}

TEST(ChmProjectWriter, BookNameIsTheJobNameUpToItsFirstDot) {
    // "my.site.job" is cut at its first dot, not its last, so the book is "my" and not "my.site".
    // The folder part plays no role in the name, but the book's path needs it: a bare "my.job"
    // gives an empty path.
    EXPECT_EQ(ChmBookName("/save/my/my_WEB_SRC/my.site.job"), "my");
    EXPECT_EQ(ChmBookPath("/save/my/my_WEB_SRC/my.site.job"), "/save/my/my_WEB_SRC/my.chm");
    EXPECT_EQ(ChmBookPath("my.job"), "");
}

// The language line: the Content-Language when it names a language, else
// the lang of the root page's <html> element, else the user's default.
TEST(ChmProjectWriter, LanguageComesFromHeaderThenRootPageThenDefault) {
    struct Case {
        const char* contentLanguage;
        const char* rootPageStart; // what the root page's "<html>" becomes
        const char* line;
    };
    // A value that names no known language counts as absent and passes the choice on: "tlh" in the
    // header falls back to the root page's "zh-TW", and "tlh" in the page falls back to the
    // default 0x407 set below. A known header wins over the page, as "en" does over lang="ja".
    const Case cases[] = {
        {"RU", "<html lang=\"ja\">", "Language=0x419\r\n"},
        {"ru-RU", "<html>", "Language=0x419\r\n"},
        {"hk", "<html>", "Language=0xc04\r\n"},
        {"en", "<html lang=\"ja\">", "Language=0x409\r\n"},
        {"", "<html lang=\"ja\">", "Language=0x411\r\n"},
        {"tlh", "<html lang=\"zh-TW\">", "Language=0x404\r\n"},
        {"", "<html lang=\"tlh\">", "Language=0x407\r\n"},
        {"", "<html>", "Language=0x407\r\n"},
    };
    FixtureJob fixture;
    const std::filesystem::path root = fixture.sourcePath() / "example.com" / "index.html";
    const std::string rootPage = readBytes(root);
    // The loop cuts off the first 6 bytes, the length of "<html>", so the fixture page has to
    // start with exactly that tag.
    ASSERT_TRUE(rootPage.starts_with("<html>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contentLanguage) + " / " + c.rootPageStart);
        // Each pass builds on the page as it was read before the loop, so the start tag of one
        // case never carries over into the next.
        writeBytes(root, c.rootPageStart + rootPage.substr(6));
        ChmProjectInputs inputs;
        inputs.contentLanguage = c.contentLanguage;
        inputs.defaultLanguageId = 0x407;
        const std::string project = WriteProjectFile(fixture.jobPath(), "c.hhc", "i.hhk", inputs);
        ASSERT_FALSE(project.empty());
        EXPECT_NE(readBytes(project).find(c.line), std::string::npos);
        // Writers take the first free temporary name, so without this each pass would leave one
        // more project file in the folder.
        std::filesystem::remove(project);
    }
}

// The full-text line follows the setting; the other lines do not change.
TEST(ChmProjectWriter, FullTextLineFollowsTheSetting) {
    FixtureJob fixture;
    std::string withIndex;
    // The order matters: the pass with true stores its text in withIndex, and the pass with false
    // compares against it.
    for (const bool fullText : {true, false}) {
        ChmProjectInputs inputs;
        inputs.fullTextSearch = fullText;
        const std::string project = WriteProjectFile(fixture.jobPath(), "c.hhc", "i.hhk", inputs);
        ASSERT_FALSE(project.empty());
        std::string text = readBytes(project);
        std::filesystem::remove(project);
        // The line before is part of the search, so the test also fixes where the full-text line
        // stands.
        const std::string line = fullText
                                     ? "Display compile progress=Yes\r\nFull-text search=Yes\r\n"
                                     : "Display compile progress=Yes\r\nFull-text search=No\r\n";
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(ParseChmProject(text).fullTextSearch, fullText);
        // Cuts out just the full-text line, after the setting has been parsed from the complete
        // text. "Full" starts 30 bytes into the searched string, so 22 bytes go for "Yes" and 21
        // for "No", and what remains must be the same in both passes.
        text.erase(at + line.find("Full"), line.size() - line.find("Full"));
        if (fullText) {
            withIndex = text;
        } else {
            EXPECT_EQ(text, withIndex);
        }
    }
}

// A Japanese site served without Content-Language and booked under an
// English locale: the root page's lang="ja" makes the book Japanese, and
// the contents and index name its pages in Shift_JIS.
TEST(ChmProjectWriter, JapaneseRootPageGivesAJapaneseBook) {
    JobFileContents job;
    job.root = "http://example.jp/index.html";
    job.done = {"http://example.jp/index.html", "\x01http://example.jp/intro.html"};
    TestTempFolder folder;
    const std::filesystem::path source = folder.path() / "ja" / "ja_WEB_SRC";
    const std::string page = "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                             "<title>Debian \xE3\x83\xAA\xE3\x83\x95\xE3\x82\xA1\xE3\x83"
                             "\xAC\xE3\x83\xB3\xE3\x82\xB9</title></head><body></body></html>";
    writeBytes(source / "example.jp" / "index.html", page);
    writeBytes(source / "example.jp" / "intro.html",
               "<html><head><meta charset=\"utf-8\"><title>\xE6\x97\xA5\xE6\x9C\xAC"
               "</title></head><body></body></html>");
    const std::string jobPath = (source / "ja.job").string();
    ASSERT_TRUE(WriteJobFile(jobPath, job));

    ChmProjectInputs inputs; // no Content-Language, an English user
    // The six Japanese characters take 18 bytes in the UTF-8 page and 12 here. Some second bytes
    // are ASCII values, such as 0x40, so text in this code page cannot be searched or cut byte by
    // byte as if each byte were a character.
    const std::string sjisTitle = "Debian \x83\x8A\x83\x74\x83\x40\x83\x8C\x83\x93\x83\x58";
    const std::string rootFile = (source / "example.jp" / "index.html").string();
    const std::string introFile = (source / "example.jp" / "intro.html").string();
    // Both sitemaps are written before the first pass starts, and each has to carry the same two
    // names.
    for (const std::string& sitemap :
         {WriteContentsFile(jobPath, inputs), WriteIndexFile(jobPath, inputs)}) {
        SCOPED_TRACE(sitemap);
        ASSERT_FALSE(sitemap.empty());
        const std::map<std::string, std::string> names = namesByLocal(readBytes(sitemap));
        ASSERT_TRUE(names.contains(rootFile));
        EXPECT_EQ(names.at(rootFile), sjisTitle);
        ASSERT_TRUE(names.contains(introFile));
        // This page has no lang of its own. Its title is still converted to Shift_JIS, because the
        // language of the root page sets the code page for the whole book.
        EXPECT_EQ(names.at(introFile), "\x93\xFA\x96\x7B");
    }
    const std::string project = WriteProjectFile(jobPath, "c.hhc", "i.hhk", inputs);
    EXPECT_NE(readBytes(project).find("Language=0x411\r\n"), std::string::npos);
}

// Titles are re-encoded from the page's charset, file names from UTF-8,
// into the code page of the book's language; what it cannot hold is "?".
TEST(ChmProjectWriter, EntryNamesAreInTheBooksCodePage) {
    TestTempFolder folder;
    writeBytes(folder.path() / "ru.html",
               "<html><head><meta charset=utf-8><title>\xD0\x9C\xD0\xB8\xD1\x80 "
               "caf\xC3\xA9</title></head></html>");
    writeBytes(folder.path() / "\xD0\xB4\xD0\xB0.txt", "text");
    struct Case {
        int32_t codePage;
        std::string pageName;
        std::string fileName;
    };
    const Case cases[] = {
        {1251, "\xCC\xE8\xF0 caf?", "\xE4\xE0.txt"},
        {1252, "??? caf\xE9", "??.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::string output;
        // The page gives its title as the entry name, while the text file has no title and gives
        // its file name. That is how one call covers both conversions.
        AppendFolderEntries(folder.str(), output, c.codePage);
        // The quotes around the name pin the whole value, so a longer name that merely contains
        // the expected one does not pass.
        EXPECT_NE(output.find("value=\"" + c.pageName + "\""), std::string::npos) << output;
        EXPECT_NE(output.find("value=\"" + c.fileName + "\""), std::string::npos) << output;
        // Paths stay the file system's bytes.
        EXPECT_NE(output.find(folder.str() + "/\xD0\xB4\xD0\xB0.txt"), std::string::npos);
    }
}

// What the contents and the index show for a page: the text of its own
// title, references decoded, white space collapsed, in the book's code page
// (1252 here), with nothing left that would end the value early.
TEST(ChmProjectWriter, EntryNamesAreTheTitleAsText) {
    struct Case {
        const char* name;
        std::string file;
        std::string head; // what the page holds before its body
        std::string entry;
    };
    const Case cases[] = {
        {"character references", "refs.html",
         "<title>A &#8212; B &eacute;&#xE9;&#233; &euro; &copy</title>",
         "A \x97 B \xE9\xE9\xE9 \x80 \xA9"},
        {"double quotes", "quote.html", "<title>He said \"hello\" (\"x\")</title>",
         "He said \x93hello\x94 (\x93x\x94)"},
        {"quotes written as references", "quoteref.html",
         "<title>&quot;Q&quot; &amp; &#34;R&#34;</title>", "\x93Q\x94 & \x93R\x94"},
        {"less-than and greater-than", "angle.html", "<title>a < b &lt;p&gt; c > d</title>",
         "a \x8B b \x8Bp\x9B c \x9B d"},
        {"line breaks and indentation", "lines.html",
         "<title>\n    Line one\n\t\tLine two  \r\n</title>", "Line one Line two"},
        {"svg title before the document's", "svgfirst.html",
         "<svg><title>Icon</title></svg><title>Page</title>", "Page"},
        {"only an svg title", "svgonly.html", "<body><svg><title>Icon</title></svg>",
         "svgonly.html"},
        {"no title", "none.html", "<body>text", "none.html"},
        {"one character once decoded", "one.html", "<title>&#8212;</title>", "one.html"},
        {"unheld characters", "unheld.html",
         "<meta charset=utf-8><title>\xD0\x9C\xD0\xB8\xD1\x80 1</title>", "??? 1"},
    };
    TestTempFolder folder;
    const std::filesystem::path source = folder.path() / "t" / "t_WEB_SRC";
    JobFileContents job;
    job.root = "http://h/refs.html";
    for (const Case& c : cases) {
        writeBytes(source / "h" / c.file,
                   "<html><head>" + c.head + "</head><body>text</body></html>");
        // Every page is put both on disk and in the job's records, so that the contents and the
        // index can each list it.
        job.done.push_back("\x01http://h/" + c.file);
    }
    const std::string jobPath = (source / "t.job").string();
    ASSERT_TRUE(WriteJobFile(jobPath, job));
    const std::map<std::string, std::string> contents =
        namesByLocal(readBytes(WriteContentsFile(jobPath, {})));
    const std::map<std::string, std::string> index =
        namesByLocal(readBytes(WriteIndexFile(jobPath, {})));
    // The name must be the same in both files, or a reader would see one page under two titles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string local = (source / "h" / c.file).string();
        ASSERT_TRUE(contents.contains(local));
        ASSERT_TRUE(index.contains(local));
        EXPECT_EQ(contents.at(local), c.entry);
        EXPECT_EQ(index.at(local), c.entry);
    }
}

// The look-alikes of the characters that would cut a value are the ones the
// book's code page holds.
TEST(ChmProjectWriter, SitemapTextUsesLookAlikesTheCodePageHolds) {
    struct Case {
        int32_t codePage;
        std::string written;
    };
    // Each row converts the same text. Code page 874 has no angle quotes, so "<p>" becomes "(p)",
    // while 932 uses its two-byte quotes and angle signs. The ampersand and the apostrophe do not
    // end a value and pass unchanged. In 1252 the accented letter survives and the Cyrillic one
    // becomes "?", and in 1251 it is the other way round.
    const Case cases[] = {
        {1252, "\x93q\x94 \x8Bp\x9B & '\xE9' ?"},
        {1251, "\x93q\x94 \x8Bp\x9B & '?' \xE4"},
        {932, "\x81gq\x81h \x81\x83p\x81\x84 & '?' \x84t"},
        {874, "\x93q\x94 (p) & '?' ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(SitemapText("\"q\" <p> & '\xC3\xA9' \xD0\xB4", c.codePage), c.written);
    }
    EXPECT_EQ(SitemapText("a\tb\nc", 1252), "a b c");
}

// Symbolic links are not followed or listed: a link to a folder above
// would make the walk endless, a link to a file outside would put that
// file into the book.
TEST(ChmProjectWriter, ContentsWalkIgnoresSymbolicLinks) {
    TestTempFolder folder;
    writeBytes(folder.path() / "site" / "page.txt", "text");
    std::filesystem::create_directory_symlink(folder.path(), folder.path() / "site" / "loop");
    // A symbolic link can be created whether or not its target exists, so the test does not depend
    // on that file being present.
    std::filesystem::create_symlink("/etc/hostname", folder.path() / "site" / "outside.txt");
    std::string output;
    AppendFolderEntries((folder.path() / "site").string(), output, 1252);
    // The whole output is compared, so one extra entry from either link fails the test. The
    // entries have plain LF line ends at this stage, while the finished files compared above have
    // CRLF.
    EXPECT_EQ(output,
              "<LI> <OBJECT type=\"text/sitemap\">\n <param name=\"Name\" value=\"page.txt\">\n"
              " <param name=\"Local\" value=\"" +
                  (folder.path() / "site" / "page.txt").string() + "\">\n</OBJECT>\n");
}

// A partial download an interrupted run left beside its file (whatever it
// holds, a page's start included) is no part of the book.
TEST(ChmProjectWriter, ContentsWalkSkipsPartialDownloads) {
    TestTempFolder folder;
    const std::filesystem::path site = folder.path() / "site";
    writeBytes(site / "page.txt", "text");
    writeBytes(PartialDownloadPath((site / "page.txt").string()), "te");
    // index.html itself does not exist, just its partial download. A walk that looked at the
    // content alone would take this one for a page and list it under the title "Half".
    writeBytes(PartialDownloadPath((site / "index.html").string()),
               "<html><head><title>Half</title>");
    std::string output;
    AppendFolderEntries(site.string(), output, 1252);
    EXPECT_EQ(output,
              "<LI> <OBJECT type=\"text/sitemap\">\n <param name=\"Name\" value=\"page.txt\">\n"
              " <param name=\"Local\" value=\"" +
                  (site / "page.txt").string() + "\">\n</OBJECT>\n");
}

// Collection mode: the default topic and the first [FILES] lines come from
// the collection instead of the root page.
TEST(ChmProjectWriter, CollectionModeTakesTopicAndFilesFromTheCollection) {
    struct Case {
        const char* name;
        std::string indexPage;
        std::vector<std::string> pages;
        std::string topic;
        std::string firstFiles;
    };
    // The index page is the topic when there is one, and stands before the collected pages in
    // [FILES]. Without it the first collected page, /c/a.html, takes its place. With nothing
    // collected the topic is empty and a blank line follows the [FILES] header.
    const Case cases[] = {
        {"nothing collected", "", {}, "", "\r\n"},
        {"no index page", "", {"/c/a.html", "/c/b.html"}, "/c/a.html", "/c/a.html\r\n"},
        {"index page",
         "/c/index.html",
         {"/c/a.html", "/c/b.html"},
         "/c/index.html",
         "/c/index.html\r\n/c/a.html\r\n/c/b.html\r\n"},
    };
    FixtureJob fixture;
    const std::string firstRecord = fixture.sourceFolder() + "/example.com/index.html\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChmProjectInputs inputs;
        // The inputs start out in auto mode, where the collection fields have no say, so the mode
        // has to be set along with them.
        inputs.workMode = 0;
        inputs.collectionIndexPage = c.indexPage;
        inputs.collectedPages = c.pages;
        const std::string project = WriteProjectFile(fixture.jobPath(), "c.hhc", "i.hhk", inputs);
        ASSERT_FALSE(project.empty());
        const std::string text = readBytes(project);
        EXPECT_NE(text.find("Default topic=" + c.topic + "\r\n"), std::string::npos);
        // The topic stands twice in the [WINDOWS] line, and both places must agree with the
        // "Default topic" option checked before.
        EXPECT_NE(text.find("\"c.hhc\",\"i.hhk\",\"" + c.topic + "\",\"" + c.topic + "\""),
                  std::string::npos);
        // Searching for the header, the collected lines and the first record as one string also
        // proves their order: the job's own records follow the collection.
        EXPECT_NE(text.find("[FILES]\r\n" + c.firstFiles + firstRecord), std::string::npos) << text;
        std::filesystem::remove(project);
    }
}

} // namespace
} // namespace lumetta
