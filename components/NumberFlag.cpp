/*
 * Builds a badge from the UI atlas's right-pointing flag image and a white text field with the
 * number; a left badge mirrors the same image. dispose() takes both children off before disposing
 * them and then the sprite.
 */
#include "components/NumberFlag.h"

#include <string>

#include "components/AtlasTextures.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"

namespace ui::components {

NumberFlag::NumberFlag(engine::utils::AssetManager& assets, uint32_t number, bool left) {
    auto atlas = requireAtlas(assets, UI_ATLAS);
    mFlag = std::make_shared<engine::display::Image>(requireTexture(*atlas, "number_flag_right"));
    if (left) {
        // With the pivot at the right edge, a scale of -1 mirrors the image in place, so it still
        // covers x 0..width.
        mFlag->pivotX(mFlag->width());
        mFlag->scaleX(-1);
    }
    addChild(mFlag);
    mNumber = std::make_shared<engine::text::TextField>(24, 16, std::to_string(number), "cpix7_9",
                                                        -1, 0xFFFFFF);
    // The text sits 1 px in on a left flag and 4 px on a right one, to stay inside the flag's
    // body.
    mNumber->x(left ? 1 : 4);
    mNumber->y(1);
    addChild(mNumber);
    touchable(false);
}

void NumberFlag::number(uint32_t value) {
    mNumber->text(std::to_string(value));
}

void NumberFlag::dispose() {
    removeChildren();
    mFlag->dispose();
    mNumber->dispose();
    Sprite::dispose();
}

}  // namespace ui::components
