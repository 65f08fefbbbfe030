// The inventory of the generated asset folder, loaded the way the game's
// start-up loads it: the engine's asset queue (backgrounds, ending picture,
// atlases, emitter files, fonts) on a real GL engine, the raw asset registry
// and the sound director. Every region, glyph, file and sound the game asks
// for must be there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/assets/particles/EmitterParticleSystem.h"
#include "engine/assets/text/BitmapChar.h"
#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "foundation/core/AssetManager.h"
#include "foundation/core/Maestro.h"
#include "foundation/core/SoundObject.h"
#include "foundation/tilemap/MapCollection.h"
#include "foundation/tilemap/Tileset.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/gpu/FakeContext3D.h"
#include "platform/media/SoundMixer.h"
#include "tests/engine/assets/TextureFixtures.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using engine::text::BitmapFont;
using engine::text::TextField;

namespace {

// The atlas regions the game draws, by atlas, with where it draws them.
struct Regions {
    // Name passed to getTextureAtlas; both atlas names belong to the files loadStartupQueue
    // enqueues from the variant's folder, so each group is checked at the variant's scale.
    const char* atlas;
    // Only printed in failure messages, so a missing region points to the screen or object that
    // would draw it.
    const char* usedBy;
    std::vector<std::string> names;
};

// Inclusive on both ends: ("blast_flicker_", 0, 9) gives the ten names blast_flicker_0 to
// blast_flicker_9, and ("relic_image", 1, 20) gives twenty; when first is above last the list is
// empty.
std::vector<std::string> numbered(const std::string& prefix, int first, int last) {
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// Built anew on each call. A name may sit in more than one group or atlas, as the relic_image
// names do in both atlases; each group is looked up in its own atlas, so both copies are required.
std::vector<Regions> regionTable() {
    const char* sprites = "delvaroon_sprites";
    const char* ui = "delvaroon_ui";
    std::vector<Regions> table = {
        {sprites,
         "ship: flight, damage flashes, touchdown clip, explosion particles",
         {"player", "player_red", "player_hit", "player_black", "touchdown_00", "touchdown_01",
          "particle1"}},
        {sprites,
         "session: pause button, debris particles",
         {"button_pause", "button_pause_hi", "spark"}},
        {sprites,
         "heads-up display",
         {"hud_text", "hud_text_red", "hud_fuel", "hud_fuel_red", "hud_end", "hud_end_red",
          "hud_hull", "hud_shield", "altimeter", "pointer", "pointer_relic"}},
        {sprites, "message window", {"hex"}},
        {sprites, "pause menu", {"button_large", "button_large_hi"}},
        {sprites, "ending scene", {"blast_ending_scene"}},
        {sprites,
         "crystals and special items",
         {"crystal", "crystal_large", "cluster", "special_magnet", "special_fuel", "special_repair",
          "special_mult", "special_shield", "special_armor", "special_positioning",
          "special_locator", "relic_animation_00"}},
        {sprites,
         "scenery",
         {"vines1", "area2", "area3", "area4", "area5", "arrows", "nest", "matrix", "shipwreck",
          "floodlight", "bones1", "bones2", "mole"}},
        {sprites,
         "landing pads",
         {"landingpad", "landingpad_start", "pad_redbeacon", "pad_antennae", "pad_beacon",
          "pad_beacon2", "pad_beacon3"}},
        {sprites,
         "gateways and gate triggers",
         {"gate1", "gate2", "gate3", "gate4", "gate1_green", "gate2_green", "trigger_green"}},
        {sprites, "mining lasers and mines", {"laser01", "laser02", "laser03", "laser04", "mine"}},
        // The flame flickers with "blast_flicker_" + a random digit.
        {sprites, "ship: flame flicker", numbered("blast_flicker_", 0, 9)},
        // "relic_image" + the relic's id, shown when a relic is completed.
        {sprites, "message window: completed relic", numbered("relic_image", 1, 20)},
        {ui,
         "root: title and MENU button",
         {"title_overlay", "btn_small_padding", "btn_small_padding_down"}},
        {ui, "screen background", {"titlebg"}},
        // Buttons made without a down texture use the up name + "_down".
        {ui,
         "main menu and about screen",
         {"btn_huge_blue", "btn_huge_down", "btn_huge", "btn_large", "btn_large_down", "btn_gc",
          "btn_gc_down", "new_large_right"}},
        {ui, "options screen", {"btn_medium", "btn_medium_down", "btn_option", "btn_option_down"}},
        {ui,
         "upgrade screen",
         {"crystalspanel", "btn_upgrade", "btn_upgrade_down", "btn_upgrade_disabled", "upgrade_on",
          "upgrade_off"}},
        {ui,
         "highscores screen",
         {"btn_medium_blue", "btn_page", "btn_page_down", "btn_page_active"}},
        {ui, "collection screen", {"relic_frame", "newitem"}},
        {ui, "collection screen: completed relics", numbered("relic_image", 1, 20)},
        {ui, "game-services banner", {"icon_gc"}},
        {ui, "game-over panel: share button", {"btn_twitter", "btn_twitter_down"}},
        {ui,
         "confirm and input dialogs",
         {"confirm_panel", "btn_confirm", "btn_confirm_down", "textfield"}},
        {ui,
         "tutorial",
         {"infopanel", "icon_touch", "icon_tilt", "icon_crystals", "icon_fuel", "icon_pad",
          "icon_uparrow"}},
        {ui, "ending scene", {"ending_terrain", "logo", "btn_small", "btn_small_down"}},
        {ui,
         "scroll windows, switches and badges",
         {"panel_top", "panel_bottom", "panel_top_black", "panel_bottom_black", "toggle_on",
          "toggle_off", "number_flag_right"}},
    };
    return table;
}

// Movie clips built from every region starting with a prefix, with the
// frames each clip needs at least (a clip that sets frame 4's duration needs
// five).
struct Clip {
    // Passed to the sprite atlas's getTextures, whose result is counted against the minimum.
    const char* prefix;
    // Compared with >=, so an atlas with more frames than this passes.
    int minimum;
    const char* usedBy;
};
// Every prefix here is looked up in delvaroon_sprites only.
const Clip CLIPS[] = {
    {"crystal_animation", 2, "crystal sparkle"},
    {"relic_animation_", 1, "relic part"},
    {"smoke_", 2, "launch smoke"},
    {"blast_animation_", 5, "ship flame (frames 0 to 4 are timed)"},
    {"shield", 2, "ship shield"},
    {"explosion_", 2, "ship explosion"},
    {"touchdown_", 2, "landing"},
    {"fuel_", 10, "landing pad arrows (frame 9 is held)"},
    {"gate1_blink_", 1, "gateway frame"},
    {"gate2_blink_", 1, "gateway frame"},
    {"trigger_blink_", 1, "gate trigger"},
    {"keybeam_", 1, "gate trigger beam"},
    {"laser_", 1, "mining laser beam"},
    {"explosion2_", 2, "mine explosion"},
};

// Takes the text by value so the caller's string is untouched; each char goes through unsigned
// char first because passing a negative char to std::toupper is undefined.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// What the game prints in each font. Message-window texts, notices and relic
// names are shown in upper case.
struct FontTexts {
    const char* font;
    std::vector<std::string> texts;
};

// Built anew on each call; fonts derived at test time (cpix7_9, cpix7_12, cpix9_18) appear here
// too, so the test that walks this table must register them first.
std::vector<FontTexts> fontTable() {
    const std::string digits = "0123456789";
    std::string printable;
    // The loop runs from ' ' to '~', 95 characters; it stops when c steps past '~', which is still
    // inside char's range.
    for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
    // Used twice below: upper-cased as list entries for cpix7 and wrapped in the completion
    // sentence for cpix9_18.
    const std::vector<std::string> relicNames = {
        "an ancient terran warp drive core",
        "a crashed alien rocket ship from Sirius",
        "a strange astromechanical robot",
        "the ceremonial staff of Betelgeuse",
        "an old hyperspace containment device",
        "the key to the royal arcturian treasure vault",
        "the ritual insignia of the andromedan high priests",
        "the 7 death masks of the centaurian kings",
        "a sky-whale exoskeleton from the Orion moons",
        "an old jump gate shielding module",
        "the crown of the imperial concubine of eridani",
        "the legendary venusian pirate treasure",
        "a collection of subspace matter particles",
        "the canonical scriptures of the codex of Ursa Major",
        "a functional antique gamma ray fusion rectifier",
        "a priceless specimen of crystallized Unobtainium",
        "a holo-portrait of an 8-legged boar from Tau Ceti",
        "a rare wave field emitter from Formalhaut b",
        "a calendar disc from a lost rim world civilization",
        "the mythical veil of the princess of Aldebaran"};

    // cpix7: notices, tutorial, pause hint, upgrade rows, dialogs, relic list.
    FontTexts cpix7{"cpix7",
                    {"NOTICE",
                     "INFO",
                     "TOUCH TO LAUNCH",
                     "TOUCH AND HOLD",
                     "TO THRUST",
                     "TILT TO STEER (YOU CAN INVERT THE DIRECTION IN THE OPTIONS MENU)",
                     "COLLECT LUMINUM CRYSTALS TO TRADE FOR UPGRADES",
                     "DON'T CRASH INTO THINGS, AND WATCH YOUR FUEL SUPPLY",
                     "LAND ON A FUEL PAD TO REFUEL",
                     "IT'S 18 KILOMETERS TO THE SURFACE.",
                     "CAN YOU MAKE IT?",
                     "Touch to resume",
                     "FUEL CAPACITY",
                     "HULL ARMOR",
                     "SHIELD CHARGES",
                     "TRACTOR BEAM RANGE",
                     "MORE LARGE CRYSTALS",
                     "LOSE ALL YOUR LUMINUM CRYSTALS, UPGRADES, LOCAL HIGHSCORES, AND "
                     "ACHIEVEMENTS AND START OVER? REALLY?",
                     "PURCHASE HULL ARMOR UPGRADE FOR 2500 LUMINUM CRYSTALS ?",
                     "ENTER YOUR NAME",
                     "HELLO THERE, DO YOU ENJOY PLAYING DELVAROON? IF YOU DO, THEN PLEASE SPARE A "
                     "MOMENT TO RATE IT!",
                     "YOU HAVE A NEW HIGHSCORE! ENTER YOUR NAME:",
                     "???",
                     "10 PARTS / 3x COMPLETED",
                     "7 PARTS / COMPLETED A LOT"}};
    // Upper-cased because relic names are shown in upper case; lower-case glyphs are not required
    // for them.
    for (const auto& name : relicNames) cpix7.texts.push_back(upper(name));

    // cpix7_9 and cpix7_12 are cpix7 with other line heights.
    FontTexts cpix7_9{"cpix7_9",
                      {"RESET PROGRESS", "CHANGE PLAYER NAME", "UPGRADE", "MAX", "LOCAL", "TODAY",
                       "WEEK", "ALL TIME", digits}};
    // The game-services banner shows achievement titles and descriptions
    // that come from the platform: any printable character.
    FontTexts cpix7_12{"cpix7_12", {printable}};

    // cpix9: button labels, option switches, screen messages, score captions.
    FontTexts cpix9{"cpix9",
                    {"MENU",
                     "OPTIONS",
                     "COLLECTION",
                     "CLOSE",
                     "BACK",
                     "ABOUT",
                     "PLAY",
                     "SKIP",
                     "QUIT GAME",
                     "RESET",
                     "CANCEL",
                     "BUY",
                     "NO THANKS",
                     "GO AHEAD",
                     "DONE",
                     "MUSIC",
                     "INVERT CONTROLS",
                     "SHOW TUTORIAL",
                     "LOADING...",
                     "LEADERBOARD IS EMPTY",
                     "UNABLE TO LOAD SCORES",
                     "SCORE",
                     "ALTITUDE BONUS",
                     "$ COLLECTED: 120\n\n$ TOTAL: 4500",
                     "$ 4500"}};

    // cpix9_18: message window, death descriptions, ending lines, about
    // text, highscore columns.
    FontTexts cpix9_18{
        "cpix9_18",
        {"OUT OF FUEL", "REFUELING", "TRACTOR BEAM INSTALLED", "MAX HULL ARMOR", "LUMINUM DOUBLER",
         "MAX SHIELDS", "SHIELD UP", "HULL ARMOR UPGRADED", "ALTIMETER INSTALLED",
         "FUEL PAD TRACKER INSTALLED", "LET'S GO TREASURE HUNTING",
         upper("We found a part of an ancient\nterran warp drive core.\nthere are 2 more!"),
         upper("We found a little piece of a trans-\ndimensional alien fabric.\nonly one part "
               "left!"),
         "WE MADE IT\nTO THE SURFACE", "CONGRATULATIONS", "YOU HAVE COMPLETED\nDELVAROON",
         "NOW WE ARE HEADING INTO SPACE", "Thank you for playing", "DELVAROON", "V 1.3.0",
         "Thanks to:", "###", "1.\n2.\n50.", "(Unknown)\nPlayer", "123456\n0",
         // Player names in the highscore lists are typed by players.
         printable}};
    // Upper-cased one by one, line breaks and all; missingGlyphs skips the '\n' characters.
    for (const char* death :
         {"You crashed into a structure\nand exploded.", "You crashed into\na gate and exploded.",
          "You were crushed\nby a closing gate.", "You were fried\nby a mining laser.",
          "You were blown to pieces\n by an exploding mine.",
          "You crashed into\na mine and exploded.", "You ran out of fuel.",
          "Your ship blew up\nafter running out of fuel.",
          "You hit the landing pad\ntoo fast and crashed.", "You crashed into\nthe cave wall.",
          "You crashed into spikes.", "You died.", "You made it to the surface\nin 1:02:05."})
        cpix9_18.texts.push_back(upper(death));
    // Each name becomes one sentence, e.g. "WE FOUND ALL 10 PARTS OF\nAN ANCIENT TERRAN WARP DRIVE
    // CORE!", so its digits and punctuation are checked against the font as well.
    for (const auto& name : relicNames)
        cpix9_18.texts.push_back(upper("We found all 10 parts of\n" + name + "!"));

    // cpix16: score, big menu buttons, screen titles, game over, pause, the end.
    FontTexts cpix16{"cpix16",
                     {"000000", digits, "PLAY", "HIGHSCORES", "UPGRADES", "MENU", "OPTIONS",
                      "COLLECTION", "ABOUT", "GAME OVER", "PAUSED", "THE END"}};

    // The order only decides in what order fonts are checked and reported.
    return {cpix7, cpix7_9, cpix7_12, cpix9, cpix9_18, cpix16};
}

// The characters of `text` the font has no glyph for (line breaks are
// layout, not glyphs; the space must have one).
std::string missingGlyphs(const BitmapFont& font, const std::string& text) {
    // Collects each missing character once, in order of first appearance: "ABA" in a font lacking
    // A and B gives "AB".
    std::string missing;
    // Iterating as unsigned char keeps bytes above 127 non-negative when passed to getChar.
    for (unsigned char c : text) {
        // Line breaks are skipped; every other character, the space included, must have a glyph.
        if (c == '\n') continue;
        const engine::text::BitmapChar* glyph = font.getChar(c);
        if (!glyph && missing.find(static_cast<char>(c)) == std::string::npos)
            missing.push_back(static_cast<char>(c));
    }
    return missing;
}

// One parameter of the suite: the folder prefix the atlases and ending picture are read from, and
// the texture scale they are loaded at.
struct Variant {
    const char* assetPath;
    // Handed both to the AssetManager constructor and to scaleFactor for the atlas enqueue, and
    // compared exactly against the loaded textures' scale() below.
    double scale;
};
// Found by gtest through argument-dependent lookup, so failure output shows the folder and scale
// instead of raw bytes.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << '"' << v.assetPath << "\" at texture scale " << v.scale;
}

// An engine on a real GL context, run from the build tree (the
// installation directory), loading what the start-up queues.
class AssetInventoryTest : public rendertest::GlEngineTest,
                           public ::testing::WithParamInterface<Variant> {
protected:
    // The application directory makes the relative "assets/..." paths used below resolve inside
    // the build tree.
    void SetUp() override {
        GlEngineTest::SetUp();
        // When the base fixture has already failed fatally, nothing more is set up.
        if (HasFatalFailure()) return;
        platform::Files::setApplicationDirectory(testsupport::binaryDir());
    }
    // The asset manager is destroyed before the base fixture's teardown, so its textures are
    // released while the engine the base fixture created still exists.
    void TearDown() override {
        mAssets.reset();
        GlEngineTest::TearDown();
    }

    // The start-up's three enqueue calls, then one run to 1.0.
    void loadStartupQueue() {
        // Copied out of GetParam once, since the folder prefix is joined with several file names
        // below.
        const std::string path = GetParam().assetPath;
        const double s = GetParam().scale;
        // The scale given here is overridden per enqueue through scaleFactor below; the order of
        // those setter calls matters.
        mAssets = std::make_unique<engine::utils::AssetManager>(s, false);
        mAssets->verbose(false);
        // Repeat and scale 1 are set before the first enqueue, so the backgrounds get them; the
        // first test checks both on bg1 to bg5.
        mAssets->textureRepeat(true);
        mAssets->scaleFactor(1);
        mAssets->enqueue("assets/bg1.png", "assets/bg2.png", "assets/bg3.png", "assets/bg4.png",
                         "assets/bg5.png");
        // Switched to the variant's scale with repeat off before the second enqueue, so the ending
        // picture and both atlases load at scale s (checked against GetParam().scale).
        mAssets->scaleFactor(s);
        mAssets->textureRepeat(false);
        mAssets->enqueue(path + "ending.png", path + "delvaroon_sprites.png",
                         path + "delvaroon_sprites.xml", path + "delvaroon_ui.png",
                         path + "delvaroon_ui.xml", "assets/explosion.pex", "assets/debris2.pex");
        // Fonts go back to scale 1, and keepFontXmls is turned on before they are enqueued, so
        // getXml("cpix7") and getXml("cpix9") still answer after loading; the font test needs them
        // to derive fonts.
        mAssets->scaleFactor(1);
        mAssets->keepFontXmls(true);
        mAssets->enqueue("assets/fonts/cpix7.png", "assets/fonts/cpix7.fnt",
                         "assets/fonts/cpix9.png", "assets/fonts/cpix9.fnt",
                         "assets/fonts/cpix16.png", "assets/fonts/cpix16.fnt");
        // Gathers trace lines emitted while the queue loads; the capture lives until the end of
        // this helper, after the last check.
        platform::TraceCapture trace;
        double progress = 0;
        // The callback only records the latest progress; completion is detected by polling it.
        mAssets->loadQueue([&](double p) { progress = p; });
        // Pumps until progress is exactly 1.0 or pumpUntil gives up after its limit of 500. An
        // ASSERT in a helper only leaves the helper, so each test checks HasFatalFailure right
        // after calling it.
        ASSERT_TRUE(rendertest::pumpUntil([&] { return progress == 1.0; }, 500))
            << "the queue stopped at " << progress;
        // Compared with an empty vector so any failed asset names appear in the failure message.
        EXPECT_EQ(mAssets->failedAssets(), std::vector<std::string>{});
        // Nothing to report: no I/O error, no broken atlas frame, no missing page.
        EXPECT_EQ(trace.lines(), std::vector<std::string>{});
    }

    std::unique_ptr<engine::utils::AssetManager> mAssets;
};

// Checks what loadStartupQueue produced: backgrounds, the ending picture, each listed region in
// each atlas, and frame counts of each clip prefix.
TEST_P(AssetInventoryTest, QueueHoldsEveryTextureRegionAndClip) {
    loadStartupQueue();
    if (HasFatalFailure()) return;
    // The backgrounds are registered as bg1 to bg5, the file names without folder and extension.
    for (int i = 1; i <= 5; ++i) {
        auto bg = mAssets->getTexture("bg" + std::to_string(i));
        ASSERT_NE(bg, nullptr) << "bg" << i;
        EXPECT_TRUE(bg->repeat()) << "bg" << i;
        // Exactly 1.0 because scaleFactor(1) was in force when they were enqueued, even in the HD
        // variant.
        EXPECT_EQ(bg->scale(), 1.0);
    }
    auto ending = mAssets->getTexture("ending");
    ASSERT_NE(ending, nullptr);
    // Exact comparison of doubles holds here because the expected value is the same number that
    // was passed to scaleFactor.
    EXPECT_EQ(ending->scale(), GetParam().scale);
    EXPECT_GT(ending->height(), 480);  // the ending camera climbs it

    for (const Regions& group : regionTable()) {
        auto atlas = mAssets->getTextureAtlas(group.atlas);
        ASSERT_NE(atlas, nullptr) << group.atlas;
        // Both atlas textures must carry the variant's scale, like the ending picture.
        EXPECT_EQ(atlas->texture()->scale(), GetParam().scale) << group.atlas;
        for (const std::string& name : group.names) {
            // EXPECT, not ASSERT, so one run lists every missing region instead of stopping at the
            // first.
            auto region = atlas->getTexture(name);
            EXPECT_NE(region, nullptr)
                << group.atlas << " lacks \"" << name << "\" (" << group.usedBy << ")";
            // A null region has already been reported and must not be dereferenced.
            if (region) {
                EXPECT_TRUE(region->width() > 0 && region->height() > 0) << name;
            }
        }
    }
    // Fetched again for the clip checks; all clip prefixes live in the sprites atlas.
    auto sprites = mAssets->getTextureAtlas("delvaroon_sprites");
    ASSERT_NE(sprites, nullptr);
    for (const Clip& clip : CLIPS)
        EXPECT_GE(static_cast<int>(sprites->getTextures(clip.prefix).size()), clip.minimum)
            << "too few \"" << clip.prefix << "\" frames (" << clip.usedBy << ")";
}

// Loads the start-up queue, derives the three extra fonts the way the table expects them, then
// checks every listed text against its font's glyphs.
TEST_P(AssetInventoryTest, FontsRegisterWithEveryCharacterTheGamePrints) {
    loadStartupQueue();
    if (HasFatalFailure()) return;
    // The root derives three fonts from the loaded textures and kept XML.
    struct Derived {
        const char* name;
        const char* from;
        double lineHeight;
    };
    // cpix7_9 and cpix7_12 both come from cpix7; cpix9_18 comes from cpix9. Only the line height
    // differs, so their glyph sets equal those of their base font.
    for (const Derived& d : {Derived{"cpix7_9", "cpix7", 9}, Derived{"cpix7_12", "cpix7", 12},
                             Derived{"cpix9_18", "cpix9", 18}}) {
        // The base font must already be registered with TextField by the load; getXml answers only
        // because keepFontXmls(true) was set before the fonts were enqueued.
        auto base = TextField::getBitmapFont(d.from);
        auto xml = mAssets->getXml(d.from);
        ASSERT_TRUE(base && xml) << d.from << " was not registered or its XML not kept";
        // Built from the base font's texture and the root element of its kept XML, so the glyph
        // set is the same as the base font's.
        auto font = std::make_shared<BitmapFont>(base->texture(), xml->document_element());
        font->lineHeight(d.lineHeight);
        // Registered under the derived name so fontTable's lookups of cpix7_9, cpix7_12 and
        // cpix9_18 find it.
        TextField::registerBitmapFont(font, std::string(d.name));
    }
    for (const FontTexts& entry : fontTable()) {
        auto font = TextField::getBitmapFont(entry.font);
        ASSERT_NE(font, nullptr) << entry.font;
        // Checked separately because the space must have a glyph even in a font whose listed texts
        // contain no space.
        EXPECT_NE(font->getChar(BitmapFont::CHAR_SPACE), nullptr) << entry.font;
        // An empty result means the font has every character of the text; otherwise the failure
        // lists the missing characters once each.
        for (const std::string& text : entry.texts)
            EXPECT_EQ(missingGlyphs(*font, text), "") << entry.font << " cannot print: " << text;
    }
}

// Loads the start-up queue, builds a particle system from each emitter file with its texture, and
// checks it both counts particles and changes pixels on the real context.
TEST_P(AssetInventoryTest, EmitterFilesMakeParticleSystemsThatEmit) {
    loadStartupQueue();
    if (HasFatalFailure()) return;
    // The ship explodes with "explosion" and "particle1"; the launch pad
    // throws "debris2" with "spark".
    const std::pair<const char*, const char*> emitters[] = {{"explosion", "particle1"},
                                                            {"debris2", "spark"}};
    // The config name is the emitter file's name without folder or extension, and the texture is
    // fetched by region name through the asset manager.
    for (const auto& [config, texture] : emitters) {
        auto xml = mAssets->getXml(config);
        auto tex = mAssets->getTexture(texture);
        ASSERT_TRUE(xml && tex) << config;
        // Built from the loaded XML and the texture, the way the game pairs them per the comment
        // above.
        auto system = std::make_shared<engine::extensions::EmitterParticleSystem>(*xml, tex);
        EXPECT_GT(system->maxNumParticles(), 0) << config;
        EXPECT_GT(system->lifespan(), 0) << config;
        // Started, then advanced a tenth of a second, so emission has had time to produce
        // particles before they are counted.
        system->start(0.5);
        system->advanceTime(0.1);
        EXPECT_GT(system->numParticles(), 0) << config << " emits nothing";
        // Drawn on the real context, the particles show over the empty stage.
        const platform::RgbaImage empty = renderFrame();
        // Placed inside the frame so particles land on visible pixels.
        system->x(32);
        system->y(32);
        stage().addChild(system);
        const platform::RgbaImage drawn = renderFrame();
        // Removed and disposed inside the loop, so the next emitter's baseline frame is again the
        // empty stage.
        stage().removeChild(system.get());
        system->dispose();
        // Compares the whole pixel buffers; any changed pixel counts as drawing.
        EXPECT_NE(drawn.pixels, empty.pixels) << config << " draws nothing";
    }
}

// Each TEST_P above runs once per variant; the name generator gives the instances the suffixes SD
// and HD instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothResolutions, AssetInventoryTest,
                         ::testing::Values(Variant{"assets/", 1.0}, Variant{"assets/hd/", 2.0}),
                         [](const auto& info) {
                             return std::string(info.param.scale > 1 ? "HD" : "SD");
                         });

// The 52 sounds start-up hands the sound director: base name, folder, and the
// name the game plays it by.
struct SoundFile {
    // File name without folder or extension; the folder and Maestro::SOUND_EXTENSION are added
    // when it is loaded.
    const char* base;
    // The key passed to loadSound and getSound; it differs from the base for several entries, e.g.
    // explosion1 is played as explosionSound.
    const char* name;
};
// Loaded from assets/soundfx/.
const SoundFile EFFECTS[] = {
    {"silent", "silent"},
    {"luminum01", "luminum01"},
    {"luminum04", "luminum04"},
    {"luminum05", "luminum05"},
    {"luminum08", "luminum08"},
    {"luminum09", "luminum09"},
    {"luminum12", "luminum12"},
    {"relic01", "relic01"},
    {"relic07", "relic07"},
    {"crash_spike", "crash_spike"},
    {"crash_big_1", "crash_big_1"},
    {"crash_big_2", "crash_big_2"},
    {"crash_medium_1", "crash_medium_1"},
    {"crash_medium_2", "crash_medium_2"},
    {"crash_small", "crash_small"},
    {"laser1", "laser1"},
    {"laser2", "laser2"},
    {"laser3", "laser3"},
    {"laser4", "laser4"},
    {"explosion1", "explosionSound"},
    {"engine_ignition", "liftoffSound"},
    {"engine_thrust", "thrusterSound"},
    {"powerdown", "powerdown"},
    {"energy_hum", "energy_hum"},
    {"confirm_blip", "confirm_blip"},
    {"negative", "negative"},
    {"shield", "shield"},
    {"shield_up", "shield_up"},
    {"shield_down", "shield_down"},
    {"magnet", "magnet"},
    {"refuel", "refuel"},
    {"pad_refuel", "pad_refuel"},
    {"repair2", "repair"},
    {"mine_explosion", "mine_explosion"},
    {"engine_touchdown", "pad_touchdown"},
    {"mine_trigger", "mine_trigger"},
    {"alarm", "lowfuelwarning"},
    {"warning_low_hull", "warning_low_hull"},
    {"hull_upgrade", "hull_upgrade"},
    {"pickup_dead", "pickup_dead"},
    {"pickup_cluster", "pickup_cluster"},
    {"uisound1", "uisound1"},
    {"uisound2", "uisound2"},
    {"uisound3", "uisound3"},
    {"door_closing", "door_closing"},
    {"door_bang", "door_bang"},
    {"door_open", "door_open"},
    {"gate_timer", "gate_timer"},
    {"tourist_attraction", "tourist_attraction"},
};
// Loaded from assets/music/.
const SoundFile MUSIC[] = {
    {"cavern_ambience", "music"},
    {"waiting_for_launch", "menu_loop"},
    {"starbound", "end_music"},
};

// Loads all 52 sounds through the Maestro singleton, drives loading with timers, and checks that
// each sound finished without error.
TEST(AssetInventory, SoundDirectorLoadsEveryEffectAndMusicPiece) {
    // Sounds are decoded for the mixer, so it has to be open first.
    ASSERT_TRUE(platform::SoundMixer::open());
    platform::Files::setApplicationDirectory(testsupport::binaryDir());
    kel::core::Maestro& maestro = kel::core::Maestro::getInstance();
    // Maestro is a singleton; clearing it before and after keeps sounds from other tests out of
    // loadComplete and loadErrors here, and keeps these out of later tests.
    maestro.clearForTesting();
    std::vector<SoundFile> all;
    for (const SoundFile& s : EFFECTS) {
        // For example the path is "assets/soundfx/explosion1" plus SOUND_EXTENSION, stored under
        // "explosionSound".
        maestro.loadSound(
            std::string("assets/soundfx/") + s.base + kel::core::Maestro::SOUND_EXTENSION, s.name);
        all.push_back(s);
    }
    for (const SoundFile& s : MUSIC) {
        maestro.loadSound(
            std::string("assets/music/") + s.base + kel::core::Maestro::SOUND_EXTENSION, s.name);
        all.push_back(s);
    }
    // Guards the tables themselves: 49 effects plus 3 music pieces.
    ASSERT_EQ(all.size(), 52u);
    // Loading finishes through timers, so due timers are run up to 100 times; the loop ends early
    // once loadComplete answers true.
    for (int i = 0; i < 100 && !maestro.loadComplete(); ++i) platform::runDueTimers();
    EXPECT_TRUE(maestro.loadComplete());
    EXPECT_EQ(maestro.loadErrors(), std::vector<std::string>{});
    // Looked up by game name; the message on the completion check prints the base name to point at
    // the file.
    for (const SoundFile& s : all) {
        auto sound = maestro.getSound(s.name);
        ASSERT_NE(sound, nullptr) << s.name;
        EXPECT_TRUE(sound->loadComplete() && sound->loadError().empty()) << s.base;
    }
    maestro.clearForTesting();
}

// For each tile image folder, loads the start-up files into the raw registry singleton, checks
// their sizes, then cuts the tile set and parses the maps.
TEST(AssetInventory, RawRegistryLoadsTheEndPictureTheTileSetAndTheMaps) {
    platform::Files::setApplicationDirectory(testsupport::binaryDir());
    kel::core::AssetManager& registry = kel::core::AssetManager::getInstance();
    // As start-up loads them: the tile image of the chosen folder, the tile
    // table and the map file; the tile set is then cut at that folder's scale.
    const struct {
        std::string path;
        double contentScale;
        int width, height;
    } folders[] = {{"assets/", 1.0, 960, 480}, {"assets/hd/", 2.0, 1920, 960}};
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.path);
        // Cleared at the start of each round so the second folder's "tilesetImage" is loaded
        // fresh, and once more at the end for later tests.
        registry.clearForTesting();
        // The tile image is folder-specific, but the tile table, maps and end picture are read
        // from assets/ in both rounds.
        registry.loadBitmap(folder.path + "tileset.png", "tilesetImage");
        // Loaded without a key; the test fetches it below as "t_end", its file name without
        // extension.
        registry.loadBitmap("assets/t_end.png");
        registry.loadText("assets/tileset.txt", "tilesetData");
        registry.loadText("assets/maps.txt", "maps");
        // Same timer-driven loading as for sounds: up to 100 rounds, ending early once
        // assetsLoaded answers true.
        for (int i = 0; i < 100 && !registry.assetsLoaded(); ++i) platform::runDueTimers();
        ASSERT_TRUE(registry.assetsLoaded());
        EXPECT_EQ(registry.loadErrors(), std::vector<std::string>{});
        auto end = registry.getBitmap("t_end");
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(end->width > 0 && end->height > 0);
        auto image = registry.getBitmap("tilesetImage");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, folder.width);
        EXPECT_EQ(image->height, folder.height);

        // A fake GPU context is enough here; only the engine's content scale factor is set, so the
        // tile set below is cut at the folder's scale.
        assetstest::TestEngine engine(std::make_shared<platform::gpu::FakeContext3D>("baseline"));
        engine.mContentScaleFactor = folder.contentScale;
        kel::tilemap::Tileset tileset("tilesetImage", "tilesetData", 48, true);
        // tiles() and tileCount() are checked separately, and each must give 200.
        EXPECT_EQ(tileset.tiles().size(), 200u);
        EXPECT_EQ(tileset.tileCount(), 200u);
        kel::tilemap::MapCollection maps(*registry.getString("maps"));
        EXPECT_FALSE(maps.maps.empty());
    }
    registry.clearForTesting();
}

}  // namespace
