/*
 * Holds the behaviour shared by the menu screens. The column bounds are fixed from the stage
 * width, the title image and text are built on demand, and buttons come from the interface atlas.
 * Moving between screens goes through the controller pointer set by registerController, so
 * changeScreen and lastScreen work only after the screen has been registered.
 */
#include "ui/UIScreen.h"

#include "components/AtlasTextures.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Stage.h"
#include "engine/widgets/Button.h"
#include "foundation/core/Maestro.h"
#include "platform/Trace.h"
#include "ui/UIController.h"

namespace ui {

// For a 320-point stage the column centre is 160, its edges are 19 and 301, and its bottom is 400.
UIScreen::UIScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets)
    : mCenter(engine.stage().stageWidth() >> 1),
      mLeft(mCenter - 141),
      mRight(mCenter + 141),
      mBottom(400),
      mUIAtlas(components::requireAtlas(assets, components::UI_ATLAS)),
      mMaestro(kel::core::Maestro::getInstance()),
      mEngine(engine) {}

void UIScreen::destroy() {
    if (mTitleBox) {
        removeChild(mTitleBox.get());
        removeChild(mTitleText.get());
        mTitleBox->dispose();
        mTitleText->dispose();
        // A later title is built afresh rather than from disposed parts.
        mTitleBox = nullptr;
        mTitleText = nullptr;
    }
}

void UIScreen::registerController(UIController* controller) {
    mUIController = controller;
}

void UIScreen::show() {
    platform::trace("UIScreen.show()");
}

void UIScreen::hide() {
    platform::trace("UIScreen.hide()");
}

void UIScreen::changeScreen(const std::string& name) {
    mUIController->showScreen(name);
}

void UIScreen::lastScreen() {
    mUIController->showLastScreen();
}

void UIScreen::showTitle(const std::string& title) {
    const int32_t stageWidth = mEngine.stage().stageWidth();
    mTitleBox =
        std::make_shared<engine::display::Image>(components::requireTexture(*mUIAtlas, "titlebg"));
    // Centres the title on the stage rather than on the column: a 320 stage and a 300-wide box
    // give x 10.
    const int32_t x = static_cast<int32_t>(stageWidth - mTitleBox->width()) >> 1;
    mTitleBox->x(x);
    mTitleBox->y(0);
    mTitleBox->touchable(false);
    // The text is as wide as the box and shares its x, so it spans the box, 26 points from the
    // top.
    mTitleText = std::make_shared<engine::text::TextField>(
        static_cast<int32_t>(mTitleBox->width()), 24, title, "cpix16", -1, 0x00BAFF, false);
    mTitleText->x(x);
    mTitleText->y(26);
    mTitleText->touchable(false);
    addChild(mTitleBox);
    addChild(mTitleText);
}

void UIScreen::changeTitle(const std::string& title) {
    // Builds the title when none exists, including after destroy cleared it; otherwise it reuses
    // both parts and changes only the text.
    if (!mTitleBox) {
        showTitle(title);
        return;
    }
    mTitleText->text(title);
    addChild(mTitleBox);
    addChild(mTitleText);
}

std::shared_ptr<engine::display::Button> UIScreen::createButton(
    const std::string& textureName, const std::string& label, const std::string& fontName,
    const std::string& downTextureName) {
    auto button = std::make_shared<engine::display::Button>(
        components::requireTexture(*mUIAtlas, textureName), label,
        components::requireTexture(
            *mUIAtlas, downTextureName.empty() ? textureName + "_down" : downTextureName));
    button->fontName(fontName);
    button->fontSize(-1);
    button->fontColor(0xE0E0E0);
    return button;
}

}  // namespace ui
