#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/utils/CustomTransitions.h"
#include "tests/components/UiFixture.h"

namespace hudtest {

// The game's 320 × 480 stage with the atlases, the fonts the root makes
// ("cpix9_18"), the ending picture and the custom easing functions, plus a
// session juggler that the test advances by hand (standing still is a
// paused game). engineFrame advances the engine's own juggler.
class HudTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        if (HasFatalFailure()) return;
        double progress = 0;
        mAssets->enqueue("assets/ending.png");
        mAssets->loadQueue([&](double p) { progress = p; });
        ASSERT_TRUE(pumpUntil([&] { return progress == 1.0; }));
        auto base = engine::text::TextField::getBitmapFont("cpix9");
        // The queue let go of the font's XML: read it again.
        pugi::xml_document xml;
        ASSERT_TRUE(base);
        ASSERT_TRUE(xml.load_file((testsupport::binaryDir() / "assets/fonts/cpix9.fnt").c_str()));
        auto font =
            std::make_shared<engine::text::BitmapFont>(base->texture(), xml.document_element());
        font->lineHeight(18);
        engine::text::TextField::registerBitmapFont(font, std::string("cpix9_18"));
        kel::utils::CustomTransitions::registerTransitions();
        mSessionJuggler = std::make_shared<engine::animation::Juggler>();
    }

    void TearDown() override {
        mSessionJuggler.reset();
        uitest::UiTest::TearDown();
    }

    engine::animation::Juggler& engineJuggler() { return mEngine->juggler(); }
    // Advances the session juggler in steps of at most 1/60 s.
    void sessionTime(double seconds) {
        while (seconds > 1e-9) {
            const double step = std::min(seconds, 1.0 / 60);
            mSessionJuggler->advanceTime(step);
            seconds -= step;
        }
    }
    // Advances the engine's juggler (and the whole engine frame) likewise.
    void engineTime(double seconds, double step = 1.0 / 60) {
        while (seconds > 1e-9) {
            const double s = std::min(seconds, step);
            frame(s);
            seconds -= s;
        }
    }

    std::shared_ptr<engine::animation::Juggler> mSessionJuggler;
};

}  // namespace hudtest
