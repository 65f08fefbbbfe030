/*
 * Tests the screen controller with screens that write each build, show and hide into a shared
 * vector, so the exact order of life-cycle calls can be compared. The controller gets the root
 * sprite as its parent and is added to it only while a screen is shown; it puts a dimming overlay
 * under the current screen. Each test starts with six named screens registered. The tests cover
 * the remembered last screen, the errors for an unknown screen and a missing last screen, the
 * column layout on the stage, and the title and button helpers of the UIScreen base.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/Event.h"
#include "engine/widgets/Button.h"
#include "platform/Errors.h"
#include "platform/Function.h"
#include "platform/Trace.h"
#include "tests/components/UiFixture.h"
#include "ui/UIController.h"
#include "ui/UIScreen.h"

using platform::Function;
using ui::UIController;
using ui::UIScreen;

namespace {

// A screen that follows the shared life cycle and writes down what happens
// to it: content built once on the first "addedToStage", show and hide.
class LoggingScreen : public UIScreen {
public:
    // The log is held by reference and must outlive the screen; the fixture's log member does.
    LoggingScreen(engine::core::Engine& engine, engine::utils::AssetManager& assets,
                  std::string name, std::vector<std::string>& log)
        : UIScreen(engine, assets), mName(std::move(name)), mLog(log) {
        // The listener removes itself on its first call, so the content is built once even when
        // the screen is added to the stage again.
        mOnAdded = Function([this] {
            removeEventListener("addedToStage", mOnAdded);
            mLog.push_back(mName + ".build");
            showTitle(mName);
        });
        addEventListener("addedToStage", mOnAdded);
    }
    // Neither override calls the base, so the log is the only record; the base versions write
    // trace lines, as the last test shows.
    void show() override { mLog.push_back(mName + ".show"); }
    void hide() override { mLog.push_back(mName + ".hide"); }

private:
    std::string mName;
    std::vector<std::string>& mLog;
    // It is kept as a member so that the same Function can be handed to removeEventListener.
    Function mOnAdded;
};

class UIControllerTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure()) return;
        // The root is on the stage before the controller exists, so a shown screen is on the stage
        // and its addedToStage fires.
        stage().addChild(root);
        controller = std::make_shared<UIController>(*mEngine, *root);
        // Registering builds nothing; building waits for addedToStage, so the log stays empty
        // until a screen is shown.
        for (const char* name : {"menu", "options", "scores", "upgrades", "collection", "about"})
            controller->registerScreen(screen(name), name);
    }
    std::shared_ptr<LoggingScreen> screen(const std::string& name) {
        return std::make_shared<LoggingScreen>(*mEngine, assets(), name, log);
    }
    // Returns the message of a platform::Error, or "no error" if the call returned; other
    // exception types pass through.
    std::string message(const std::function<void()>& call) {
        try {
            call();
        } catch (const platform::Error& e) {
            return e.message();
        }
        return "no error";
    }

    std::shared_ptr<engine::display::Sprite> root = std::make_shared<engine::display::Sprite>();
    std::shared_ptr<UIController> controller;
    std::vector<std::string> log;
};

TEST_F(UIControllerTest, HiddenUntilAScreenIsShown) {
    EXPECT_EQ(controller->numChildren(), 0);
    EXPECT_EQ(controller->parent(), nullptr);
    // Hiding before any screen was shown leaves the controller without a parent and raises no
    // error.
    controller->hide();
    EXPECT_EQ(controller->parent(), nullptr);
    EXPECT_DOUBLE_EQ(controller->overlay()->width(), 320);
    EXPECT_DOUBLE_EQ(controller->overlay()->height(), 480);
    EXPECT_EQ(controller->overlay()->color(), 0x1D2123u);
    EXPECT_DOUBLE_EQ(controller->overlay()->alpha(), 0.65);

    controller->showScreen("menu");
    EXPECT_EQ(controller->parent(), root.get());
    // The overlay sits under the screen: child 0 is the overlay and child 1 the screen.
    ASSERT_EQ(controller->numChildren(), 2);
    EXPECT_EQ(controller->getChildAt(0), controller->overlay());
    EXPECT_EQ(controller->getChildAt(1), controller->getScreen("menu"));
    EXPECT_EQ(log, (std::vector<std::string>{"menu.build", "menu.show"}));
    // The first screen shown has no screen before it.
    EXPECT_EQ(controller->lastScreen(), "");

    // The current screen again: hidden and shown again, built only once.
    controller->showScreen("menu");
    // Showing the current screen again hides it and shows it, and it becomes its own last screen.
    EXPECT_EQ(log, (std::vector<std::string>{"menu.build", "menu.show", "menu.hide", "menu.show"}));
    EXPECT_EQ(controller->lastScreen(), "menu");
}

TEST_F(UIControllerTest, RemembersTheScreenBefore) {
    controller->showScreen("menu");
    controller->showScreen("options");
    controller->showScreen("about");
    // Going back swaps the pair: options is current again and about becomes last.
    controller->showLastScreen();
    EXPECT_EQ(controller->currentScreen(), "options");
    EXPECT_EQ(controller->lastScreen(), "about");
    // Index -1 is the top child, and only overlay plus one screen remain.
    EXPECT_EQ(controller->getChildAt(-1), controller->getScreen("options"));
    EXPECT_EQ(controller->numChildren(), 2);

    // Hiding does not call the screen's hide; back from a run, the menu has
    // no screen before it.
    controller->showScreen("scores");
    log.clear();
    // Hide detaches the controller and empties it without calling the screen's hide, moves the
    // current name to last, and clears current.
    controller->hide();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(controller->parent(), nullptr);
    EXPECT_EQ(controller->numChildren(), 0);
    EXPECT_EQ(controller->lastScreen(), "scores");
    EXPECT_EQ(controller->currentScreen(), "");
    controller->showScreen("menu");
    EXPECT_EQ(controller->lastScreen(), "");
    // The menu shown after hide has no last screen, so going back throws, and the menu stays
    // current.
    EXPECT_EQ(message([&] { controller->showLastScreen(); }),
              "UIController.showLastScreen(): Last screen undefined.");
    EXPECT_EQ(controller->currentScreen(), "menu");
}

TEST_F(UIControllerTest, UnknownScreenIsAnErrorAfterTheCurrentOneLeft) {
    controller->showScreen("menu");
    // The current screen is hidden before the lookup fails; currentScreen still names "menu"
    // although only the overlay is left.
    EXPECT_EQ(message([&] { controller->showScreen("shop"); }),
              "UIController.showScreen(): Screen \"shop\" not registered.");
    EXPECT_EQ(log.back(), "menu.hide");
    EXPECT_EQ(controller->currentScreen(), "menu");
    EXPECT_EQ(controller->lastScreen(), "");
    ASSERT_EQ(controller->numChildren(), 1);
    EXPECT_EQ(controller->getChildAt(0), controller->overlay());
}

TEST_F(UIControllerTest, ScreensStandInAColumnCentredOnTheStage) {
    // 480 points high: 38 below the top; 400: 2 above it.
    EXPECT_DOUBLE_EQ(controller->getScreen("menu")->y(), 38);
    // A screen's y is set when it is registered, so the menu keeps its 38 while a controller made
    // after the change places its screen at -2.
    stage().stageHeight(400);
    UIController low(*mEngine, *root);
    auto s = screen("x");
    low.registerScreen(s, "x");
    EXPECT_DOUBLE_EQ(s->y(), -2);
    // Registering also gives the screen a pointer back to its controller.
    EXPECT_EQ(s->controller(), &low);

    stage().stageWidth(320);
    // On a 320 wide stage, left 19 and right 301 lie 141 each side of the centre 160; bottom
    // follows the 400 stage height.
    EXPECT_EQ(s->left(), 19);
    EXPECT_EQ(s->center(), 160);
    EXPECT_EQ(s->right(), 301);
    EXPECT_EQ(s->bottom(), 400);
}

TEST_F(UIControllerTest, TitleAndButtons) {
    auto s = controller->getScreen("menu");
    s->showTitle("OPTIONS");
    auto atlas = assets().getTextureAtlas("delvaroon_ui");
    EXPECT_EQ(s->titleBox()->texture(), atlas->getTexture("titlebg"));
    // Centring 300 on the 320 wide stage gives (320 - 300) / 2 = 10.
    EXPECT_DOUBLE_EQ(s->titleBox()->x(), 10);  // the title image is 300 wide
    EXPECT_DOUBLE_EQ(s->titleText()->y(), 26);
    EXPECT_EQ(s->titleText()->color(), 0x00BAFFu);
    EXPECT_EQ(s->titleText()->fontName(), "cpix16");
    s->changeTitle("ABOUT");
    EXPECT_EQ(s->titleText()->text(), "ABOUT");
    // After changeTitle, the title text is still the screen's top child.
    EXPECT_EQ(s->getChildAt(-1), s->titleText());

    auto medium = s->createButton("btn_medium", "BACK", "cpix9");
    EXPECT_EQ(medium->downState(), atlas->getTexture("btn_medium_down"));
    EXPECT_EQ(medium->fontColor(), 0xE0E0E0u);
    EXPECT_EQ(medium->text(), "BACK");
    // createButton returns the button unparented; the caller must add it.
    EXPECT_EQ(medium->parent(), nullptr);
    // The optional fourth argument names the down texture; without it the medium button used its
    // own name plus "_down".
    auto huge = s->createButton("btn_huge_blue", "PLAY", "cpix16", "btn_huge_down");
    EXPECT_EQ(huge->downState(), atlas->getTexture("btn_huge_down"));

    // The local copy keeps the box alive, so after destroy the test can check that it is no longer
    // a child.
    auto box = s->titleBox();
    s->destroy();
    EXPECT_EQ(s->getChildIndex(box.get()), -1);
    EXPECT_EQ(s->titleBox(), nullptr);

    // The capture collects trace lines from here on, so only the plain screen's show and hide
    // appear.
    platform::TraceCapture trace;
    UIScreen plain(*mEngine, assets());
    plain.show();
    plain.hide();
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"UIScreen.show()", "UIScreen.hide()"}));
}

}  // namespace
