// lumetta-cli on a small terminal: a pseudo-terminal of 10 rows and 40
// columns, shrunk to 6 rows and 30 columns while 20 workers are busy. The
// live display never draws more lines than the terminal has room for, nor
// lines wider than it, redraws for the new size, rings a real bell and
// ends every message's line.
#include "cli/exit_status.h"
#include "platform/test_temp_folder.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;

constexpr int PAGES = 40;

// One redraw of the live area as the terminal received it.
struct Frame {
    std::size_t offset = 0;  // where it starts in the output
    std::size_t movedUp = 0; // rows the cursor went up first (0: none)
    std::vector<std::string> lines;
};

// The frames in `output`: every run of lines ending in "erase to the end of
// the line" that an "erase below" closes. Lines of messages (without the
// line erase) are not part of a frame.
std::vector<Frame> framesOf(const std::string& output) {
    std::vector<Frame> frames;
    const std::string eraseBelow = "\x1b[J";
    const std::string lineEnd = "\x1b[K\r\n";
    std::size_t start = 0;
    for (std::size_t end = output.find(eraseBelow); end != std::string::npos;
         start = end + eraseBelow.size(), end = output.find(eraseBelow, start)) {
        std::string segment = output.substr(start, end - start);
        Frame frame;
        frame.offset = start;
        if (segment.rfind("\r\x1b[", 0) == 0) {
            const std::size_t up = segment.find('A');
            frame.movedUp = std::stoul(segment.substr(3, up - 3));
            segment.erase(0, up + 1);
        }
        for (std::size_t at = segment.find(lineEnd); at != std::string::npos;
             at = segment.find(lineEnd)) {
            std::string line = segment.substr(0, at);
            // A message printed before the frame ends its own line.
            const std::size_t lastBreak = line.rfind("\r\n");
            if (lastBreak != std::string::npos) {
                line.erase(0, lastBreak + 2);
            }
            // The bell takes no column.
            std::erase(line, '\a');
            frame.lines.push_back(line);
            segment.erase(0, at + lineEnd.size());
        }
        if (!frame.lines.empty()) {
            frames.push_back(frame);
        }
    }
    return frames;
}

std::size_t rowsAt(const std::vector<std::string>& lines, std::size_t columns) {
    std::size_t rows = 0;
    for (const std::string& line : lines) {
        rows += line.empty() ? 1 : (line.size() + columns - 1) / columns;
    }
    return rows;
}

class CliTerminalTest : public ::testing::Test {
protected:
    CliTerminalTest() {
        std::string index = "<html><body>";
        for (int i = 0; i < PAGES; ++i) {
            index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
        }
        index += "</body></html>";
        site_.server().Get("/index.html", [index](const httplib::Request&, httplib::Response& res) {
            res.set_content(index, "text/html");
        });
        site_.server().Get(R"(/p\d+\.html)",
                           [this](const httplib::Request&, httplib::Response& res) {
                               // Every worker stays busy until the test has seen what it needs.
                               site_.waitForRelease(std::chrono::seconds(20));
                               res.set_content("<html><body>page</body></html>", "text/html");
                           });
        fs::create_directories(temp_.path() / "empty-bin");
    }
    ~CliTerminalTest() override { site_.release(); }

    // Reads what the terminal shows until `done` holds or the child's side
    // closes; false when neither came within the bound.
    template <class Done> bool readUntil(int master, std::string& output, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char buffer[4096];
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pollfd watch{master, POLLIN, 0};
            if (::poll(&watch, 1, 100) <= 0) {
                continue;
            }
            const ssize_t count = ::read(master, buffer, sizeof buffer);
            if (count <= 0) {
                return true; // EIO: the child's side is closed
            }
            output.append(buffer, static_cast<std::size_t>(count));
        }
        return done();
    }

    testing::TestTempFolder temp_;
    TestHttpServer site_;
};

TEST_F(CliTerminalTest, TheLiveAreaFitsTheTerminalAndFollowsAResize) {
    std::vector<std::string> args{LUMETTA_CLI_BINARY,
                                  "--threads",
                                  "20",
                                  "--mode",
                                  "2",
                                  "--output",
                                  "chm",
                                  site_.url("/index.html"),
                                  temp_.str() + "/books/site.job"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const std::string tmp = "TMPDIR=" + temp_.str();
    const std::string config = "XDG_CONFIG_HOME=" + temp_.str() + "/config";
    const std::string data = "XDG_DATA_HOME=" + temp_.str() + "/data";
    // The book is made by the built-in compiler (no outside program on
    // PATH), ends with its closing text and the bell, and the run finishes.
    const std::string path = "PATH=" + temp_.str() + "/empty-bin";
    std::vector<std::string> environment{tmp, config, data, path, "TERM=xterm"};
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 10;
    size.ws_col = 40;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    std::string output;
    // Every worker busy: the frames would need 21 lines and get the 9 there
    // is room for.
    ASSERT_TRUE(readUntil(master, output, [&] {
        const std::vector<Frame> frames = framesOf(output);
        return frames.size() >= 3 && frames.back().lines.size() == 9;
    })) << output;
    const std::size_t resizedAt = output.size();
    size.ws_row = 6;
    size.ws_col = 30;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(readUntil(master, output, [&] {
        const std::vector<Frame> frames = framesOf(output);
        return !frames.empty() && frames.back().offset > resizedAt &&
               frames.back().lines.size() <= 5 && frames.size() >= 2 &&
               frames[frames.size() - 2].lines.size() <= 5;
    })) << output;
    site_.release();
    // To the end of the run (the child's side closes), bounded.
    readUntil(master, output, [] { return false; });
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), cli::EXIT_FINISHED) << output;

    const std::vector<Frame> frames = framesOf(output);
    bool newSize = false;
    bool sawSummaryLine = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        SCOPED_TRACE("frame at " + std::to_string(frame.offset));
        // Before the resize the terminal had 10 rows and 40 columns; after
        // it, once the display has seen the new size, 6 and 30.
        if (frame.offset > resizedAt && frame.lines.size() <= 5 && !newSize) {
            newSize = true;
            // The area drawn at 40 columns is erased by the rows it takes
            // once rewrapped at 30.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(frame.movedUp, rowsAt(frames[i - 1].lines, 30));
        }
        const std::size_t rows = newSize ? 6 : 10;
        const std::size_t columns = newSize ? 30 : 40;
        EXPECT_LE(frame.lines.size(), rows - 1);
        for (const std::string& line : frame.lines) {
            EXPECT_LT(line.size(), columns) << line;
            sawSummaryLine = sawSummaryLine || line.find("workers busy") != std::string::npos;
        }
    }
    EXPECT_TRUE(newSize);
    EXPECT_TRUE(sawSummaryLine) << "the workers beyond the rows are summed up";
    // The book's closing text ends its line; the bell is a real one.
    EXPECT_NE(output.find("ALL Done .....:)\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find('\a'), std::string::npos);
}

} // namespace
} // namespace lumetta
