// lumetta-serve: serves one folder over HTTP on loopback, for trying
// lumetta-cli offline (./lumetta book serves the bundled sample site with it).
//
//   lumetta-serve FOLDER
//
// Listens on 127.0.0.1 on a free port that the system picks, prints that
// port on a line of its own on standard output, and serves the files below
// FOLDER (a folder URL gets its index.html; a query does not change the file
// served) until standard input reaches its end or SIGINT or SIGTERM arrives.
// It never listens on another address.
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

void stopOnEndOfInput() {
    char buffer[256];
    while (true) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    ::kill(::getpid(), SIGTERM);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !std::filesystem::is_directory(argv[1])) {
        std::fprintf(stderr, "usage: lumetta-serve FOLDER\n");
        return 2;
    }
    // Only the main thread takes the signals, by waiting for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    // A crawler keeps a connection per worker alive: enough threads that no
    // request waits for an idle kept-alive connection to time out, and no
    // Nagle delay between a response's header and body.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    // A thread for every connection a crawl keeps open (up to 20 workers),
    // and idle connections closed soon, so no worker waits for a thread.
    server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    server.set_keep_alive_timeout(1);
    server.set_tcp_nodelay(true);
    if (!server.set_mount_point("/", argv[1])) {
        std::fprintf(stderr, "lumetta-serve: cannot serve %s\n", argv[1]);
        return 1;
    }
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "lumetta-serve: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::thread serving([&server] { server.listen_after_bind(); });
    // stop() only reaches a server that runs.
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::thread(stopOnEndOfInput).detach();

    int signal = 0;
    ::sigwait(&stopSignals, &signal);
    server.stop();
    serving.join();
    return 0;
}
