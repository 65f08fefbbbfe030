/*
 * Drives the ending scene frame by frame and checks its timed story: the ship's flight with
 * captions, the credits crawl, a darkening that fires one "complete" event, and the skip and share
 * controls. The fixture fixes the random source at 0.5 so every run plays alike, builds the scene
 * on the stage and takes it down between cases. runUntil is the only clock: it advances whole
 * frames until a condition holds or a limit passes and answers the seconds used, which cases
 * compare with expected durations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/text/TextField.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/widgets/Button.h"
#include "game/EndingScene.h"
#include "game/SocialShare.h"
#include "platform/Png.h"
#include "platform/Random.h"
#include "tests/game/HudFixture.h"

namespace {

using delvaroon::EndingScene;

// Sharing as a device that supports it: every request is kept.
class RecordingShare : public delvaroon::SocialShare {
public:
    // supported decides what isSupported answers; share only records the service, the message and
    // whether an image came along.
    bool isSupported() const override { return supported; }
    void share(const std::string& service, const std::string& message,
               std::shared_ptr<const platform::RgbaImage> image) override {
        requests.push_back({service, message, image != nullptr});
    }
    struct Request {
        std::string service, message;
        bool withImage;
    };
    bool supported = true;
    std::vector<Request> requests;
};

class EndingSceneTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        hudtest::HudTest::SetUp();
        if (HasFatalFailure()) return;
        // Any random choice the scene makes reads 0.5, so positions and timings repeat between
        // runs.
        platform::setMathRandomSource([] { return 0.5; });
    }
    void TearDown() override {
        // The scene is detached before dispose; cases that dispose it themselves reset mScene so
        // this is skipped.
        if (mScene) {
            mScene->removeFromParent();
            mScene->dispose();
        }
        mScene.reset();
        // nullptr restores the default source for later tests.
        platform::setMathRandomSource(nullptr);
        hudtest::HudTest::TearDown();
    }

    void makeScene(double contentScale = 1.0, delvaroon::SocialShare* share = nullptr) {
        mScene = std::make_shared<EndingScene>(assets(), engineJuggler(), WIDTH, HEIGHT,
                                               contentScale, share);
        stage().addChild(mScene);
        // Counting "complete" events lets cases prove the scene finishes exactly once.
        mScene->addEventListener("complete", platform::Function([this] { ++mCompletes; }));
    }
    // Runs engine frames of `step` seconds until done() or the limit;
    // answers the seconds that passed.
    double runUntil(const std::function<bool()>& done, double limit, double step = 1.0 / 60) {
        double t = 0;
        // The condition is checked before each frame, so one already true costs no time, and t may
        // pass the limit by up to one step.
        while (!done() && t < limit) {
            frame(step);
            t += step;
        }
        return t;
    }
    double flightTime(double step) {
        return runUntil([this] { return !mScene->animationPlaying(); }, 300, step);
    }

    std::shared_ptr<EndingScene> mScene;
    int mCompletes = 0;
};

TEST_F(EndingSceneTest, MarksShowTheLinesAndTheFlightEndsInTheCrawl) {
    makeScene();
    // The overlay is the last child, drawn on top, and starts opaque so the scene opens dark.
    EXPECT_EQ(mScene->numChildren(), 6);
    EXPECT_EQ(mScene->getChildAt(-1).get(), mScene->overlay().get());
    EXPECT_DOUBLE_EQ(mScene->overlay()->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(mScene->shipPosition().y(), EndingScene::SHIP_START_Y);

    runUntil([] { return false; }, 2.0);
    EXPECT_NEAR(mScene->shipSpeed(), 50, 1e-6);  // 250 → 50 in 2 s
    // At the average of 250 and 50, 150 points per second, the ship covers about 300 points in 2
    // s.
    EXPECT_NEAR(mScene->shipPosition().y(), -130 + 300, 2.0);
    EXPECT_LT(mScene->overlay()->alpha(), 0.01);

    // Each line, as it stands fully shown, with the mark that showed it.
    std::vector<std::pair<int, std::string>> lines;
    std::string font;
    // A line counts only at full alpha and when it differs from the last one recorded, so fades
    // and repeated frames add nothing; mark 5 shows no line.
    runUntil(
        [&] {
            auto text = mScene->text();
            if (text->alpha() == 1.0 && !text->text().empty() &&
                (lines.empty() || lines.back().second != text->text())) {
                lines.emplace_back(mScene->animationStep(), text->text());
                font = text->fontName();
            }
            return mScene->animationStep() == 7;
        },
        120);
    const std::vector<std::pair<int, std::string>> expected{{1, "WE MADE IT\nTO THE SURFACE"},
                                                            {2, "CONGRATULATIONS"},
                                                            {3, "YOU HAVE COMPLETED\nDELVAROON"},
                                                            {4, "NOW WE ARE HEADING INTO SPACE"},
                                                            {6, "THE END"}};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(font, "cpix16");
    EXPECT_NEAR(mScene->shipPosition().y(), 2290, 1.0);

    // After the last mark the ship accelerates (550 points per second², up to
    // 600) and leaves the screen; the flight ends with it.
    const double speed = mScene->shipSpeed();
    flightTime(1.0 / 60);
    ASSERT_FALSE(mScene->animationPlaying());
    // A gain of more than 100 points per second shows the acceleration ran, and SPEED_MAX caps it.
    EXPECT_GT(mScene->shipSpeed(), speed + 100);
    EXPECT_LE(mScene->shipSpeed(), EndingScene::SPEED_MAX);
    EXPECT_LT(mScene->ship()->y(), -80);
    EXPECT_EQ(mScene->crawl()->parent(), mScene.get());
    EXPECT_EQ(mScene->logo()->parent(), mScene.get());
    EXPECT_EQ(mScene->thanks()->parent(), mScene.get());
    // With no SocialShare given to makeScene, shareButton stays null.
    EXPECT_EQ(mScene->shareButton(), nullptr);  // no sharing on this device

    // The credits crawl for 45 s, then the scene darkens and completes.
    const double crawl = runUntil([this] { return mCompletes > 0; }, 60);
    // 45 s of crawl plus about 1 s of darkening before "complete".
    EXPECT_NEAR(crawl, 46.0, 0.1);
    EXPECT_EQ(mCompletes, 1);
    // The closing overlay is a translucent dark colour, put back on top so it covers the crawl.
    EXPECT_EQ(mScene->overlay()->color(), 0x1D2123u);
    EXPECT_NEAR(mScene->overlay()->alpha(), 0.65, 1e-9);
    EXPECT_EQ(mScene->overlay()->y(), 0);
    EXPECT_EQ(mScene->getChildAt(-1).get(), mScene->overlay().get());
    EXPECT_GE(mScene->thanks()->y(), HEIGHT / 2 - 20);

    const double shipY = mScene->shipPosition().y();
    runUntil([] { return false; }, 2.0);  // stopped: nothing moves any more
    EXPECT_EQ(mScene->shipPosition().y(), shipY);
    EXPECT_EQ(mCompletes, 1);

    // overlay() still answers the detached object afterwards.
    mScene->removeOverlay();
    EXPECT_EQ(mScene->overlay()->parent(), nullptr);
}

TEST_F(EndingSceneTest, TheFilmLastsAsLongAtAnyFrameRate) {
    std::vector<double> times;
    // Each frame rate gets a fresh scene; flight times within half a second of each other show
    // motion follows elapsed seconds, not frame counts.
    for (double step : {1.0 / 30, 1.0 / 60, 1.0 / 120}) {
        makeScene();
        times.push_back(flightTime(step));
        mScene->removeFromParent();
        mScene->dispose();
        mScene.reset();
    }
    EXPECT_GT(times[1], 40);
    EXPECT_NEAR(times[0], times[1], 0.5);
    EXPECT_NEAR(times[2], times[1], 0.5);
}

TEST_F(EndingSceneTest, TheShipIsDrawnAtHalfSizeBelowHdOnly) {
    struct Case {
        double contentScale;
        double scale;
        double pivotX;
    };
    for (const Case& c :
         {Case{1.0, 0.5, 36}, Case{1.25, 0.5, 36}, Case{1.5, 1.0, 18}, Case{2.0, 1.0, 18}}) {
        SCOPED_TRACE(c.contentScale);
        makeScene(c.contentScale);
        EXPECT_EQ(mScene->shipImage()->scaleX(), c.scale);
        EXPECT_EQ(mScene->shipImage()->scaleY(), c.scale);
        EXPECT_EQ(mScene->shipImage()->pivotX(), c.pivotX);
        mScene->removeFromParent();
        mScene->dispose();
        mScene.reset();
    }
}

TEST_F(EndingSceneTest, TouchesShowSkipOnlyDuringTheCrawlAndSkipCompletesOnce) {
    RecordingShare share;
    makeScene(1.0, &share);
    runUntil([] { return false; }, 5.0);
    tap(160, 100);  // during the flight: nothing
    EXPECT_EQ(mScene->skipButton()->parent(), nullptr);
    EXPECT_EQ(mScene->shareButton()->parent(), nullptr);

    // Once the flight ends the share button appears, since RecordingShare reports itself
    // supported.
    flightTime(1.0 / 60);
    EXPECT_EQ(mScene->shareButton()->parent(), mScene.get());
    tap(160, 100);
    auto skip = mScene->skipButton();
    EXPECT_EQ(skip->parent(), mScene.get());
    runUntil([] { return false; }, 2.0);
    tap(160, 100);  // a second touch does not restart the fade
    runUntil([] { return false; }, 1.1);
    // From the first tap the button is fading by 3.1 s and gone by 3.3 s; had the tap at 2 s
    // restarted the fade, it would still be attached at 3.3 s.
    EXPECT_LT(skip->alpha(), 1.0);
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(skip->parent(), nullptr);

    // Share, then SKIP.
    tap(30, HEIGHT - 28);
    // The tap at the bottom left lands on the share button and makes exactly one request, naming
    // the service and the message with the game's web address.
    ASSERT_EQ(share.requests.size(), 1u);
    EXPECT_EQ(share.requests[0].service, "Twitter");
    EXPECT_EQ(share.requests[0].message,
              std::string("Awesome! I just completed #Delvaroon!\n") + delvaroon::GAME_WEB_ADDRESS);

    tap(160, 100);
    // Tapping the middle of SKIP ends the crawl early: both buttons go at once and the scene
    // completes about 1 s later.
    const double skipCentre = skip->y() + skip->height() / 2;
    tap(160, skipCentre);
    EXPECT_EQ(skip->parent(), nullptr);
    EXPECT_EQ(mScene->shareButton()->parent(), nullptr);
    tap(160, 100);  // touches after SKIP show nothing
    EXPECT_EQ(skip->parent(), nullptr);
    const double closing = runUntil([this] { return mCompletes > 0; }, 5);
    EXPECT_NEAR(closing, 1.0, 0.1);
    runUntil([] { return false; }, 60);  // the crawl's end cannot close it again
    EXPECT_EQ(mCompletes, 1);
}

TEST_F(EndingSceneTest, Screenshots) {
    makeScene();
    // Frames are saved when a caption stands fully shown, 15 s into the crawl, and after
    // completion.
    runUntil([this] { return !mScene->text()->text().empty() && mScene->text()->alpha() == 1; },
             60);
    uitest::UiTest::saveScreenshot(renderFrame(), "ending_flight");
    runUntil([this] { return !mScene->animationPlaying(); }, 120);
    runUntil([] { return false; }, 15);
    uitest::UiTest::saveScreenshot(renderFrame(), "ending_crawl");
    runUntil([this] { return mCompletes > 0; }, 60);
    uitest::UiTest::saveScreenshot(renderFrame(), "ending_done");
}

}  // namespace
