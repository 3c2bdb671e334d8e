// lumetta-cli and the signals of its surroundings: a closed terminal
// (SIGHUP) cancels like Ctrl+C, a closed pipe on its output (SIGPIPE) ends
// the display, never the download, a second signal quits at once without
// leaving temporary files, and Ctrl+C during the book build stops the help
// compiler. Runs the built binary.
#include "cli_child.h"
#include "cli_process.h"

#include "job/job_path.h"
#include "platform/test_temp_folder.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using test_support::TestHttpServer;

class CliSignalsTest : public ::testing::Test {
protected:
    static constexpr int PAGES = 300;

    CliSignalsTest()
        : tmpdir_("TMPDIR", temp_.str()), config_("XDG_CONFIG_HOME", temp_.str() + "/config"),
          data_("XDG_DATA_HOME", temp_.str() + "/data") {
        // Enough pages that the progress lines overflow the output buffer
        // more than once.
        std::string index = "<html><body><a href=\"a.html\">a</a><a href=\"slow.html\">s</a>";
        for (int i = 0; i < PAGES; ++i) {
            index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
        }
        index += "<a href=\"b.html\">b</a></body></html>";
        site_.server().Get("/index.html", [index](const httplib::Request&, httplib::Response& res) {
            res.set_content(index, "text/html");
        });
        site_.server().Get(R"(/(a|b|p\d+)\.html)",
                           [](const httplib::Request&, httplib::Response& res) {
                               res.set_content("<html><body>page</body></html>", "text/html");
                           });
        site_.server().Get("/slow.html", [this](const httplib::Request&, httplib::Response& res) {
            // Held until the test releases it, or briefly when it does not.
            site_.waitForRelease(std::chrono::milliseconds(slowMillis_));
            res.set_content("<html><body>slow</body></html>", "text/html");
        });
    }
    ~CliSignalsTest() override { site_.release(); }

    std::string savePath() const { return temp_.str() + "/books/site.job"; }
    fs::path sourceFolder() const { return fs::path(jobFile()).parent_path(); }

    // Files in `folder` whose names start with `prefix`.
    static std::vector<std::string> filesStartingWith(const fs::path& folder,
                                                      const std::string& prefix) {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) {
                found.push_back(name);
            }
        }
        return found;
    }

    // Waits (bounded) until the site has been asked for slow.html.
    bool waitForSlowPage() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (site_.requestCount("/slow.html") == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return site_.requestCount("/slow.html") == 1;
    }

    // A help compiler that writes its process id to `pidFile` and then
    // waits a minute: chmcmd is chosen, and PATH finds this one first, while
    // the object lives.
    struct SlowCompiler {
        SlowCompiler(const fs::path& folder)
            : pidFile(folder / "chmcmd.pid"),
              path("PATH", folder.string() + ":" + std::string(std::getenv("PATH"))),
              choice("LUMETTA_HELP_COMPILER", "chmcmd") {
            std::ofstream(folder / "chmcmd")
                << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 60\n";
            fs::permissions(folder / "chmcmd", fs::perms::owner_all);
        }
        // The compiler's process id once it runs; 0 when it did not start
        // within the bound.
        pid_t waitForStart() const {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < deadline) {
                std::ifstream in(pidFile);
                pid_t pid = 0;
                if (in >> pid && pid > 0) {
                    return pid;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return 0;
        }
        fs::path pidFile;
        testing::ScopedEnv path;
        testing::ScopedEnv choice;
    };

    // A process that has ended (a zombie whose parent is gone counts).
    static bool processGone(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return true;
        }
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }
    std::string jobFile() const { return jobPathFromSavePath(savePath()); }
    std::string url() const { return site_.url("/index.html"); }

    testing::TestTempFolder temp_;
    testing::ScopedEnv tmpdir_;
    testing::ScopedEnv config_;
    testing::ScopedEnv data_;
    int slowMillis_ = 20000;
    TestHttpServer site_;
};

TEST_F(CliSignalsTest, AClosedTerminalCancelsLikeCtrlC) {
    testing::CliChild child({"--mode", "2", "--output", "none", url(), savePath()}, temp_.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site_.requestCount("/slow.html") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(site_.requestCount("/slow.html"), 1u);
    child.kill(SIGHUP);
    const std::optional<int> code = child.waitFor(std::chrono::seconds(20));
    site_.release();
    ASSERT_TRUE(code.has_value()) << "lumetta-cli did not end after SIGHUP";
    EXPECT_EQ(*code, 130) << child.err();
    EXPECT_TRUE(fs::is_regular_file(jobFile())) << child.err();
}

TEST_F(CliSignalsTest, AClosedPipeEndsTheDisplayNotTheDownload) {
    slowMillis_ = 400; // later lines are written after the reader has gone
    std::vector<std::string> args{LUMETTA_CLI_BINARY, "--mode", "2", "--output", "none", url(),
                                  savePath()};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As from a shell: SIGPIPE at its default, whatever this test
        // process does with it.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Read one byte, then go away, as "| head -c 1" does.
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
    ::close(fds[0]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "lumetta-cli did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_regular_file(jobFile()));
    const fs::path host = fs::path(jobFile()).parent_path() / "127.0.0.1";
    for (const char* page : {"a.html", "b.html", "slow.html", "p299.html"}) {
        EXPECT_TRUE(fs::is_regular_file(host / page)) << page;
    }
}

TEST_F(CliSignalsTest, ASecondSignalQuitsAtOnceAndRemovesTheQueueFiles) {
    testing::CliChild child({"--mode", "2", "--output", "none", url(), savePath()}, temp_.path());
    ASSERT_TRUE(waitForSlowPage());
    ASSERT_FALSE(filesStartingWith(temp_.path(), "~tmp").empty()) << "no queue files to remove";
    // Back to back: the second arrives while the first cancel is under way.
    child.kill(SIGINT);
    child.kill(SIGTERM);
    const std::optional<int> code = child.waitFor(std::chrono::seconds(20));
    site_.release();
    ASSERT_TRUE(code.has_value()) << "lumetta-cli did not end after two signals";
    EXPECT_EQ(*code, -1) << "ended by its signal, not by the orderly cancel\n" << child.err();
    EXPECT_EQ(filesStartingWith(temp_.path(), "~tmp"), std::vector<std::string>{});
}

TEST_F(CliSignalsTest, CtrlCDuringTheBookBuildStopsTheCompilerAndRemovesItsFiles) {
    slowMillis_ = 1;
    fs::create_directories(temp_.path() / "bin");
    SlowCompiler compiler(temp_.path() / "bin");
    testing::CliChild child({"--mode", "2", "--output", "chm", url(), savePath()}, temp_.path());
    const pid_t compilerPid = compiler.waitForStart();
    ASSERT_GT(compilerPid, 0) << child.err();
    child.kill(SIGINT);
    const std::optional<int> code = child.waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value()) << "lumetta-cli did not end after Ctrl+C";
    EXPECT_EQ(*code, 130) << child.err();
    EXPECT_NE(child.err().find("cancelled during the book build: stopping the help compiler"),
              std::string::npos)
        << child.err();
    EXPECT_TRUE(processGone(compilerPid));
    EXPECT_TRUE(fs::is_regular_file(jobFile()));
    EXPECT_FALSE(fs::exists(sourceFolder() / "site.chm"));
    EXPECT_EQ(filesStartingWith(sourceFolder(), "~"), std::vector<std::string>{});
    EXPECT_EQ(filesStartingWith(temp_.path(), "~tmp"), std::vector<std::string>{});
}

TEST_F(CliSignalsTest, ASecondSignalDuringTheBookBuildKillsTheCompilerAndRemovesItsFiles) {
    slowMillis_ = 1;
    fs::create_directories(temp_.path() / "bin");
    SlowCompiler compiler(temp_.path() / "bin");
    testing::CliChild child({"--mode", "2", "--output", "chm", url(), savePath()}, temp_.path());
    const pid_t compilerPid = compiler.waitForStart();
    ASSERT_GT(compilerPid, 0) << child.err();
    ASSERT_FALSE(filesStartingWith(sourceFolder(), "~").empty()) << "no project files to remove";
    child.kill(SIGINT);
    child.kill(SIGTERM);
    const std::optional<int> code = child.waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value()) << "lumetta-cli did not end after two signals";
    // The compiler is killed by the cleanup whichever signal ends the program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!processGone(compilerPid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(processGone(compilerPid));
    EXPECT_EQ(filesStartingWith(sourceFolder(), "~"), std::vector<std::string>{});
    EXPECT_EQ(filesStartingWith(temp_.path(), "~tmp"), std::vector<std::string>{});
}

} // namespace
} // namespace lumetta
