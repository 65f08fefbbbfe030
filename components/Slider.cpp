/*
 * Builds a 276-point-wide row from a left-aligned label, a cyan 100×10 bar at x 100 and a knob
 * button cut from the UI atlas, and holds an integer that setValue and value() only store and
 * return.
 */
#include "components/Slider.h"

#include "components/AtlasTextures.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Quad.h"
#include "engine/widgets/Button.h"

namespace ui::components {

Slider::Slider(engine::utils::AssetManager& assets, const std::string& label, int32_t value)
    : mUIAtlas(requireAtlas(assets, UI_ATLAS)), mValue(value) {
    mLabel = std::make_shared<engine::text::TextField>(200, 16, label, "cpix9", -1, 0xFFFFFF);
    mLabel->hAlign("left");
    mLabel->x(16);
    mLabel->y(7);
    addChild(mLabel);
    mBar = std::make_shared<engine::display::Quad>(100, 10, 0x00FFFF);
    mBar->x(100);
    addChild(mBar);
    mButton = std::make_shared<engine::display::Button>(requireTexture(*mUIAtlas, "toggle_on"), "",
                                                        requireTexture(*mUIAtlas, "toggle_off"));
    // Right-aligns the knob 10 points from the row's edge: a 30-point-wide texture gives x = 276 −
    // (30 + 10) = 236.
    mButton->x(276 - (mButton->width() + 10));
    addChild(mButton);
}

// Children are detached before the label and knob are disposed; the bar is only detached, then the
// Sprite base disposes.
void Slider::dispose() {
    removeChildren();
    mLabel->dispose();
    mButton->dispose();
    Sprite::dispose();
}

}  // namespace ui::components
