/*
 * Tests the small interface widgets built from the delvaroon_ui atlas. They cover the Panel's
 * edges and optional middle, the ToggleButton's texture swap and event, the NumberFlag's text and
 * mirroring, and the Slider's stored value. They also check the errors raised for a missing atlas
 * and for constructing UIEvents. Each widget is made from the fixture's loaded assets, and most
 * tests end by disposing it and checking that its children are gone.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "components/NumberFlag.h"
#include "components/Panel.h"
#include "components/Slider.h"
#include "components/ToggleButton.h"
#include "components/UIEvents.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "platform/Errors.h"
#include "tests/components/UiFixture.h"

using namespace ui::components;
using platform::Function;

namespace {

class WidgetsTest : public uitest::UiTest {
protected:
    // Textures come straight from the loaded atlas, so the widgets' textures can be compared by
    // pointer.
    std::shared_ptr<engine::textures::Texture> uiTexture(const std::string& name) {
        return assets().getTextureAtlas("delvaroon_ui")->getTexture(name);
    }
};

TEST_F(WidgetsTest, PanelHasAMiddleOnlyWhenHigherThanItsEdges) {
    // The generated edges are 12 points high each.
    struct Case {
        int height;
        bool black;
        double total;
        double middle;  // 0: no middle
    };
    // Heights 0 and 24 both give a total of 24 with no middle, because the two 12-point edges
    // already fill it. A height of 25 gives a 1-point middle, and 106 gives 106 − 24 = 82.
    for (const Case c : {Case{0, false, 24, 0}, Case{24, false, 24, 0}, Case{25, false, 25, 1},
                         Case{106, true, 106, 82}}) {
        auto panel = std::make_shared<Panel>(assets(), c.height, c.black);
        EXPECT_DOUBLE_EQ(panel->height(), c.total) << c.height;
        // The bottom edge sits 12 points above the total, for example at 94 when the total is 106.
        EXPECT_DOUBLE_EQ(panel->edgeBottom()->y(), c.total - 12) << c.height;
        EXPECT_EQ(panel->edgeTop()->texture(),
                  uiTexture(c.black ? "panel_top_black" : "panel_top"));
        if (c.middle == 0) {
            EXPECT_EQ(panel->middle(), nullptr) << c.height;
            EXPECT_EQ(panel->numChildren(), 2);
        } else {
            ASSERT_NE(panel->middle(), nullptr) << c.height;
            EXPECT_DOUBLE_EQ(panel->middle()->height(), c.middle);
            EXPECT_DOUBLE_EQ(panel->middle()->y(), 12);
            // A black panel's middle uses a different colour and alpha from a plain one.
            EXPECT_EQ(panel->middle()->color(), c.black ? 0x000000u : 0x48595Bu);
            EXPECT_DOUBLE_EQ(panel->middle()->alpha(), c.black ? 0.6 : 0.9);
            // The middle is added after both edges, at index 2.
            EXPECT_EQ(panel->getChildIndex(panel->middle().get()), 2);
        }
        panel->dispose();
        EXPECT_EQ(panel->numChildren(), 0);
    }
}

TEST_F(WidgetsTest, ToggleReportsEachTapAndStopsTheButtonsEvent) {
    auto parent = std::make_shared<engine::display::Sprite>();
    auto toggle = std::make_shared<ToggleButton>(assets(), "MUSIC", false);
    parent->addChild(toggle);
    stage().addChild(parent);
    toggle->y(100);
    std::vector<std::any> toggled;
    int triggeredAbove = 0;
    parent->addEventListener(
        ui::UIEvents::TOGGLED,
        Function([&](engine::events::Event*, std::any data) { toggled.push_back(data); }));
    // Triggered is counted on the parent to check that the toggle stops the button's own event
    // from reaching it.
    parent->addEventListener("triggered", Function([&] { ++triggeredAbove; }));

    auto& button = *toggle->button();
    // The button sits 10 points in from the right edge of a 276-point width.
    EXPECT_DOUBLE_EQ(button.x(), 276 - (button.width() + 10));
    EXPECT_EQ(toggle->label()->fontName(), "cpix9");
    EXPECT_EQ(toggle->label()->color(), 0xE0E0E0u);
    EXPECT_EQ(button.upState(), uiTexture("toggle_off"));
    EXPECT_EQ(button.downState(), uiTexture("toggle_on"));

    const double x = button.x() + button.width() / 2, y = 100 + button.height() / 2;
    tap(x, y);
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_TRUE(std::any_cast<bool>(toggled[0]));
    // Each tap swaps the up and down textures, so the button at rest shows the current state.
    EXPECT_EQ(button.upState(), uiTexture("toggle_on"));
    EXPECT_EQ(button.downState(), uiTexture("toggle_off"));
    tap(x, y);
    ASSERT_EQ(toggled.size(), 2u);
    EXPECT_FALSE(std::any_cast<bool>(toggled[1]));
    EXPECT_EQ(triggeredAbove, 0);

    // setState changes the state and textures without dispatching TOGGLED, so the count stays at
    // 2.
    toggle->setState(true);
    EXPECT_TRUE(toggle->state());
    EXPECT_EQ(button.upState(), uiTexture("toggle_on"));
    EXPECT_EQ(toggled.size(), 2u);
    toggle->dispose();
    EXPECT_EQ(toggle->numChildren(), 0);
}

TEST_F(WidgetsTest, NumberFlagShowsItsNumberAndLetsTouchesThrough) {
    auto flag = std::make_shared<NumberFlag>(assets(), 0);
    EXPECT_EQ(flag->numberText()->text(), "0");
    EXPECT_DOUBLE_EQ(flag->numberText()->x(), 4);
    flag->number(12);
    EXPECT_EQ(flag->numberText()->text(), "12");
    EXPECT_EQ(flag->numberText()->fontName(), "cpix7_9");
    // A flag that is not touchable lets touches pass to whatever lies beneath it.
    EXPECT_FALSE(flag->touchable());

    // Mirrored, the badge covers the same area.
    auto left = std::make_shared<NumberFlag>(assets(), 3, true);
    // Both bounds are measured in each flag's own space. The mirrored badge (scaleX −1) covers the
    // same x and width, while its number moves from x 4 to x 1.
    const auto right = flag->flag()->getBounds(flag.get());
    const auto mirrored = left->flag()->getBounds(left.get());
    EXPECT_DOUBLE_EQ(mirrored.x, right.x);
    EXPECT_DOUBLE_EQ(mirrored.width, right.width);
    EXPECT_DOUBLE_EQ(left->flag()->scaleX(), -1);
    EXPECT_DOUBLE_EQ(left->numberText()->x(), 1);
    flag->dispose();
    left->dispose();
}

TEST_F(WidgetsTest, SliderStoresItsValue) {
    auto slider = std::make_shared<Slider>(assets(), "VOLUME", 3);
    EXPECT_EQ(slider->value(), 3);
    slider->setValue(7);
    EXPECT_EQ(slider->value(), 7);
    // The slider has three children until it is disposed.
    EXPECT_EQ(slider->numChildren(), 3);
    slider->dispose();
    EXPECT_EQ(slider->numChildren(), 0);
}

TEST_F(WidgetsTest, MissingAtlasIsAClearError) {
    // With nothing loaded in the AssetManager, Panel's constructor throws platform::Error naming
    // the atlas.
    engine::utils::AssetManager empty;
    try {
        Panel panel(empty, 10);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Texture atlas \"delvaroon_ui\" is not loaded");
    }
}

TEST(UIEventsTest, CannotBeInstantiated) {
    // The constructor throws, so UIEvents only carries string constants such as DONE.
    EXPECT_THROW(ui::UIEvents(), platform::Error);
    EXPECT_STREQ(ui::UIEvents::DONE, "UIDone");
}

}  // namespace
