/*
 * Shows named screens one at a time over a dimmed full-stage overlay. registerScreen stores and
 * positions each screen. On the first call, showScreen adds the overlay and the controller to the
 * parent; on later calls it swaps screens and records the previous name. hide detaches everything
 * and keeps the hidden screen as the last one, so showLastScreen can bring it back.
 */
#include "ui/UIController.h"

#include "engine/render/core/Engine.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Stage.h"
#include "platform/Errors.h"
#include "ui/UIScreen.h"

namespace ui {

UIController::UIController(engine::core::Engine& engine,
                           engine::display::DisplayObjectContainer& parent)
    : mParent(&parent), mStageHeight(engine.stage().stageHeight()) {
    // Sized once from the stage; registerScreen centres screens with the same stored height.
    mOverlay = std::make_shared<engine::display::Quad>(engine.stage().stageWidth(), mStageHeight,
                                                       0x1D2123, true);
    mOverlay->alpha(0.65);
}

// With a 480-point stage a screen lands at y (480 - 404) >> 1 = 38.
void UIController::registerScreen(std::shared_ptr<UIScreen> screen, const std::string& name) {
    screen->registerController(this);
    // An arithmetic shift: a stage lower than a screen gives a negative offset.
    screen->y((mStageHeight - 404) >> 1);
    mScreens[name] = std::move(screen);
}

std::shared_ptr<UIScreen> UIController::getScreen(const std::string& name) const {
    const auto it = mScreens.find(name);
    return it == mScreens.end() ? nullptr : it->second;
}

void UIController::showScreen(const std::string& screenName) {
    // A copy: the name may be one of the controller's own fields.
    const std::string name = screenName;
    // An empty current name means the controller is detached, so the overlay goes in first, below
    // any screen.
    if (mCurrentScreen.empty()) {
        addChild(mOverlay);
        mParent->addChild(shared_from_this());
    } else if (auto current = getScreen(mCurrentScreen)) {
        current->hide();
        removeChild(current.get());
    }
    auto screen = getScreen(name);
    if (!screen)
        throw platform::Error("UIController.showScreen(): Screen \"" + name + "\" not registered.");
    // On the very first show the last name becomes empty, which showLastScreen rejects.
    mLastScreen = mCurrentScreen;
    mCurrentScreen = name;
    addChild(screen);
    screen->show();
}

void UIController::showLastScreen() {
    if (mLastScreen.empty())
        throw platform::Error("UIController.showLastScreen(): Last screen undefined.");
    showScreen(mLastScreen);
}

void UIController::hide() {
    if (mCurrentScreen.empty()) return;
    if (auto current = getScreen(mCurrentScreen)) removeChild(current.get());
    removeChild(mOverlay.get());
    removeFromParent();
    // Kept so showLastScreen reopens the screen that was just hidden.
    mLastScreen = mCurrentScreen;
    mCurrentScreen.clear();
}

}  // namespace ui
