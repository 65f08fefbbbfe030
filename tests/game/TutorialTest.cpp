/*
 * Tests the in-game tutorial's message sequence, its timing, and how it saves its option. The
 * fixture hangs a Tutorial under a sprite on the HUD test's stage and points file storage at a
 * temporary directory. It also turns the "tutorial" option on. Each test then drives two clocks:
 * sessionTime ticks the session juggler, which runs the delays, and engineTime ticks the engine's
 * juggler, which runs the fades. Game events (proceed, thrustEvent, crystalEvent, refuelEvent) are
 * fed in between, and what is shown is polled through shown() and text(). The ConfigOptions
 * singleton and the storage directory are process-wide, so TearDown must undo what SetUp changed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/text/TextField.h"
#include "engine/scene/display/Sprite.h"
#include "foundation/utils/ConfigOptions.h"
#include "game/Tutorial.h"
#include "platform/Files.h"
#include "tests/game/HudFixture.h"

namespace {

using delvaroon::Tutorial;

class TutorialTest : public hudtest::HudTest {
protected:
    // Returns early when the base setup already failed, so no tutorial is built on a broken stage.
    // Storage is redirected before anything can save, so the option written at the end of the
    // sequence lands in the temp directory.
    void SetUp() override {
        hudtest::HudTest::SetUp();
        if (HasFatalFailure()) return;
        mSavedStorage = platform::Files::storageDirectory();
        platform::Files::setStorageDirectory(mStorage.path());
        kel::utils::ConfigOptions::instance().setOptionBoolean("tutorial", true);
        mParent = std::make_shared<engine::display::Sprite>();
        stage().addChild(mParent);
        // The tutorial receives both jugglers. The tests below show that delays count only session
        // time and fades count only engine time.
        mTutorial = std::make_shared<Tutorial>(assets(), mSessionJuggler, engineJuggler(), *mParent,
                                               WIDTH, HEIGHT);
    }
    // The tutorial is stopped before it is released so that any pending session timer is
    // cancelled. Storage is restored only after that, in case stopping writes anything.
    void TearDown() override {
        if (mTutorial) mTutorial->stop();
        mTutorial.reset();
        if (mParent) mParent->removeFromParent();
        mParent.reset();
        platform::Files::setStorageDirectory(mSavedStorage);
        hudtest::HudTest::TearDown();
    }

    // A message counts as shown only while the tutorial is both attached under mParent and reports
    // showing. A tutorial that is fading out or detached does not count.
    bool shown() const { return mTutorial->parent() == mParent.get() && mTutorial->isShowing(); }
    std::string text() const { return shown() ? mTutorial->text()->text() : std::string(); }
    // Session time until the next message shows (at most `limit` seconds);
    // answers the seconds it took, or -1.
    double untilShown(double limit = 30) {
        // Steps in 1/60 s frames, up to limit × 60 of them (1800 for the default 30 s). The answer
        // is therefore off by at most one frame, which is why the tests allow a tolerance of
        // 1.5/60.
        for (int i = 1; i <= limit * 60; ++i) {
            sessionTime(1.0 / 60);
            if (shown()) return i / 60.0;
        }
        return -1;
    }
    // Session time until the shown message leaves; -1 if it stays `limit` seconds.
    double untilHidden(double limit = 30) {
        for (int i = 1; i <= limit * 60; ++i) {
            sessionTime(1.0 / 60);
            // Unlike untilShown, this checks only isShowing, so a message that has left but is
            // still fading counts as hidden.
            if (!mTutorial->isShowing()) return i / 60.0;
        }
        return -1;
    }
    bool optionOn() { return kel::utils::ConfigOptions::instance().getOptionBoolean("tutorial"); }

    testsupport::TempDir mStorage;
    std::filesystem::path mSavedStorage;
    std::shared_ptr<engine::display::Sprite> mParent;
    std::shared_ptr<Tutorial> mTutorial;
};

TEST_F(TutorialTest, TheWholeSequenceWithItsTimingAndTheOptionSaved) {
    mTutorial->start();
    // With the option on, the first hint waits 3 s of session time.
    EXPECT_NEAR(untilShown(), 3.0, 1.5 / 60);
    EXPECT_EQ(text(), "TOUCH TO LAUNCH");
    // Alpha is still 0 because session ticks do not advance the fade, which runs on the engine's
    // juggler.
    EXPECT_EQ(mTutorial->alpha(), 0);
    engineTime(1.0);  // fades in on the engine's juggler
    EXPECT_DOUBLE_EQ(mTutorial->alpha(), 1.0);
    sessionTime(60);  // stays until the launch
    EXPECT_EQ(text(), "TOUCH TO LAUNCH");

    mTutorial->proceed();  // launched
    EXPECT_FALSE(mTutorial->isShowing());
    // proceed hides the launch hint at once, and the thrust hint follows 1 s later.
    EXPECT_NEAR(untilShown(), 1.0, 1.5 / 60);
    EXPECT_EQ(text(), "TOUCH AND HOLD\nTO THRUST");
    // Short bursts of thrust add up to 3 s.
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 30; ++i) mTutorial->thrustEvent(16);  // 0.48 s
        sessionTime(2.0);
        EXPECT_TRUE(shown());
    }
    for (int i = 0; i < 37; ++i) mTutorial->thrustEvent(16);  // 2.4 + 0.592 s
    EXPECT_TRUE(shown());
    // This 38th event brings the total to 2.4 + 0.608 = 3.008 s, the first total that reaches 3 s,
    // so the hint goes. The 2 s session gaps between bursts never reset the count.
    mTutorial->thrustEvent(16);
    EXPECT_FALSE(mTutorial->isShowing());

    EXPECT_NEAR(untilShown(), 1.0, 1.5 / 60);
    EXPECT_EQ(text(), "TILT TO STEER (YOU CAN INVERT THE DIRECTION IN THE OPTIONS MENU)");
    mTutorial->crystalEvent();  // only a crystal message reacts
    mTutorial->refuelEvent();
    EXPECT_TRUE(shown());
    // The steering hint is a timed message: it leaves on its own 7 s after showing.
    EXPECT_NEAR(untilHidden(), 7.0, 1.5 / 60);

    EXPECT_NEAR(untilShown(), 1.0, 1.5 / 60);
    EXPECT_EQ(text(), "COLLECT LUMINUM CRYSTALS TO TRADE FOR UPGRADES");
    // Neither 30 s of waiting nor a large thrust event clears the crystal hint; only crystalEvent
    // does.
    sessionTime(30);
    mTutorial->thrustEvent(5000);
    EXPECT_TRUE(shown());
    mTutorial->crystalEvent();

    EXPECT_NEAR(untilShown(), 4.0, 1.5 / 60);
    EXPECT_EQ(text(), "DON'T CRASH INTO THINGS, AND WATCH YOUR FUEL SUPPLY");
    EXPECT_NEAR(untilHidden(), 7.0, 1.5 / 60);

    EXPECT_NEAR(untilShown(), 3.0, 1.5 / 60);
    EXPECT_EQ(text(), "LAND ON A FUEL PAD TO REFUEL");
    mTutorial->refuelEvent();

    EXPECT_NEAR(untilShown(), 3.0, 1.5 / 60);
    EXPECT_EQ(text(), "IT'S 18 KILOMETERS TO THE SURFACE.\nCAN YOU MAKE IT?");
    // The option is still on while the final message shows. It is switched off and saved only when
    // that message leaves, 7 s later.
    EXPECT_TRUE(optionOn());
    EXPECT_NEAR(untilHidden(), 7.0, 1.5 / 60);
    EXPECT_FALSE(mTutorial->isShowing());
    EXPECT_FALSE(optionOn());
    EXPECT_EQ(mTutorial->currentMessage(), nullptr);
    EXPECT_EQ(untilShown(60), -1);

    // Saved: a fresh read of the file has it off.
    auto& options = kel::utils::ConfigOptions::instance();
    // The in-memory value is set back to true, so only a read from the file can turn it off again.
    // That proves the false value was written to storage.
    options.setOptionBoolean("tutorial", true);
    ASSERT_TRUE(options.readFromFile());
    EXPECT_FALSE(optionOn());

    // The next run shows only the launch hint, after 20 seconds.
    mTutorial->start();
    EXPECT_NEAR(untilShown(), 20.0, 1.5 / 60);
    EXPECT_EQ(text(), "TOUCH TO LAUNCH");
    mTutorial->proceed();
    EXPECT_EQ(untilShown(60), -1);
}

// Launching at 2 s, before the 3 s delay has run out, drops the launch hint entirely. The sequence
// moves straight to the thrust hint, 1 s after proceed.
TEST_F(TutorialTest, LaunchingBeforeTheFirstMessageCancelsIt) {
    mTutorial->start();
    sessionTime(2.0);
    mTutorial->proceed();
    EXPECT_NEAR(untilShown(), 1.0, 1.5 / 60);
    EXPECT_EQ(text(), "TOUCH AND HOLD\nTO THRUST");
}

TEST_F(TutorialTest, PausedGameHoldsTheDelay) {
    mTutorial->start();
    // Ten seconds of engine time alone leave the full 3 s session delay still pending.
    engineTime(10.0);  // only the session juggler counts
    EXPECT_FALSE(mTutorial->isShowing());
    EXPECT_NEAR(untilShown(), 3.0, 1.5 / 60);
}

TEST_F(TutorialTest, StopRemovesAtOnceAndCancelsWhatIsPending) {
    mTutorial->start();
    untilShown();
    mTutorial->proceed();
    // Each proceed advances past the current message; after the second one the steering hint is
    // the one pending.
    untilShown();
    mTutorial->proceed();
    untilShown();       // the TIMER message "TILT TO STEER"
    mTutorial->stop();  // the ship exploded
    EXPECT_FALSE(mTutorial->isShowing());
    EXPECT_EQ(mTutorial->parent(), nullptr);
    // The 20 s limit is longer than both the 1 s delay and the 7 s display of the cancelled
    // message, so nothing can still be waiting.
    EXPECT_EQ(untilShown(20), -1);  // its timer is cancelled too

    mTutorial->start();  // a new run starts from the first message
    EXPECT_NEAR(untilShown(), 3.0, 1.5 / 60);
    EXPECT_EQ(text(), "TOUCH TO LAUNCH");
}

TEST_F(TutorialTest, WithTheOptionOffOnlyTheLaunchHintAfter20Seconds) {
    kel::utils::ConfigOptions::instance().setOptionBoolean("tutorial", false);
    mTutorial->start();
    EXPECT_NEAR(untilShown(), 20.0, 1.5 / 60);
    EXPECT_EQ(text(), "TOUCH TO LAUNCH");
    mTutorial->proceed();
    // 0.2 s of engine time is twice the 0.1 s fade-out, enough for the tutorial to detach.
    engineTime(0.2);
    EXPECT_EQ(mTutorial->parent(), nullptr);  // faded out in 0.1 s
    EXPECT_EQ(untilShown(60), -1);
    EXPECT_FALSE(optionOn());
}

TEST_F(TutorialTest, Screenshot) {
    mTutorial->start();
    untilShown();
    mTutorial->proceed();
    untilShown();
    // One second of engine time completes the fade-in, so the thrust hint is captured at full
    // alpha.
    engineTime(1.0);
    uitest::UiTest::saveScreenshot(renderFrame(), "tutorial");
}

}  // namespace
