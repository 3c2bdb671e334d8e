/*
 * Runs ConvertJobToChm on small fixture jobs and checks its result, the messages its host
 * receives, the files it leaves behind and the finished book. Compiled books are opened with 7z,
 * enum_chmLib and extract_chmLib, so the checks do not rest on the project's own code to read a
 * book. The helpers at the top turn tool output, the "#SYSTEM" object and the contents and index
 * files into sets and maps, which the tests compare with the fixture's source files. "#SYSTEM" has
 * to be read first there, because its records name the contents and index files.
 */
#include "book/chm/chm_builder.h"

#include "book/chm/chm_cmd_compiler.h"
#include "book/chm/chm_directory_header.h"
#include "book/chm/chm_pseudo_terminal.h"
#include "book/chm/chm_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace lumetta {
namespace {

using testing::FixtureJob;
using testing::namesByLocal;
using testing::readBytes;
using testing::runProgram;
using testing::TestTempFolder;
using testing::writeBytes;

// Keeps the messages in the order they came, so a test can compare the first ones and the last one
// by position.
class RecordingHost : public ChmConversionHost {
public:
    void ConvertMessage(std::string_view text) override {
        texts.emplace_back(text);
        // The flag stays set once it is true, so one message sent while the conversion already
        // counts as done is enough to fail the test.
        doneWhileRunning = doneWhileRunning || ConversionDone();
    }
    std::vector<std::string> texts;
    bool doneWhileRunning = false;
};

// Claims success without writing a book, so the count is the one trace that a call leaves.
class CountingCompiler : public ChmCompiler {
public:
    bool CompileHHP(const std::string&, const ChmCompilerCallback&,
                    const ChmCompilerCallback&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

// A conversion that stops before compiling is expected to send exactly these three; one that
// compiles sends them first and its log text after them.
const std::vector<std::string> PROGRESS_TEXTS = {std::string(CHM_PROGRESS_CONTENTS),
                                                 std::string(CHM_PROGRESS_INDEX),
                                                 std::string(CHM_PROGRESS_PROJECT)};

// The files of the book as chmlib enumerates them ("/#SYSTEM",
// "/example.com/index.html", ...).
std::set<std::string> chmlibFiles(const std::string& book) {
    const testing::ProgramRun run = runProgram({"enum_chmLib", book});
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has one to return. After a failure the output is still parsed.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> files;
    std::size_t at = 0;
    while (at < run.output.size()) {
        std::size_t end = run.output.find('\n', at);
        // A last line without a line break runs to the end of the output; `at` then lands one past
        // the size and the loop ends.
        if (end == std::string::npos) {
            end = run.output.size();
        }
        const std::string line = run.output.substr(at, end - at);
        at = end + 1;
        // The path is what follows the last tab, so the columns before it may change in number or
        // width without harm.
        const std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos && line.find("file") != std::string::npos) {
            files.insert(line.substr(tab + 1));
        }
    }
    return files;
}

// The records of "#SYSTEM": code → text up to its first NUL.
std::map<int, std::string> systemRecords(const std::string& bytes) {
    // Each record is a two-byte code, a two-byte length and that many bytes of data, low byte
    // first. The bytes 02 00 05 00 open a record with code 2 and five bytes of data, so the next
    // record starts nine bytes on. A code that comes twice keeps its later text.
    std::map<int, std::string> records;
    std::size_t at = 4; // version
    while (at + 4 <= bytes.size()) {
        // The casts matter where char is signed: a byte such as E9 would otherwise widen to a
        // negative number and set all the high bits.
        const int code =
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        const std::size_t length = static_cast<unsigned char>(bytes[at + 2]) |
                                   static_cast<unsigned char>(bytes[at + 3]) << 8;
        at += 4;
        // A record that claims more bytes than are left ends the reading, and the records before
        // it are kept.
        if (at + length > bytes.size()) {
            break;
        }
        const std::string data = bytes.substr(at, length);
        // Without a NUL, find gives npos and the whole data is taken.
        records[code] = data.substr(0, data.find('\0'));
        at += length;
    }
    return records;
}

// The Local values of a contents or index file.
std::vector<std::string> localValues(const std::string& sitemap) {
    // Order and repeats are kept as they stand in the file; a caller that does not care about them
    // builds a set.
    std::vector<std::string> locals;
    const std::string marker = "name=\"Local\" value=\"";
    for (std::size_t at = sitemap.find(marker); at != std::string::npos;
         at = sitemap.find(marker, at)) {
        // Stepping past the marker gives the start of the value and also keeps the next search
        // from finding the same marker again.
        at += marker.size();
        locals.push_back(sitemap.substr(at, sitemap.find('"', at) - at));
    }
    return locals;
}

class ChmBuild : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so a missing tool is reported by
    // name and not as a puzzling failure later on.
    void SetUp() override {
        for (const char* program : {"chmcmd", "7z", "enum_chmLib", "extract_chmLib"}) {
            ASSERT_NE(FindExecutable(program), "")
                << program << " is missing: ./lumetta deps installs it";
        }
    }
};

// The compilers a book is checked with: the program's own, and chmcmd as
// a cross-check of what the readers accept.
struct NamedCompiler {
    const char* name;
    std::unique_ptr<ChmCompiler> compiler;
    // Set for the compiler whose books must also hold the topic tables and the binary index.
    bool own = false;
};

std::vector<NamedCompiler> compilersToCheck() {
    std::vector<NamedCompiler> compilers;
    // The entries are pushed one by one as temporaries because the unique_ptr makes them
    // move-only; an initializer list would have to copy them.
    compilers.push_back({"the program's compiler", LoadHelpCompiler(), true});
    compilers.push_back({"chmcmd", std::make_unique<ChmcmdCompiler>(), false});
    return compilers;
}

// The fixture site compiled by each compiler and read back by 7-Zip and
// chmlib: every listed file is in the book with its bytes, and the
// contents, the index and the default topic name files inside the book.
// The program's compiler also gives the topic tables and the binary index.
TEST_F(ChmBuild, FixtureBookIsReadByRealReaders) {
    for (NamedCompiler& named : compilersToCheck()) {
        SCOPED_TRACE(named.name);
        ASSERT_NE(named.compiler, nullptr);
        // Each compiler gets its own fixture, so the second run cannot pass on a book that the
        // first one left.
        FixtureJob fixture;
        RecordingHost host;
        ChmCompiler& compiler = *named.compiler;
        ASSERT_EQ(ConvertJobToChm(fixture.jobPath(), host, {}, &compiler),
                  ChmBuildResult::BookWritten);
        // Must hold before the next checks, which read the first three texts and the last one
        // without looking at the size.
        ASSERT_GE(host.texts.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(host.texts.begin(), host.texts.begin() + 3),
                  PROGRESS_TEXTS);
        EXPECT_EQ(CompilerLogText(), host.texts.back());
        EXPECT_FALSE(host.doneWhileRunning);
        EXPECT_TRUE(ConversionDone());
        EXPECT_TRUE(fixture.temporaryFiles().empty());

        const std::string book = ChmBookPath(fixture.jobPath());
        // The files the book must hold, relative to the source folder. PAGE.HHC keeps its upper
        // case, and the accented letter in the page name is spelled as its UTF-8 bytes C3 A9.
        const std::vector<std::string> listed = {"example.com/PAGE.HHC",
                                                 "example.com/caf\xC3\xA9.html",
                                                 "example.com/docs/a.html",
                                                 "example.com/docs/b.htm",
                                                 "example.com/docs/cut.html",
                                                 "example.com/docs/notitle.html",
                                                 "example.com/docs/quoted.html",
                                                 "example.com/id_5list.php",
                                                 "example.com/img/logo.gif",
                                                 "example.com/index.html",
                                                 "old.chm"};

        TestTempFolder extracted;
        const testing::ProgramRun sevenZip =
            runProgram({"7z", "x", "-y", "-o" + extracted.str(), book});
        ASSERT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
        for (const std::string& file : listed) {
            EXPECT_EQ(readBytes(extracted.path() / file), readBytes(fixture.sourcePath() / file))
                << file;
        }
        // "page.hhc" differs from the listed PAGE.HHC in letter case alone, so this check needs a
        // file system that tells the two apart.
        for (const char* absent :
             {"example.com/empty.html", "example.com/page.hhc", "site.v2.job"}) {
            EXPECT_FALSE(std::filesystem::exists(extracted.path() / absent)) << absent;
        }

        const std::set<std::string> files = chmlibFiles(book);
        EXPECT_TRUE(files.contains("/#SYSTEM"));
        // chmlib gives paths from the root of the book, hence the slash in front.
        for (const std::string& file : listed) {
            EXPECT_TRUE(files.contains("/" + file)) << file;
        }
        if (named.own) {
            for (const char* table :
                 {"/#TOPICS", "/#URLTBL", "/#URLSTR", "/#IDXHDR", "/$WWKeywordLinks/BTree"}) {
                EXPECT_TRUE(files.contains(table)) << table;
            }
        }

        TestTempFolder objects;
        ASSERT_EQ(runProgram({"extract_chmLib", book, objects.str()}).exitCode, 0);
        const std::map<int, std::string> system =
            systemRecords(readBytes(objects.path() / "#SYSTEM"));
        // Stops here when a record is missing, since at() below would throw.
        ASSERT_TRUE(system.contains(0) && system.contains(1) && system.contains(2));
        EXPECT_EQ(system.at(2), "example.com/index.html"); // the default topic
        // Record 0 holds the name of the contents file and record 1 that of the index file, both
        // relative to the root of the book.
        const std::vector<std::string> contentsLocals =
            localValues(readBytes(objects.path() / system.at(0)));
        // Compared as sets: the order and repeats of entries do not matter, but a file that is
        // missing or one too many does.
        EXPECT_EQ(std::set<std::string>(contentsLocals.begin(), contentsLocals.end()),
                  std::set<std::string>(listed.begin(), listed.end()));
        // Of the eleven listed files PAGE.HHC, logo.gif and old.chm are not pages, which leaves
        // the eight entries expected below.
        const std::vector<std::string> indexLocals =
            localValues(readBytes(objects.path() / system.at(1)));
        // The done pages that load, cut.html (no "</html>") included.
        EXPECT_EQ(indexLocals.size(), 8u);
        for (const std::string& local : indexLocals) {
            EXPECT_TRUE(files.contains("/" + local)) << local;
        }
        // No object of the book names a path outside it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(objects.path())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(readBytes(entry.path()).find(fixture.sourceFolder()), std::string::npos)
                    << entry.path();
            }
        }
    }
}

// A title with references, quotes, a "<" and a line break, read back from
// the compiled book: the contents and the index show its text, in the
// book's code page, with nothing cut off.
TEST_F(ChmBuild, BookShowsTheDecodedTitleWithItsQuotes) {
    for (NamedCompiler& named : compilersToCheck()) {
        SCOPED_TRACE(named.name);
        FixtureJob fixture;
        RecordingHost host;
        ASSERT_EQ(ConvertJobToChm(fixture.jobPath(), host, {}, named.compiler.get()),
                  ChmBuildResult::BookWritten);
        TestTempFolder objects;
        ASSERT_EQ(
            runProgram({"extract_chmLib", ChmBookPath(fixture.jobPath()), objects.str()}).exitCode,
            0);
        const std::map<int, std::string> system =
            systemRecords(readBytes(objects.path() / "#SYSTEM"));
        ASSERT_TRUE(system.contains(0) && system.contains(1));
        // Read as windows-1252, E9 is an accented e, 97 a long dash, 93 and 94 the curly double
        // quotes and 8B a single left angle quote. The character after each escape is no hex
        // digit, so none of the escapes runs on.
        const std::string expected = "Caf\xE9 & Caf\xE9 \x97 He said \x93hello\x94 \x8B y";
        for (const std::string& file : {system.at(0), system.at(1)}) {
            SCOPED_TRACE(file);
            const std::map<std::string, std::string> names =
                namesByLocal(readBytes(objects.path() / file));
            ASSERT_TRUE(names.contains("example.com/docs/quoted.html"));
            EXPECT_EQ(names.at("example.com/docs/quoted.html"), expected);
        }
    }
}

// Past about a hundred files chmcmd's directory header names the wrong
// first listing chunk; chmlib then loses the files of the first chunk.
TEST_F(ChmBuild, LargeBookListsEveryFileToChmlib) {
    JobFileContents job;
    job.root = "http://big.example/p0.html";
    for (int i = 0; i < 150; ++i) {
        // The pages are numbered 0 to 149, and page 0 is the root as well.
        job.done.push_back("\x01http://big.example/p" + std::to_string(i) + ".html");
    }
    FixtureJob fixture(job);
    // The pages are written once the fixture exists, because it provides the source folder they go
    // into.
    for (int i = 0; i < 150; ++i) {
        writeBytes(fixture.sourcePath() / "big.example" / ("p" + std::to_string(i) + ".html"),
                   "<html><head><title>Page " + std::to_string(i) +
                       "</title></head><body>text</body></html>");
    }
    RecordingHost host;
    ChmcmdCompiler compiler;
    ASSERT_EQ(ConvertJobToChm(fixture.jobPath(), host, {}, &compiler), ChmBuildResult::BookWritten);
    const std::string book = ChmBookPath(fixture.jobPath());
    const std::set<std::string> files = chmlibFiles(book);
    EXPECT_TRUE(files.contains("/#SYSTEM"));
    for (int i = 0; i < 150; ++i) {
        EXPECT_TRUE(files.contains("/big.example/p" + std::to_string(i) + ".html")) << i;
    }
    // Correct means that the header on disk already named the right chunk when the conversion
    // returned. The call comes last because it may rewrite the book.
    EXPECT_EQ(RepairFirstListingChunk(book), ChmDirectoryRepair::Correct);
}

TEST_F(ChmBuild, JobWithoutRecordsGivesNoBookAndNoMessage) {
    JobFileContents job;
    job.root = "http://example.com/index.html";
    FixtureJob fixture(job);
    RecordingHost host;
    // This compiler would report success, so NoProject together with a count of 0 shows that the
    // job was turned down before compiling.
    CountingCompiler compiler;
    EXPECT_EQ(ConvertJobToChm(fixture.jobPath(), host, {}, &compiler), ChmBuildResult::NoProject);
    EXPECT_EQ(host.texts, PROGRESS_TEXTS);
    EXPECT_EQ(compiler.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(ChmBookPath(fixture.jobPath())));
    EXPECT_TRUE(fixture.temporaryFiles().empty());
}

TEST_F(ChmBuild, WithoutACompilerNothingIsReported) {
    FixtureJob fixture;
    RecordingHost host;
    // The progress texts are still sent, so the missing compiler shows in the result alone and not
    // in a message.
    EXPECT_EQ(ConvertJobToChm(fixture.jobPath(), host, {}, nullptr), ChmBuildResult::NoCompiler);
    EXPECT_EQ(host.texts, PROGRESS_TEXTS);
    EXPECT_TRUE(fixture.temporaryFiles().empty());

    RecordingHost noJobHost;
    // Neither a job nor a compiler is there: the missing job decides the result, and it is found
    // before the first progress text goes out.
    EXPECT_EQ(ConvertJobToChm(fixture.sourceFolder() + "/missing.job", noJobHost, {}, nullptr),
              ChmBuildResult::NoJob);
    EXPECT_TRUE(noJobHost.texts.empty());
}

// A compiler that writes no book, or fails, is reported in the log; an
// older book stays as it was and no staged file remains.
TEST_F(ChmBuild, FailedCompileIsLoggedAndKeepsTheOlderBook) {
    struct Case {
        const char* program;
        const char* message;
    };
    const Case cases[] = {
        {"true", "chmcmd: no book was written"},
        {"false", "chmcmd: failed with exit code 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        FixtureJob fixture;
        const std::string book = ChmBookPath(fixture.jobPath());
        // Placed at the very path the new book would take, so that a conversion which wrote there
        // before the compile had succeeded would be noticed.
        writeBytes(book, "an older book");
        RecordingHost host;
        ChmcmdCompiler compiler(ChmcmdSettings{c.program, CHMCMD_TIME_LIMIT});
        EXPECT_EQ(ConvertJobToChm(fixture.jobPath(), host, {}, &compiler),
                  ChmBuildResult::CompileFailed);
        EXPECT_EQ(host.texts.back(), c.message);
        EXPECT_EQ(readBytes(book), "an older book");
        EXPECT_TRUE(fixture.temporaryFiles().empty());
    }
}

} // namespace
} // namespace lumetta
