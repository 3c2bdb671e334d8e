// Writes the realistic test site into a folder, for hand runs and the book
// benchmark:
//
//   lumetta_make_site FOLDER HOST:PORT [PAGES]
//
// HOST:PORT is the origin the site's absolute links name (the server that
// will serve FOLDER). Prints the URL path of the root page.
#include "site_generator.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumetta_make_site FOLDER HOST:PORT [PAGES]\n");
        return 2;
    }
    const std::size_t pages = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 500;
    const lumetta::bench::RealisticSite site =
        lumetta::bench::generateRealisticSite(argv[1], argv[2], pages);
    std::printf("%s\n", site.rootPath.c_str());
    return 0;
}
