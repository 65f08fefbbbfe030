// cavecheck: checks the cave's tile set, tile table and maps of an
// installation directory as the game loads them, and draws maps for review.
//   cavecheck --install <build dir>
//   cavecheck --install <build dir> --render <out.png> --maps 0,5,12 [--mirror 0,1,0]
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "foundation/core/AssetManager.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "tools/cavecheck/CaveCheck.h"

namespace {

// Splits a comma list into ints, e.g. "0,5,12" gives 0, 5, 12, and an empty list gives none. A
// doubled or trailing comma leaves an empty piece; std::stoi throws on it, as on any non-number,
// and main reports that as an error.
std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        const std::size_t comma = list.find(',', start);
        // Once no comma is left, comma is npos and substr takes the rest of the list.
        out.push_back(std::stoi(list.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string install, render, mapList, mirrorList;
    // Options come as key and value pairs; a last argument with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--install")
            install = argv[i + 1];
        else if (key == "--render")
            render = argv[i + 1];
        else if (key == "--maps")
            mapList = argv[i + 1];
        else if (key == "--mirror")
            mirrorList = argv[i + 1];
        else {
            // Exit 2 marks a usage error, 1 failing checks or any thrown error, 0 a pass or a
            // written picture.
            std::fprintf(stderr, "cavecheck: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (install.empty()) {
        std::fprintf(stderr,
                     "usage: cavecheck --install DIR [--render OUT.png --maps 0,1,2 "
                     "[--mirror 0,1,0]]\n");
        return 2;
    }
    try {
        // Without --render only the checks run; with it only the picture is drawn and the checks
        // are skipped.
        if (render.empty()) {
            const cavecheck::Report report = cavecheck::checkInstallation(install);
            // Problems go to stderr one per line; only the pass message goes to stdout.
            for (const std::string& problem : report.problems())
                std::fprintf(stderr, "%s\n", problem.c_str());
            if (report.ok()) std::printf("cavecheck: the cave's tiles and maps pass every check\n");
            return report.ok() ? 0 : 1;
        }
        return cavecheck::renderInstallation(install, numbers(mapList), numbers(mirrorList), render)
                   ? 0
                   : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cavecheck: %s\n", e.what());
        return 1;
    }
}
