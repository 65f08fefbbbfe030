// Scenery, message triggers and landing pads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/MovieClip.h"
#include "game/world/EntityType.h"
#include "game/world/entities/Landingpad.h"
#include "game/world/entities/MessageTrigger.h"
#include "game/world/entities/Scenery.h"
#include "platform/Trace.h"
#include "tests/game/world/EntityTestSupport.h"

using entities::Landingpad;
using entities::MessageTrigger;
using entities::Scenery;
using kel::utils::BoundingBox;
using kel::utils::Vector2D;

namespace worldtest {
namespace {

using StaticEntitiesTest = EntityTest;

// Returns the named region of the fake services' sprite atlas. Tests compare it by pointer with
// what an entity shows.
std::shared_ptr<engine::textures::Texture> region(FakeGameServices& services,
                                                  const std::string& name) {
    return services.assets().getTextureAtlas("delvaroon_sprites")->getTexture(name);
}

TEST_F(StaticEntitiesTest, SceneryShowsThePictureOfItsSubtypeCentred) {
    // The record's "subtype" property chooses the picture, and the record's coordinates become the
    // entity's position.
    auto scenery = std::make_shared<Scenery>(*mServices);
    scenery->addToGame(nullptr, record(delvaroon::EntityType::SCENERY, 100, -200,
                                       {{"subtype", double(Scenery::SCENERY_SHIPWRECK)}}));
    ASSERT_EQ(scenery->numChildren(), 1);
    EXPECT_EQ(scenery->image(), scenery->getChildAt(0));
    EXPECT_EQ(scenery->image()->texture(), region(*mServices, "shipwreck"));
    // A pivot of half the width centres the picture horizontally on x.
    EXPECT_DOUBLE_EQ(scenery->image()->pivotX(), scenery->image()->width() / 2);
    EXPECT_EQ(scenery->x(), 100);
    EXPECT_EQ(scenery->y(), -200);

    // Removing drops the picture, so re-adding a record with another subtype starts with no
    // children.
    scenery->removeFromGame();
    EXPECT_EQ(scenery->numChildren(), 0);
    EXPECT_FALSE(scenery->isAdded());

    // Codes 73 to 75 give subtypes without a picture: nothing is shown.
    platform::TraceCapture trace;
    // For a subtype with no picture, no child is added and one trace line names the subtype.
    scenery->addToGame(nullptr, record(delvaroon::EntityType::SCENERY, 0, 0, {{"subtype", 14.0}}));
    EXPECT_EQ(scenery->numChildren(), 0);
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"Scenery.addToGame(): no picture for subtype 14"});
    scenery->removeFromGame();
}

TEST_F(StaticEntitiesTest, MessageTriggerFiresOnceStrictlyInsideItsRadiusPerAdding) {
    auto trigger = std::make_shared<MessageTrigger>(*mServices);
    auto data = record(delvaroon::EntityType::MESSAGE_TRIGGER, 0, 0,
                       {{"text", std::string("Hello cave")}, {"radius", 100.0}});
    trigger->addToGame(nullptr, data);
    // The radius is stored squared (100 becomes 10000), so checks compare squared distances.
    EXPECT_EQ(trigger->triggerRadius(), 10000);

    // Distance exactly 100 gives 10000, which is not below 10000, so nothing fires: the test is
    // strict.
    trigger->checkTrigger(Vector2D(100, 0));  // exactly on the radius
    EXPECT_TRUE(mServices->notices.empty());
    EXPECT_FALSE(trigger->triggered());
    // 99.9² = 9980.01 is below 10000, so the message is posted once.
    trigger->checkTrigger(Vector2D(0, -99.9));
    EXPECT_EQ(mServices->notices, std::vector<std::string>{"Hello cave"});
    // A trigger that has already fired ignores later checks, even at its centre.
    trigger->checkTrigger(Vector2D(0, 0));
    EXPECT_EQ(mServices->notices.size(), 1u);

    // Streamed out and in again, the record shows its message again.
    trigger->removeFromGame();
    // Re-adding from the same record clears the fired state, so the message can show again.
    trigger->addToGame(nullptr, data);
    trigger->checkTrigger(Vector2D(10, 10));
    EXPECT_EQ(mServices->notices.size(), 2u);
    trigger->removeFromGame();
}

TEST_F(StaticEntitiesTest, MessageTriggerWithoutRadiusNeverFires) {
    auto trigger = std::make_shared<MessageTrigger>(*mServices);
    platform::TraceCapture trace;
    trigger->addToGame(nullptr, record(delvaroon::EntityType::MESSAGE_TRIGGER, 5, 5));
    // One trace line for each missing property. Without a radius the trigger never fires and adds
    // no children.
    EXPECT_EQ(trace.lines().size(), 2u);  // "text" and "radius" are missing
    trigger->checkTrigger(Vector2D(5, 5));
    EXPECT_TRUE(mServices->notices.empty());
    EXPECT_EQ(trigger->numChildren(), 0);
    trigger->removeFromGame();
}

// Compares the box's centre and half extents for exact equality.
void expectBox(const BoundingBox& box, double x, double y, double hw, double hh) {
    EXPECT_EQ(box.x(), x);
    EXPECT_EQ(box.y(), y);
    EXPECT_EQ(box.hw(), hw);
    EXPECT_EQ(box.hh(), hh);
}

TEST_F(StaticEntitiesTest, PadBoxesFollowThePadAndItsKind) {
    auto pad = std::make_shared<Landingpad>(*mServices);
    pad->addToGame(nullptr, record(delvaroon::EntityType::LANDINGPAD, 300, -500,
                                   {{"hasFuel", true}, {"isStart", true}}));
    // Landing surface 84 x 14 centred 31 above; body 48 wide, 6 right, 7 below.
    expectBox(pad->topBoundingBox, 300, -531, 42, 7);
    expectBox(pad->baseBoundingBox, 306, -493, 24, 34);
    EXPECT_EQ(pad->padImage()->texture(), region(*mServices, "landingpad_start"));
    EXPECT_EQ(pad->redBeacon()->texture(), region(*mServices, "pad_antennae"));
    // The start pad shows its antennae, neither beacon nor arrows.
    EXPECT_EQ(pad->numChildren(), 2);
    EXPECT_TRUE(pad->contains(pad->redBeacon().get()));
    EXPECT_FALSE(pad->contains(pad->arrows().get()));
    pad->showArrows();
    // showArrows() has no effect on the start pad.
    EXPECT_FALSE(pad->contains(pad->arrows().get()));
    pad->removeFromGame();
    EXPECT_EQ(pad->numChildren(), 1);  // the pad image stays

    pad->addToGame(nullptr, record(delvaroon::EntityType::LANDINGPAD, 300, -500));
    expectBox(pad->topBoundingBox, 300, -531, 42, 7);
    // A plain pad's base is 32 wide, shifted 2 left (298), unlike the start pad's.
    expectBox(pad->baseBoundingBox, 298, -493, 16, 34);
    EXPECT_EQ(pad->padImage()->texture(), region(*mServices, "landingpad"));
    EXPECT_EQ(pad->redBeacon()->texture(), region(*mServices, "pad_redbeacon"));
    EXPECT_FALSE(pad->hasFuel);
    EXPECT_TRUE(pad->contains(pad->redBeacon().get()));
    pad->removeFromGame();
}

TEST_F(StaticEntitiesTest, FuelPadBlinksUntilEmptiedAndStaysEmptyInItsRecord) {
    auto pad = std::make_shared<Landingpad>(*mServices);
    auto data = record(delvaroon::EntityType::LANDINGPAD, 0, 0, {{"hasFuel", true}});
    pad->addToGame(nullptr, data);
    const auto& juggler = *mServices->juggler();
    // A pad with fuel shows the green beacon and arrows, both animated by the juggler, and leaves
    // out the red beacon.
    EXPECT_TRUE(pad->contains(pad->greenBeacon().get()));
    EXPECT_TRUE(pad->contains(pad->arrows().get()));
    EXPECT_FALSE(pad->contains(pad->redBeacon().get()));
    EXPECT_TRUE(juggler.contains(pad->greenBeacon().get()));
    EXPECT_TRUE(juggler.contains(pad->arrows().get()));

    // The beacon: 1.2 s bright, 16 fps, one 0.2 s frame, five frames in all.
    const auto& beacon = *pad->greenBeacon();
    ASSERT_EQ(beacon.numFrames(), 5);
    EXPECT_DOUBLE_EQ(beacon.getFrameDuration(0), 1.2);
    EXPECT_DOUBLE_EQ(beacon.getFrameDuration(1), 1.0 / 16);
    EXPECT_DOUBLE_EQ(beacon.getFrameDuration(3), 0.2);
    EXPECT_EQ(beacon.getFrameTexture(3), region(*mServices, "pad_beacon3"));
    EXPECT_EQ(beacon.getFrameTexture(4), region(*mServices, "pad_beacon2"));
    // Arrow frame 9 holds for 1.5 s, and the other checked frame lasts 0.1 s.
    EXPECT_DOUBLE_EQ(pad->arrows()->getFrameDuration(9), 1.5);
    EXPECT_DOUBLE_EQ(pad->arrows()->getFrameDuration(0), 0.1);

    // Hiding takes the arrows off both the display and the juggler, and showing restores them
    // while fuel remains.
    pad->hideArrows();
    EXPECT_FALSE(pad->contains(pad->arrows().get()));
    EXPECT_FALSE(juggler.contains(pad->arrows().get()));
    pad->showArrows();
    EXPECT_TRUE(pad->contains(pad->arrows().get()));

    pad->setFuelEmpty();
    pad->setFuelEmpty();  // the ship may call it more than once
    EXPECT_FALSE(pad->hasFuel);
    // Emptying also writes "hasFuel" false into the record, so a pad re-added from it starts
    // empty.
    EXPECT_FALSE(data->getNamedPropertyAsBoolean("hasFuel"));
    EXPECT_TRUE(pad->contains(pad->redBeacon().get()));
    EXPECT_FALSE(pad->contains(pad->greenBeacon().get()));
    EXPECT_FALSE(juggler.contains(pad->greenBeacon().get()));
    // An emptied pad no longer shows arrows.
    pad->showArrows();
    EXPECT_FALSE(pad->contains(pad->arrows().get()));

    // Streamed out and in: red beacon, no arrows.
    pad->removeFromGame();
    // Removal takes the arrows off the juggler as well as the display.
    EXPECT_FALSE(juggler.contains(pad->arrows().get()));
    pad->addToGame(nullptr, data);
    EXPECT_TRUE(pad->contains(pad->redBeacon().get()));
    EXPECT_FALSE(pad->contains(pad->arrows().get()));
    EXPECT_FALSE(pad->contains(pad->greenBeacon().get()));
    pad->removeFromGame();
}

}  // namespace
}  // namespace worldtest
