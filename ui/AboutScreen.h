#pragma once

#include <memory>

#include "platform/Function.h"
#include "ui/UIScreen.h"

namespace engine::animation {
class Juggler;
}
namespace ui::components {
class ScrollWindow;
}

namespace ui {

// The product name, the version and the credits in a scrolling window, and
// CLOSE back to the screen shown before.
class AboutScreen : public UIScreen {
public:
    AboutScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets);

    void show() override;
    void hide() override;
    void destroy() override;

    // The whole text: an empty line, the name, "V " and the version, the
    // credits and the closing "###".
    static std::string aboutText();

    const std::shared_ptr<engine::text::TextField>& aboutTextField() const { return mAboutText; }
    const std::shared_ptr<components::ScrollWindow>& creditsScroller() const {
        return mCreditsScroller;
    }
    const std::shared_ptr<engine::display::Button>& buttonClose() const { return mButtonClose; }

private:
    void addedToStage();

    engine::utils::AssetManager& mAssets;
    std::shared_ptr<engine::text::TextField> mAboutText;
    std::shared_ptr<engine::display::Button> mButtonClose;
    std::shared_ptr<components::ScrollWindow> mCreditsScroller;
    platform::Function mAddedToStage;
    platform::Function mCloseButtonHandler;
};

}  // namespace ui
