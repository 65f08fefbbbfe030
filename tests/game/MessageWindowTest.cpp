/*
 * Checks the message window, which shows captions in capitals, optionally with a picture, inside a
 * parent sprite. The window joins the parent only on showMessage and leaves when a fade-out ends
 * or on immediate removal. Fades run on the engine juggler, while display time counts down only
 * through update, in milliseconds. The fixture builds the window with the engine juggler and
 * disposes it before detaching its parent.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/text/TextField.h"
#include "engine/render/display/Image.h"
#include "engine/scene/display/Sprite.h"
#include "game/MessageWindow.h"
#include "tests/game/HudFixture.h"

namespace {

using delvaroon::MessageWindow;

class MessageWindowTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        if (HasFatalFailure()) return;
        mParent = std::make_shared<engine::display::Sprite>();
        stage().addChild(mParent);
        // The window gets the parent but is not added to it until a message is shown.
        mWindow = std::make_shared<MessageWindow>(assets(), engineJuggler(), *mParent, WIDTH);
    }
    void TearDown() override {
        if (mWindow) mWindow->dispose();
        mWindow.reset();
        if (mParent) mParent->removeFromParent();
        mParent.reset();
        hudtest::HudTest::TearDown();
    }
    bool inParent() const { return mWindow->parent() == mParent.get(); }

    std::shared_ptr<engine::display::Sprite> mParent;
    std::shared_ptr<MessageWindow> mWindow;
};

TEST_F(MessageWindowTest, LayoutAndCapitals) {
    EXPECT_EQ(mWindow->y(), 126);
    // The 280-wide text is centred on the stage: (320 - 280) / 2 = 20.
    EXPECT_EQ(mWindow->messageText()->x(), (WIDTH - 280) / 2);
    EXPECT_FALSE(inParent());
    mWindow->showMessage("Relic part found", 0);
    EXPECT_TRUE(inParent());
    // Text is upper-cased both in currentMessage and on screen.
    EXPECT_EQ(mWindow->currentMessage(), "RELIC PART FOUND");
    EXPECT_EQ(mWindow->messageText()->text(), "RELIC PART FOUND");
}

TEST_F(MessageWindowTest, FadesRunOnTheEngineJuggler) {
    mWindow->showMessage("hello", 0);
    // Each message starts transparent and fades in.
    EXPECT_EQ(mWindow->alpha(), 0);
    sessionTime(2.0);  // a paused game's juggler plays no part
    EXPECT_EQ(mWindow->alpha(), 0);
    // The fade-in takes about half a second: past half alpha at 0.25 s, full by 0.55 s.
    engineTime(0.25);
    EXPECT_GT(mWindow->alpha(), 0.5);  // "easeOut": more than half way at half time
    EXPECT_LT(mWindow->alpha(), 1.0);
    engineTime(0.3);
    EXPECT_DOUBLE_EQ(mWindow->alpha(), 1.0);

    // A message of time 0 stays however much time passes.
    for (int i = 0; i < 600; ++i) mWindow->update(16);
    engineTime(1.0);
    EXPECT_TRUE(inParent());
    EXPECT_EQ(mWindow->currentMessage(), "HELLO");

    mWindow->removeMessage();
    EXPECT_EQ(mWindow->currentMessage(), "");  // at once, while fading out
    EXPECT_TRUE(inParent());
    // The fade-out lasts between 0.9 and 1.1 s, and the window leaves the parent only when it
    // ends.
    engineTime(0.9);
    EXPECT_TRUE(inParent());
    EXPECT_GT(mWindow->alpha(), 0.0);
    engineTime(0.2);
    EXPECT_FALSE(inParent());
    EXPECT_EQ(mWindow->alpha(), 0);

    mWindow->removeMessage();  // nothing shown: nothing happens
    EXPECT_FALSE(inParent());
}

TEST_F(MessageWindowTest, DisplayTimeCountsOnlyThroughUpdate) {
    mWindow->showMessage("fuel low", 1000);
    engineTime(3.0);
    EXPECT_TRUE(mWindow->isShowing());
    mWindow->update(600);
    // Texts are compared after capitalisation, so this matches: the remaining 1000 - 600 = 400 ms
    // run on and the new 5000 is ignored.
    mWindow->showMessage("FUEL LOW", 5000);  // the same text: the timer runs on
    EXPECT_EQ(mWindow->displayTimer(), 400);
    mWindow->update(399);
    EXPECT_TRUE(mWindow->isShowing());
    // 399 ms leave 1 ms; this update brings it to 0 and the message stops showing.
    mWindow->update(1);
    EXPECT_FALSE(mWindow->isShowing());
    engineTime(1.1);
    EXPECT_FALSE(inParent());

    mWindow->showMessage("first", 1000);
    mWindow->update(900);
    mWindow->showMessage("second", 2000);  // another text: its own time
    EXPECT_EQ(mWindow->currentMessage(), "SECOND");
    // The new text gets its full 2000 ms, not the 100 ms left on the old one.
    EXPECT_EQ(mWindow->displayTimer(), 2000);
}

TEST_F(MessageWindowTest, ShowingDuringTheFadeOutFadesInAgain) {
    mWindow->showMessage("one", 0);
    engineTime(0.6);
    mWindow->removeMessage();
    engineTime(0.5);
    const double partway = mWindow->alpha();
    EXPECT_GT(partway, 0.0);
    mWindow->showMessage("two", 0);
    // Showing again resets alpha to 0 and starts a fresh fade-in.
    EXPECT_EQ(mWindow->alpha(), 0);
    engineTime(1.0);  // the old fade-out's completion never takes it away
    EXPECT_TRUE(inParent());
    EXPECT_DOUBLE_EQ(mWindow->alpha(), 1.0);

    // Passing true removes the window at once, with no fade.
    mWindow->removeMessage(true);
    EXPECT_FALSE(inParent());
    EXPECT_EQ(mWindow->currentMessage(), "");
}

TEST_F(MessageWindowTest, PictureFollowsTheLatestCall) {
    mWindow->showMessage("shield up", 0, "relic_image3");
    ASSERT_NE(mWindow->image(), nullptr);
    EXPECT_EQ(mWindow->image()->parent(), mWindow.get());
    EXPECT_EQ(mWindow->imageBackground()->parent(), mWindow.get());
    // The picture is centred across the window and sits at the plate's y.
    EXPECT_EQ(mWindow->image()->x(), WIDTH / 2);
    EXPECT_EQ(mWindow->image()->y(), mWindow->imageBackground()->y());
    EXPECT_LT(mWindow->imageBackground()->y(), 0);  // the plate stands on the top edge

    mWindow->showMessage("max shields", 0);
    // A call with no picture removes both image and plate, leaving a single child.
    EXPECT_EQ(mWindow->image(), nullptr);
    EXPECT_EQ(mWindow->imageBackground()->parent(), nullptr);
    EXPECT_EQ(mWindow->numChildren(), 1);
}

TEST_F(MessageWindowTest, Screenshot) {
    stage().color(0x202830);
    mWindow->showMessage("We found all 4 parts of\nthe lost compass!", 0, "relic_image7");
    engineTime(0.6);
    // The frame is saved once the 0.6 s has covered the fade-in.
    uitest::UiTest::saveScreenshot(renderFrame(), "message_window");
}

}  // namespace
