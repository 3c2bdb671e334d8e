/*
 * Turns the command line into a request for one run and produces the texts that describe the
 * options. Parsing starts from the stored settings, and each option overwrites its own fields or
 * sets a flag. Rules that join several options are checked only after the last argument, so
 * options may come in any order. The first error message is kept and ends the parse, and a request
 * is handed out only when no error was recorded. The help text is built from the same stored
 * settings, so the defaults it prints are the values a run would start with.
 */
#include "cli/cli_arguments.h"

#include "engine/url_record.h"
#include "job/option_tables.h"
#include "job/system_options.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>

namespace lumetta::cli {
namespace {

enum class Option {
    Mode,
    Depth,
    Phrase,
    Threads,
    MaxFiles,
    MaxSize,
    MaxFileSize,
    Types,
    Proxy,
    NoProxy,
    ProxyUser,
    CaFile,
    Timeout,
    Retries,
    KeepScripts,
    KeepHandlers,
    Audit,
    Quiet,
    Output,
    Open,
    NoSearch,
    Shutdown,
    Restart,
    Help,
    Version,
};

// One spelling of an option. takesValue decides whether the parser consumes a value for it or
// refuses one written after "=".
struct OptionEntry {
    std::string_view name;
    Option option;
    bool takesValue;
};

// Two spellings may share one Option, as "--help" and "-h" do. A new option needs an entry here, a
// case in Parser::apply and a line in usageText.
constexpr OptionEntry OPTIONS[] = {
    {"--mode", Option::Mode, true},
    {"--depth", Option::Depth, true},
    {"--phrase", Option::Phrase, true},
    {"--threads", Option::Threads, true},
    {"--max-files", Option::MaxFiles, true},
    {"--max-size", Option::MaxSize, true},
    {"--max-file-size", Option::MaxFileSize, true},
    {"--types", Option::Types, true},
    {"--proxy", Option::Proxy, true},
    {"--no-proxy", Option::NoProxy, false},
    {"--proxy-user", Option::ProxyUser, true},
    {"--ca-file", Option::CaFile, true},
    {"--timeout", Option::Timeout, true},
    {"--retries", Option::Retries, true},
    {"--keep-scripts", Option::KeepScripts, false},
    {"--keep-handlers", Option::KeepHandlers, false},
    {"--audit", Option::Audit, false},
    {"--quiet", Option::Quiet, false},
    {"--output", Option::Output, true},
    {"--open", Option::Open, false},
    {"--no-search", Option::NoSearch, false},
    {"--shutdown", Option::Shutdown, false},
    {"--restart", Option::Restart, false},
    {"--help", Option::Help, false},
    {"-h", Option::Help, false},
    {"--version", Option::Version, false},
};

constexpr int32_t MAX_FILE_COUNT = 1000000;
constexpr int32_t MAX_MEGABYTES = INT32_MAX;

// Only the full name matches, so abbreviations such as "--thr" are unknown options. The pointer
// refers to the static table and stays valid; null means no match.
const OptionEntry* findOption(std::string_view name) {
    for (const OptionEntry& entry : OPTIONS) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// A decimal number of at most ten digits, no sign, within [min, max].
std::optional<int32_t> parseNumber(std::string_view text, int64_t min, int64_t max) {
    // Ten digits are enough for INT32_MAX, and the largest such number, 9999999999, still fits
    // int64_t. The sum therefore cannot overflow before the range check. Callers must pass a min
    // and max that fit int32_t, because the result is narrowed to that type.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// "3, 5, 7, 10 or 20"
template <std::size_t N> std::string listOf(const std::array<int32_t, N>& table) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            text += i + 1 == N ? " or " : ", ";
        }
        text += std::to_string(table[i]);
    }
    return text;
}

// The position of `text` as a value of `table`.
template <std::size_t N>
std::optional<int32_t> tableIndex(const std::array<int32_t, N>& table, std::string_view text) {
    // The text is compared as a number, so "05" finds the entry 5. The result is the position and
    // not the value: in a table 3, 5, 7, 10, 20 the text "7" gives 2, and "8" gives nothing.
    std::optional<int32_t> value = parseNumber(text, 0, INT32_MAX);
    if (!value) {
        return std::nullopt;
    }
    auto found = std::find(table.begin(), table.end(), *value);
    if (found == table.end()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(found - table.begin());
}

// HOST:PORT with a host of printable bytes (no "/", "@" or blank; an IPv6
// address in brackets) and a port 1..65535.
bool isProxyAddress(std::string_view text) {
    // Splitting at the last colon keeps the colons of a bracketed IPv6 address in the host:
    // "[::1]:8080" becomes "[::1]" and "8080". Without brackets, "::1:80" leaves the host "::1",
    // which the colon test below refuses.
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    std::string_view host = text.substr(0, colon);
    if (!parseNumber(text.substr(colon + 1), 1, 65535)) {
        return false;
    }
    if (host.front() == '[') {
        return host.size() > 2 && host.back() == ']';
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7F && c != '/' && c != '@' && c != ':' && c != '\\';
    });
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted, while control characters such as tab and
// line break are refused. The cast matters where char is signed: those high bytes would otherwise
// be negative and fail the 0x20 test. Empty text passes, so callers test for it themselves.
bool isPrintableText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b != 0x7F;
    });
}

// Sets DOWN_TYPES from a comma-separated list of FILE_TYPE_NAMES ("html"
// is accepted and always on); an empty list leaves html alone.
bool applyTypes(std::string_view list, DownloadOptions& options, std::string& bad) {
    // The list replaces the stored selection instead of adding to it, and it is copied to options
    // only after every name was found. "image,pdf" thus leaves html, image and pdf on and the rest
    // off. On an unknown name, bad receives it and options is unchanged.
    std::array<int32_t, DOWN_TYPE_COUNT> types{};
    types[0] = 1;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        // After the last name the list becomes empty and the loop ends, so a trailing comma as in
        // "image," is accepted.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (name == "html") {
            continue;
        }
        auto found = std::find_if(std::begin(FILE_TYPE_NAMES), std::end(FILE_TYPE_NAMES),
                                  [name](const FileTypeName& type) { return type.name == name; });
        if (found == std::end(FILE_TYPE_NAMES)) {
            bad = std::string(name);
            return false;
        }
        types[found->flag] = 1;
    }
    options.DOWN_TYPES = types;
    return true;
}

// Holds the state of one parse: the request under construction, the operands, the first error, and
// notes on which options were given. Nothing is reset between calls, so each command line needs an
// object of its own, as parseArguments provides.
class Parser {
public:
    // Both option sets are copied from the stored settings first, so an option missing from the
    // command line keeps its stored value.
    explicit Parser(const StartingOptions& start) {
        request_.download = start.download;
        request_.system = start.system;
    }

    ParseOutcome parse(const std::vector<std::string>& args);

private:
    // Records the message and returns false, so a check can end with "return fail(...)". An
    // earlier message is never overwritten, and a non-empty error_ is what stops the loop in
    // parse.
    bool fail(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }
    bool apply(const OptionEntry& entry, std::string_view value);
    bool finishChecks();

    CliRequest request_;
    std::vector<std::string> operands_;
    std::string error_;
    // Held here and not written to the request at once, because "--depth 3 --mode 1" gives the
    // depth before the mode it depends on is known.
    std::optional<int32_t> depth_;
    // These flags tell a value typed for this run from a stored one. The request alone cannot show
    // that, since its fields were already filled from the settings.
    bool phraseGiven_ = false;
    bool auditGiven_ = false;
    bool proxyGiven_ = false;
    bool noProxyGiven_ = false;
    // Which of MAX_FILE_NUM, MAX_TOTLE_SIZE, MAX_FILE_SIZE the line set.
    bool fileCountGiven_ = false;
    bool totalSizeGiven_ = false;
    bool fileSizeGiven_ = false;
};

// Carries out one option, checking its value before storing it. Rules that depend on other options
// are left to finishChecks. A later occurrence of the same option overwrites the earlier one, so
// "--threads 3 --threads 5" would end with the position of 5.
bool Parser::apply(const OptionEntry& entry, std::string_view value) {
    DownloadOptions& download = request_.download;
    SystemOptions& system = request_.system;
    const std::string name(entry.name);
    const std::string shown(value);
    switch (entry.option) {
    case Option::Mode: {
        // The mode constants serve as the range limits, so this check relies on the modes being
        // consecutive numbers.
        auto mode = parseNumber(value, DOWN_MODE_ALL_LINKS, DOWN_MODE_URL_PHRASE);
        if (!mode) {
            return fail("--mode must be 1, 2, 3 or 4 (got '" + shown + "')");
        }
        download.DOWN_MODE = *mode;
        request_.modeGiven = true;
        return true;
    }
    case Option::Depth:
        depth_ = parseNumber(value, 1, URL_MAX_DEPTH);
        if (!depth_) {
            return fail("--depth must be a number from 1 to 6 (got '" + shown + "')");
        }
        return true;
    case Option::Phrase:
        if (value.empty() || !isPrintableText(value)) {
            return fail("--phrase needs a word or phrase of printable characters");
        }
        download.URL_PHRASE = value;
        phraseGiven_ = true;
        return true;
    case Option::Threads: {
        auto index = tableIndex(THREAD_COUNTS, value);
        if (!index) {
            return fail("--threads must be " + listOf(THREAD_COUNTS) + " (got '" + shown + "')");
        }
        // The setting holds a position in THREAD_COUNTS and not the number typed.
        // CONNECT_WAIT_TIME and CONNECT_TRY below work the same way with their own tables, so
        // reordering a table changes the meaning of stored settings.
        system.THREAD_NUM = *index;
        return true;
    }
    case Option::MaxFiles:
    case Option::MaxSize:
    case Option::MaxFileSize: {
        // The three limits share one parse and differ only in their upper bound and target field.
        // The flag set beside each value lets finishChecks lift the limits that were not given.
        const bool files = entry.option == Option::MaxFiles;
        auto limit = parseNumber(value, 1, files ? MAX_FILE_COUNT : MAX_MEGABYTES);
        if (!limit) {
            return fail(files
                            ? name + " must be a number from 1 to 1000000 (got '" + shown + "')"
                            : name + " must be a number of megabytes from 1 to 2147483647 (got '" +
                                  shown + "')");
        }
        if (entry.option == Option::MaxFiles) {
            download.MAX_FILE_NUM = *limit;
            fileCountGiven_ = true;
        } else if (entry.option == Option::MaxSize) {
            download.MAX_TOTLE_SIZE = *limit;
            totalSizeGiven_ = true;
        } else {
            download.MAX_FILE_SIZE = *limit;
            fileSizeGiven_ = true;
        }
        return true;
    }
    case Option::Types: {
        std::string bad;
        if (!applyTypes(value, download, bad)) {
            return fail("--types: unknown type '" + bad +
                        "' (use image, archive, media, swf, pdf, chm)");
        }
        return true;
    }
    case Option::Proxy:
        if (!isProxyAddress(value)) {
            return fail("--proxy must be HOST:PORT (got '" + shown + "')");
        }
        // Switches the proxy on along with its address, so a stored setting with the proxy
        // disabled does not keep the given one from being used.
        download.PROXY_ENABLE = 1;
        download.PROXY_NAME = value;
        proxyGiven_ = true;
        return true;
    case Option::NoProxy:
        // Only noted here. Clearing PROXY_ENABLE at once would let a later "--proxy" switch it on
        // again and hide the conflict that finishChecks reports.
        noProxyGiven_ = true;
        return true;
    case Option::CaFile:
        if (value.empty() || !isPrintableText(value)) {
            return fail("--ca-file needs the path of a certificate file");
        }
        request_.caFile = value;
        return true;
    case Option::ProxyUser:
        if (value.empty() || !isPrintableText(value)) {
            return fail("--proxy-user needs a user name of printable characters");
        }
        download.USER_NAME = value;
        // Only the need for a password is recorded. The value itself is not part of the option,
        // and parse refuses options that try to pass it.
        request_.needsProxyPassword = true;
        return true;
    case Option::Timeout: {
        auto index = tableIndex(CONNECT_TIMEOUTS, value);
        if (!index) {
            return fail("--timeout must be " + listOf(CONNECT_TIMEOUTS) + " milliseconds (got '" +
                        shown + "')");
        }
        system.CONNECT_WAIT_TIME = *index;
        return true;
    }
    case Option::Retries: {
        auto index = tableIndex(CONNECT_RETRIES, value);
        if (!index) {
            return fail("--retries must be " + listOf(CONNECT_RETRIES) + " (got '" + shown + "')");
        }
        system.CONNECT_TRY = *index;
        return true;
    }
    case Option::KeepScripts:
        // "--keep-scripts" and "--keep-handlers" both clear MODIFY_DEF, but each clears only its
        // own group of CLEAR flags. Giving one leaves the other group as stored, and giving both
        // clears the two groups.
        download.MODIFY_DEF = 0;
        download.CLEAR_SCRIPT = 0;
        download.CLEAR_NOSCRIPT = 0;
        return true;
    case Option::KeepHandlers:
        download.MODIFY_DEF = 0;
        download.CLEAR_LOAD = 0;
        download.CLEAR_UNLOAD = 0;
        download.CLEAR_MOUSE_CLICK = 0;
        download.CLEAR_MOUSE_LEAVE = 0;
        download.CLEAR_MOUSE_ENTER = 0;
        download.CLEAR_MOUSE_OVER = 0;
        download.CLEAR_MOUSE_OUT = 0;
        download.CLEAR_MOUSE_DOWN = 0;
        return true;
    case Option::Audit:
        auditGiven_ = true;
        return true;
    case Option::Quiet:
        request_.quiet = true;
        return true;
    case Option::Output: {
        // The output bits: 1 the CHM book, 2 the text files, 4 the EPUB
        // book; a comma list adds them up.
        static constexpr std::pair<std::string_view, int32_t> OUTPUTS[] = {
            {"none", 0},
            {"chm", OUTPUT_CHM},
            {"text", OUTPUT_TEXT},
            {"epub", OUTPUT_EPUB},
            {"both", OUTPUT_CHM | OUTPUT_TEXT},
            {"all", OUTPUT_CHM | OUTPUT_TEXT | OUTPUT_EPUB}};
        // Each name in the list adds its bits, so "chm,epub" gives 1 | 4 = 5, and a repeated name
        // changes nothing. "none" adds no bits, so "none,chm" is the same as "chm".
        int32_t bits = 0;
        std::string_view rest = value;
        // An empty value is unknown from the start. An empty name inside the list is not in
        // OUTPUTS either, so "chm," and "chm,,epub" are refused.
        bool known = !rest.empty();
        while (known) {
            const std::size_t comma = rest.find(',');
            const std::string_view name = rest.substr(0, comma);
            const auto output =
                std::find_if(std::begin(OUTPUTS), std::end(OUTPUTS),
                             [&](const auto& entry) { return entry.first == name; });
            known = output != std::end(OUTPUTS);
            if (known) {
                bits |= output->second;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest = rest.substr(comma + 1);
        }
        if (!known) {
            return fail("--output must be chm, text, epub, both, all or none, or a comma list "
                        "of them (got '" +
                        shown + "')");
        }
        // DOWN_MODE exists in both option sets with different meanings: in the system options it
        // holds these output bits, in the download options the mode 1 to 4.
        request_.system.DOWN_MODE = bits;
        return true;
    }
    case Option::Open:
        request_.open = true;
        return true;
    case Option::Restart:
        request_.restart = true;
        return true;
    case Option::NoSearch:
        request_.system.FULL_TEXT_SEARCH = 0;
        return true;
    case Option::Shutdown:
        request_.system.MACHINE_SHUTDOWN = 1;
        return true;
    // parse answers these two before it applies any option, so the cases only complete the switch.
    case Option::Help:
    case Option::Version:
        return true;
    }
    return true;
}

// Rules that join several options, applied as the options pages apply
// them: a depth and auditing belong to mode 1, modes 2..4 store depth 1
// and no auditing, and mode 4 needs its phrase.
bool Parser::finishChecks() {
    DownloadOptions& download = request_.download;
    const bool modeOne = download.DOWN_MODE == DOWN_MODE_ALL_LINKS;
    // The mode tested is the one in force, whether typed or stored. With a stored mode 2, "--depth
    // 3" alone fails, and "--depth 3 --mode 1" passes.
    if (depth_ && !modeOne) {
        return fail("--depth applies to --mode 1 only");
    }
    if (auditGiven_ && !modeOne) {
        return fail("--audit applies to --mode 1 only");
    }
    // A stored phrase satisfies mode 4, so "--mode 4" alone passes when the settings already hold
    // one. The next check looks at phraseGiven_ instead, so a stored phrase does not cause an
    // error in the other modes.
    if (download.DOWN_MODE == DOWN_MODE_URL_PHRASE && download.URL_PHRASE.empty()) {
        return fail("--mode 4 needs --phrase TEXT");
    }
    if (phraseGiven_ && download.DOWN_MODE != DOWN_MODE_URL_PHRASE) {
        return fail("--phrase applies to --mode 4 only");
    }
    if (noProxyGiven_ && (proxyGiven_ || request_.needsProxyPassword)) {
        return fail("--no-proxy cannot be given with --proxy or --proxy-user");
    }
    // A user name may go with a stored proxy as long as that proxy is enabled; otherwise "--proxy"
    // has to be on the same command line.
    if (request_.needsProxyPassword && !proxyGiven_ && download.PROXY_ENABLE != 1) {
        return fail("--proxy-user needs --proxy HOST:PORT");
    }
    // A stored proxy is bypassed for this run only.
    if (noProxyGiven_) {
        download.PROXY_ENABLE = 0;
    }
    request_.proxyGiven = proxyGiven_ || noProxyGiven_;
    // A limit given here is the only one in force unless the others are
    // given too: the stored ones are lifted for the run.
    request_.limitsGiven = fileCountGiven_ || totalSizeGiven_ || fileSizeGiven_;
    // With "--max-files 100" alone, MAX_FILE_NUM is 100 and both size limits become LIFTED_LIMIT.
    // ENABLE_LIMIT is set because the stored settings may have limits switched off, which would
    // leave the typed one without effect.
    if (request_.limitsGiven) {
        download.ENABLE_LIMIT = 1;
        if (!fileCountGiven_) {
            download.MAX_FILE_NUM = LIFTED_LIMIT;
        }
        if (!totalSizeGiven_) {
            download.MAX_TOTLE_SIZE = LIFTED_LIMIT;
        }
        if (!fileSizeGiven_) {
            download.MAX_FILE_SIZE = LIFTED_LIMIT;
        }
    }
    if (modeOne) {
        // Without "--depth" the stored depth stays. It can be below 1, which means the root page
        // and its resources only, so the audit check has to come after this assignment.
        if (depth_) {
            download.DOWN_LAY = *depth_;
        }
        // Links are audited only on pages above the depth limit.
        if (auditGiven_ && download.DOWN_LAY < 1) {
            return fail("--audit needs --depth N");
        }
        if (auditGiven_) {
            download.ENABLE_EDIT = 1;
        }
    } else {
        // Overwrites whatever depth and auditing were stored, so values saved for mode 1 do not
        // carry over into modes 2 to 4.
        download.DOWN_LAY = 1;
        download.ENABLE_EDIT = 0;
    }
    return true;
}

// Works in passes: look for help or version, read options and operands, check the operand count,
// then run the joint rules. Each later step runs only while error_ is empty, so the user sees the
// first problem and not one that follows from it.
ParseOutcome Parser::parse(const std::vector<std::string>& args) {
    ParseOutcome outcome;
    // --help and --version win, wherever they stand before "--".
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        // This scan does not know which arguments are values, so "--phrase --help" also shows the
        // help. Returning here means a wrong or incomplete command line can still ask for it.
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            outcome.ok = true;
            outcome.request.action = arg == "--version" ? CliAction::Version : CliAction::Help;
            return outcome;
        }
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size() && error_.empty(); ++i) {
        const std::string& arg = args[i];
        // An empty argument or a lone "-" counts as an operand. Operands may stand between
        // options, and after "--" even text that begins with a dash is one.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the name is ever quoted back: the value may be a secret
        // typed in the wrong place.
        const std::size_t equals = arg.find('=');
        // Without "=", equals is npos and the whole argument becomes the name.
        const std::string name = arg.substr(0, equals);
        // Tested before the table lookup, so the user learns where the password belongs instead of
        // reading "unknown option".
        if (name == "--proxy-password" || name == "--password") {
            fail("the proxy password is never taken from the command line: set " +
                 std::string(PROXY_PASSWORD_VARIABLE) + " or answer the prompt");
            break;
        }
        const OptionEntry* entry = findOption(name);
        if (entry == nullptr) {
            fail("unknown option '" + name + "'");
            break;
        }
        if (!entry->takesValue) {
            if (equals != std::string::npos) {
                fail(name + " takes no value");
                break;
            }
            apply(*entry, {});
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            // The split is at the first "=", so a value may contain more of them: "--phrase=a=b"
            // gives "a=b". "--types=" gives an empty value, which the option itself accepts or
            // refuses.
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so "--phrase --audit" searches
            // for "--audit". Moving i on keeps the value from being read again as an option or
            // operand.
            value = args[++i];
        } else {
            fail(name + " needs a value");
            break;
        }
        // The result can be ignored because a failure has filled error_, which the loop condition
        // tests before the next argument.
        apply(*entry, value);
    }
    if (error_.empty() && operands_.size() != 2) {
        fail(operands_.size() < 2 ? "missing URL or SAVE_PATH"
                                  : "too many operands (expected URL SAVE_PATH)");
    }
    if (error_.empty()) {
        finishChecks();
    }
    if (!error_.empty()) {
        // Only the message is passed on; the half-filled request_ stays behind, so a caller cannot
        // start a run from it.
        outcome.error = error_;
        return outcome;
    }
    // The count check above guarantees both elements. Their order on the command line decides
    // their roles: URL first, save path second.
    request_.url = operands_[0];
    request_.savePath = operands_[1];
    outcome.ok = true;
    outcome.request = request_;
    return outcome;
}

// Writes the selection in the form "--types" reads, for example "html,image,pdf". "html" is always
// put first, and a table entry for it would appear a second time if its flag were set.
std::string typesOf(const DownloadOptions& options) {
    std::string text = "html";
    for (const FileTypeName& type : FILE_TYPE_NAMES) {
        if (options.DOWN_TYPES[type.flag] == 1) {
            text += ",";
            text += type.name;
        }
    }
    return text;
}

} // namespace

ParseOutcome parseArguments(const std::vector<std::string>& args, const StartingOptions& start) {
    return Parser(start).parse(args);
}

// Describes the three limits in one phrase. With 100 files and both sizes lifted it gives "100
// files, no total size limit, no file size limit". ENABLE_LIMIT is not looked at, so the caller
// has to know whether limits apply at all.
std::string limitsText(const DownloadOptions& options) {
    const auto lifted = [](int32_t value) { return value == LIFTED_LIMIT; };
    std::string text = lifted(options.MAX_FILE_NUM)
                           ? std::string("any number of files")
                           : std::to_string(options.MAX_FILE_NUM) +
                                 (options.MAX_FILE_NUM == 1 ? " file" : " files");
    text += lifted(options.MAX_TOTLE_SIZE)
                ? ", no total size limit"
                : ", " + std::to_string(options.MAX_TOTLE_SIZE) + " MB in all";
    text += lifted(options.MAX_FILE_SIZE)
                ? ", no file size limit"
                : ", " + std::to_string(options.MAX_FILE_SIZE) + " MB per file";
    return text;
}

namespace {

// Reverses the bits of "--output" into a name that option accepts. The two combined names are
// tested first; other sets are joined by commas, so 1 | 4 gives "chm,epub", and no known bit gives
// "none".
std::string outputName(int32_t bits) {
    if (bits == (OUTPUT_CHM | OUTPUT_TEXT)) {
        return "both";
    }
    if (bits == (OUTPUT_CHM | OUTPUT_TEXT | OUTPUT_EPUB)) {
        return "all";
    }
    std::string names;
    for (const auto& [bit, name] : {std::pair{OUTPUT_CHM, "chm"}, std::pair{OUTPUT_TEXT, "text"},
                                    std::pair{OUTPUT_EPUB, "epub"}}) {
        if ((bits & bit) != 0) {
            names += names.empty() ? "" : ",";
            names += name;
        }
    }
    return names.empty() ? "none" : names;
}

} // namespace

// Fills the stored settings in as defaults. Table settings are positions, so tableValue turns them
// back into the numbers a user would type. The allowed lists come from the same tables the parser
// checks, but the ranges and type names are written out by hand and must be kept in step with
// apply.
std::string usageText(const StartingOptions& start) {
    const DownloadOptions& d = start.download;
    const SystemOptions& s = start.system;
    std::ostringstream text;
    text << "Usage: lumetta-cli [options] URL SAVE_PATH\n"
            "\n"
            "Mirrors the web site at URL into a project folder, rewrites its pages to link\n"
            "to each other locally and cleans scripts out of them.\n"
            "\n"
            "  URL        the root page; \"http://\" is added when no scheme is given\n"
            "  SAVE_PATH  an absolute path <folder>/<file>; the project name <name> is\n"
            "             <file> up to its first dot (my.site.v2.job gives my). The\n"
            "             project goes to <folder>/<name>/, the mirror and the job file\n"
            "             to <folder>/<name>/<name>_WEB_SRC/. A file at SAVE_PATH is\n"
            "             deleted. Names with the same project name (site.job,\n"
            "             site.html) share one project folder and mirror: a warning\n"
            "             says so when the folder holds a job of another name.\n"
            "\n"
            "A run on a save path that an earlier run left unfinished (cancelled,\n"
            "killed) continues it: the URLs its job file still queues are fetched, the\n"
            "files in the mirror are kept, and the links of its pages are followed to\n"
            "whatever is missing. Rerun on a finished job, it fetches only what is\n"
            "missing. One run at a time works on a project.\n"
            "  --restart          start from URL and ignore the queue of the old job\n"
            "                     file (the files in the mirror are still kept)\n"
            "\n"
            "What to download:\n"
            "  --mode N           1 every link, down to --depth levels below the root\n"
            "                     2 pages on the root's host (and hosts below it)\n"
            "                     3 pages on the root's site\n"
            "                     4 pages whose URL contains --phrase\n"
            "                     resources (images, style sheets) of every page are\n"
            "                     fetched in all modes (default: "
         << d.DOWN_MODE
         << ")\n"
            "  --depth N          levels of links below the root in mode 1, 1 to 6\n"
            "                     (default: "
         << d.DOWN_LAY << (d.DOWN_LAY < 1 ? ", the root page and its resources only" : "")
         << ")\n"
            "  --phrase TEXT      the word or phrase that mode 4 looks for (any case)\n"
            "  --types LIST       file types besides pages, comma-separated, from image,\n"
            "                     archive, media, swf, pdf, chm (default: "
         << typesOf(d)
         << ")\n"
            "  --audit            show the page links found in each page and ask which\n"
            "                     to drop (mode 1 with --depth; asks on the terminal)\n"
            "\n"
            "Limits (a limit given here is the only one in force for the run, unless the\n"
            "others are given too; with none given, the stored limits apply when they are\n"
            "switched on in the settings):\n"
            "  --max-files N      URLs handed to workers, 1 to 1000000 (default: "
         << d.MAX_FILE_NUM
         << ")\n"
            "  --max-size MB      megabytes for the whole download (default: "
         << d.MAX_TOTLE_SIZE
         << ")\n"
            "  --max-file-size MB megabytes for one file (default: "
         << d.MAX_FILE_SIZE
         << ")\n"
            "\n"
            "Connection:\n"
            "  --threads N        worker threads: "
         << listOf(THREAD_COUNTS)
         << " (default: " << tableValue(THREAD_COUNTS, s.THREAD_NUM, DEFAULT_THREAD_NUM)
         << ")\n"
            "  --timeout MS       connect time-out: "
         << listOf(CONNECT_TIMEOUTS) << "\n"
         << "                     (default: "
         << tableValue(CONNECT_TIMEOUTS, s.CONNECT_WAIT_TIME, DEFAULT_CONNECT_WAIT_TIME)
         << ")\n"
            "  --retries N        connect attempts: "
         << listOf(CONNECT_RETRIES)
         << " (default: " << tableValue(CONNECT_RETRIES, s.CONNECT_TRY, DEFAULT_CONNECT_TRY)
         << ")\n"
            "  --proxy HOST:PORT  fetch through this HTTP proxy\n"
            "  --no-proxy         connect directly for this run, even with a stored proxy\n"
            "  --proxy-user NAME  user name for the proxy; the password is read from\n"
            "                     the environment variable "
         << PROXY_PASSWORD_VARIABLE
         << ", or asked\n"
            "                     for on the terminal without echo. It is never taken\n"
            "                     from the command line and never shown.\n"
            "  --ca-file FILE     trust the certificates in FILE (PEM) for https; without\n"
            "                     it CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR are\n"
            "                     honoured, else the system's certificates\n"
            "\n"
            "Page cleaning (by default scripts and event handlers are removed):\n"
            "  --keep-scripts     keep script and noscript elements\n"
            "  --keep-handlers    keep onload, onunload, onclick and the mouse handlers\n"
            "\n"
            "Output:\n"
            "  --output WHAT      chm, text, epub, both (chm,text), all or none, or a\n"
            "                     comma list such as chm,epub (default: "
         << outputName(s.DOWN_MODE)
         << "): the compiled\n"
            "                     HTML Help book <name>.chm in the source folder, one\n"
            "                     text file per page in <name>_TXT_DIR, the EPUB book\n"
            "                     <name>.epub beside the CHM, or only the mirror\n"
            "  --no-search        make the book without its full-text index (default: "
         << (s.FULL_TEXT_SEARCH != 0 ? "with" : "without")
         << ")\n"
            "  --open             open the book, the text folder or the mirror when done\n"
            "  --shutdown         power the computer off after the download, after a\n"
            "                     30-second countdown that Ctrl+C cancels\n"
            "  --quiet            no progress and no summary; errors are still shown\n"
            "  --help, -h         this text\n"
            "  --version          the program's version\n"
            "\n"
            "On a terminal the progress (pages, files, bytes, queued URLs and a line per\n"
            "busy worker) is redrawn in place; otherwise it is printed as plain lines.\n"
            "Ctrl+C cancels the download: the workers stop, the job file and the shortcut\n"
            "to the first page are written, and nothing downloaded so far is lost; during\n"
            "the book build it stops the compiler. A second Ctrl+C ends the program at\n"
            "once, removing its temporary files.\n"
            "\n"
            "Exit status:\n";
    // The list of statuses comes from EXIT_STATUSES, so an entry added there appears in the help
    // without a change here.
    for (const ExitStatusEntry& entry : EXIT_STATUSES) {
        std::string status = std::to_string(entry.status);
        // Pads the number with blanks to five characters so the meanings line up: "2" becomes "2"
        // and four blanks. A longer number would be cut.
        status.resize(5, ' ');
        text << "  " << status << entry.meaning << "\n";
    }
    return text.str();
}

std::string versionText() {
    return std::string("lumetta-cli ") + LUMETTA_VERSION + "\n";
}

} // namespace lumetta::cli
