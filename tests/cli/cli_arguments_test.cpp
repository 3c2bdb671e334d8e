/*
 * Pins down how an argument line becomes a run request. Tables of accepted and refused lines go
 * through parseArguments together with a set of starting options, and the records or the error
 * message that come back are compared. Further tests cover the help text, the order in which
 * password sources are tried, and how a stored profile turns into starting options. Parsing only
 * records that a proxy password is needed; obtaining it is a separate step with its own tests.
 */
#include "cli/cli_arguments.h"
#include "cli/proxy_password.h"
#include "cli/starting_options.h"
#include "job/profile_memory.h"

#include "platform/test_temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetta::cli {
namespace {

// These two strings must stay above the tables: the tables copy them during dynamic
// initialisation, which follows the order of definition within a source file.
const std::string URL = "http://example.com/";
const std::string SAVE = "/books/site.job";

struct GoodLine {
    const char* name;
    std::vector<std::string> args;
    // Run only after the line has parsed, so a check may read the request without testing for
    // failure first.
    std::function<void(const CliRequest&)> check;
};

// Each row: an argument line that parses, and what it must set. Every row
// also keeps the operands as typed.
const GoodLine GOOD_LINES[] = {
    {"operands only: the starting records unchanged",
     {URL, SAVE},
     [](const CliRequest& r) {
         // Compared with freshly loaded starting records rather than fixed numbers, so a changed
         // default does not break this row.
         const StartingOptions start = loadStartingOptions();
         EXPECT_EQ(r.download.DOWN_MODE, start.download.DOWN_MODE);
         EXPECT_EQ(r.download.DOWN_LAY, start.download.DOWN_LAY);
         EXPECT_EQ(r.download.ENABLE_LIMIT, 0);
         EXPECT_EQ(r.download.DOWN_TYPES, start.download.DOWN_TYPES);
         EXPECT_EQ(r.download.MODIFY_DEF, 1);
         EXPECT_EQ(r.system.THREAD_NUM, start.system.THREAD_NUM);
         EXPECT_EQ(r.system.APP_WORK_MODE, 1);
         EXPECT_FALSE(r.quiet);
         EXPECT_FALSE(r.needsProxyPassword);
     }},
    {"options after the operands, both value forms",
     {URL, SAVE, "--mode=2", "--threads", "20"},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.DOWN_MODE, 2);
         // The record holds a position, not a count: in the accepted list 3, 5, 7, 10, 20 the
         // value 20 sits at index 4.
         EXPECT_EQ(r.system.THREAD_NUM, 4);
         // Modes 2..4 store depth 1 and no auditing, as the options page does.
         EXPECT_EQ(r.download.DOWN_LAY, 1);
         EXPECT_EQ(r.download.ENABLE_EDIT, 0);
     }},
    {"depth in mode 1",
     {"--depth", "6", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.download.DOWN_LAY, 6); }},
    {"mode 4 with its phrase",
     {"--mode", "4", "--phrase", "Harbour Lights", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.DOWN_MODE, 4);
         EXPECT_EQ(r.download.URL_PHRASE, "Harbour Lights");
     }},
    {"one limit turns limits on and lifts the two not given",
     {"--max-files", "7", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.ENABLE_LIMIT, 1);
         EXPECT_EQ(r.download.MAX_FILE_NUM, 7);
         // ENABLE_LIMIT is one switch for all three limits. Turning it on for the file count would
         // also bring the starting size limits into force, so the ones not named are raised to
         // LIFTED_LIMIT.
         EXPECT_EQ(r.download.MAX_TOTLE_SIZE, LIFTED_LIMIT);
         EXPECT_EQ(r.download.MAX_FILE_SIZE, LIFTED_LIMIT);
         EXPECT_TRUE(r.limitsGiven);
     }},
    {"size limits in megabytes",
     {"--max-size", "5000", "--max-file-size", "20", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.ENABLE_LIMIT, 1);
         EXPECT_EQ(r.download.MAX_TOTLE_SIZE, 5000);
         EXPECT_EQ(r.download.MAX_FILE_SIZE, 20);
         EXPECT_EQ(r.download.MAX_FILE_NUM, LIFTED_LIMIT);
         // The records keep megabytes as typed and the conversion happens here: 5000 * 1048576 is
         // 5242880000, which does not fit in 32 bits, hence the long long operand.
         EXPECT_EQ(totalByteLimit(r.download), 5000LL * 1048576);
     }},
    {"file types replace the default set; html stays on",
     {"--types", "pdf,chm,archive", URL, SAVE},
     [](const CliRequest& r) {
         // Index 0 is html, set although the line does not name it. The three named types account
         // for indexes 2, 5 and 6, and every other default is switched off.
         const std::array<int32_t, DOWN_TYPE_COUNT> expected{1, 0, 1, 0, 0, 1, 1, 0, 0, 0};
         EXPECT_EQ(r.download.DOWN_TYPES, expected);
     }},
    {"an empty type list leaves html only",
     {"--types=", URL, SAVE},
     [](const CliRequest& r) {
         // An empty value is not the same as leaving the option out, which would keep the starting
         // set.
         const std::array<int32_t, DOWN_TYPE_COUNT> expected{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         EXPECT_EQ(r.download.DOWN_TYPES, expected);
     }},
    {"time-out and retries become table positions",
     {"--timeout", "400", "--retries", "20", URL, SAVE},
     [](const CliRequest& r) {
         // Both values are looked up in their accepted lists: 400 is the first time-out, so 0, and
         // 20 is the last of 1, 3, 5, 10, 20, so 4.
         EXPECT_EQ(r.system.CONNECT_WAIT_TIME, 0);
         EXPECT_EQ(r.system.CONNECT_TRY, 4);
     }},
    {"keep scripts only",
     {"--keep-scripts", URL, SAVE},
     [](const CliRequest& r) {
         // MODIFY_DEF is 1 when neither keep option is given. Either option sets it to 0, and the
         // single CLEAR_ flags then show what is still removed.
         EXPECT_EQ(r.download.MODIFY_DEF, 0);
         EXPECT_EQ(r.download.CLEAR_SCRIPT, 0);
         EXPECT_EQ(r.download.CLEAR_NOSCRIPT, 0);
         // Handlers form a separate group from scripts, so their flags stay at 1 here; the next
         // row checks the reverse.
         EXPECT_EQ(r.download.CLEAR_LOAD, 1);
         EXPECT_EQ(r.download.CLEAR_MOUSE_CLICK, 1);
     }},
    {"keep handlers only",
     {"--keep-handlers", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.MODIFY_DEF, 0);
         EXPECT_EQ(r.download.CLEAR_SCRIPT, 1);
         for (int32_t flag : {r.download.CLEAR_LOAD, r.download.CLEAR_UNLOAD,
                              r.download.CLEAR_MOUSE_CLICK, r.download.CLEAR_MOUSE_LEAVE,
                              r.download.CLEAR_MOUSE_ENTER, r.download.CLEAR_MOUSE_OVER,
                              r.download.CLEAR_MOUSE_OUT, r.download.CLEAR_MOUSE_DOWN}) {
             EXPECT_EQ(flag, 0);
         }
     }},
    {"proxy and user; the password is left for later",
     {"--proxy", "proxy.lan:3128", "--proxy-user", "bob", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.PROXY_ENABLE, 1);
         EXPECT_EQ(r.download.PROXY_NAME, "proxy.lan:3128");
         EXPECT_EQ(r.download.USER_NAME, "bob");
         EXPECT_TRUE(r.download.USER_PASSWORD.empty());
         // Set because a user name was given; the password field stays empty until
         // obtainProxyPassword fills it.
         EXPECT_TRUE(r.needsProxyPassword);
     }},
    {"no proxy for this run",
     {"--no-proxy", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.PROXY_ENABLE, 0);
         // True even though the proxy is switched off, so this flag alone does not mean that a
         // proxy is in use.
         EXPECT_TRUE(r.proxyGiven);
     }},
    {"a file of trusted certificates",
     {"--ca-file", "/etc/my-ca.pem", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.caFile, "/etc/my-ca.pem"); }},
    {"auditing with a depth",
     {"--audit", "--depth", "2", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.download.ENABLE_EDIT, 1);
         EXPECT_EQ(r.download.DOWN_LAY, 2);
     }},
    {"quiet", {"--quiet", URL, SAVE}, [](const CliRequest& r) { EXPECT_TRUE(r.quiet); }},
    {"restart", {URL, SAVE, "--restart"}, [](const CliRequest& r) { EXPECT_TRUE(r.restart); }},
    {"resume by default", {URL, SAVE}, [](const CliRequest& r) { EXPECT_FALSE(r.restart); }},
    {"text output only, opened when done",
     {"--output", "text", "--open", URL, SAVE},
     [](const CliRequest& r) {
         // The DOWN_MODE in the system record is a sum of outputs: 1 for chm, 2 for text, 4 for
         // epub. It is unrelated to the field of the same name in the download record, which holds
         // the --mode number.
         EXPECT_EQ(r.system.DOWN_MODE, 2);
         EXPECT_TRUE(r.open);
         EXPECT_EQ(r.system.MACHINE_SHUTDOWN, 0);
     }},
    {"no output",
     {"--output=none", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.system.DOWN_MODE, 0); }},
    {"book and text by default",
     {URL, SAVE},
     [](const CliRequest& r) {
         // Book plus text, 1 + 2. The later rows add up the same way: "chm,epub" gives 5, and
         // "both,epub" gives 3 + 4 = 7.
         EXPECT_EQ(r.system.DOWN_MODE, 3);
         EXPECT_FALSE(r.open);
         EXPECT_EQ(r.system.MACHINE_SHUTDOWN, 0);
         EXPECT_EQ(r.system.FULL_TEXT_SEARCH, 1);
     }},
    {"a book without its full-text index",
     {"--no-search", URL, SAVE},
     [](const CliRequest& r) {
         EXPECT_EQ(r.system.FULL_TEXT_SEARCH, 0);
         // Leaving out the index must not change which outputs are made.
         EXPECT_EQ(r.system.DOWN_MODE, 3);
     }},
    {"the EPUB book alone",
     {"--output", "epub", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.system.DOWN_MODE, 4); }},
    {"a comma list adds the outputs up",
     {"--output", "chm,epub", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.system.DOWN_MODE, 5); }},
    {"every output",
     {"--output=all", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.system.DOWN_MODE, 7); }},
    {"both and epub",
     {"--output", "both,epub", URL, SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.system.DOWN_MODE, 7); }},
    {"power off only when asked",
     {"--shutdown", "--output", "chm", URL, SAVE},
     [](const CliRequest& r) {
         // Needs its own option: the --open row above expects 0 here.
         EXPECT_EQ(r.system.MACHINE_SHUTDOWN, 1);
         EXPECT_EQ(r.system.DOWN_MODE, 1);
     }},
    {"after -- everything is an operand",
     {"--", "-odd-url", SAVE},
     [](const CliRequest& r) { EXPECT_EQ(r.url, "-odd-url"); }},
};

TEST(CliArguments, LinesThatParseSetTheRecords) {
    for (const GoodLine& line : GOOD_LINES) {
        SCOPED_TRACE(line.name);
        // Each row gets newly loaded starting options, so nothing set by one line can leak into
        // the next.
        ParseOutcome outcome = parseArguments(line.args, loadStartingOptions());
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.request.action, CliAction::Run);
        // The row that begins with "--" uses a different URL and checks it itself. front() needs
        // at least one argument, which every row of this table has.
        if (line.args.front() != "--") {
            EXPECT_EQ(outcome.request.url, URL);
        }
        EXPECT_EQ(outcome.request.savePath, SAVE);
        line.check(outcome.request);
    }
}

struct BadLine {
    std::vector<std::string> args;
    // Matched as a substring, so a row may give just the beginning of a longer message.
    const char* error; // a part of the message
};

// Several rows sit right at a boundary, such as 0 and 1000001 for a range of 1 to 1000000. In
// "--depth 2 --mode 2" the conflict can be seen only once the later option is read, so such checks
// cannot be made while reading --depth. An empty item, as in "chm,", is refused for --output,
// although --types accepts an empty value.
const BadLine BAD_LINES[] = {
    {{}, "missing URL or SAVE_PATH"},
    {{URL}, "missing URL or SAVE_PATH"},
    {{URL, SAVE, "extra"}, "too many operands"},
    {{"--depht", "2", URL, SAVE}, "unknown option '--depht'"},
    {{"--mode", "5", URL, SAVE}, "--mode must be 1, 2, 3 or 4"},
    {{"--mode", "two", URL, SAVE}, "--mode must be"},
    {{"--threads", "4", URL, SAVE}, "--threads must be 3, 5, 7, 10 or 20 (got '4')"},
    {{"--timeout", "500", URL, SAVE},
     "--timeout must be 400, 800, 1200, 1600, 2000, 4000 or 10000 milliseconds"},
    {{"--retries", "2", URL, SAVE}, "--retries must be 1, 3, 5, 10 or 20"},
    {{"--max-files", "0", URL, SAVE}, "--max-files must be a number from 1 to 1000000"},
    {{"--max-files", "1000001", URL, SAVE}, "--max-files must be"},
    {{"--max-size", "-5", URL, SAVE}, "--max-size must be"},
    {{"--max-file-size", "99999999999", URL, SAVE}, "--max-file-size must be"},
    {{"--types", "image,exe", URL, SAVE}, "unknown type 'exe'"},
    {{"--proxy", "proxy.lan", URL, SAVE}, "--proxy must be HOST:PORT"},
    {{"--proxy", "proxy.lan:0", URL, SAVE}, "--proxy must be HOST:PORT"},
    {{"--proxy", "proxy.lan:70000", URL, SAVE}, "--proxy must be HOST:PORT"},
    {{"--proxy", "me@proxy.lan:80", URL, SAVE}, "--proxy must be HOST:PORT"},
    {{"--proxy-user", "bob", URL, SAVE}, "--proxy-user needs --proxy"},
    {{"--depth", "7", URL, SAVE}, "--depth must be a number from 1 to 6"},
    {{"--depth", "2", "--mode", "2", URL, SAVE}, "--depth applies to --mode 1 only"},
    {{"--audit", "--mode", "3", URL, SAVE}, "--audit applies to --mode 1 only"},
    {{"--audit", URL, SAVE}, "--audit needs --depth N"},
    {{"--mode", "4", URL, SAVE}, "--mode 4 needs --phrase"},
    {{"--phrase", "lights", URL, SAVE}, "--phrase applies to --mode 4 only"},
    {{"--quiet=yes", URL, SAVE}, "--quiet takes no value"},
    {{"--no-proxy", "--proxy", "p.lan:80", URL, SAVE}, "--no-proxy cannot be given with --proxy"},
    {{"--ca-file=", URL, SAVE}, "--ca-file needs the path of a certificate file"},
    {{"--output", "pdf", URL, SAVE}, "--output must be chm, text, epub, both, all or none"},
    {{"--output", "chm,pdf", URL, SAVE}, "--output must be chm, text, epub"},
    {{"--output", "chm,", URL, SAVE}, "--output must be chm, text, epub"},
    {{"--output", "", URL, SAVE}, "--output must be chm, text, epub"},
    {{URL, SAVE, "--threads"}, "--threads needs a value"},
    {{"--proxy-password=hunter2", URL, SAVE}, "LUMETTA_PROXY_PASSWORD"},
    {{"--proxy-password", "hunter2", URL, SAVE}, "never taken from the command line"},
    {{"--password=hunter2", URL, SAVE}, "never taken from the command line"},
};

TEST(CliArguments, BadLinesAreRefusedWithAShortMessage) {
    for (const BadLine& line : BAD_LINES) {
        // Rows have no name, so the joined arguments identify the failing one in the test output.
        std::string shown;
        for (const std::string& arg : line.args) {
            shown += arg + " ";
        }
        SCOPED_TRACE(shown);
        ParseOutcome outcome = parseArguments(line.args, loadStartingOptions());
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.error.find(line.error), std::string::npos) << outcome.error;
        // The message has to fit on one line.
        EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
        // A password typed as an argument is never quoted back.
        EXPECT_EQ(outcome.error.find("hunter2"), std::string::npos) << outcome.error;
    }
}

TEST(CliArguments, HelpAndVersionWinOverEverythingElse) {
    const StartingOptions start = loadStartingOptions();
    // The unknown option comes first and would be refused on its own, so help has to be recognised
    // before errors are reported. The --version line below does the same with an unacceptable
    // thread count placed after it.
    EXPECT_EQ(parseArguments({"--bogus", "--help"}, start).request.action, CliAction::Help);
    EXPECT_EQ(parseArguments({"-h"}, start).request.action, CliAction::Help);
    EXPECT_EQ(parseArguments({URL, "--version", "--threads", "4"}, start).request.action,
              CliAction::Version);
    // After "--" it is an operand.
    EXPECT_FALSE(parseArguments({"--", "--help"}, start).ok);
}

TEST(CliArguments, HelpDocumentsEveryOptionAndTheDefaults) {
    StartingOptions start = loadStartingOptions();
    start.download.MAX_FILE_NUM = 1234; // the text quotes the starting records
    // 1234 is set just above so that finding it in the text proves the number comes from the
    // argument and not from a constant in the wording.
    const std::string help = usageText(start);
    for (const char* name : {"--mode",
                             "--depth",
                             "--phrase",
                             "--threads",
                             "--max-files",
                             "--max-size",
                             "--max-file-size",
                             "--types",
                             "--proxy",
                             "--proxy-user",
                             "--timeout",
                             "--retries",
                             "--keep-scripts",
                             "--keep-handlers",
                             "--audit",
                             "--quiet",
                             "--restart",
                             "up to its first dot",
                             "75",
                             "--help",
                             "--version",
                             "LUMETTA_PROXY_PASSWORD",
                             "(default: 1234)",
                             "(default: 10)",
                             "--no-proxy",
                             "--ca-file",
                             "SSL_CERT_FILE"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    // Walks the shared table of exit statuses, so an entry added there without a matching help
    // line fails here.
    for (const ExitStatusEntry& entry : EXIT_STATUSES) {
        std::string status = std::to_string(entry.status);
        // Pads the number to a five-column field: status 0 becomes "0" and four spaces, after an
        // indent of two. A number longer than five digits would be cut short.
        status.resize(5, ' ');
        EXPECT_NE(help.find("  " + status + std::string(entry.meaning) + "\n"), std::string::npos)
            << entry.status;
    }
}

TEST(CliProxyPassword, TakenFromTheEnvironmentFirstThenTheTerminal) {
    DownloadOptions options;
    options.USER_NAME = "bob";
    std::string askedWith;
    // Both sources are replaceable functions, so the test needs neither a real environment
    // variable nor a terminal. The second one stores its prompt, which also shows whether it was
    // called.
    PasswordSources sources{[] { return std::optional<std::string>("from-env"); },
                            [&askedWith](std::string_view prompt) {
                                askedWith = prompt;
                                return std::optional<std::string>("typed");
                            }};
    ASSERT_TRUE(obtainProxyPassword(options, sources));
    EXPECT_EQ(options.USER_PASSWORD, "from-env");
    // Still empty, so the terminal was not asked once the environment had supplied a password.
    EXPECT_TRUE(askedWith.empty());

    // USER_PASSWORD still holds "from-env" at this point, so the next call also shows that an
    // earlier value is overwritten.
    sources.environment = [] { return std::nullopt; };
    ASSERT_TRUE(obtainProxyPassword(options, sources));
    EXPECT_EQ(options.USER_PASSWORD, "typed");
    // The prompt has to name the user whose password is wanted.
    EXPECT_NE(askedWith.find("bob"), std::string::npos);

    sources.terminal = [](std::string_view) { return std::nullopt; };
    // Cleared first; otherwise "typed" would remain from the previous step and the emptiness check
    // below could not show that a failed call stores nothing.
    options.USER_PASSWORD.clear();
    EXPECT_FALSE(obtainProxyPassword(options, sources));
    EXPECT_TRUE(options.USER_PASSWORD.empty());
}

TEST(CliProxyPassword, TheVariableIsRemovedOnceRead) {
    testing::ScopedEnv variable(PROXY_PASSWORD_VARIABLE, "s3cret");
    // The order of these three lines matters: the first read returns the value and removes the
    // variable, and the other two confirm that it is gone. A variable left in place would be
    // inherited by any child process.
    EXPECT_EQ(systemPasswordSources().environment(), std::optional<std::string>("s3cret"));
    EXPECT_EQ(std::getenv(PROXY_PASSWORD_VARIABLE), nullptr);
    EXPECT_EQ(systemPasswordSources().environment(), std::nullopt);
}

} // namespace
} // namespace lumetta::cli

namespace lumetta::cli {
namespace {

// A run starts from the stored settings, but always in auto mode and never
// powering off unless the command line asks.
TEST(CliStartingOptions, StoredSettingsWithThisFrontEndsRules) {
    MemoryProfile profile;
    // Stored as a position, as in the parsed records, so 4 stands for 20 threads.
    profile.writeProfileInt("SYSCONFIG", "THREAD_NUM", 4);
    profile.writeProfileInt("SYSCONFIG", "DOWN_MODE", 2);
    // This value and the shutdown flag below are the opposite of what is expected after loading,
    // so simply passing the stored settings through would fail the test.
    profile.writeProfileInt("SYSCONFIG", "APP_WORK_MODE", 0);
    profile.writeProfileInt("SYSCONFIG", "MACHINE_SHUTDOWN", 1);
    profile.writeProfileInt("PRIVATECONFIG", "MAX_FILE_NUM", 77);
    profile.writeProfileInt("PRIVATECONFIG", "PROXY_ENABLE", 1);
    profile.writeProfileString("PRIVATECONFIG", "PROXY_NAME", "proxy.lan:3128");
    const StartingOptions start = loadStartingOptions(profile);
    EXPECT_EQ(start.system.THREAD_NUM, 4);
    EXPECT_EQ(start.system.DOWN_MODE, 2);
    EXPECT_EQ(start.download.MAX_FILE_NUM, 77);
    EXPECT_EQ(start.system.APP_WORK_MODE, 1);
    EXPECT_EQ(start.system.MACHINE_SHUTDOWN, 0);
    // A line with operands only must carry the stored values through to the request, the proxy
    // included.
    ParseOutcome outcome = parseArguments({"http://host/", "/b/s.job"}, start);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.request.system.THREAD_NUM, 4);
    EXPECT_EQ(outcome.request.download.PROXY_ENABLE, 1);
    // --no-proxy bypasses the stored proxy for one run.
    outcome = parseArguments({"--no-proxy", "http://host/", "/b/s.job"}, start);
    ASSERT_TRUE(outcome.ok);
    // The same starting options are used for both parses, so the option changes only the request
    // it was given for, not the stored settings.
    EXPECT_EQ(outcome.request.download.PROXY_ENABLE, 0);
}

} // namespace
} // namespace lumetta::cli
