/*
 * Builds a full-width notification strip and drives it with the engine's juggler. create
 * constructs it through the private Key, then start adds it to the stage and tweens it in. A call
 * delayed by 7 s runs slideUp, whose tween ends in removeSelf. The delayed call and the onComplete
 * callback both capture weak pointers, so the stage alone keeps the banner alive.
 */
#include "components/Banner.h"

#include <algorithm>
#include <cctype>

#include "components/AtlasTextures.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Stage.h"
#include "platform/Function.h"

namespace ui::components {

std::shared_ptr<Banner> Banner::create(engine::core::Engine& engine,
                                       engine::utils::AssetManager& assets,
                                       const std::string& headline, const std::string& text) {
    auto banner = std::make_shared<Banner>(Key{}, engine, assets, headline, text);
    // start needs shared_from_this, which works only once a shared_ptr owns the object, so it
    // cannot run inside the constructor.
    banner->start();
    return banner;
}

Banner::Banner(Key, engine::core::Engine& engine, engine::utils::AssetManager& assets,
               const std::string& headline, const std::string& text)
    : mEngine(engine) {
    const int32_t width = engine.stage().stageWidth();
    mBGQuad = std::make_shared<engine::display::Quad>(width, HEIGHT, 0x202020, true);
    mBGQuad->alpha(0.85);

    std::string upper = headline;
    // Casting through unsigned char keeps std::toupper's argument in its defined range for bytes
    // above 127.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    mText = std::make_shared<engine::text::TextField>(200, 48, upper + "\n" + text, "cpix7_12", -1,
                                                      0xFFFFFF, false);
    // Centres a 240-point block, an icon column plus the 200-point text, on the stage: with width
    // 480, (480-240)>>1 = 120, so the text starts at 160 and the icon at 116.
    mText->x(((width - 240) >> 1) + 40);
    mText->y(1);
    mText->hAlign("left");
    mText->vAlign("center");

    auto atlas = requireAtlas(assets, UI_ATLAS);
    mIcon = std::make_shared<engine::display::Image>(requireTexture(*atlas, "icon_gc"));
    // With the pivot at half height, a y at the quad's middle centres the icon vertically.
    mIcon->pivotY(static_cast<int32_t>(mIcon->height()) >> 1);
    mIcon->x(mText->x() - 44);
    mIcon->y(static_cast<int32_t>(mBGQuad->height()) >> 1);

    addChild(mBGQuad);
    addChild(mText);
    addChild(mIcon);
    // Starts one full height above the top edge (y = -48), out of sight, so the first tween slides
    // it in to 0.
    y(-mBGQuad->height());
}

void Banner::start() {
    mEngine.stage().addChild(shared_from_this());
    auto& juggler = mEngine.juggler();
    juggler.tween(std::static_pointer_cast<Banner>(shared_from_this()), 0.5,
                  {{"y", 0.0}, {"transition", std::string("easeOut")}});
    // The delayed call keeps only a weak hold: the stage owns the banner.
    std::weak_ptr<Banner> self = std::static_pointer_cast<Banner>(shared_from_this());
    // The 7 s delay counts from start and runs alongside the 0.5 s entry tween.
    juggler.delayCall(platform::Function([self] {
                          if (auto banner = self.lock()) banner->slideUp();
                      }),
                      7.0);
}

void Banner::slideUp() {
    std::weak_ptr<Banner> self = std::static_pointer_cast<Banner>(shared_from_this());
    mEngine.juggler().tween(std::static_pointer_cast<Banner>(shared_from_this()), 0.6,
                            {{"y", -mBGQuad->height()},
                             {"transition", std::string("easeIn")},
                             {"onComplete", platform::Function([self] {
                                  // If the banner is already gone, lock fails and nothing is
                                  // removed twice.
                                  if (auto banner = self.lock()) banner->removeSelf();
                              })}});
}

void Banner::removeSelf() {
    // Nothing shows the banner again: it goes with its textures' batches.
    removeFromParent(true);
}

}  // namespace ui::components
