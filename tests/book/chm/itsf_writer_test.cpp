#include "book/chm/itsf_writer.h"

#include "book/chm/chm_readers.h"
#include "book/chm/lzx_test_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumetta {
namespace {

using testing::BookFiles;
using testing::BookRead;
using testing::TestTempFolder;

struct BookFile {
    std::string name;
    std::string bytes;
    bool compressed = true;
};

std::string pageText(std::size_t index) {
    return "<html><head><title>Page " + std::to_string(index) + "</title></head><body>" +
           testing::htmlText(200 + (index * 977) % 3000, static_cast<uint32_t>(index)) +
           "</body></html>";
}

std::vector<BookFile> numberedPages(std::size_t count, const std::string& folder = "/pages/") {
    std::vector<BookFile> files;
    for (std::size_t i = 0; i < count; ++i) {
        files.push_back({folder + "page" + std::to_string(i) + ".html", pageText(i)});
    }
    return files;
}

bool writeBook(const std::string& path, const std::vector<BookFile>& files,
               const ItsfSettings& settings = {}) {
    ItsfWriter writer(settings);
    for (const BookFile& file : files) {
        const bool added = file.compressed ? writer.addCompressed(file.name, file.bytes)
                                           : writer.addStored(file.name, file.bytes);
        EXPECT_TRUE(added) << file.name;
    }
    return writer.write(path);
}

BookFiles expectedFiles(const std::vector<BookFile>& files) {
    BookFiles expected;
    for (const BookFile& file : files) {
        expected[file.name] = file.bytes;
    }
    return expected;
}

// Names whose bytes differ between `expected` and `got`, missing or extra.
std::vector<std::string> differences(const BookFiles& expected, const BookFiles& got) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
        const auto found = got.find(name);
        if (found == got.end()) {
            names.push_back("missing " + name);
        } else if (found->second != bytes) {
            names.push_back("differs " + name);
        }
    }
    for (const auto& [name, bytes] : got) {
        if (expected.count(name) == 0) {
            names.push_back("extra " + name);
        }
    }
    return names;
}

// Every reader gets every file back byte for byte, by enumeration and by
// lookup through the directory's index.
void expectReadersAgree(const std::string& path, const BookFiles& expected) {
    const BookRead chmlib = testing::readWithChmlib(path);
    EXPECT_TRUE(chmlib.ok) << chmlib.error;
    EXPECT_EQ(differences(expected, testing::userFiles(chmlib.files)), std::vector<std::string>{})
        << "chmlib";
    EXPECT_EQ(testing::namesChmlibMisses(path, expected), std::vector<std::string>{})
        << "chmlib lookup";

    const BookRead mspack = testing::readWithMspack(path);
    EXPECT_TRUE(mspack.ok) << mspack.error;
    EXPECT_EQ(differences(expected, testing::userFiles(mspack.files)), std::vector<std::string>{})
        << "libmspack";
    EXPECT_EQ(testing::namesMspackMisses(path, expected), std::vector<std::string>{})
        << "libmspack lookup";

    const BookRead sevenZip = testing::readWith7z(path);
    EXPECT_TRUE(sevenZip.ok) << sevenZip.error;
    EXPECT_EQ(differences(expected, testing::userFiles(sevenZip.files)), std::vector<std::string>{})
        << "7z";
}

struct ContainerCase {
    const char* name;
    std::vector<BookFile> files;
};

std::vector<ContainerCase> containerCases() {
    std::vector<BookFile> mixedCase = {
        {"/B.html", "upper b"},       {"/a.html", "lower a"},     {"/_under.html", "underscore"},
        {"/Zeta/index.html", "zeta"}, {"/zeta/x.html", "zeta x"}, {"/[x].html", "bracket"},
        {"/#SYSTEM", "internal"},     {"/$FIftiMain", "dollar"},  {"/~tilde.html", "tilde"},
    };
    std::vector<BookFile> nonAscii = {
        {"/café.html", "latin"},
        {"/книга/глава 1.html", "cyrillic"},
        {"/日本語/テキスト.html", "japanese"},
        {"/Ελληνικά.htm", "greek"},
        {"/" + std::string(120, 'n') + "/" + std::string(120, 'o') + "/" + std::string(120, 'p') +
             ".html",
         "a long name"},
    };
    for (BookFile& file : numberedPages(150, "/книга/страница")) {
        nonAscii.push_back(std::move(file));
    }
    std::vector<BookFile> sections = numberedPages(40);
    for (std::size_t i = 0; i < sections.size(); i += 3) {
        sections[i].compressed = false;
    }
    sections.push_back({"/empty.html", ""});
    sections.push_back({"/stored-empty.txt", "", false});
    sections.push_back({"/big/text.html", testing::htmlText(700000)});
    sections.push_back({"/big/random.bin", testing::randomBytes(300000)});
    sections.push_back({"/big/repeats.txt", testing::longRepeat(250000)});
    return {
        {"one file", {{"/index.html", pageText(0)}}},
        {"100 files", numberedPages(100)},
        {"2000 files", numberedPages(2000)},
        {"names of mixed case and punctuation", mixedCase},
        {"names with non-ASCII characters", nonAscii},
        {"both sections, empty and large files", sections},
        {"no files", {}},
        {"stored files only", {{"/a.txt", "a", false}, {"/b.txt", "b", false}}},
    };
}

TEST(ItsfWriter, ChmlibLibmspackAnd7zReadEveryFileBack) {
    for (const ContainerCase& item : containerCases()) {
        SCOPED_TRACE(item.name);
        TestTempFolder folder;
        const std::string path = (folder.path() / "book.chm").string();
        ASSERT_TRUE(writeBook(path, item.files));
        expectReadersAgree(path, expectedFiles(item.files));
    }
}

TEST(ItsfWriter, WindowsAndResetIntervalsStatedInTheControlDataAreTheOnesUsed) {
    std::vector<BookFile> files = {{"/text.html", testing::htmlText(600000)},
                                   {"/records.bin", testing::eightByteRecords(400000)},
                                   {"/tail.html", pageText(3)}};
    struct SettingsCase {
        unsigned windowBits;
        unsigned resetIntervalFrames;
    };
    // Window 2^15, and a reset every frame or every sixth at larger windows,
    // cannot be stated so that the readers agree: the writer raises them to
    // what can be.
    for (const SettingsCase item :
         {SettingsCase{16, 2}, SettingsCase{16, 4}, SettingsCase{17, 4}, SettingsCase{17, 8},
          SettingsCase{18, 8}, SettingsCase{20, 32}, SettingsCase{15, 1}, SettingsCase{17, 1},
          SettingsCase{18, 6}}) {
        SCOPED_TRACE("window 2^" + std::to_string(item.windowBits) + ", reset every " +
                     std::to_string(item.resetIntervalFrames) + " frames");
        ItsfSettings settings;
        settings.lzx.windowBits = item.windowBits;
        settings.lzx.resetIntervalFrames = item.resetIntervalFrames;
        settings.lzx.framesPerBlock = item.resetIntervalFrames;
        TestTempFolder folder;
        const std::string path = (folder.path() / "book.chm").string();
        ASSERT_TRUE(writeBook(path, files, settings));
        expectReadersAgree(path, expectedFiles(files));
    }
}

uint32_t u32At(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

uint64_t u64At(const std::string& bytes, std::size_t at) {
    return u32At(bytes, at) | uint64_t{u32At(bytes, at + 4)} << 32;
}

// The directory as a reader walks it: the listing chunks from the first
// by their next numbers, and the index chunks from the root.
struct DirectoryWalk {
    uint32_t depth;
    int32_t root;
    uint32_t first;
    uint32_t last;
    uint32_t chunks;
    std::vector<uint32_t> chain;            // listing chunks in next order
    std::vector<std::string> rootSignature; // "PMGI"/"PMGL" of the root chunk
};

DirectoryWalk walkDirectory(const std::string& book) {
    const uint64_t directory = u64At(book, 0x48);
    DirectoryWalk walk{};
    walk.depth = u32At(book, directory + 0x18);
    walk.root = static_cast<int32_t>(u32At(book, directory + 0x1C));
    walk.first = u32At(book, directory + 0x20);
    walk.last = u32At(book, directory + 0x24);
    walk.chunks = u32At(book, directory + 0x2C);
    const uint64_t chunks = directory + 0x54;
    uint32_t previous = 0xFFFFFFFF;
    for (uint32_t chunk = walk.first; chunk != 0xFFFFFFFF && walk.chain.size() <= walk.chunks;) {
        const uint64_t at = chunks + uint64_t{chunk} * 4096;
        EXPECT_EQ(book.substr(at, 4), "PMGL") << "chunk " << chunk;
        EXPECT_EQ(u32At(book, at + 0x0C), previous) << "previous of chunk " << chunk;
        walk.chain.push_back(chunk);
        previous = chunk;
        chunk = u32At(book, at + 0x10);
    }
    if (walk.root >= 0) {
        walk.rootSignature.push_back(book.substr(chunks + uint64_t(walk.root) * 4096, 4));
    }
    return walk;
}

TEST(ItsfWriter, DirectoryHeaderNamesTheFirstAndLastListingChunkAndTheRootIndex) {
    TestTempFolder folder;
    const std::string small = (folder.path() / "small.chm").string();
    ASSERT_TRUE(writeBook(small, numberedPages(3)));
    const DirectoryWalk one = walkDirectory(testing::readBytes(small));
    EXPECT_EQ(one.depth, 1u);
    EXPECT_EQ(one.root, -1);
    EXPECT_EQ(one.chain, (std::vector<uint32_t>{0}));
    EXPECT_EQ(one.last, 0u);

    const std::string large = (folder.path() / "large.chm").string();
    ASSERT_TRUE(writeBook(large, numberedPages(2000)));
    const DirectoryWalk many = walkDirectory(testing::readBytes(large));
    EXPECT_EQ(many.depth, 2u);
    EXPECT_EQ(many.first, 0u);
    ASSERT_GT(many.chain.size(), 10u);
    EXPECT_EQ(many.chain.back(), many.last);
    EXPECT_EQ(many.chain.size(), many.last + 1) << "every listing chunk is on the chain";
    EXPECT_EQ(many.root, static_cast<int32_t>(many.chunks - 1));
    EXPECT_EQ(many.rootSignature, (std::vector<std::string>{"PMGI"}));
}

TEST(ItsfWriter, IndexGrowsASecondLevelWhenOneIndexChunkIsNotEnough) {
    std::vector<BookFile> files;
    for (std::size_t i = 0; i < 6000; ++i) {
        files.push_back({"/a/long/folder/name/that/repeats/for/every/file/of/this/book/" +
                             std::string(60, 'x') + std::to_string(i) + ".html",
                         "page " + std::to_string(i)});
    }
    TestTempFolder folder;
    const std::string path = (folder.path() / "deep.chm").string();
    ASSERT_TRUE(writeBook(path, files));
    const DirectoryWalk walk = walkDirectory(testing::readBytes(path));
    EXPECT_EQ(walk.depth, 3u);
    EXPECT_EQ(walk.chain.size(), walk.last + 1);
    const BookFiles expected = expectedFiles(files);
    EXPECT_EQ(testing::namesChmlibMisses(path, expected), std::vector<std::string>{});
    EXPECT_EQ(testing::namesMspackMisses(path, expected), std::vector<std::string>{});
}

TEST(ItsfWriter, HeaderCarriesLanguageAndTimestampAndSameInputGivesSameBytes) {
    ItsfSettings settings;
    settings.languageId = 0x419;
    settings.timestamp = 0x12345678;
    TestTempFolder folder;
    const std::string first = (folder.path() / "first.chm").string();
    const std::string second = (folder.path() / "second.chm").string();
    ASSERT_TRUE(writeBook(first, numberedPages(300), settings));
    ASSERT_TRUE(writeBook(second, numberedPages(300), settings));
    const std::string bytes = testing::readBytes(first);
    EXPECT_EQ(bytes.substr(0, 4), "ITSF");
    EXPECT_EQ(u32At(bytes, 4), 3u);
    EXPECT_EQ(u32At(bytes, 0x10), 0x12345678u);
    EXPECT_EQ(u32At(bytes, 0x14), 0x419u);
    EXPECT_EQ(u64At(bytes, 0x60 + 8), bytes.size()) << "file size in header section 0";
    EXPECT_TRUE(bytes == testing::readBytes(second));
}

TEST(ItsfWriter, RejectsBadAndRepeatedNames) {
    ItsfWriter writer;
    EXPECT_TRUE(writer.addCompressed("/a.html", "a"));
    EXPECT_FALSE(writer.addCompressed("/a.html", "again"));
    EXPECT_FALSE(writer.addStored("/a.html", "again, stored"));
    EXPECT_FALSE(writer.addCompressed("", "x"));
    EXPECT_FALSE(writer.addCompressed("relative.html", "x"));
    EXPECT_FALSE(writer.addCompressed("::DataSpace/NameList", "x"));
    EXPECT_FALSE(writer.addCompressed("/" + std::string(ITSF_MAX_NAME_BYTES, 'x'), "x"));
    EXPECT_FALSE(writer.addCompressed(std::string("/nul\0.html", 10), "x"));
    EXPECT_FALSE(writer.addCompressedFile("/missing.html", "/nonexistent/file.html"));
    EXPECT_EQ(writer.fileCount(), 1u);
}

// Two pages whose names differ only in letter case are both kept: readers
// that list the book give each its own bytes.
TEST(ItsfWriter, KeepsNamesThatDifferOnlyInLetterCase) {
    TestTempFolder folder;
    const std::string page = (folder.path() / "page.html").string();
    testing::writeBytes(page, "lower, from disk");
    ItsfWriter writer;
    ASSERT_TRUE(writer.addCompressed("/Docs/Guide.html", "upper"));
    ASSERT_TRUE(writer.addCompressedFile("/Docs/guide.html", page));
    ASSERT_TRUE(writer.addCompressed("/Docs/GUIDE.HTML", "all upper"));
    ASSERT_TRUE(writer.addCompressed("/Docs/index.html", "index"));
    EXPECT_FALSE(writer.addCompressed("/Docs/guide.html", "an exact repeat"));
    const std::string path = (folder.path() / "book.chm").string();
    ASSERT_TRUE(writer.write(path));
    const BookFiles expected = {{"/Docs/GUIDE.HTML", "all upper"},
                                {"/Docs/Guide.html", "upper"},
                                {"/Docs/guide.html", "lower, from disk"},
                                {"/Docs/index.html", "index"}};
    const BookRead chmlib = testing::readWithChmlib(path);
    EXPECT_TRUE(chmlib.ok) << chmlib.error;
    EXPECT_EQ(testing::userFiles(chmlib.files), expected);
    const BookRead sevenZip = testing::readWith7z(path);
    EXPECT_TRUE(sevenZip.ok) << sevenZip.error;
    EXPECT_EQ(testing::userFiles(sevenZip.files), expected);
}

TEST(ItsfWriter, FilesReadFromDiskMatchFilesGivenAsBytes) {
    TestTempFolder folder;
    const std::string source = (folder.path() / "page.html").string();
    const std::string bytes = testing::htmlText(200000);
    testing::writeBytes(source, bytes);
    ItsfWriter writer;
    ASSERT_TRUE(writer.addCompressedFile("/from-disk.html", source));
    ASSERT_TRUE(writer.addCompressed("/given.html", bytes));
    const std::string path = (folder.path() / "book.chm").string();
    ASSERT_TRUE(writer.write(path));
    EXPECT_FALSE(writer.addCompressed("/late.html", "x")) << "nothing is added after writing";
    expectReadersAgree(path, {{"/from-disk.html", bytes}, {"/given.html", bytes}});
}

TEST(ItsfWriter, UnwritablePathFailsWithoutLeavingAFile) {
    TestTempFolder folder;
    ItsfWriter writer;
    ASSERT_TRUE(writer.addCompressed("/a.html", "a"));
    const std::string path = (folder.path() / "missing-folder" / "book.chm").string();
    EXPECT_FALSE(writer.write(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace lumetta
