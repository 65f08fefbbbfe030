/*
 * Tests the Maestro sound director singleton and the SoundCollection groups that play through it.
 * Sounds load asynchronously, finish when the platform timers run, and are named after their file
 * without folder or extension unless a name is given. Each MaestroTest opens the mixer, points the
 * director's juggler source at a juggler the fixture owns so fades move only when the test
 * advances it, and loads three effects and one music track; TearDown undoes all of this.
 * Positional play takes volume and pan from the sound's offset to a camera, and fades ease out
 * over their duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundCollection.h"
#include "foundation/core/SoundObject.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/media/SoundChannel.h"
#include "platform/media/SoundMixer.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/support/TestSupport.h"

using kel::core::Camera;
using kel::core::Maestro;
using kel::core::SoundCollection;
using kel::core::SoundObject;

namespace {

// The director with three effects and one music file, all real sounds on the
// mixer's dummy driver, and a juggler of the test's own standing in for the
// engine's default juggler.
class MaestroTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::SoundMixer::open());
        // Fades register the director on whichever juggler this source returns, so the test
        // controls their timing.
        Maestro::setJugglerSource([this] { return &mJuggler; });
        for (const char* name : {"laser1", "laser2", "cavern_ambience"})
            testsupport::writeToneWav(file(name), 80);
        // As start-up names them: relative to the installation directory.
        platform::Files::setApplicationDirectory(mDir.path());
        std::filesystem::create_directories(mDir.path() / "assets" / "soundfx");
        testsupport::writeToneWav(mDir.path() / "assets" / "soundfx" / "laser3.wav", 80);
        mMaestro.loadSound(file("laser1"));
        mMaestro.loadSound(file("laser2"));
        // A path relative to the application directory loads too, named "laser3".
        mMaestro.loadSound(std::string("assets/soundfx/laser3") + Maestro::SOUND_EXTENSION);
        mMaestro.loadSound(file("cavern_ambience"), "music");
        // The loads complete only when the platform timers run.
        platform::runDueTimers();
        ASSERT_TRUE(mMaestro.loadComplete());
    }
    void TearDown() override {
        // The director is process-wide, so its sounds, faders and volumes are cleared before the
        // next test.
        mMaestro.clearForTesting();
        Maestro::setJugglerSource(nullptr);
        // The collection's random source is static, and resetting it keeps one test's draws out of
        // the next.
        SoundCollection::setRandom(nullptr);
    }

    std::string file(const std::string& name) const {
        return (mDir.path() / (name + Maestro::SOUND_EXTENSION)).string();
    }
    std::shared_ptr<SoundObject> sound(const std::string& name) const {
        return mMaestro.getSound(name);
    }
    // Which sound the call started, or none; stops everything first so each
    // start shows as a fresh current channel.
    std::optional<std::string> started(const std::function<void()>& call) {
        // Because everything is stopped first, any channel found afterwards was opened by this
        // call.
        mMaestro.stopAllSounds();
        call();
        for (const char* name : {"laser1", "laser2", "laser3", "music"})
            if (sound(name)->channel()) return name;
        return std::nullopt;
    }
    std::vector<std::string> playMany(SoundCollection& group, int times) {
        std::vector<std::string> order;
        // value() throws if a play started nothing, which fails the test.
        for (int i = 0; i < times; ++i) order.push_back(started([&] { group.play(); }).value());
        return order;
    }

    testsupport::TempDir mDir;
    engine::animation::Juggler mJuggler;
    Maestro& mMaestro = Maestro::getInstance();
};

// Returns the message of the platform error the call throws, or an empty string if it throws none.
template <class F>
std::string errorOf(F call) {
    try {
        call();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return "";
}

}  // namespace

TEST_F(MaestroTest, LoadsByNameAndReportsUnknownNames) {
    EXPECT_EQ(sound("laser2")->name(), "laser2");
    EXPECT_TRUE(sound("music"));
    EXPECT_EQ(mMaestro.loadProgress(), 1.0);

    platform::TraceCapture trace;
    // getSound only traces and returns null, while the play and stop calls below throw instead.
    EXPECT_EQ(mMaestro.getSound("nope"), nullptr);
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"Masestro.getSound(): Sound \"nope\" not found!"});
    EXPECT_EQ(errorOf([&] { mMaestro.playSound("nope"); }),
              "Maestro.playSound(): No sound with name='nope'");
    EXPECT_EQ(errorOf([&] { mMaestro.playMusic("nope"); }),
              "Maestro.playMusic(): No sound with name='nope'");
    EXPECT_EQ(errorOf([&] { mMaestro.stopSound("nope"); }),
              "Maestro.stopSound(): No sound with name='nope'");

    // fadeIn, fadeOut and killFade only trace.
    trace.clear();
    mMaestro.fadeOut("nope", 1.0);
    mMaestro.fadeIn("nope", 1.0);
    mMaestro.killFade("nope");
    EXPECT_EQ(trace.lines().size(), 3u);
    // No fader was created for the unknown name.
    EXPECT_EQ(mMaestro.activeFaders(), 0);
}

TEST_F(MaestroTest, LoadProgressCountsFailuresAsFinishedAndNamesThem) {
    const std::string missing = (mDir.path() / "missing.wav").string();
    platform::TraceCapture trace;
    // The same file again under a second name is a separate load.
    mMaestro.loadSound(file("laser1"), "again");
    mMaestro.loadSound(missing);
    // Two loads are still pending, so progress is below 1.
    EXPECT_LT(mMaestro.loadProgress(), 1.0);
    EXPECT_FALSE(mMaestro.loadComplete());
    platform::runDueTimers();

    EXPECT_TRUE(mMaestro.loadComplete());
    const auto errors = mMaestro.loadErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The error begins with the failed path followed by ": ".
    EXPECT_EQ(errors[0].rfind(missing + ": ", 0), 0u) << errors[0];
    EXPECT_TRUE(trace.contains(missing));
    // A failed sound still has a name; playing it starts nothing.
    EXPECT_NO_THROW(mMaestro.playSound("missing"));
    EXPECT_EQ(sound("missing")->channel(), nullptr);
}

TEST_F(MaestroTest, PositionalEffectsFallOffAndPan) {
    // The camera sits at (1000, −2000), and each case gives the sound's offset from it.
    Camera camera(1000.0, -2000.0);
    struct Case {
        double dx, dy;
        std::optional<double> volume, pan;
    };
    // Volume falls linearly to 0 at 540 units, 1 − distance ÷ 540, and pan is dx ÷ 270 held to
    // [−1, 1]. For dx = 270 that gives volume 0.5 and pan 1. For (−324, 432) the distance is
    // √(104976 + 186624) = 540, so volume is 0 and pan −1.2 is held at −1.
    const Case cases[] = {
        {270.0, 0.0, 0.5, 1.0},
        {-135.0, 0.0, 0.75, -0.5},
        {0.0, -540.0, 0.0, 0.0},                 // at the edge: started, silent
        {0.0, 540.01, std::nullopt, {}},         // beyond it: nothing starts
        {400.0, 0.0, 1.0 - 400.0 / 540.0, 1.0},  // pan held at full right
        {-324.0, 432.0, 0.0, -1.0},              // 540 away, far left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        const auto who = started([&] {
            mMaestro.playSoundAtPositionXY("laser1", 1000.0 + c.dx, -2000.0 + c.dy, 1.0, &camera);
        });
        ASSERT_EQ(who.has_value(), c.volume.has_value());
        if (!who) continue;
        EXPECT_NEAR(sound("laser1")->volume(), *c.volume, 1e-12);
        EXPECT_DOUBLE_EQ(sound("laser1")->pan(), *c.pan);
        // The pan reaches the playing channel's transform as well as the sound.
        EXPECT_DOUBLE_EQ(sound("laser1")->channel()->soundTransform().pan, *c.pan);
    }

    // Without a camera the position is the offset; the volume scales too.
    started(
        [&] { mMaestro.playSoundAtPosition("laser2", kel::utils::Vector2D(-135.0, 0.0), 0.8); });
    // An offset of 135 gives volume 0.75, scaled by 0.8 to 0.6.
    EXPECT_DOUBLE_EQ(sound("laser2")->volume(), 0.6);
}

TEST_F(MaestroTest, MasterVolumesAreLimitedAndFollowTheCategory) {
    mMaestro.playMusic("music", 0.5);
    mMaestro.playSound("laser1", 0.5);

    mMaestro.setSfxVolume(1.5);
    EXPECT_EQ(mMaestro.sfxVolume(), 1.0);
    mMaestro.setSfxVolume(-0.2);
    EXPECT_EQ(mMaestro.sfxVolume(), 0.0);
    // An effect's channel volume is its own volume times the effect master, which was clamped to 0
    // here.
    EXPECT_EQ(sound("laser1")->channel()->soundTransform().volume, 0.0);
    EXPECT_EQ(sound("laser2")->soundTransform().volume, 0.0);  // never played: still an effect
    // Music has its own master, still 1, so it keeps its 0.5.
    EXPECT_DOUBLE_EQ(sound("music")->channel()->soundTransform().volume, 0.5);

    mMaestro.setMusicVolume(0.4);
    EXPECT_EQ(mMaestro.musicVolume(), 0.4);
    // 0.5 × 0.4 = 0.2.
    EXPECT_DOUBLE_EQ(sound("music")->channel()->soundTransform().volume, 0.2);
    EXPECT_EQ(sound("laser1")->soundTransform().volume, 0.0);
    mMaestro.setMusicVolume(7.0);
    EXPECT_EQ(mMaestro.musicVolume(), 1.0);
}

TEST_F(MaestroTest, MusicLoopsWithoutRestartAndSurvivesStoppingEffects) {
    mMaestro.playMusic("music", 0.3);
    const auto music = sound("music");
    const auto channel = music->channel();
    ASSERT_TRUE(channel);
    // Music loops 2147483647 times, the largest 32-bit signed integer.
    EXPECT_EQ(music->loops(), 2147483647);
    EXPECT_FALSE(music->allowMultiple());

    mMaestro.fadeOut("music", 2.0);
    mMaestro.playMusic("music", 0.9);
    // Playing music that is already playing keeps its channel, opens no older one and cancels the
    // fade, applying the new volume at once.
    EXPECT_EQ(music->channel(), channel);
    EXPECT_EQ(music->olderChannelCount(), 0u);
    EXPECT_FALSE(music->fader().isActive());
    EXPECT_DOUBLE_EQ(channel->soundTransform().volume, 0.9);

    mMaestro.playSound("laser1");
    // Passing false stops the effects but leaves the music playing.
    mMaestro.stopAllSounds(false);
    EXPECT_FALSE(sound("laser1")->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(channel->isPlaying());
    mMaestro.stopAllSounds();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(channel->isPlaying());

    mMaestro.muteAllSounds();
    mMaestro.unmuteAllSounds();
    // Unmuting restores the volume that was set before the mute.
    EXPECT_EQ(music->volume(), 0.9);
    EXPECT_FALSE(music->isMuted());
}

TEST_F(MaestroTest, FadesRunOnTheJugglerAndLeaveItWhenDone) {
    mMaestro.fadeIn("laser1", 1.0);  // not playing: left alone
    EXPECT_EQ(mMaestro.activeFaders(), 0);
    EXPECT_FALSE(mJuggler.contains(&mMaestro));

    mMaestro.playSound("laser1", 1.0, 0.0, true);
    // A 4 s fade starts, and one second of it passes below.
    mMaestro.fadeOut("laser1", 4.0);
    mJuggler.advanceTime(1.0);
    mMaestro.fadeOut("laser1", 2.0);  // restarts the one fader from the current volume
    EXPECT_EQ(mMaestro.activeFaders(), 1);
    EXPECT_TRUE(mJuggler.contains(&mMaestro));
    const double start = sound("laser1")->volume();
    // Fades ease out as 1 − (1 − p)², so a quarter of the 4 s fade gives 1 − 0.75² = 0.4375.
    EXPECT_DOUBLE_EQ(start, 1.0 - 0.4375);
    // The new 2 s fade starts from start, and 0.5 s steps are p = 0.25, 0.5 and 0.75 of it.
    for (double share : {0.4375, 0.75, 0.9375}) {
        mJuggler.advanceTime(0.5);
        EXPECT_DOUBLE_EQ(sound("laser1")->volume(), start * (1.0 - share));
    }
    mJuggler.advanceTime(0.5);
    // At the end of the fade the volume is exactly 0 and the sound stops.
    EXPECT_EQ(sound("laser1")->volume(), 0.0);
    EXPECT_FALSE(sound("laser1")->isPlaying());
    EXPECT_EQ(mMaestro.activeFaders(), 0);
    // With its last fader gone, the director leaves the juggler.
    EXPECT_FALSE(mJuggler.contains(&mMaestro));

    // A killed fade stays listed until the next advance drops it.
    mMaestro.playMusic("music", 0.1);
    mMaestro.fadeIn("music", 6.0, 0.9);
    mJuggler.advanceTime(3.0);
    const double reached = sound("music")->volume();
    // Halfway through a 6 s fade from 0.1 to 0.9 the share is 1 − 0.5² = 0.75, so the volume is
    // 0.1 + 0.8 × 0.75 = 0.7.
    EXPECT_DOUBLE_EQ(reached, 0.1 + 0.8 * 0.75);
    mMaestro.killFade("music");
    EXPECT_EQ(mMaestro.activeFaders(), 1);
    mJuggler.advanceTime(1.0);
    EXPECT_EQ(mMaestro.activeFaders(), 0);
    EXPECT_FALSE(mJuggler.contains(&mMaestro));
    // The killed fade leaves the volume where it stood and the music playing.
    EXPECT_EQ(sound("music")->volume(), reached);
    EXPECT_TRUE(sound("music")->isPlaying());
}

TEST_F(MaestroTest, CollectionsPlayInSequencePingPongAndRandomOrder) {
    using V = std::vector<std::string>;
    SoundCollection sequence;
    SoundCollection pingpong;
    pingpong.setOrder(SoundCollection::PLAY_PINGPONG);
    for (const char* name : {"laser1", "laser2", "laser3"}) {
        sequence.addSound(name);
        pingpong.addSound(name);
    }
    // A sequence wraps from the last member back to the first.
    EXPECT_EQ(playMany(sequence, 7),
              (V{"laser1", "laser2", "laser3", "laser1", "laser2", "laser3", "laser1"}));
    // Ping-pong turns at each end without repeating the end member.
    EXPECT_EQ(playMany(pingpong, 9), (V{"laser1", "laser2", "laser3", "laser2", "laser1", "laser2",
                                        "laser3", "laser2", "laser1"}));

    SoundCollection two;
    two.setOrder(SoundCollection::PLAY_PINGPONG);
    two.addSound("laser1");
    two.addSound("laser2");
    // With two members, ping-pong simply alternates.
    EXPECT_EQ(playMany(two, 4), (V{"laser1", "laser2", "laser1", "laser2"}));

    // Random: the draw that hits the last member played moves on by one.
    std::vector<double> draws = {0.0, 0.5, 0.4, 0.9, 0.9};
    std::size_t next = 0;
    SoundCollection::setRandom([&] { return draws[next++]; });
    SoundCollection random;
    random.setOrder(SoundCollection::PLAY_RANDOM);
    for (const char* name : {"laser1", "laser2", "laser3"}) random.addSound(name);
    // The draws land on members 0, 1, 1, 2, 2 of three. The first and second equal the previous
    // pick, so they move on to 1 and 2; the last repeats member 2 and wraps round to 0.
    EXPECT_EQ(playMany(random, 5), (V{"laser2", "laser3", "laser2", "laser3", "laser1"}));

    random.setVolume(0.5);
    SoundCollection::setRandom([] { return 0.0; });  // member 0 was last: moves on to 1
    Camera camera(0.0, 0.0);
    EXPECT_EQ(started([&] { random.playAtPosition(-135.0, 0.0, &camera); }), "laser2");
    // The collection volume 0.5 times 0.75 for the distance of 135 gives 0.375.
    EXPECT_DOUBLE_EQ(sound("laser2")->volume(), 0.375);
    EXPECT_DOUBLE_EQ(sound("laser2")->pan(), -0.5);
}

TEST_F(MaestroTest, SmallCollectionsStayInRange) {
    using V = std::vector<std::string>;
    SoundCollection empty;
    for (uint32_t order : {SoundCollection::PLAY_SEQUENCE, SoundCollection::PLAY_PINGPONG,
                           SoundCollection::PLAY_RANDOM}) {
        empty.setOrder(order);
        // An empty collection starts nothing in any of the three orders, with or without a
        // position.
        EXPECT_EQ(started([&] {
                      empty.play();
                      empty.playAtPosition(0.0, 0.0, nullptr);
                  }),
                  std::nullopt);

        SoundCollection single;
        single.setOrder(order);
        single.addSound("laser3");
        // Even a draw near 1 stays on the single member.
        SoundCollection::setRandom([] { return 0.99; });
        EXPECT_EQ(playMany(single, 4), (V(4, "laser3")));
    }
}

namespace {

// The director with no juggler of the test's own: the engine's frame time
// drives the fades.
class MaestroEngineTest : public rendertest::FakeEngineTest {
protected:
    // Only the director is reset here; the base fixture's TearDown handles the rest.
    void TearDown() override {
        Maestro::getInstance().clearForTesting();
        FakeEngineTest::TearDown();
    }
    testsupport::TempDir mDir;
};

}  // namespace

TEST_F(MaestroEngineTest, FadesFollowTheEnginesFrames) {
    ASSERT_TRUE(platform::SoundMixer::open());
    Maestro& maestro = Maestro::getInstance();
    testsupport::writeToneWav(mDir.path() / "energy_hum.wav", 80);
    maestro.loadSound((mDir.path() / "energy_hum.wav").string());
    platform::runDueTimers();
    makeEngine();
    ASSERT_TRUE(rendertest::pumpUntil([&] { return mEngine->contextValid(); }));

    // No juggler source was set, so the fade registers on the engine's own juggler.
    maestro.playSound("energy_hum", 1.0, 0.0, true);
    maestro.fadeOut("energy_hum", 1.0);
    EXPECT_TRUE(mEngine->juggler().contains(&maestro));
    mEngine->advanceTime(0.5);
    // Halfway through a 1 s fade, 1 − 0.5² = 0.75 is gone, leaving 0.25.
    EXPECT_DOUBLE_EQ(maestro.getSound("energy_hum")->volume(), 0.25);
    mEngine->advanceTime(0.5);
    EXPECT_FALSE(maestro.getSound("energy_hum")->isPlaying());
    // When the fade ends, the director also leaves the engine's juggler.
    EXPECT_FALSE(mEngine->juggler().contains(&maestro));
}
