// lumetta-cli's errors as a table: a condition, the line that names it and
// the exit status of its own. Runs the built binary against loopback
// servers: the site, a proxy that wants credentials, and an https server
// (openssl s_server) whose certificate a throw-away authority made in the
// test has signed.
#include "cli_process.h"

#include "cli/exit_status.h"
#include "job/job_path.h"
#include "platform/test_temp_folder.h"
#include "support/test_http_server.h"
#include "support/test_proxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumetta {
namespace {

namespace fs = std::filesystem;
using namespace cli;
using test_support::TestHttpServer;
using test_support::TestProxy;

// A page without links or resources, so a run that books it has nothing to fetch beyond the root
// itself.
const std::string PAGE = "<html><body><p>root page</p></body></html>";

// Makes the parent folders first, since an ofstream does not create them, and replaces a file
// already there. The stream is a temporary that closes at the end of its statement, so the text is
// written out before a child process is started to read it.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The mode is replaced, not added to: the owner may read, write and run the file, and nobody else
// has access. Without the execute bit a search through PATH would not run it.
void writeScript(const fs::path& path, const std::string& text) {
    writeFile(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

// A free loopback port: bound once by the system's choice, then released.
int freePort() {
    // The port in `address` stays 0 from the value initialisation, which asks the system to choose
    // one at bind. getsockname then overwrites `address` with the port chosen.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        // A negative port tells the HttpsServer constructor to give up before it forks.
        return -1;
    }
    ::close(fd);
    // The port is held in network byte order. Port 8080 is 0x1F90; read unconverted on a
    // little-endian machine it would be 0x901F, or 36895.
    return ntohs(address.sin_port);
}

// Tests for a listener by making a real connection and dropping it at once. Nothing is sent, so
// true means only that something listens on the port, not that it can complete a TLS handshake.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// An https server on loopback: openssl s_server serving the files of
// `folder`, with a certificate for 127.0.0.1 signed by a certificate
// authority made here (ca.pem in `keys`).
class HttpsServer {
public:
    // Works in a fixed order: extension file, certificates, port, fork, then a wait for the
    // listener. A failed openssl step or a missing port does not throw; it leaves an object whose
    // ready() is false, so callers must check that before using url().
    HttpsServer(const fs::path& keys, const fs::path& folder) {
        const std::string k = keys.string();
        // The clients connect to an IP address, so the certificate names it in an IP entry. The
        // last openssl step reads this file through -extfile.
        writeFile(keys / "san.ext", "subjectAltName=IP:127.0.0.1\n");
        // Makes a self-signed authority, then a server key with its signing request, then the
        // server certificate signed by that authority. The steps are joined with && so that one
        // failure makes the whole command fail and made_ false. The leading cd lets the relative
        // file names land in `keys`, and -nodes leaves the keys without a passphrase, so nothing
        // stops to ask for one.
        const std::string make =
            "cd '" + k +
            "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Lumetta Test CA' && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "
            "server.key -out server.csr -subj '/CN=127.0.0.1' && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 2 -extfile san.ext";
        made_ = std::system((make + " >/dev/null 2>&1").c_str()) == 0;
        port_ = freePort();
        // Returning here leaves pid_ at -1, so the destructor has no process to end.
        if (!made_ || port_ < 0) {
            return;
        }
        // These strings are built before the fork, so the child only has to pass on pointers to
        // them.
        const std::string accept = "127.0.0.1:" + std::to_string(port_);
        const std::string cert = k + "/server.pem";
        const std::string key = k + "/server.key";
        pid_ = ::fork();
        // The child leaves this branch only through exec or _exit. It therefore never returns into
        // the test code, and _exit skips the exit handlers inherited from the test process.
        if (pid_ == 0) {
            ::setsid();
            // With -WWW, s_server looks up the requested path from its current folder, so a
            // request for /index.html is answered with index.html from `folder`.
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(127);
            }
            // The standard streams survive exec, so they are reopened here to keep the server off
            // the test's own input and output.
            std::freopen("/dev/null", "r", stdin);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert",
                     cert.c_str(), "-key", key.c_str(), "-WWW", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Polls until the server listens, with at most 200 pauses of 25 ms, about 5 seconds.
        // Running out of tries is not reported here; ready() probes again and shows it.
        for (int i = 0; i < 200 && !accepts(port_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // The check for a positive pid matters: kill with -1 would signal every process the user is
    // allowed to signal. The waitpid after SIGKILL reaps the child, so no zombie stays behind for
    // the rest of the test run.
    ~HttpsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Probes the port anew on each call, so a server that has ended since the constructor is
    // noticed too.
    bool ready() const { return made_ && pid_ > 0 && accepts(port_); }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    bool made_ = false;
    int port_ = -1;
    pid_t pid_ = -1;
};

// Points the temporary, settings and data folders of each run into one temporary folder and serves
// the root page on loopback. GoogleTest builds a new fixture for each test, so stored settings and
// finished projects do not carry over between tests, though they do between runs within one test.
class CliErrorsTest : public ::testing::Test {
protected:
    CliErrorsTest()
        : tmpdir_("TMPDIR", temp_.str() + "/tmp"),
          config_("XDG_CONFIG_HOME", temp_.str() + "/config"),
          data_("XDG_DATA_HOME", temp_.str() + "/data") {
        // TMPDIR must name an existing folder, or runs would end with EXIT_TEMP_FOLDER. The
        // settings folder needs no such step, because storeSettings creates it on demand.
        fs::create_directories(temp_.path() / "tmp");
        site_.server().Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PAGE, "text/html");
        });
    }

    // Only builds the path, for example books/site.job under the temporary folder; nothing is
    // created.
    std::string save(const std::string& name = "site") const {
        return temp_.str() + "/books/" + name + ".job";
    }
    // Derived through jobPathFromSavePath instead of spelling out the layout: the folder that
    // holds the job file, which is also where the pages are stored.
    fs::path sourceFolder(const std::string& name = "site") const {
        return fs::path(jobPathFromSavePath(save(name))).parent_path();
    }
    // Replaces the whole settings file under the folder XDG_CONFIG_HOME names, so one call does
    // not add to an earlier one. It has to come before the run meant to read it.
    void storeSettings(const std::string& text) const {
        writeFile(temp_.path() / "config/LUMETTA/Lumetta.conf", text);
    }
    // Must stay the first member: the environment members below are built from its path, and
    // members are destroyed in reverse order, so the folder goes last.
    testing::TestTempFolder temp_;
    testing::ScopedEnv tmpdir_;
    testing::ScopedEnv config_;
    testing::ScopedEnv data_;
    // No certificates but those a test names.
    testing::ScopedEnv bundle_{"CURL_CA_BUNDLE", std::nullopt};
    // The certificate test covers this one with a ScopedEnv of its own for each row.
    testing::ScopedEnv certFile_{"SSL_CERT_FILE", std::nullopt};
    testing::ScopedEnv certDir_{"SSL_CERT_DIR", std::nullopt};
    TestHttpServer site_;
};

TEST_F(CliErrorsTest, EachConditionSaysWhatHappenedWithItsOwnStatus) {
    const std::string base = temp_.str();
    // A regular file stops the folder from being created whatever rights the user has, which
    // permission bits would not do for root.
    writeFile(temp_.path() / "books/taken", "a file where the project folder would go");
    // Still runs when PATH holds only this folder, since the interpreter is given by its full path
    // and echo and exit are built into the shell.
    writeScript(temp_.path() / "failing-bin/chmcmd", "#!/bin/sh\necho 'cannot compile'\nexit 1\n");
    // Used as the whole PATH, so chmcmd is not found even on a machine that has it installed.
    fs::create_directories(temp_.path() / "empty-bin");
    TestProxy proxy("bob", "right");
    struct Row {
        const char* condition;
        std::vector<std::string> args;
        std::vector<std::pair<const char*, std::string>> environment;
        std::string settings; // the stored settings file, when not empty
        std::string savePath;
        std::string message;
        int status;
    };
    // The row with the long name relies on the usual limit of 255 bytes for one name: 250
    // characters fit, but with the 8 of "_WEB_SRC" they make 258. That is why its message names
    // the inner folder.
    const std::vector<Row> rows = {
        {"the project name is taken by a file",
         {"--output", "none"},
         {},
         "",
         save("taken"),
         "the save path cannot be used: cannot create the folder " + base +
             "/books/taken: a file of that name is in the way",
         EXIT_SAVE_PATH},
        {"a project name too long for the file system",
         {"--output", "none"},
         {},
         "",
         save(std::string(250, 'n')),
         "the save path cannot be used: cannot create the folder " + base + "/books/" +
             std::string(250, 'n') + "/" + std::string(250, 'n') + "_WEB_SRC: File name too long",
         EXIT_SAVE_PATH},
        {"the temporary folder does not exist",
         {"--output", "none"},
         {{"TMPDIR", base + "/no-such-tmp"}},
         "",
         save(),
         "the temporary folder cannot be used (set TMPDIR to a folder): " + base +
             "/no-such-tmp: No such file or directory",
         EXIT_TEMP_FOLDER},
        {"stored limits on with a zero limit",
         {"--output", "none"},
         {},
         "[PRIVATECONFIG]\nENABLE_LIMIT=1\nMAX_FILE_NUM=0\n",
         save(),
         "lumetta-cli: Limit Error!",
         EXIT_USAGE},
        {"the proxy refuses the password",
         {"--output", "none", "--proxy", proxy.address(), "--proxy-user", "bob"},
         {{"LUMETTA_PROXY_PASSWORD", "wrong"}},
         "",
         save(),
         "Proxy authentication failed: the proxy " + proxy.address() +
             " refused the user name or password",
         EXIT_PROXY_AUTH},
        {"no help compiler for the book asked for",
         {"--output", "chm"},
         {{"PATH", base + "/empty-bin"}, {"LUMETTA_HELP_COMPILER", "chmcmd"}},
         "",
         save(),
         "no CHM book: the help compiler chmcmd (Debian package fp-utils) is not installed",
         EXIT_OUTPUT},
        {"the help compiler fails",
         {"--output", "chm"},
         {{"PATH", base + "/failing-bin"}, {"LUMETTA_HELP_COMPILER", "chmcmd"}},
         "",
         save(),
         "no CHM book: the help compiler failed",
         EXIT_OUTPUT},
        {"--ca-file names no readable file",
         {"--output", "none", "--ca-file", base + "/missing.pem"},
         {},
         "",
         save(),
         "--ca-file: cannot read " + base + "/missing.pem: No such file or directory",
         EXIT_USAGE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.condition);
        // Held by pointer so that the objects stay put when the vector grows. They live to the end
        // of the loop body and so cover the run and its checks, but not the next row.
        std::vector<std::unique_ptr<testing::ScopedEnv>> environment;
        for (const auto& [name, value] : row.environment) {
            environment.push_back(std::make_unique<testing::ScopedEnv>(name, value));
        }
        // Without this the zero limit stored for one row would also stop the rows after it.
        // Removing a file that is not there is no error.
        fs::remove(temp_.path() / "config/LUMETTA/Lumetta.conf");
        if (!row.settings.empty()) {
            storeSettings(row.settings);
        }
        // Most rows share the default project. The row without a help compiler leaves a mirrored
        // page there, which the next row must not find.
        fs::remove_all(sourceFolder());
        std::vector<std::string> args = row.args;
        args.push_back(site_.url("/index.html"));
        args.push_back(row.savePath);
        const testing::CliResult result = testing::runCli(args, temp_.path());
        EXPECT_EQ(result.exitCode, row.status) << result.err;
        // Looks for the message anywhere in standard error, so other lines may surround it.
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        // Only a missing book leaves the mirror made; the others saved no
        // page (the refused proxy's 407 answer included).
        std::error_code error; // a name too long to look at is not there
        // The page lies in a folder named after the host alone, without the server's port.
        const bool mirrored = fs::is_regular_file(
            fs::path(jobPathFromSavePath(row.savePath)).parent_path() / "127.0.0.1/index.html",
            error);
        // Compares two truth values, so a page that should not be there fails the row just as a
        // missing one does.
        EXPECT_EQ(mirrored, row.status == EXIT_OUTPUT);
        EXPECT_EQ(result.out.find("Finished") != std::string::npos, row.status == EXIT_OUTPUT)
            << result.out;
        // Not a terminal: no bell; the book's closing text ends its line.
        EXPECT_EQ(result.out.find('\a'), std::string::npos);
        EXPECT_EQ(result.err.find('\a'), std::string::npos);
        EXPECT_EQ(result.out.find("ALL Done .....:)\n") != std::string::npos,
                  row.status == EXIT_OUTPUT)
            << result.out;
    }
    // Counted over all rows, though only one names the proxy. No forwarded request shows that the
    // wrong password let nothing through; the number of refusals is a minimum, so repeated
    // attempts do not fail the test.
    EXPECT_EQ(proxy.forwardedCount(), 0u);
    EXPECT_GE(proxy.deniedCount(), 1u);
}

TEST_F(CliErrorsTest, AnEmptyFolderNameInTheSavePathIsNamed) {
    const testing::CliResult result = testing::runCli(
        {"--output", "none", site_.url("/index.html"), temp_.str() + "/books//site.job"},
        temp_.path());
    EXPECT_EQ(result.exitCode, EXIT_USAGE) << result.err;
    // The expected text spans a line break, so the explanation has to follow the general message
    // directly.
    EXPECT_NE(result.err.find("Please select directory to save task file!\nSAVE_PATH holds an "
                              "empty folder name (\"//\")."),
              std::string::npos)
        << result.err;
    // The path is refused before even the outer folder is made.
    EXPECT_FALSE(fs::exists(temp_.path() / "books"));
}

TEST_F(CliErrorsTest, StoredValuesOutOfRangeAreReportedAndTheRunGoesOn) {
    // Mixes two values out of range with a valid limit of 3 files. The sizes are left out, so the
    // limits line checked below also shows what is used for them: 1000 MB in all and 5 MB per
    // file.
    storeSettings("[PRIVATECONFIG]\nDOWN_MODE=9\nENABLE_LIMIT=1\nMAX_FILE_NUM=3\n"
                  "[SYSCONFIG]\nTHREAD_NUM=12\n");
    const testing::CliResult result =
        testing::runCli({"--output", "none", site_.url("/index.html"), save()}, temp_.path());
    EXPECT_EQ(result.exitCode, EXIT_FINISHED) << result.err;
    EXPECT_NE(result.err.find("lumetta-cli: stored DOWN_MODE 9 is not 1 to 4; using 1\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("lumetta-cli: stored THREAD_NUM 12 is not 0 to 4; using 3\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("lumetta-cli: using the stored settings: limits\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("lumetta-cli: limits: 3 files, 1000 MB in all, 5 MB per file\n"),
              std::string::npos)
        << result.err;
    // A limit given on the command line is the only one in force.
    const testing::CliResult given = testing::runCli(
        {"--output", "none", "--max-file-size", "20", site_.url("/index.html"), save()},
        temp_.path());
    // The stored limit of 3 files is still in the settings file, so "any number of files" shows
    // that the option replaces the stored limits as a group and is not merged with them.
    EXPECT_NE(given.err.find("lumetta-cli: limits: any number of files, no total size limit, 20 "
                             "MB per file\n"),
              std::string::npos)
        << given.err;
    EXPECT_EQ(given.err.find("using the stored settings"), std::string::npos) << given.err;
}

TEST_F(CliErrorsTest, AStoredProxyIsNamedAndNoProxyBypassesIt) {
    TestProxy proxy("bob", "right");
    // Stores the proxy's address but no user name or password, so a run that does use the proxy
    // must be refused.
    storeSettings("[PRIVATECONFIG]\nPROXY_ENABLE=1\nPROXY_NAME=" + proxy.address() + "\n");
    const testing::CliResult bypassed = testing::runCli(
        {"--output", "none", "--no-proxy", site_.url("/index.html"), save()}, temp_.path());
    EXPECT_EQ(bypassed.exitCode, EXIT_FINISHED) << bypassed.err;
    // Refused and forwarded requests are added up to show that the proxy was not asked at all,
    // which a successful run alone would not prove.
    EXPECT_EQ(proxy.deniedCount() + proxy.forwardedCount(), 0u);
    // Another project: the first one has the root page already.
    const testing::CliResult used = testing::runCli(
        {"--output", "none", site_.url("/index.html"), save("proxied")}, temp_.path());
    EXPECT_NE(used.err.find("using the stored settings: proxy " + proxy.address()),
              std::string::npos)
        << used.err;
    EXPECT_EQ(used.exitCode, EXIT_PROXY_AUTH) << used.err;
    EXPECT_GE(proxy.deniedCount(), 1u);
}

TEST_F(CliErrorsTest, AnUnknownCertificateAuthorityIsNamedAndCanBeTrusted) {
    fs::create_directories(temp_.path() / "keys");
    writeFile(temp_.path() / "https/index.html", PAGE);
    HttpsServer https(temp_.path() / "keys", temp_.path() / "https");
    // Stops the test here, since without a server every row would fail with a misleading message.
    ASSERT_TRUE(https.ready()) << "openssl could not make the certificates or start s_server";
    const std::string ca = temp_.str() + "/keys/ca.pem";
    struct Row {
        const char* condition;
        std::vector<std::string> args;
        std::optional<std::string> certFile;
        std::string message;
        int status;
    };
    // The server and its certificate are the same for each row; only the way the authority is made
    // known differs: not at all, by option, or by environment variable.
    const Row rows[] = {
        {"the authority is not trusted",
         {},
         std::nullopt,
         "the certificate of 127.0.0.1 was not accepted: SSL certificate problem",
         EXIT_CERTIFICATE},
        {"--ca-file trusts it", {"--ca-file", ca}, std::nullopt, "", EXIT_FINISHED},
        {"SSL_CERT_FILE trusts it", {}, ca, "", EXIT_FINISHED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.condition);
        testing::ScopedEnv certFile("SSL_CERT_FILE", row.certFile);
        // Removes the whole project folder, one level above the pages, so that neither a page nor
        // other project files from an earlier row can affect this one.
        fs::remove_all(sourceFolder().parent_path());
        std::vector<std::string> args = {"--output", "none", "--retries", "1"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back(https.url("/index.html"));
        args.push_back(save());
        const testing::CliResult result = testing::runCli(args, temp_.path());
        EXPECT_EQ(result.exitCode, row.status) << result.err;
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        // A refused certificate must leave no page behind, not just a failing status.
        EXPECT_EQ(fs::is_regular_file(sourceFolder() / "127.0.0.1/index.html"),
                  row.status == EXIT_FINISHED)
            << result.err;
    }
}

} // namespace
} // namespace lumetta
