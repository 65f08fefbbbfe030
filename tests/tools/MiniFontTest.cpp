/*
 * Checks the mini bitmap font packer from two sides. Packing the glyph grid must reproduce, byte
 * for byte, the font source that the engine compiles in. A grid with a bad line must be rejected
 * with an error that names the file and the line number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/TestSupport.h"
#include "tools/minifont/MiniFontPacker.h"

namespace {

using testsupport::readFile;

// The engine carries the packed font as source: it must be what the grid packs to.
TEST(MiniFontTest, EngineDataMatchesTheGlyphGrid) {
    const auto source = testsupport::sourceDir();
    const minifont::PackedFont font = minifont::packMiniFont(source / "tools/minifont/mini.txt");
    EXPECT_EQ(font.glyphCount, 191);
    EXPECT_EQ(font.words.front() >> 16, 0x78DAu);  // zlib, best compression
    EXPECT_EQ(minifont::engineSource(font),
              readFile(source / "engine/assets/text/MiniBitmapFontData.inc"))
        << "run the minifont_update target after changing the grid";
}

TEST(MiniFontTest, MalformedGridNamesFileAndLine) {
    testsupport::TempDir dir;
    const auto grid = dir.path() / "bad.txt";
    // The third line uses a mark the grid never defines. Packing must throw a runtime_error whose
    // text includes bad.txt:3 and the unknown mark. FAIL() is reached only if packing returns
    // normally.
    std::ofstream(grid) << ": A\n#.#\n= B A nomark\n";
    try {
        minifont::packMiniFont(grid);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("bad.txt:3: unknown mark nomark"), std::string::npos)
            << e.what();
    }
}

}  // namespace
