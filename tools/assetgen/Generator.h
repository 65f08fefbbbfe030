#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/assetgen/Atlas.h"
#include "tools/assetgen/PixelFont.h"

namespace assetgen {

struct Fonts {
    PixelFont small;  // cpix7
    PixelFont label;  // cpix9
    PixelFont title;  // cpix16
};

// Loads the glyph grids kept in <sourceDir>/fonts.
Fonts loadFonts(const std::filesystem::path& sourceDir);

std::vector<SpriteDef> spritesAtlas(const Fonts& fonts);
std::vector<SpriteDef> uiAtlas(const Fonts& fonts);
// bg1..bg5, ending (both scales), t_end and the loading image.
void writeImages(const std::filesystem::path& assets, const Fonts& fonts);
void writeParticles(const std::filesystem::path& assets);
// soundfx/*.wav and music/*.wav.
void writeSounds(const std::filesystem::path& assets);
// The samples (-1..1, Synth::RATE, mono) the WAV file of an effect or a
// music piece is written from; std::invalid_argument for another name.
std::vector<float> soundSamples(const std::string& name);

// The cave: tileset.png and tileset_extruded.png at both scales, the tile
// table and the map file.
void writeCave(const std::filesystem::path& assets);

// Writes the whole asset folder. Every run writes the same bytes.
void generateAssets(const std::filesystem::path& sourceDir, const std::filesystem::path& assets);

// Contact sheets of a generated folder (sample regions, fonts, backgrounds) as PNGs in outDir.
void writePreview(const std::filesystem::path& assets, const std::filesystem::path& sourceDir,
                  const std::filesystem::path& outDir);

// The effect and music base names the game loads, in load order.
const std::vector<std::string>& effectNames();
const std::vector<std::string>& musicNames();

}  // namespace assetgen
