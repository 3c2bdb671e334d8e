// lumetta-hostile-server: the hostile test site on loopback, for the full
// hostile crawl of bench/hostile_crawl.sh.
//
//     lumetta-hostile-server full|small LIST_FILE
//
// Prints the port on the first line of its output, writes the paths a
// crawl must mirror to LIST_FILE (one per line), and serves until its
// standard input closes, or for an hour at most.
#include "support/hostile_http_server.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    using namespace lumetta::test_support;
    if (argc != 3 ||
        (std::string_view(argv[1]) != "full" && std::string_view(argv[1]) != "small")) {
        std::cerr << "usage: lumetta-hostile-server full|small LIST_FILE\n";
        return 2;
    }
    const HostileSiteScale scale =
        std::string_view(argv[1]) == "full" ? FullHostileSite() : SmallHostileSite();
    HostileHttpServer server(scale);
    {
        std::ofstream list(argv[2]);
        for (const std::string& path : server.normalPaths()) {
            list << path << '\n';
        }
        if (!list) {
            std::cerr << "lumetta-hostile-server: cannot write " << argv[2] << '\n';
            return 1;
        }
    }
    std::cout << server.port() << std::endl;

    const auto limit = std::chrono::steady_clock::now() + std::chrono::hours(1);
    while (std::chrono::steady_clock::now() < limit) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 500) > 0) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                break;
            }
        }
    }
    return 0;
}
