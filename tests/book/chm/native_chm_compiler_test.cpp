#include "book/chm/native_chm_compiler.h"

#include "book/chm/chm_project_writer.h"
#include "book/chm/chm_readers.h"
#include "book/chm/chm_search_support.h"
#include "book/chm/chm_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetta {
namespace {

using testing::BookFiles;
using testing::FixtureJob;
using testing::readBytes;
using testing::TestTempFolder;
using testing::writeBytes;

constexpr uint32_t FIXED_TIME = 1700000000;

struct CompileRun {
    bool ok = false;
    std::vector<std::string> log;
    std::vector<std::string> progress;
};

CompileRun compile(const std::string& projectPath, std::size_t stopAfterLogLines = 0) {
    NativeChmSettings settings;
    settings.timestamp = FIXED_TIME;
    NativeChmCompiler compiler(settings);
    CompileRun run;
    run.ok = compiler.CompileHHP(
        projectPath,
        [&](std::string_view line) {
            run.log.emplace_back(line);
            return stopAfterLogLines == 0 || run.log.size() < stopAfterLogLines;
        },
        [&](std::string_view stage) {
            run.progress.emplace_back(stage);
            return true;
        });
    return run;
}

// The fixture job's project, as the project writers make it.
struct FixtureProject {
    FixtureJob job;
    std::string projectPath;
    std::string contentsPath;
    std::string indexPath;

    FixtureProject() {
        const ChmProjectInputs inputs;
        contentsPath = WriteContentsFile(job.jobPath(), inputs);
        indexPath = WriteIndexFile(job.jobPath(), inputs);
        projectPath = WriteProjectFile(job.jobPath(), "~temp0.hhc", "~temp0.hhk", inputs);
    }
    std::string bookPath() const { return job.sourceFolder() + "/site.chm"; }
};

// What pychm (python3-chm) reads from the book's system file (and from its
// window definitions, for what the system file does not name): title, home
// page, contents file, index file, language id and the code page that
// follows from it, one per line.
std::string pychmSummary(const std::string& book) {
    const std::string script =
        "import sys, chm.chm\n"
        "f = chm.chm.CHMFile()\n"
        "if not f.LoadCHM(sys.argv[1]): sys.exit(3)\n"
        "for text in (f.title, f.home, f.topics, f.index): print(text.decode('utf-8'))\n"
        "print(hex(f.lcid))\n"
        "print(f.GetLCID()[0].decode())\n";
    const testing::ProgramRun run = testing::runProgram({"/usr/bin/python3", "-c", script, book});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

TEST(NativeChmCompiler, CompilesTheFixtureProjectIntoABookThatChmlibReadsCompletely) {
    FixtureProject fixture;
    ASSERT_FALSE(fixture.projectPath.empty());
    const CompileRun run = compile(fixture.projectPath);
    ASSERT_TRUE(run.ok) << ::testing::PrintToString(run.log);
    EXPECT_EQ(run.progress,
              (std::vector<std::string>{"Reading the project", "Compressing the files",
                                        "Making the topic tables", "Indexing the words",
                                        "Writing the book"}));
    ASSERT_TRUE(std::filesystem::exists(fixture.bookPath()));

    const testing::BookRead chmlib = testing::readWithChmlib(fixture.bookPath());
    ASSERT_TRUE(chmlib.ok) << chmlib.error;
    // Every file of [FILES] and every file the contents name, once, with
    // the bytes it has on disk; nothing from outside the source folder.
    const std::filesystem::path site = fixture.job.sourcePath();
    for (const char* relative :
         {"example.com/index.html", "example.com/docs/a.html", "example.com/docs/b.htm",
          "example.com/docs/cut.html", "example.com/id_5list.php", "example.com/docs/notitle.html",
          "example.com/docs/quoted.html", "example.com/café.html", "example.com/PAGE.HHC",
          "example.com/img/logo.gif", "old.chm"}) {
        const auto found = chmlib.files.find("/" + std::string(relative));
        ASSERT_NE(found, chmlib.files.end()) << relative;
        EXPECT_TRUE(found->second == readBytes(site / relative)) << relative;
    }
    EXPECT_EQ(chmlib.files.count("/example.com/empty.html"), 0u) << "empty files are not listed";

    // The contents and index files are in the book with relative Locals.
    const std::string contents = chmlib.files.at("/~temp0.hhc");
    EXPECT_NE(contents.find("value=\"example.com/docs/a.html\""), std::string::npos);
    EXPECT_EQ(contents.find(fixture.job.sourceFolder()), std::string::npos);
    const std::string index = chmlib.files.at("/~temp0.hhk");
    EXPECT_NE(index.find("value=\"example.com/index.html\""), std::string::npos);
    EXPECT_EQ(index.find(fixture.job.sourceFolder()), std::string::npos);

    EXPECT_EQ(pychmSummary(fixture.bookPath()),
              "Powered By Lumetta-" + std::string(ChmTitleCredit()) +
                  "\n/example.com/index.html\n/~temp0.hhc\n/~temp0.hhk\n0x409\niso8859_1\n");
}

TEST(NativeChmCompiler, ViewersFindTitleLanguageAndTheWindowsFilesInTheBook) {
    // The contents file and home page are named only by the window
    // definition here, so a reader that finds them read the window file
    // and its strings.
    TestTempFolder folder;
    const std::filesystem::path root = folder.path() / "книга";
    writeBytes(root / "глава" / "первая.html", "<html>1</html>");
    writeBytes(root / "toc.hhc",
               "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Local\" value=\"" +
                   (root / "глава" / "первая.html").string() + "\"></OBJECT></UL>");
    const std::string project = (root / "book.hhp").string();
    writeBytes(project, "[OPTIONS]\r\nCompiled file=Book.chm\r\nLanguage=0x419\r\n"
                        "Title=Книга\r\nDefault Window=main\r\n[WINDOWS]\r\n"
                        "main=\"Книга\",\"toc.hhc\",,\"" +
                            (root / "глава" / "первая.html").string() + "\",\"" +
                            (root / "глава" / "первая.html").string() +
                            "\",,,,,0x2120,,0x106e,[10,20,800,600],0x10c30000,0x22000,,,,,0\r\n");
    ASSERT_TRUE(compile(project).ok);
    EXPECT_EQ(pychmSummary((root / "Book.chm").string()),
              "Книга\n/глава/первая.html\n/toc.hhc\n/\n0x419\ncp1251\n");
}

// A site that declares Japanese only in its root page's <html> element,
// booked by an English user: the book is Japanese for its readers, and its
// contents name the root page in Shift_JIS.
TEST(NativeChmCompiler, RootPageLanguageMakesAJapaneseBook) {
    FixtureJob job;
    writeBytes(job.sourcePath() / "example.com" / "index.html",
               "<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>\xE6\x97\xA5\xE6\x9C"
               "\xAC\xE8\xAA\x9E</title></head><body></body></html>");
    const ChmProjectInputs inputs; // no Content-Language, English default
    ASSERT_FALSE(WriteContentsFile(job.jobPath(), inputs).empty());
    ASSERT_FALSE(WriteIndexFile(job.jobPath(), inputs).empty());
    const std::string project = WriteProjectFile(job.jobPath(), "~temp0.hhc", "~temp0.hhk", inputs);
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(compile(project).ok);
    const std::string book = job.sourceFolder() + "/site.chm";
    const std::string summary = pychmSummary(book);
    EXPECT_TRUE(summary.ends_with("\n0x411\ncp932\n")) << summary;
    const testing::BookRead chmlib = testing::readWithChmlib(book);
    ASSERT_TRUE(chmlib.ok) << chmlib.error;
    EXPECT_NE(chmlib.files.at("/~temp0.hhc").find("value=\"\x93\xFA\x96\x7B\x8C\xEA\""),
              std::string::npos);
}

// The book's topics as pychm's chmlib binding retrieves the tables, read
// the way its search reads a hit: #TOPICS entry, title in #STRINGS decoded
// with Python's codec `codec`, #URLTBL entry, path in #URLSTR. One line per
// topic: "path|title"; then the top level of the binary contents as a
// viewer shows it, one "toc title" line per entry.
std::string pychmTopics(const std::string& book, const std::string& codec) {
    const std::string script =
        "import sys, struct, chm.chm, chm.extra\n"
        "from chm import chmlib\n"
        "chm.extra.struct = struct\n"
        "f = chm.chm.CHMFile()\n"
        "if not f.LoadCHM(sys.argv[1]): sys.exit(3)\n"
        "def whole(name):\n"
        "    res, ui = chmlib.chm_resolve_object(f.file, name)\n"
        "    if res != chmlib.CHM_RESOLVE_SUCCESS: sys.exit(4)\n"
        "    size, data = f.RetrieveObject(ui)\n"
        "    if size != ui.length: sys.exit(5)\n"
        "    return data\n"
        "topics, strings = whole(b'/#TOPICS'), whole(b'/#STRINGS')\n"
        "urltbl, urlstr = whole(b'/#URLTBL'), whole(b'/#URLSTR')\n"
        "codec = sys.argv[2]\n"
        "for n in range(len(topics) // 16):\n"
        "    _, title, url = struct.unpack_from('<III', topics, n * 16)\n"
        "    _, number, at = struct.unpack_from('<III', urltbl, url)\n"
        "    if number != n: sys.exit(6)\n"
        "    path = urlstr[at + 8:urlstr.index(b'\\0', at + 8)].decode()\n"
        "    name = strings[title:strings.index(b'\\0', title)].decode(codec)\n"
        "    print(path + '|' + name)\n"
        "toc = whole(b'/#TOCIDX')\n"
        "at = struct.unpack_from('<I', toc, 0)[0]\n"
        "while at:\n"
        "    flags, n, parent, at = struct.unpack_from('<IIII', toc, at + 4)\n"
        "    title = struct.unpack_from('<I', topics, n * 16 + 4)[0]\n"
        "    print('toc ' + strings[title:strings.index(b'\\0', title)].decode(codec))\n";
    const testing::ProgramRun run =
        testing::runProgram({"/usr/bin/python3", "-c", script, book, codec});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// A hand-written project in one language: a contents entry (its Name in
// the book's code page, with references), a page only the index names and
// a page only [FILES] lists, each titled by its own <title> in UTF-8.
TEST(NativeChmCompiler, TopicTitlesComeBackInTheBooksCodePage) {
    struct Case {
        const char* label;
        const char* language;
        const char* codec;        // the book's code page
        std::string contentsName; // as the .hhc holds it
        std::string indexTitle;   // <title> of the page only the index names
        std::string filesTitle;   // <title> of the page only [FILES] lists
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Latin", "0x409", "cp1252", "Caf\xE9 &amp; cr&egrave;me &#8212; 1", "R\xC3\xA9sum\xC3\xA9",
         "&Uuml;ber",
         "a.html|Caf\xC3\xA9 & cr\xC3\xA8me \xE2\x80\x94 1\n"
         "b.html|R\xC3\xA9sum\xC3\xA9\nc.html|\xC3\x9C"
         "ber\nd.html|d.html\n"
         "toc Caf\xC3\xA9 & cr\xC3\xA8me \xE2\x80\x94 1\n"},
        {"Cyrillic", "0x419", "cp1251", "\xC3\xEB\xE0\xE2\xE0 1",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80", "\xD0\xAF",
         "a.html|\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 1\n"
         "b.html|\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80\nc.html|\xD0\xAF\nd.html|d."
         "html\ntoc \xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 1\n"},
        {"Japanese", "0x411", "cp932", "\x93\xFA\x96\x7B\x8C\xEA", "\xE6\x9D\xB1\xE4\xBA\xAC",
         "\xE3\x81\x82",
         "a.html|\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"
         "b.html|\xE6\x9D\xB1\xE4\xBA\xAC\nc.html|\xE3\x81\x82\nd.html|d.html\n"
         "toc \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
    };
    for (const Case& item : cases) {
        TestTempFolder folder;
        const std::filesystem::path root = folder.path();
        auto page = [](const std::string& title) {
            return "<html><head><meta charset=\"utf-8\"><title>" + title +
                   "</title></head><body>text</body></html>";
        };
        writeBytes(root / "a.html", page("not this"));
        writeBytes(root / "b.html", page(item.indexTitle));
        writeBytes(root / "c.html", page(item.filesTitle));
        writeBytes(root / "d.html", "<html><body>no title</body></html>");
        writeBytes(root / "logo.gif", "GIF89a");
        writeBytes(root / "toc.hhc",
                   "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
                   "value=\"" +
                       item.contentsName +
                       "\"><param name=\"Local\" value=\"a.html\"></OBJECT></UL>");
        writeBytes(root / "index.hhk",
                   "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"k\">"
                   "<param name=\"Local\" value=\"b.html\"></OBJECT></UL>");
        const std::string project = (root / "book.hhp").string();
        writeBytes(project, std::string("[OPTIONS]\r\nCompiled file=book.chm\r\n"
                                        "Contents file=toc.hhc\r\nIndex file=index.hhk\r\n"
                                        "Language=") +
                                item.language + "\r\n[FILES]\r\nlogo.gif\r\nc.html\r\nd.html\r\n");
        const CompileRun run = compile(project);
        ASSERT_TRUE(run.ok) << item.label << ::testing::PrintToString(run.log);
        const std::string book = (root / "book.chm").string();
        EXPECT_EQ(pychmTopics(book, item.codec), item.expected) << item.label;
        // chmlib finds the three tables by name, complete.
        const testing::BookRead chmlib = testing::readWithChmlib(book);
        ASSERT_TRUE(chmlib.ok) << chmlib.error;
        EXPECT_EQ(testing::namesChmlibMisses(book, chmlib.files), std::vector<std::string>{});
        EXPECT_EQ(chmlib.files.at("/#TOPICS").size(), 4 * 16u) << item.label;
    }
}

// The binary index as a viewer reads it, through pychm's chmlib binding:
// the keyword flag of the system file, the language id of the BTree
// header, then every keyword of the listing blocks with
// the paths of its topics: "keyword -> path path".
std::string pychmKeywords(const std::string& book) {
    const std::string script =
        "import sys, struct, chm.chm, chm.extra\n"
        "from chm import chmlib\n"
        "chm.extra.struct = struct\n"
        "f = chm.chm.CHMFile()\n"
        "if not f.LoadCHM(sys.argv[1]): sys.exit(3)\n"
        "def whole(name):\n"
        "    res, ui = chmlib.chm_resolve_object(f.file, name)\n"
        "    if res != chmlib.CHM_RESOLVE_SUCCESS: sys.exit(4)\n"
        "    return f.RetrieveObject(ui)[1]\n"
        "system = whole(b'/#SYSTEM')\n"
        "at = 4\n"
        "while at < len(system):\n"
        "    code, size = struct.unpack_from('<HH', system, at)\n"
        "    if code == 4: print('K' if struct.unpack_from('<I', system, at + 16)[0] else '-')\n"
        "    at += 4 + size\n"
        "btree, topics = whole(b'/$WWKeywordLinks/BTree'), whole(b'/#TOPICS')\n"
        "print(hex(struct.unpack_from('<I', btree, 0x34)[0]))\n"
        "urltbl, urlstr = whole(b'/#URLTBL'), whole(b'/#URLSTR')\n"
        "def text(at):\n"
        "    end = at\n"
        "    while btree[end:end + 2] != b'\\0\\0': end += 2\n"
        "    return btree[at:end].decode('utf-16-le'), end + 2\n"
        "block = 0x4c\n"
        "while True:\n"
        "    free, count, prev, nxt = struct.unpack_from('<HHii', btree, block)\n"
        "    at = block + 12\n"
        "    for i in range(count):\n"
        "        name, at = text(at)\n"
        "        see, level, start, zero, pages = struct.unpack_from('<HHIII', btree, at)\n"
        "        at += 16\n"
        "        paths = []\n"
        "        if see:\n"
        "            target, at = text(at)\n"
        "            paths.append('see ' + target)\n"
        "        else:\n"
        "            for k in range(pages):\n"
        "                n = struct.unpack_from('<I', btree, at)[0]\n"
        "                url = struct.unpack_from('<I', topics, n * 16 + 8)[0]\n"
        "                s = struct.unpack_from('<I', urltbl, url + 8)[0]\n"
        "                paths.append(urlstr[s + 8:urlstr.index(b'\\0', s + 8)].decode())\n"
        "                at += 4\n"
        "        at += 8\n"
        "        print(name + ' -> ' + ' '.join(paths))\n"
        "    if nxt == -1: break\n"
        "    block = 0x4c + nxt * 2048\n";
    const testing::ProgramRun run = testing::runProgram({"/usr/bin/python3", "-c", script, book});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// Index names in the book's code page, with references, sub-keywords, a
// see-also and a repeated keyword: the binary index holds them sorted, in
// Unicode, each keyword once, leading to the right pages.
TEST(NativeChmCompiler, BinaryIndexHoldsTheKeywordsInUnicode) {
    struct Case {
        const char* label;
        const char* language;
        std::string first; // keyword names as the .hhk holds them
        std::string second;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Russian", "0x419", "\xDF\xE1\xEB\xEE\xEA\xEE &#8212; 1", "\xC0\xF0\xE1\xF3\xE7",
         "K\n0x419\n"
         "alias -> see \xD0\x90\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7\n"
         "\xD0\x90\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7 -> b.html\n"
         "\xD0\x90\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7, sub & more -> a.html\n"
         "\xD0\xAF\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE \xE2\x80\x94 1 -> a.html b.html\n"},
        {"Japanese", "0x411", "\x93\xFA\x96\x7B", "\x93\x8C\x8B\x9E",
         "K\n0x411\n"
         "alias -> see \xE6\x9D\xB1\xE4\xBA\xAC\n"
         "\xE6\x97\xA5\xE6\x9C\xAC -> a.html b.html\n"
         "\xE6\x9D\xB1\xE4\xBA\xAC -> b.html\n"
         "\xE6\x9D\xB1\xE4\xBA\xAC, sub & more -> a.html\n"},
    };
    for (const Case& item : cases) {
        TestTempFolder folder;
        const std::filesystem::path root = folder.path();
        writeBytes(root / "a.html", "<html><head><title>A</title></head></html>");
        writeBytes(root / "b.html", "<html><head><title>B</title></head></html>");
        auto entry = [](const std::string& name, const std::string& local) {
            return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
                   "\">" + (local.empty() ? "" : "<param name=\"Local\" value=\"" + local + "\">") +
                   "</OBJECT>";
        };
        writeBytes(root / "index.hhk",
                   "<UL>" + entry(item.first, "a.html") + entry(item.second, "b.html") + "<UL>" +
                       entry("sub &amp; more", "a.html") + "</UL>" + entry(item.first, "b.html") +
                       "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"alias\">"
                       "<param name=\"See Also\" value=\"" +
                       item.second + "\"></OBJECT></UL>");
        const std::string project = (root / "book.hhp").string();
        writeBytes(project, std::string("[OPTIONS]\r\nCompiled file=book.chm\r\n"
                                        "Index file=index.hhk\r\nLanguage=") +
                                item.language + "\r\n");
        const CompileRun run = compile(project);
        ASSERT_TRUE(run.ok) << item.label << ::testing::PrintToString(run.log);
        EXPECT_EQ(pychmKeywords((root / "book.chm").string()), item.expected) << item.label;
    }
}

// The full-text flag of the book's system file: the third 32-bit value of
// its entry 4; -1 when the file has no such entry.
int64_t systemFullTextFlag(const std::string& system) {
    for (std::size_t at = 4; at + 4 <= system.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(system[i]); };
        const unsigned code = byte(at) | byte(at + 1) << 8;
        const std::size_t length = byte(at + 2) | byte(at + 3) << 8;
        if (code == 4 && length >= 12 && at + 4 + 12 <= system.size()) {
            return byte(at + 12) | byte(at + 13) << 8 | byte(at + 14) << 16 | byte(at + 15) << 24;
        }
        at += 4 + length;
    }
    return -1;
}

// Pages in three encodings, each with markup, a script and a style around
// its words, compiled into books of three languages: pychm's search finds
// each page by the words a reader sees and by its title, in whatever code
// page the book has, and nothing of the markup. With the setting off the
// book has no index and says so.
TEST(NativeChmCompiler, PychmSearchFindsTheVisibleWordsOfEachPage) {
    TestTempFolder folder;
    const std::filesystem::path root = folder.path();
    writeBytes(root / "latin.html",
               "<html><head><meta charset=\"utf-8\"><title>Caf\xC3\xA9 guide</title>"
               "<style>.styleword { color: red }</style></head><body><p>The caf\xC3\xA9 "
               "serves <b>na\xC3\xAFve</b> drinkers.</p><script>var scriptword = 1;</script>"
               "</body></html>");
    // windows-1251: "Ключи" and "Ключ от замка".
    writeBytes(root / "russian.html",
               "<html><head><meta charset=\"windows-1251\"><title>\xCA\xEB\xFE\xF7\xE8</title>"
               "</head><body><div>\xCA\xEB\xFE\xF7 \xEE\xF2 \xE7\xE0\xEC\xEA\xE0</div></body>"
               "</html>");
    // Shift_JIS: "検索" and "日本語の全文検索".
    writeBytes(root / "japanese.html",
               "<html><head><meta charset=\"shift_jis\"><title>\x8C\x9F\x8D\xF5</title></head>"
               "<body>\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x91\x53\x95\xB6\x8C\x9F\x8D\xF5</body>"
               "</html>");
    const std::vector<testing::SearchQuery> queries = {
        {"café", true, false, "latin.html"},
        {"naïve", true, false, "latin.html"},
        {"ключ", true, false, "russian.html"},
        {"замка", true, false, "russian.html"},
        {"日本語", true, false, "japanese.html"},
        {"検索", true, false, "japanese.html"},
        {"guide", true, true, "latin.html"},
        {"ключи", true, true, "russian.html"},
        {"検索", true, true, "japanese.html"},
        {"замка", true, true, ""},
        {"scriptword", true, false, ""},
        {"styleword", true, false, ""},
        {"charset", true, false, ""},
        {"zebra", true, false, ""},
    };
    struct Book {
        const char* language;
        const char* codec;
    };
    for (const Book& book :
         {Book{"0x409", "cp1252"}, Book{"0x419", "cp1251"}, Book{"0x411", "cp932"}}) {
        for (const bool fullText : {true, false}) {
            SCOPED_TRACE(std::string(book.language) + (fullText ? " with" : " without"));
            const std::string project = (root / "book.hhp").string();
            writeBytes(project, std::string("[OPTIONS]\r\nCompiled file=book.chm\r\nLanguage=") +
                                    book.language +
                                    "\r\nFull-text search=" + (fullText ? "Yes" : "No") +
                                    "\r\n[FILES]\r\nlatin.html\r\nrussian.html\r\n"
                                    "japanese.html\r\n");
            const CompileRun run = compile(project);
            ASSERT_TRUE(run.ok) << ::testing::PrintToString(run.log);
            const std::string path = (root / "book.chm").string();
            const testing::BookRead chmlib = testing::readWithChmlib(path);
            ASSERT_TRUE(chmlib.ok) << chmlib.error;
            EXPECT_EQ(chmlib.files.count("/$FIftiMain"), fullText ? 1u : 0u);
            EXPECT_EQ(systemFullTextFlag(chmlib.files.at("/#SYSTEM")), fullText ? 1 : 0);
            if (fullText) {
                // The index is stored in the LZX-compressed section, where
                // the readers find and decompress it.
                chmFile* opened = chm_open(path.c_str());
                ASSERT_NE(opened, nullptr);
                chmUnitInfo unit{};
                EXPECT_EQ(chm_resolve_object(opened, "/$FIftiMain", &unit), CHM_RESOLVE_SUCCESS);
                EXPECT_EQ(unit.space, CHM_COMPRESSED);
                chm_close(opened);
                testing::expectFound(path, book.codec, queries);
            }
        }
    }
}

TEST(NativeChmCompiler, SameProjectGivesSameBytesAndReplacesTheOlderBook) {
    FixtureProject fixture;
    ASSERT_TRUE(compile(fixture.projectPath).ok);
    const std::string first = readBytes(fixture.bookPath());
    ASSERT_TRUE(compile(fixture.projectPath).ok);
    EXPECT_TRUE(readBytes(fixture.bookPath()) == first);
    for (const auto& entry : std::filesystem::directory_iterator(fixture.job.sourcePath())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("~book")) << entry.path();
    }
}

TEST(NativeChmCompiler, LeavesOutFilesOutsideTheFolderOrMissingWithALogLine) {
    TestTempFolder folder;
    writeBytes(folder.path() / "project" / "page.html", "<html>page</html>");
    writeBytes(folder.path() / "outside.html", "outside");
    const std::string project = (folder.path() / "project" / "book.hhp").string();
    writeBytes(project, "[OPTIONS]\r\nCompiled file=book.chm\r\nTitle=T\r\n"
                        "Default topic=page.html\r\n[FILES]\r\npage.html\r\n" +
                            (folder.path() / "outside.html").string() + "\r\nmissing.html\r\n");
    const CompileRun run = compile(project);
    ASSERT_TRUE(run.ok);
    const std::string log = ::testing::PrintToString(run.log);
    EXPECT_NE(log.find("Left out, outside the project folder: " +
                       (folder.path() / "outside.html").string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Left out, no such file: "), std::string::npos) << log;
    EXPECT_NE(log.find("Compressed 1 of 1 files (100%)"), std::string::npos) << log;
    const testing::BookRead chmlib =
        testing::readWithChmlib((folder.path() / "project" / "book.chm").string());
    EXPECT_EQ(chmlib.files.count("/page.html"), 1u);
    EXPECT_EQ(chmlib.files.count("/outside.html"), 0u);
}

TEST(NativeChmCompiler, FailuresAreReportedAndLeaveNoBook) {
    TestTempFolder folder;
    const std::string missing = (folder.path() / "missing.hhp").string();
    CompileRun run = compile(missing);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.log.back(), "Cannot read the project file " + missing);

    const std::string noBook = (folder.path() / "nobook.hhp").string();
    writeBytes(noBook, "[OPTIONS]\r\nTitle=T\r\n");
    run = compile(noBook);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.log.back(), "The project names no compiled file: " + noBook);

    const std::string noContents = (folder.path() / "nocontents.hhp").string();
    writeBytes(noContents, "[OPTIONS]\r\nCompiled file=x.chm\r\nContents file=gone.hhc\r\n");
    run = compile(noContents);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.log.back(), "Cannot read " + (folder.path() / "gone.hhc").string());

    // A log callback that says stop ends the compile: no book, no part.
    FixtureProject fixture;
    run = compile(fixture.projectPath, 3);
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(std::filesystem::exists(fixture.bookPath()));
    for (const auto& entry : std::filesystem::directory_iterator(fixture.job.sourcePath())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("~book")) << entry.path();
    }
}

} // namespace
} // namespace lumetta
