/*
 * Writes the whole asset folder in a fixed order. The fonts are loaded first because the atlases
 * and the title card draw with them. Both atlases go to the folder at scale 1 and to hd at scale
 * 2, followed by images, particles, sounds and the cave.
 */
#include "tools/assetgen/Generator.h"

#include <fstream>

#include "tools/assetgen/CaveMaps.h"
#include "tools/assetgen/CaveTiles.h"

namespace assetgen {

Fonts loadFonts(const std::filesystem::path& sourceDir) {
    PixelFont small = PixelFont::load(sourceDir / "fonts" / "cpix7.txt");
    PixelFont label = PixelFont::load(sourceDir / "fonts" / "cpix9.txt");
    // The title font is the label grid drawn at two pixels per cell.
    PixelFont title = label.scaled("cpix16", 16, 2, 20);
    return {small, label, title};
}

void generateAssets(const std::filesystem::path& sourceDir, const std::filesystem::path& assets) {
    namespace fs = std::filesystem;
    // The hd and fonts folders are created before any writer runs, because the writers open files
    // in them directly.
    fs::create_directories(assets / "hd");
    fs::create_directories(assets / "fonts");
    Fonts fonts = loadFonts(sourceDir);
    fonts.small.write(assets / "fonts");
    fonts.label.write(assets / "fonts");
    fonts.title.write(assets / "fonts");

    const std::vector<SpriteDef> sprites = spritesAtlas(fonts);
    const std::vector<SpriteDef> ui = uiAtlas(fonts);
    writeAtlas(assets, "delvaroon_sprites", sprites, 1);
    writeAtlas(assets / "hd", "delvaroon_sprites", sprites, 2);
    writeAtlas(assets, "delvaroon_ui", ui, 1);
    writeAtlas(assets / "hd", "delvaroon_ui", ui, 2);

    writeImages(assets, fonts);
    writeParticles(assets);
    writeSounds(assets);
    writeCave(assets);
}

void writeCave(const std::filesystem::path& assets) {
    cave::writeTilesetImage(assets / "tileset.png", assets / "tileset_extruded.png", 1);
    cave::writeTilesetImage(assets / "hd" / "tileset.png", assets / "hd" / "tileset_extruded.png",
                            2);
    auto writeText = [](const std::filesystem::path& file, const std::string& text) {
        // Binary mode writes line feeds unchanged, so the tile table keeps exactly the line
        // structure tileTableText gives it.
        std::ofstream out(file, std::ios::binary);
        out << text;
        // The stream state is checked only after writing, so a failed open and a failed write both
        // throw.
        if (!out) throw std::runtime_error("cannot write " + file.string());
    };
    writeText(assets / "tileset.txt", cave::tileTableText());
    writeText(assets / "maps.txt", cave::mapFileText(cave::composeMaps()));
}

}  // namespace assetgen
