/*
 * Checks that an atlas built from atlas XML divides each SubTexture region and frame by the
 * texture's scale. It also checks that a repeated name keeps its last entry, and that each name
 * hands out one cached sub-texture. Its name listing sorts without regard to case, while prefix
 * filters match case. Reading broken or missing XML raises an IOError that names the file. The
 * atlas tests run over the fake context of FakeTextureTest, while the file test needs no engine.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/textures/TextureAtlas.h"
#include "platform/Errors.h"
#include "platform/XmlFile.h"
#include "tests/engine/assets/TextureFixtures.h"
#include "tests/support/TestSupport.h"

using engine::geom::Rectangle;
using namespace engine::textures;
using assetstest::FakeTextureTest;

namespace {

// Holds one element of another tag, a repeated name, a zero frame width and three spellings of the
// rotated flag, so each parsing rule is hit once.
const char* kAtlasXml = R"(<TextureAtlas imagePath="delvaroon_sprites.png">
  <SubTexture name="ship" x="0" y="0" width="64" height="64"/>
  <SubTexture name="crystal_animation" x="64" y="0" width="28" height="30"
              frameX="-3" frameY="-2" frameWidth="34" frameHeight="34" rotated="true"/>
  <SubTexture name="flat" x="100" y="0" width="8" height="8" frameX="-1" frameY="-1"
              frameWidth="0" frameHeight="10" rotated="1"/>
  <SubTexture name="loud" x="2" y="2" width="2" height="2" rotated="TRUE"/>
  <Other name="ignored" x="0" y="0" width="1" height="1"/>
  <SubTexture name="ship" x="10" y="12" width="20" height="20"/>
</TextureAtlas>)";

TEST_F(FakeTextureTest, AtlasXmlAtTextureScaleTwo) {
    auto texture = Texture::empty(128, 64, true, false, false, 2);  // 256 × 128 pixels
    TextureAtlas atlas(texture, *platform::parseXml(kAtlasXml, "atlas.xml"));

    const Rectangle* region = atlas.getRegion("crystal_animation");
    ASSERT_TRUE(region);
    // Pixels become points at scale 2: x 64 becomes 32, width 28 becomes 14 and height 30 becomes
    // 15.
    EXPECT_EQ(*region, Rectangle(32, 0, 14, 15));
    ASSERT_TRUE(atlas.getFrame("crystal_animation"));
    // Frame values halve the same way: -3 becomes -1.5, -2 becomes -1 and 34 becomes 17.
    EXPECT_EQ(*atlas.getFrame("crystal_animation"), Rectangle(-1.5, -1, 17, 17));
    EXPECT_TRUE(atlas.getRotation("crystal_animation"));
    auto crystal = atlas.getTexture("crystal_animation");
    // A rotated region swaps its sides, so the 14 × 15 region gives a texture 15 wide and 14 high,
    // still on the atlas texture's base.
    EXPECT_EQ(crystal->width(), 15);
    EXPECT_EQ(crystal->height(), 14);
    EXPECT_EQ(crystal->base(), texture->base());
    EXPECT_EQ(crystal, atlas.getTexture("crystal_animation"));  // the same object

    // Later entries replace earlier ones of the same name.
    EXPECT_EQ(*atlas.getRegion("ship"), Rectangle(5, 6, 10, 10));
    // No frame unless both frame sizes are positive; only "true" rotates.
    EXPECT_EQ(atlas.getFrame("flat"), nullptr);
    EXPECT_FALSE(atlas.getRotation("flat"));
    // "TRUE" counts as true, so the comparison ignores case, while "1" above does not.
    EXPECT_TRUE(atlas.getRotation("loud"));
    // Elements other than SubTexture add no region.
    EXPECT_EQ(atlas.getTexture("ignored"), nullptr);
    EXPECT_EQ(atlas.getRegion("missing"), nullptr);
    EXPECT_FALSE(atlas.getRotation("missing"));
}

TEST_F(FakeTextureTest, AtlasNamesSortIgnoringCaseAndPrefixesKeepCase) {
    auto texture = Texture::empty(64, 64, true, false);
    TextureAtlas atlas(texture);
    for (const char* name : {"frame_c", "Frame_a", "frame_b", "other"})
        atlas.addRegion(name, Rectangle(0, 0, 1, 1));
    // Sorting ignores case, so "Frame_a" comes first despite its capital.
    EXPECT_EQ(atlas.getNames(),
              (std::vector<std::string>{"Frame_a", "frame_b", "frame_c", "other"}));
    // The prefix match keeps case and so leaves out "Frame_a".
    EXPECT_EQ(atlas.getNames("frame"), (std::vector<std::string>{"frame_b", "frame_c"}));

    std::vector<std::string> existing{"keep"};
    // The output vector is appended to, not cleared, so a prefix with no match leaves it as it
    // was.
    atlas.getNames("nothing", existing);
    EXPECT_EQ(existing, std::vector<std::string>{"keep"});

    std::vector<std::shared_ptr<Texture>> textures{nullptr};
    atlas.getTextures("frame", textures);
    // The textures are appended after the existing null entry, giving null, frame_b, frame_c.
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[1], atlas.getTexture("frame_b"));

    atlas.removeRegion("frame_b");
    EXPECT_EQ(atlas.getNames("frame"), std::vector<std::string>{"frame_c"});
    EXPECT_EQ(atlas.getTexture("frame_b"), nullptr);
    EXPECT_FALSE(texture->base()->disposed());  // regions never own the atlas texture
    atlas.dispose();
    // Disposing the atlas disposes the texture it was built on.
    EXPECT_TRUE(texture->base()->disposed());
}

TEST(AtlasXmlFile, BrokenOrMissingXmlNamesTheFile) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "broken_atlas.xml";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("<TextureAtlas><SubTexture name=\"a\" x=\"1\"", f);  // cut short
    std::fclose(f);
    // Both a file cut off mid-tag and a path that does not exist must fail with that path in the
    // message.
    for (const auto& file : {path, dir.path() / "missing.xml"}) {
        try {
            platform::readXmlFile(file);
            FAIL();
        } catch (const platform::IOError& e) {
            EXPECT_NE(e.message().find(file.string()), std::string::npos) << e.message();
        }
    }
}

}  // namespace
