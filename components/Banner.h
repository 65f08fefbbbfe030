#pragma once

#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"

namespace engine::core {
class Engine;
}
namespace engine::display {
class Image;
class Quad;
}  // namespace engine::display
namespace engine::text {
class TextField;
}
namespace engine::utils {
class AssetManager;
}

namespace ui::components {

// A notification strip that slides down from the top edge of the stage over
// everything, stays and slides away: 0.5 s in, shown until 7 s after it was
// made, 0.6 s out. Once gone it is taken out of the stage and disposed, and
// nothing keeps it any longer.
class Banner : public engine::display::Sprite {
    struct Key {};

public:
    static constexpr double HEIGHT = 48;

    // Builds the banner on top of the engine's stage and starts its timeline
    // on the engine's juggler; the caller may drop the answer.
    static std::shared_ptr<Banner> create(engine::core::Engine& engine,
                                          engine::utils::AssetManager& assets,
                                          const std::string& headline, const std::string& text);
    Banner(Key, engine::core::Engine& engine, engine::utils::AssetManager& assets,
           const std::string& headline, const std::string& text);

    void slideUp();
    void removeSelf();

    const std::shared_ptr<engine::text::TextField>& text() const { return mText; }
    const std::shared_ptr<engine::display::Image>& icon() const { return mIcon; }

private:
    void start();

    engine::core::Engine& mEngine;
    std::shared_ptr<engine::display::Quad> mBGQuad;
    std::shared_ptr<engine::text::TextField> mText;
    std::shared_ptr<engine::display::Image> mIcon;
};

}  // namespace ui::components
