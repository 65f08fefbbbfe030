#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/AssetManager.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "platform/Timers.h"

namespace worldtest {

// Loads the tile set and maps we ship (from the application directory's
// "assets" folder) into a cleared raw asset registry and registers them as
// start-up does: "tileset" and "mapCollection". `maps`, when given, receives
// the map collection. A file that does not load fails the test.
inline void registerShippedCave(std::shared_ptr<kel::tilemap::MapCollection>* maps = nullptr) {
    auto& registry = kel::core::AssetManager::getInstance();
    registry.clearForTesting();
    registry.loadBitmap("assets/tileset.png", "tilesetImage");
    registry.loadText("assets/tileset.txt", "tilesetData");
    registry.loadText("assets/maps.txt", "maps");
    for (int i = 0; i < 50 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
    ASSERT_TRUE(registry.assetsLoaded());
    ASSERT_EQ(registry.loadErrors(), std::vector<std::string>{});
    registry.addAsset(
        std::make_shared<kel::tilemap::Tileset>("tilesetImage", "tilesetData", 48, true),
        "tileset");
    auto collection = std::make_shared<kel::tilemap::MapCollection>(*registry.getString("maps"));
    registry.addAsset(collection, "mapCollection");
    if (maps) *maps = collection;
}

}  // namespace worldtest
