// assetgen: writes the game's asset folder, or contact sheets of one.
//   assetgen --source <tools/assetgen> --out <build>/assets
//   assetgen --source <tools/assetgen> --preview <dir> [--out <build>/assets]
#include <cstdio>
#include <exception>
#include <string>

#include "tools/assetgen/Generator.h"

int main(int argc, char** argv) {
    std::string source, out, preview;
    // Options are read as key–value pairs; a trailing key without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--source")
            source = argv[i + 1];
        else if (key == "--out")
            out = argv[i + 1];
        else if (key == "--preview")
            preview = argv[i + 1];
        else {
            std::fprintf(stderr, "assetgen: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    // A source is required, plus at least an output or a preview directory. Both this check and an
    // unknown option exit with code 2.
    if (source.empty() || (out.empty() && preview.empty())) {
        std::fprintf(stderr, "usage: assetgen --source DIR --out ASSETS [--preview DIR]\n");
        return 2;
    }
    try {
        // When --preview is given, generateAssets is not called here. writePreview then gets --out
        // if it was given, or else an assets folder inside the preview directory.
        if (!out.empty() && preview.empty()) assetgen::generateAssets(source, out);
        if (!preview.empty()) {
            std::filesystem::create_directories(preview);
            assetgen::writePreview(out.empty() ? std::filesystem::path(preview) / "assets"
                                               : std::filesystem::path(out),
                                   source, preview);
        }
    } catch (const std::exception& e) {
        // Any std::exception from generation ends the run with its message and exit code 1.
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
