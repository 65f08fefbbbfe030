// The session drawn through OpenGL: a run in flight with its pause button,
// and the pause menu dimming it. The frames are written beside the tests
// (session_run.png, session_paused.png) for a look.

#include "engine/widgets/Button.h"
#include "platform/Png.h"
#include "tests/game/SessionFixture.h"

namespace sessiontest {
namespace {

using rendertest::pixel;

class SessionDrawTest : public SessionTest {
protected:
    void SetUp() override { SetUpSession(320, 480, true); }
    platform::RgbaImage draw(const char* name) {
        mNative.requestCapture();
        mEngine->render();
        auto image = mNative.capture();
        platform::savePng(testsupport::binaryDir() / name, image);
        return image;
    }
    static double brightness(const platform::RgbaImage& image) {
        double sum = 0;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4)
            sum += image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2];
        return sum / (image.pixels.size() / 4 * 3);
    }
};

TEST_F(SessionDrawTest, ARunShowsThePauseButtonAndThePauseMenuDimsIt) {
    platform::Clock::resetManual(1000);
    mGame->initGame(4458739);
    for (int i = 0; i < 60; ++i) frame(16);  // the camera glides up to the ship
    draw("session_waiting.png");
    touch("began");
    for (int i = 0; i < 50; ++i) frame(16);
    const auto running = draw("session_run.png");
    mGame->pauseButton().visible(false);
    const auto hidden = draw("session_nobutton.png");
    mGame->pauseButton().visible(true);
    ASSERT_EQ(running.width, 320);
    int changed = 0;  // the pause button's corner, 48 x 48
    for (int y = 4; y < 44; y += 4)
        for (int x = 276; x < 316; x += 4)
            if (!rendertest::near(pixel(running, x, y), pixel(hidden, x, y), 24)) ++changed;
    EXPECT_GT(changed, 10) << "the pause button is drawn";

    touch("ended");
    mGame->showPauseMenu();
    frame(16);
    const auto paused = draw("session_paused.png");
    EXPECT_LT(brightness(paused), brightness(running) * 0.6) << "the menu dims the run";
}

}  // namespace
}  // namespace sessiontest
