/*
 * Gets the proxy password from the environment or, failing that, from a prompt on the controlling
 * terminal, and stores it in the download options. The two sources are passed in as callables, so
 * obtainProxyPassword decides only their order. While the prompt is open, the terminal and its old
 * mode sit in file-level variables that the signal handler reads, so only one prompt may run at a
 * time.
 */
#include "cli/proxy_password.h"

#include "cli/cli_arguments.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lumetta::cli {
namespace {

// Longest password line read from the terminal.
constexpr std::size_t MAX_PASSWORD_LENGTH = 1024;

// The terminal and its mode while echo is off, for the signal handler that
// puts the echo back when the user interrupts the prompt.
int promptTerminal = -1;
struct termios promptSavedMode {};

extern "C" void restoreEchoAndRaise(int signal) {
    ::tcsetattr(promptTerminal, TCSANOW, &promptSavedMode);
    // The handler was installed with SA_RESETHAND: raising again takes the
    // default action.
    ::raise(signal);
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<std::string> fromEnvironment() {
    const char* value = std::getenv(PROXY_PASSWORD_VARIABLE);
    if (value == nullptr) {
        return std::nullopt;
    }
    // The text is copied before unsetenv, since getenv points into the environment itself.
    // Removing the variable keeps child processes started later from inheriting the password.
    std::string password = value;
    ::unsetenv(PROXY_PASSWORD_VARIABLE);
    return password;
}

std::optional<std::string> fromTerminal(std::string_view prompt) {
    // Opening /dev/tty rather than using stdin lets the prompt work when standard input or output
    // is redirected.
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct termios mode {};
    if (::tcgetattr(fd, &mode) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Both variables must be filled before the handlers are installed, as a signal may arrive
    // right after.
    promptTerminal = fd;
    promptSavedMode = mode;
    struct sigaction restore {};
    restore.sa_handler = restoreEchoAndRaise;
    restore.sa_flags = SA_RESETHAND;
    sigemptyset(&restore.sa_mask);
    struct sigaction oldInt {
    }, oldTerm{}, oldQuit{};
    ::sigaction(SIGINT, &restore, &oldInt);
    ::sigaction(SIGTERM, &restore, &oldTerm);
    ::sigaction(SIGQUIT, &restore, &oldQuit);

    struct termios silent = mode;
    silent.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    // In line mode the terminal handles backspace itself, so the loop below receives finished
    // lines.
    silent.c_lflag |= ICANON;
    ::tcsetattr(fd, TCSAFLUSH, &silent);
    writeAll(fd, prompt);

    std::string line;
    bool complete = false;
    char c = 0;
    // 1024 characters plus Enter are accepted; a 1025th ends the loop with complete still false,
    // so a long line is refused, not cut short. Restoring the mode with TCSAFLUSH then discards
    // its unread rest.
    while (line.size() <= MAX_PASSWORD_LENGTH) {
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (c == '\n') {
            complete = true;
            break;
        }
        line.push_back(c);
    }
    ::tcsetattr(fd, TCSAFLUSH, &mode);
    // Enter was not echoed either, so the cursor is still on the prompt's line.
    writeAll(fd, "\n");
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    promptTerminal = -1;
    ::close(fd);
    // End of input or a read error before Enter counts as no password, even if characters were
    // typed; Enter alone gives an empty password.
    if (!complete) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace

PasswordSources systemPasswordSources() {
    return PasswordSources{fromEnvironment, fromTerminal};
}

bool obtainProxyPassword(DownloadOptions& options, const PasswordSources& sources) {
    std::optional<std::string> password;
    if (sources.environment) {
        password = sources.environment();
    }
    // This tests presence, not length: a variable set to an empty string still counts, and no
    // prompt appears.
    if (!password && sources.terminal) {
        password = sources.terminal("Password for proxy user " + options.USER_NAME + ": ");
    }
    if (!password) {
        return false;
    }
    options.USER_PASSWORD = std::move(*password);
    return true;
}

} // namespace lumetta::cli
