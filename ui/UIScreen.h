#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/display/Sprite.h"

namespace engine::core {
class Engine;
}
namespace engine::display {
class Button;
class Image;
}  // namespace engine::display
namespace engine::text {
class TextField;
}
namespace engine::textures {
class TextureAtlas;
}
namespace engine::utils {
class AssetManager;
}
namespace kel::core {
class Maestro;
}

namespace ui {

class UIController;

// The base of the menu screens: a screen 404 points high whose content
// stands in a column 282 points wide centred on the stage (computed once,
// from the stage width at construction), with a title bar, a button factory
// and the calls that move between screens. Screens build their children on
// their first "addedToStage", register their listeners in show() and drop
// them in hide().
class UIScreen : public engine::display::Sprite {
public:
    UIScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets);

    // Removes and disposes the title; subclasses release their own children
    // first.
    virtual void destroy();
    virtual void registerController(UIController* controller);
    virtual void show();
    virtual void hide();
    virtual void changeScreen(const std::string& name);
    virtual void lastScreen();
    virtual void showTitle(const std::string& title);
    virtual void changeTitle(const std::string& title);
    // A button of the interface atlas: the down texture is downTextureName,
    // or textureName + "_down" when that is empty. Neither placed nor added.
    virtual std::shared_ptr<engine::display::Button> createButton(
        const std::string& textureName, const std::string& label, const std::string& fontName,
        const std::string& downTextureName = "");

    int32_t center() const { return mCenter; }
    int32_t left() const { return mLeft; }
    int32_t right() const { return mRight; }
    int32_t bottom() const { return mBottom; }
    UIController* controller() const { return mUIController; }
    const std::shared_ptr<engine::display::Image>& titleBox() const { return mTitleBox; }
    const std::shared_ptr<engine::text::TextField>& titleText() const { return mTitleText; }

protected:
    int32_t mCenter;
    int32_t mLeft;
    int32_t mRight;
    int32_t mBottom;
    UIController* mUIController = nullptr;
    std::shared_ptr<engine::textures::TextureAtlas> mUIAtlas;
    kel::core::Maestro& mMaestro;
    std::shared_ptr<engine::display::Image> mTitleBox;
    std::shared_ptr<engine::text::TextField> mTitleText;
    engine::core::Engine& mEngine;
};

}  // namespace ui
