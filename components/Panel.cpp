/*
 * Stacks a top edge image, a bottom edge image at the foot of the panel and, between them, a
 * translucent quad as wide as the top edge. A requested height below the two edges' sum is raised
 * to that sum.
 */
#include "components/Panel.h"

#include "components/AtlasTextures.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"

namespace ui::components {

Panel::Panel(engine::utils::AssetManager& assets, int32_t height, bool black) {
    auto atlas = requireAtlas(assets, UI_ATLAS);
    mEdgeTop = std::make_shared<engine::display::Image>(
        requireTexture(*atlas, black ? "panel_top_black" : "panel_top"));
    mEdgeBottom = std::make_shared<engine::display::Image>(
        requireTexture(*atlas, black ? "panel_bottom_black" : "panel_bottom"));

    const double edges = mEdgeTop->height() + mEdgeBottom->height();
    int32_t h = height;
    // For example, with edges of 8 and 8, a height of 10 becomes 16 with no middle, and a height
    // of 50 gives a 34-pixel quad starting at y 8.
    if (h < edges) h = static_cast<int32_t>(edges);
    mEdgeBottom->y(h - mEdgeBottom->height());
    addChild(mEdgeTop);
    addChild(mEdgeBottom);
    // The middle quad exists only when there is room between the edges, so dispose() checks it for
    // null.
    if (h > edges) {
        mQuad = std::make_shared<engine::display::Quad>(mEdgeTop->width(), h - edges,
                                                        black ? 0x000000 : 0x48595B);
        mQuad->alpha(black ? 0.6 : 0.9);
        mQuad->y(mEdgeTop->height());
        addChild(mQuad);
    }
}

void Panel::dispose() {
    removeChildren();
    mEdgeTop->dispose();
    mEdgeBottom->dispose();
    if (mQuad) mQuad->dispose();
    Sprite::dispose();
}

}  // namespace ui::components
