// lumetta-cli: the headless front end of the crawl engine.
//
//   lumetta-cli [options] URL SAVE_PATH      (lumetta-cli --help for all)
#include "cli/cli_arguments.h"
#include "cli/download_run.h"
#include "cli/interrupt_signal.h"
#include "cli/proxy_password.h"
#include "cli/settings_file_check.h"
#include "cli/start_checks.h"
#include "cli/starting_options.h"
#include "cli/stored_values.h"
#include "cli/terminal_progress.h"
#include "cli/trusted_certificates.h"
#include "engine/download_target.h"
#include "http/http_client.h"
#include "job/download_history.h"
#include "job/options_store.h"
#include "job/profile_ini.h"
#include "job/secret_box.h"
#include "job/settings_store.h"
#include "job/user_state.h"
#include "platform/emergency_cleanup.h"
#include "platform/fatal_error.h"
#include "platform/heap_settings.h"
#include "platform/temp_file_name.h"
#include "platform/user_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumetta::cli;

int usageError(const std::string& message, const char* hint = "") {
    std::fprintf(stderr, "lumetta-cli: %s\n%sTry 'lumetta-cli --help' for more information.\n",
                 TerminalProgress::printable(message).c_str(), hint);
    return EXIT_USAGE;
}

// Live redraws need a terminal that understands cursor movement.
ProgressStyle chooseStyle(bool quiet) {
    if (quiet) {
        return ProgressStyle::Quiet;
    }
    const char* term = std::getenv("TERM");
    const bool dumb = term == nullptr || std::strcmp(term, "dumb") == 0;
    return ::isatty(STDOUT_FILENO) == 1 && !dumb ? ProgressStyle::Live : ProgressStyle::Plain;
}

// A proxy password that an older version stored in plain text is written
// back in protected form, as the desktop program does at its next exit.
void protectStoredPassword(lumetta::Profile& profile) {
    const std::string stored =
        profile.getProfileString("PRIVATECONFIG", "USER_PASSWORD", std::string_view());
    if (stored.empty() || lumetta::SecretBox::isProtected(stored)) {
        return;
    }
    const lumetta::SecretBox secrets = lumetta::SecretBox::forCurrentUser();
    if (lumetta::writeDownloadOptions(profile, secrets,
                                      lumetta::readDownloadOptions(profile, secrets))) {
        profile.flush();
    }
}

// A queue file that cannot be created ends the program: the engine's
// message, then which folder it was and this program's exit status.
void onFatalError(std::string_view message, int) {
    std::fprintf(stderr, "lumetta-cli: %s\nlumetta-cli: the temporary folder %s cannot be used\n",
                 TerminalProgress::printable(message).c_str(),
                 TerminalProgress::printable(lumetta::systemTempFolder()).c_str());
    std::fflush(stderr);
    lumetta::RunEmergencyCleanup();
    std::_Exit(EXIT_TEMP_FOLDER);
}

// A start check that failed: its line, and the exit status for it.
int startProblem(const StartProblem& problem, int status) {
    std::fprintf(stderr, "lumetta-cli: %s\n", TerminalProgress::printable(problem.message).c_str());
    return status;
}

void notice(const std::string& line) {
    std::fprintf(stderr, "lumetta-cli: %s\n", TerminalProgress::printable(line).c_str());
}

} // namespace

int main(int argc, char** argv) {
    lumetta::KeepLargeBlocksSeparate();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The settings and the download history are the desktop program's: a
    // run starts from the stored settings, and the options given here apply
    // to this run only (nothing of them is stored). The history gets the
    // finished job. Both are loaded as the desktop program loads them: the
    // options first, since the history is trimmed to the stored RECORD_NUM.
    const std::string settingsNotice = unreadableSettingsNotice(lumetta::settingsFilePath());
    lumetta::IniProfile profile(lumetta::settingsFilePath());
    lumetta::DownloadHistory& history = lumetta::DownloadHistory::instance();
    const lumetta::UserStateNotices notices = lumetta::loadUserState(profile, history);
    lumetta::OptionsStore& store = lumetta::OptionsStore::instance();
    StartingOptions start = loadStartingOptions(*store.downloadOptions(), *store.systemOptions());
    const std::vector<std::string> repaired = repairStoredValues(start);
    protectStoredPassword(profile);
    ParseOutcome parsed = parseArguments(args, start);
    if (!parsed.ok) {
        return usageError(parsed.error);
    }
    CliRequest& request = parsed.request;
    if (request.action == CliAction::Run) {
        if (!settingsNotice.empty()) {
            notice(settingsNotice);
        }
        for (const std::string& line : repaired) {
            notice(line);
        }
    }
    if (request.action == CliAction::Help) {
        std::fputs(usageText(start).c_str(), stdout);
        return EXIT_FINISHED;
    }
    if (request.action == CliAction::Version) {
        std::fputs(versionText().c_str(), stdout);
        return EXIT_FINISHED;
    }
    if (hasZeroLimit(request.download)) {
        return usageError(std::string(LIMIT_ERROR_MESSAGE),
                          "The stored limits are on and one of them is 0: give --max-files,\n"
                          "--max-size or --max-file-size, or fix the settings.\n");
    }
    if (!lumetta::validateRootUrl(request.url)) {
        return usageError(std::string(lumetta::INVALID_URL_MESSAGE));
    }
    if (!lumetta::validateSavePath(request.savePath)) {
        const bool emptyFolderName = request.savePath.find("//") != std::string::npos;
        return usageError(std::string(lumetta::INVALID_SAVE_PATH_MESSAGE),
                          emptyFolderName ? "SAVE_PATH holds an empty folder name (\"//\").\n"
                                          : "SAVE_PATH is an absolute path such as "
                                            "/home/me/books/site.job.\n");
    }
    if (request.needsProxyPassword &&
        !obtainProxyPassword(request.download, systemPasswordSources())) {
        return usageError(std::string("--proxy-user needs a password: set ") +
                          PROXY_PASSWORD_VARIABLE + " or run on a terminal to be asked");
    }
    const TrustedCertificates trusted =
        chooseTrustedCertificates(request.caFile, processEnvironment());
    if (!request.caFile.empty() && ::access(request.caFile.c_str(), R_OK) != 0) {
        return usageError("--ca-file: cannot read " + request.caFile + ": " + std::strerror(errno));
    }
    if (const StartProblem problem = checkTempFolder(); problem.found) {
        return startProblem(problem, EXIT_TEMP_FOLDER);
    }
    if (const StartProblem problem = checkSaveFolders(request.savePath); problem.found) {
        return startProblem(problem, EXIT_SAVE_PATH);
    }
    for (const std::string& message : notices.messages) {
        notice(message);
    }
    if (!request.quiet) {
        if (const std::string used = storedSettingsInUse(request); !used.empty()) {
            notice("using the stored settings: " + used);
        }
        if (request.download.ENABLE_LIMIT == 1) {
            notice("limits: " + limitsText(request.download));
        }
    }
    lumetta::processHttpClient().setTrustedCertificates(trusted.file, trusted.folder);
    lumetta::setFatalErrorHandler(onFatalError);
    InterruptSignal interrupt;
    const int code = runDownload(request, chooseStyle(request.quiet), RunStreams{}, interrupt);
    if (!history.saveHistory() && !history.fileUnreadable()) {
        std::fprintf(stderr, "lumetta-cli: the download history could not be written: %s\n",
                     TerminalProgress::printable(history.filePath()).c_str());
    }
    return code;
}
