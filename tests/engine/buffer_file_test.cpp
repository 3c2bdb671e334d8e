#include "engine/buffer_file.h"

#include "platform/fatal_error.h"
#include "platform/test_temp_folder.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestTempFolder;

struct Report {
    std::string message;
    int exitCode;
};

// Queue files go to a private temporary folder; a fatal error is recorded
// instead of ending the test program.
class BufferFileTest : public ::testing::Test {
protected:
    BufferFileTest() : tmpdir_("TMPDIR", folder_.str()) {
        previous_ = setFatalErrorHandler([this](std::string_view message, int code) {
            reports_.push_back({std::string(message), code});
        });
    }
    ~BufferFileTest() override { setFatalErrorHandler(previous_); }

    // Reads every remaining entry.
    static std::vector<std::string> drain(CBufferFile& file) {
        std::vector<std::string> lines;
        std::string line;
        while (!file.isExhausted()) {
            if (!file.readNext(line)) {
                ADD_FAILURE() << "readNext failed before the queue was exhausted";
                break;
            }
            lines.push_back(line);
        }
        return lines;
    }

    TestTempFolder folder_;
    ScopedEnv tmpdir_;
    FatalErrorHandler previous_;
    std::vector<Report> reports_;
};

using Lines = std::vector<std::string>;

TEST_F(BufferFileTest, ExhaustedStatesAndTheUntouchedOutText) {
    CBufferFile queue;
    EXPECT_FALSE(queue.isOpen());
    ASSERT_TRUE(queue.create());
    EXPECT_TRUE(queue.isOpen());
    EXPECT_TRUE(fs::is_regular_file(queue.path()));
    EXPECT_TRUE(queue.isExhausted());

    std::string out = "sentinel";
    EXPECT_FALSE(queue.readNext(out));
    EXPECT_EQ(out, "sentinel");

    ASSERT_TRUE(queue.append("http://a.b.c/\n"));
    EXPECT_FALSE(queue.isExhausted());
    ASSERT_TRUE(queue.readNext(out));
    EXPECT_EQ(out, "http://a.b.c/");
    EXPECT_TRUE(queue.isExhausted());

    out = "sentinel";
    EXPECT_FALSE(queue.readNext(out));
    EXPECT_EQ(out, "sentinel");
    EXPECT_EQ(queue.taken(), 1);
    EXPECT_EQ(queue.readPos(), queue.endPos());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(BufferFileTest, InterleavedAppendReadAndRewindKeepFirstInFirstOut) {
    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    std::string out;

    queue.append("one\n");
    queue.append("two\n");
    ASSERT_TRUE(queue.readNext(out));
    EXPECT_EQ(out, "one");
    queue.append("three\n");
    EXPECT_EQ(drain(queue), (Lines{"two", "three"}));
    EXPECT_EQ(queue.written(), 3);
    EXPECT_EQ(queue.taken(), 3);

    const uint64_t end = queue.endPos();
    queue.rewind();
    EXPECT_EQ(queue.readPos(), 0u);
    EXPECT_EQ(queue.taken(), 0);
    EXPECT_EQ(queue.written(), 3);
    EXPECT_EQ(queue.endPos(), end);
    EXPECT_FALSE(queue.isExhausted());

    // Read part of the way, append, and the new entry still comes last.
    ASSERT_TRUE(queue.readNext(out));
    EXPECT_EQ(out, "one");
    queue.append("four\n");
    EXPECT_FALSE(queue.isExhausted());
    EXPECT_EQ(drain(queue), (Lines{"two", "three", "four"}));
    EXPECT_EQ(queue.taken(), 4);
    EXPECT_EQ(queue.readPos(), queue.endPos());
}

// Entries are read through a buffer of READ_BLOCK_BYTES: a queue many
// blocks long, read while it grows (as a crawl does), gives back every entry
// in order, also those appended after the block around the cursor was read,
// and readAt reads old entries without disturbing the cursor.
TEST_F(BufferFileTest, AQueueManyBlocksLongReadWhileItGrowsKeepsItsOrder) {
    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    auto entry = [](int i) {
        return "http://host/" + std::to_string(i) + "/" +
               std::string(static_cast<std::size_t>(i % 97), 'p');
    };
    int appended = 0;
    int taken = 0;
    std::string out;
    uint64_t firstPos = 0;
    while (queue.endPos() < 4 * READ_BLOCK_BYTES) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(queue.append(entry(appended++) + "\n"));
        }
        ASSERT_TRUE(queue.readNext(out));
        ASSERT_EQ(out, entry(taken++));
        if (taken % 500 == 0) {
            uint64_t pos = firstPos;
            std::string old;
            ASSERT_TRUE(queue.readAt(pos, old));
            EXPECT_EQ(old, entry(0));
        }
    }
    while (!queue.isExhausted()) {
        ASSERT_TRUE(queue.readNext(out));
        ASSERT_EQ(out, entry(taken++));
    }
    EXPECT_EQ(taken, appended);
    EXPECT_FALSE(queue.failed());
    queue.rewind();
    ASSERT_TRUE(queue.readNext(out));
    EXPECT_EQ(out, entry(0));
}

// URLs can be several kilobytes long and page links carry a depth byte; the
// whole line, every byte of it, must come back.
TEST_F(BufferFileTest, LongLinesAndControlBytesComeBackWhole) {
    std::string longUrl = "http://a.b.c/";
    for (int i = 0; longUrl.size() < 300000; ++i) {
        longUrl += "seg" + std::to_string(i) + "/";
    }
    const std::string withDepth = std::string(1, '\x03') + "http://a.b.c/x.html";
    const std::string withNul = std::string("a\0b", 3);

    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    for (const std::string& entry : {longUrl, withDepth, withNul, longUrl}) {
        ASSERT_TRUE(queue.append(entry + "\n"));
    }
    EXPECT_EQ(drain(queue), (Lines{longUrl, withDepth, withNul, longUrl}));
}

// Each append is one entry and one line: line breaks inside an entry turn
// into spaces, a missing terminator is supplied, so the counts keep matching
// what readNext returns.
TEST_F(BufferFileTest, EveryAppendStaysOneLine) {
    struct Row {
        std::string appended;
        std::string read;
    };
    const std::vector<Row> rows = {
        {"a\nb\n", "a b"},
        {"a\r\nb\n", "a  b"},
        {"c\rd\n", "c d"},
        {"no terminator", "no terminator"},
        {"crlf end\r\n", "crlf end"},
        {"\n", ""},
        {"", ""},
        {"\n\n", " "},
    };
    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    for (const Row& row : rows) {
        ASSERT_TRUE(queue.append(row.appended));
    }
    EXPECT_EQ(queue.written(), static_cast<int32_t>(rows.size()));
    std::string out;
    for (const Row& row : rows) {
        ASSERT_TRUE(queue.readNext(out));
        EXPECT_EQ(out, row.read);
    }
    EXPECT_TRUE(queue.isExhausted());
    EXPECT_EQ(queue.readPos(), queue.endPos());
}

TEST_F(BufferFileTest, FilesTakeSuccessiveNamesAndAreDeletedWithTheirObject) {
    std::string firstPath;
    {
        CBufferFile pages;
        CBufferFile resources;
        ASSERT_TRUE(pages.create());
        ASSERT_TRUE(resources.create());
        EXPECT_EQ(pages.path(), (folder_.path() / "~tmp0.data").string());
        EXPECT_EQ(resources.path(), (folder_.path() / "~tmp1.data").string());
        pages.append("x\n");
        firstPath = pages.path();
        EXPECT_TRUE(fs::exists(pages.path()));
        EXPECT_TRUE(fs::exists(resources.path()));
    }
    EXPECT_FALSE(fs::exists(firstPath));
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}

// The temporary folder is shared: a link planted under the next name must not
// lead the queue into another file, and the queue is private to its owner.
TEST_F(BufferFileTest, PlantedLinkIsNeverWrittenThrough) {
    fs::path victim = folder_.path() / "victim";
    { std::ofstream(victim) << "keep"; }
    fs::create_symlink(victim, folder_.path() / "~tmp0.data");
    fs::create_symlink(folder_.path() / "nowhere", folder_.path() / "~tmp1.data");
    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    EXPECT_EQ(queue.path(), (folder_.path() / "~tmp2.data").string());
    ASSERT_TRUE(queue.append("http://host/\n"));
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep");
    EXPECT_FALSE(fs::exists(folder_.path() / "nowhere"));
    auto perms = fs::status(queue.path()).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(BufferFileTest, CreateFailureGoesThroughTheHandler) {
    ScopedEnv missing("TMPDIR", (folder_.path() / "missing").string());
    CBufferFile queue;
    EXPECT_FALSE(queue.create());
    EXPECT_FALSE(queue.isOpen());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].message, "Create buffer file failured,please check you \"c:\" disk.");
    EXPECT_EQ(reports_[0].exitCode, -3);

    // A file that is not open refuses both directions.
    EXPECT_FALSE(queue.append("x\n"));
    std::string out = "sentinel";
    EXPECT_FALSE(queue.readNext(out));
    EXPECT_EQ(out, "sentinel");
    EXPECT_EQ(queue.written(), 0);
}

// A write that fails (here the file may not grow any more, as on a full disk)
// is seen by the append that makes it: that entry is not counted, the file
// takes nothing more even when space comes back, and every entry counted
// before comes back in order, after which the file is exhausted.
TEST_F(BufferFileTest, AFailedWriteIsSeenAtOnceAndEveryCountedEntryComesBack) {
    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    const std::string stem = "http://host/page/" + std::string(80, 'p');
    Lines kept;
    {
        test_support::ScopedFileSizeLimit full(4096);
        for (int i = 0; i < 100; ++i) {
            const std::string line = stem + std::to_string(i);
            if (!queue.append(line + "\n")) {
                break;
            }
            kept.push_back(line);
        }
        EXPECT_TRUE(queue.failed());
        EXPECT_GT(kept.size(), 0u);
        EXPECT_LT(kept.size(), 100u);
        EXPECT_EQ(queue.written(), static_cast<int32_t>(kept.size()));
        EXPECT_LE(queue.endPos(), 4096u);
    }
    EXPECT_FALSE(queue.append("http://host/late\n"));
    EXPECT_EQ(queue.written(), static_cast<int32_t>(kept.size()));
    EXPECT_EQ(drain(queue), kept);
    EXPECT_TRUE(queue.isExhausted());
}

// An entry that was counted but cannot be read back (the file lost it) fails
// the file instead of leaving its reader waiting for it for ever.
TEST_F(BufferFileTest, AnEntryThatCannotBeReadBackFailsTheFile) {
    CBufferFile queue;
    ASSERT_TRUE(queue.create());
    ASSERT_TRUE(queue.append("http://host/one\n"));
    ASSERT_TRUE(queue.append("http://host/two\n"));
    fs::resize_file(queue.path(), 20);
    std::string out;
    ASSERT_TRUE(queue.readNext(out));
    EXPECT_EQ(out, "http://host/one");
    EXPECT_FALSE(queue.failed());
    out = "sentinel";
    EXPECT_FALSE(queue.readNext(out));
    EXPECT_EQ(out, "sentinel");
    EXPECT_TRUE(queue.failed());
    EXPECT_FALSE(queue.isExhausted());
}

// A kept file stays when its object goes; reopened, it counts the entries
// already in it, cuts off a last line without its line end (a write cut
// short), and takes new entries after them. readAt reads any entry by its
// position without moving the read cursor.
TEST_F(BufferFileTest, AKeptFileOutlivesItsObjectAndLosesOnlyATornLastLine) {
    const std::string path = (folder_.path() / "kept.data").string();
    {
        CBufferFile kept;
        ASSERT_TRUE(kept.openKept(path));
        ASSERT_TRUE(kept.appendAll({"one", "two\n", "th\nree"}));
        EXPECT_EQ(kept.written(), 3);
    }
    ASSERT_TRUE(fs::exists(path));
    std::ofstream(path, std::ios::app | std::ios::binary) << "torn";

    CBufferFile kept;
    ASSERT_TRUE(kept.openKept(path));
    EXPECT_EQ(kept.written(), 3);
    ASSERT_TRUE(kept.append("four\n"));
    EXPECT_EQ(drain(kept), (Lines{"one", "two", "th ree", "four"}));
    uint64_t pos = 4; // after "one\n"
    std::string out;
    ASSERT_TRUE(kept.readAt(pos, out));
    EXPECT_EQ(out, "two");
    EXPECT_EQ(pos, 8u);
    EXPECT_TRUE(kept.isExhausted());
    pos = kept.endPos();
    EXPECT_FALSE(kept.readAt(pos, out));
    EXPECT_TRUE(reports_.empty());

    CBufferFile noFolder;
    EXPECT_FALSE(noFolder.openKept((folder_.path() / "none" / "kept.data").string()));
    EXPECT_TRUE(reports_.empty()) << "openKept reports no fatal error";
}

} // namespace
} // namespace lumetta
