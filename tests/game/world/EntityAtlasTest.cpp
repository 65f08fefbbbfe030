// Every entity, in every kind it can take, draws only regions of the sprite
// atlas, at both resolutions, and draws something on a real GL stage.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "game/world/EntityType.h"
#include "game/world/entities/Collectible.h"
#include "game/world/entities/EntityFactory.h"
#include "game/world/entities/GameEntity.h"
#include "game/world/entities/GateTrigger.h"
#include "game/world/entities/Gateway.h"
#include "game/world/entities/Mine.h"
#include "tests/game/world/EntityTestSupport.h"

using delvaroon::EntityType;
using kel::tilemap::EntityData;

namespace worldtest {
namespace {

// An asset folder together with the texture scale its atlas must load at: 1 for standard
// definition, 2 for high definition.
struct Resolution {
    const char* assetPath;
    double scale;
};
// Lets gtest print the parameter readably in failure messages.
void PrintTo(const Resolution& r, std::ostream* os) {
    *os << '"' << r.assetPath << "\" at scale " << r.scale;
}

// One appearance of an entity: its record and what to do after adding it.
struct Variant {
    // The label reported through SCOPED_TRACE when a check fails.
    std::string name;
    std::shared_ptr<EntityData> data;
    // An optional step that puts the entity into a later state, such as collected, exploded or
    // opened. When it is empty, the entity is checked as freshly added.
    std::function<void(entities::GameEntity&)> afterAdding;
};

std::vector<Variant> variants() {
    // Positions near the 64 x 64 stage so that every variant is drawn.
    const double X = 32, Y = 40;
    // Gateways sit at x = 0 and the vertical gate at y = 0; other entities are placed relative to
    // X and Y. Pads sit 20 below and gate triggers 10 below.
    std::vector<Variant> list = {
        {"start pad", record(EntityType::LANDINGPAD, X, Y + 20, {{"isStart", true}}), {}},
        {"fuel pad", record(EntityType::LANDINGPAD, X, Y + 20, {{"hasFuel", true}}), {}},
        {"empty pad", record(EntityType::LANDINGPAD, X, Y + 20), {}},
        {"crystal", record(EntityType::CRYSTAL, X, Y), {}},
        {"large crystal", record(EntityType::CRYSTAL, X, Y, {{"isLarge", true}}), {}},
        {"collected crystal", record(EntityType::CRYSTAL, X, Y),
         [](entities::GameEntity& e) { dynamic_cast<entities::Collectible&>(e).collect(); }},
        {"mine", record(EntityType::MINE, X, Y), {}},
        {"exploding mine", record(EntityType::MINE, X, Y),
         [](entities::GameEntity& e) { dynamic_cast<entities::Mine&>(e).explode(); }},
        {"timed gate", record(EntityType::GATEWAY, 0, Y), {}},
        {"triggered gate", record(EntityType::GATEWAY, 0, Y, {{"linkID", 4.0}}), {}},
        {"open triggered gate", record(EntityType::GATEWAY, 0, Y, {{"linkID", 4.0}}),
         [](entities::GameEntity& e) { e.trigger(); }},
        {"vertical gate", record(EntityType::GATEWAY, X, 0, {{"isVertical", true}}), {}},
        {"gate trigger", record(EntityType::GATE_TRIGGER, X, Y + 10), {}},
        {"open gate trigger", record(EntityType::GATE_TRIGGER, X, Y + 10),
         [](entities::GameEntity& e) { e.trigger(); }},
    };
    // Adds 11 special items, 4 laser directions and 13 scenery subtypes to the 14 listed above,
    // giving 42 variants. cycleOn is set so the lasers have a firing cycle.
    for (int subtype = 0; subtype <= 10; ++subtype)
        list.push_back({"special item " + std::to_string(subtype),
                        record(EntityType::SPECIAL_ITEM, X, Y, {{"subtype", double(subtype)}}),
                        {}});
    for (int direction = 0; direction < 4; ++direction)
        list.push_back({"laser " + std::to_string(direction),
                        record(EntityType::MINING_LASER, X, Y,
                               {{"fireDirection", double(direction)}, {"cycleOn", 1000.0}}),
                        {}});
    for (int subtype = 0; subtype <= 12; ++subtype)
        list.push_back({"scenery " + std::to_string(subtype),
                        record(EntityType::SCENERY, X, Y, {{"subtype", double(subtype)}}),
                        {}});
    return list;
}

// Every image below the object, movie clips with each of their frames.
void collectTextures(const engine::display::DisplayObject& object,
                     std::vector<std::shared_ptr<engine::textures::Texture>>& textures) {
    // Movie clips are checked first, so a clip contributes every frame texture rather than a
    // single one. The container walk below runs for any object, whatever its kind.
    if (auto* clip = dynamic_cast<const engine::display::MovieClip*>(&object)) {
        for (int32_t i = 0; i < clip->numFrames(); ++i)
            textures.push_back(clip->getFrameTexture(i));
    } else if (auto* image = dynamic_cast<const engine::display::Image*>(&object)) {
        textures.push_back(image->texture());
    }
    if (auto* container = dynamic_cast<const engine::display::DisplayObjectContainer*>(&object))
        for (int32_t i = 0; i < container->numChildren(); ++i)
            collectTextures(*container->getChildAt(i), textures);
}

// Treats the frame as RGBA bytes. A pixel counts as drawn when any colour channel exceeds 16;
// alpha is ignored. The loop bound skips a trailing partial pixel.
bool drawsSomething(const platform::RgbaImage& frame) {
    for (std::size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        if (frame.pixels[i] > 16 || frame.pixels[i + 1] > 16 || frame.pixels[i + 2] > 16)
            return true;
    return false;
}

// Runs the atlas check once for each Resolution parameter, on top of the shared entity fixture.
class EntityAtlasTest : public EntityTest, public ::testing::WithParamInterface<Resolution> {};

TEST_P(EntityAtlasTest, EveryVariantDrawsAtlasRegions) {
    // The atlas is loaded, or taken from the cache, for this resolution and replaces the default
    // assets on the services before any entity is created.
    auto* assets = spriteAssets(GetParam().assetPath, GetParam().scale);
    ASSERT_NE(assets, nullptr);
    mServices->sharedAssets = assets;
    auto atlas = assets->getTextureAtlas("delvaroon_sprites");
    ASSERT_EQ(atlas->texture()->scale(), GetParam().scale);
    // Every region of the atlas shares this root texture, so matching the root proves that a
    // texture was cut from the atlas.
    const auto atlasRoot = atlas->texture()->root();

    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        // A fresh entity is made for each variant through the same factory the pool uses, then
        // destroyed at the end of the iteration.
        auto entity = entities::createPooledEntity(variant.data->type(), *mServices);
        entity->addToGame(nullptr, variant.data);
        if (variant.afterAdding) variant.afterAdding(*entity);
        std::vector<std::shared_ptr<engine::textures::Texture>> textures;
        collectTextures(*entity, textures);
        // An entity without any texture fails here, even if the rendering check below would pass.
        EXPECT_FALSE(textures.empty());
        for (const auto& texture : textures) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->root(), atlasRoot);
            EXPECT_EQ(texture->scale(), GetParam().scale);
        }
        // renderOnStage returns an empty image when no engine exists, and an empty image never
        // counts as drawing something.
        EXPECT_TRUE(drawsSomething(renderOnStage(entity)));
        entity->removeFromGame();
        entity->destroy();
    }

    // A message trigger draws nothing at all.
    auto trigger = entities::createPooledEntity(EntityType::MESSAGE_TRIGGER, *mServices);
    trigger->addToGame(nullptr, record(EntityType::MESSAGE_TRIGGER, 32, 32, {{"radius", 50.0}}));
    EXPECT_EQ(trigger->numChildren(), 0);
    EXPECT_FALSE(drawsSomething(renderOnStage(trigger)));
    trigger->removeFromGame();
}

// Names the two instances "SD" and "HD" after their scale, instead of gtest's numeric indices.
INSTANTIATE_TEST_SUITE_P(BothResolutions, EntityAtlasTest,
                         ::testing::Values(Resolution{"assets/", 1.0},
                                           Resolution{"assets/hd/", 2.0}),
                         [](const auto& info) { return info.param.scale == 1.0 ? "SD" : "HD"; });

}  // namespace
}  // namespace worldtest
