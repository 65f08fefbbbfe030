// Packs the built-in pixel font's glyph grid into the source the engine
// includes: minifont <grid file> <output file>.
#include <fstream>
#include <iostream>

#include "tools/minifont/MiniFontPacker.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: minifont <grid file> <output file>\n";
        return 2;
    }
    try {
        const minifont::PackedFont font = minifont::packMiniFont(argv[1]);
        std::ofstream out(argv[2], std::ios::binary);
        out << minifont::engineSource(font);
        if (!out) {
            std::cerr << "minifont: cannot write " << argv[2] << "\n";
            return 1;
        }
        std::cout << "minifont: " << font.glyphCount << " glyphs, " << font.words.size() * 4
                  << " bytes compressed\n";
    } catch (const std::exception& e) {
        std::cerr << "minifont: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
