/*
 * Tests the asset queue end to end: deriving names and extensions from sources, enqueueing
 * classes, folders and mixed sources, progress across a run, start and cancel rules, content
 * sniffing of loaded files, pairing atlases and fonts with their images, holding work back on a
 * phone, device loss and the name registries. ProbeQueue opens the protected helpers. With manual
 * set, it captures each raw load so a test can fire progress and completion callbacks itself, in
 * any order. Otherwise it loads real files under a temporary application directory. The fixture
 * runs on a manual clock, so timer-driven work happens only when pump advances it.
 */
#include "engine/assets/AssetManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "TextureFixtures.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/utils/SystemUtil.h"
#include "platform/Capabilities.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Png.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/XmlFile.h"
#include "platform/display/BitmapData.h"
#include "platform/display/EmbeddedAssetClass.h"
#include "platform/media/Sound.h"
#include "platform/net/URLRequest.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::utils::AssetManager;
namespace fs = std::filesystem;

// Opens the protected helpers and lets a test drive every load by hand.
class ProbeQueue : public AssetManager {
public:
    using AssetManager::AssetManager;
    using AssetManager::getBasenameFromUrl;
    using AssetManager::getExtensionFromUrl;
    using AssetManager::getName;
    using AssetManager::queue;

    // One captured load: its source as enqueued, plus the two callbacks the queue expects to be
    // called for it.
    struct Load {
        std::any source;
        ProgressCallback onProgress;
        CompleteCallback onComplete;
    };
    // False by default, so a ProbeQueue loads through the base class unless a test turns capturing
    // on.
    bool manual = false;
    std::vector<Load> loads;

protected:
    // Captured loads are never started, so their entries stay pending until the test calls the
    // stored callbacks.
    void loadRawAsset(const std::any& rawAsset, const ProgressCallback& onProgress,
                      const CompleteCallback& onComplete) override {
        if (manual)
            loads.push_back({rawAsset, onProgress, onComplete});
        else
            AssetManager::loadRawAsset(rawAsset, onProgress, onComplete);
    }
};

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps bytes such as "\r\n" and a byte-order mark exactly as given, which the
    // content tests rely on.
    std::ofstream(path, std::ios::binary) << bytes;
}

void writePng(const fs::path& path, int width, int height) {
    platform::RgbaImage image;
    image.width = width;
    image.height = height;
    // Every byte 0xFF gives opaque white RGBA pixels. The size_t cast makes width * height * 4
    // multiply in size_t rather than int.
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0xFF);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(platform::savePng(path, image));
}

class AssetQueueTest : public assetstest::FakeTextureTest {
protected:
    void SetUp() override {
        // Timers only fire when pump advances this manual clock, so each step of a run can be
        // observed.
        platform::Clock::setManual(true);
        platform::Clock::resetManual();
        // Drops timers left by an earlier test so they cannot fire into this one.
        platform::clearAllTimers();
        // Relative sources such as "sheet.png" resolve against the temporary directory.
        platform::Files::setApplicationDirectory(mDir.path());
    }
    void TearDown() override {
        platform::clearAllTimers();
        // Restores the real clock so later tests do not stall on a frozen one.
        platform::Clock::setManual(false);
    }

    // Steps the main loop one millisecond at a time.
    void pump(int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            platform::Clock::advance(1);
            platform::runDueTimers();
        }
    }
    // Runs the queue to its end; answers every progress value.
    std::vector<double> loadAll(AssetManager& queue) {
        std::vector<double> progress;
        bool done = false;
        queue.loadQueue([&](double p) {
            progress.push_back(p);
            done = p == 1.0;
        });
        // Capped at 200 passes, so a run that never reaches 1.0 fails the expectation below
        // instead of hanging the test.
        for (int i = 0; i < 200 && !done; ++i) pump();
        EXPECT_TRUE(done) << "the run never reached 1.0";
        return progress;
    }

    testsupport::TempDir mDir;
};

TEST(AssetQueueNames, BaseNamesAndExtensionsOfSources) {
    ProbeQueue queue;
    struct Case {
        const char* source;
        const char* name;
        const char* extension;
    };
    // The expected name drops the directory (either slash), the query string and the last
    // extension. "%20" decodes to a space, while "%41" is kept as written, and the extension keeps
    // its case.
    const Case cases[] = {
        {"assets/fonts/cpix7.png", "cpix7", "png"},
        {"app:/assets/bg1.png", "bg1", "png"},
        {"file.name.png", "file.name", "png"},
        {"a.tar.gz", "a.tar", "gz"},
        {"image.png?v=2", "image", "png"},
        {"README", "README", ""},
        {"dir\\sub\\a.atf", "a", "atf"},
        {"my%20image.jpg", "my image", "jpg"},
        {"my%41.jpg", "my%41", "jpg"},
        {"a.PNG", "a", "PNG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(queue.getName(std::string(c.source)), c.name) << c.source;
        EXPECT_EQ(queue.getExtensionFromUrl(c.source), c.extension) << c.source;
    }
    EXPECT_EQ(queue.getName(platform::URLRequest("a.png?x=1")), "a");
    EXPECT_EQ(queue.getExtensionFromUrl("a.png?x=1"), "png");

    // A source ending in a slash leaves no base name, so enqueueWithName throws. rfind(prefix, 0)
    // == 0 checks that the message starts with the given text.
    try {
        queue.enqueueWithName(std::string("http://host/dir/"));
        FAIL() << "no error";
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("Could not extract name from String 'http://host/dir/'", 0),
            0u);
    }
    try {
        queue.enqueueWithName(std::string());
        FAIL() << "no error";
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot extract names for objects of type '", 0), 0u);
    }
    // Neither failed call left an entry behind.
    EXPECT_EQ(queue.numQueuedAssets(), 0);
}

TEST(AssetQueueEnqueue, ClassesFoldersUnsupportedSourcesAndOptions) {
    testsupport::TempDir dir;
    writeFile(dir.path() / "sub" / "a.png", "x");
    writeFile(dir.path() / "sub" / "deeper" / "b.xml", "<x/>");
    writeFile(dir.path() / ".hidden.png", "x");

    platform::TraceCapture trace;
    ProbeQueue queue;
    const platform::EmbeddedAsset first("Ship", [] { return std::any(); });
    const platform::EmbeddedAsset second("Flame", [] { return std::any(); });
    const platform::EmbeddedAsset variable("Logo", [] { return std::any(); });
    // Static members come before variable members, in the order listed, giving Ship, Flame, then
    // Logo.
    queue.enqueue(
        platform::EmbeddedAssetClass("game.assets::EmbeddedArt", {first, second}, {variable}));
    // The directory is walked recursively: a.png from sub, b.xml from sub/deeper. ".hidden.png"
    // produces no entry. The missing path and the number 42.0 are traced and skipped, and the
    // vector's string is enqueued as "c".
    queue.enqueue(dir.path(), fs::path(dir.path() / "missing"), 42.0,
                  std::vector<std::any>{std::string("c.json")});
    // The scale is taken when an entry is enqueued: "c" keeps 1.0, and only "d", added afterwards,
    // gets 2.0.
    queue.scaleFactor(2.0);
    queue.enqueue("d.png");

    std::vector<std::string> names;
    for (const auto& entry : queue.queue()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ship", "Flame", "Logo", "a", "b", "c", "d"}));
    EXPECT_EQ(queue.queue()[5].options.scale(), 1.0);
    EXPECT_EQ(queue.queue()[6].options.scale(), 2.0);
    EXPECT_TRUE(
        trace.contains("[AssetManager] Looking for static embedded assets in 'EmbeddedArt'"));
    EXPECT_TRUE(trace.contains("[AssetManager] File or directory not found: 'file://"));
    EXPECT_TRUE(trace.contains("[AssetManager] Ignoring unsupported asset type: Number"));
    EXPECT_TRUE(trace.contains("[AssetManager] Enqueuing 'c'"));

    trace.clear();
    queue.verbose(false);
    // With verbose off, neither the class scan nor the missing path traces anything.
    queue.enqueue(platform::EmbeddedAssetClass("X", {first}), fs::path(dir.path() / "missing"));
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(AssetQueueTest, ProgressAcrossARunWithHeldBackDocuments) {
    ProbeQueue queue;
    queue.manual = true;
    queue.enqueue("one.png", "two.png");
    std::vector<double> progress;
    queue.loadQueue([&](double p) { progress.push_back(p); });
    ASSERT_EQ(queue.loads.size(), 2u);
    EXPECT_TRUE(queue.isLoading());

    // Half of the first of two downloads is a quarter of the download phase. That phase fills 0.8
    // * 0.9 = 0.72, so 0.25 * 0.72 = 0.18.
    queue.loads[0].onProgress(0.5);
    EXPECT_DOUBLE_EQ(progress.back(), 0.18);
    auto atlasXml = platform::parseXml(
        "<TextureAtlas imagePath='one.png'><SubTexture name='r' x='0' y='0' width='2' "
        "height='2'/></TextureAtlas>",
        "one.xml");
    auto fontXml =
        platform::parseXml("<font><pages><page id='0' file='two.png'/></pages></font>", "f.xml");
    // The font document completes before the atlas it refers to; progress still reaches 0.9 once
    // both have arrived.
    queue.loads[1].onComplete(fontXml);
    queue.loads[0].onComplete(atlasXml);
    EXPECT_DOUBLE_EQ(progress.back(), 0.9);
    const std::size_t before = progress.size();
    pump();
    ASSERT_EQ(progress.size(), before + 1);
    // The last tenth (1.0 - 0.9 is 0.09999999999999998 in doubles) advances one third per pump.
    EXPECT_EQ(progress.back(), 0.9 + 0.09999999999999998 * 1 / 3);
    pump();
    EXPECT_EQ(progress.back(), 0.9 + 0.09999999999999998 * 2 / 3);
    pump();
    EXPECT_NE(progress.back(), 1.0);  // finishing tick
    pump();
    // Exactly 1.0 comes on its own later pump, and the queue stops loading then.
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(queue.isLoading());
    pump(5);
    // Further pumps never report completion a second time.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0), 1);
}

TEST_F(AssetQueueTest, StartAndCancelRules) {
    ProbeQueue queue;
    // A null progress callback is rejected before anything starts.
    EXPECT_THROW(queue.loadQueue(nullptr), platform::ArgumentError);
    double last = -1;
    // An empty queue reports 1.0 synchronously inside loadQueue.
    queue.loadQueue([&](double p) { last = p; });  // empty: 1.0 at once
    EXPECT_EQ(last, 1.0);
    EXPECT_FALSE(queue.isLoading());

    queue.manual = true;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"}) queue.enqueue(name);
    {
        // Without a ready engine, loadQueue throws and leaves all five entries queued.
        engine::core::Engine::standIn(std::nullopt);
        try {
            queue.loadQueue([](double) {});
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(),
                         "The Engine instance needs to be ready before assets can be loaded.");
        }
        EXPECT_EQ(queue.numQueuedAssets(), 5);
    }
    assetstest::TestEngine engine(mContext);
    int calls = 0;
    queue.loadQueue([&](double p) {
        ++calls;
        last = p;
    });
    // Only three of the five loads are started at once. Completing one starts the next, so the
    // count rises to four.
    EXPECT_EQ(queue.loads.size(), 3u);
    queue.loads[1].onComplete(std::make_shared<AssetManager::Bytes>(AssetManager::Bytes{1}));
    EXPECT_EQ(queue.loads.size(), 4u);
    // Completed bytes are registered at once under the entry's name, without waiting for a pump.
    EXPECT_EQ(queue.getByteArray("b")->size(), 1u);

    // After purgeQueue, late callbacks from a cancelled load are ignored: no progress calls, no
    // "a" registered and no further load started.
    queue.purgeQueue();
    EXPECT_FALSE(queue.isLoading());
    const int callsAtCancel = calls;
    queue.loads[0].onProgress(0.5);
    queue.loads[0].onComplete(std::make_shared<AssetManager::Bytes>(AssetManager::Bytes{2}));
    pump(5);
    EXPECT_EQ(calls, callsAtCancel);
    EXPECT_EQ(queue.getByteArray("a"), nullptr);
    EXPECT_EQ(queue.loads.size(), 4u);
}

TEST_F(AssetQueueTest, LoadsFilesAndTellsContentApart) {
    writePng(mDir.path() / "assets" / "atlas.png", 8, 8);
    writePng(mDir.path() / "assets" / "bg1.png", 4, 4);
    writeFile(mDir.path() / "assets" / "atlas.xml",
              "<TextureAtlas imagePath='atlas.png'><SubTexture name='ship' x='0' y='0' "
              "width='4' height='4'/></TextureAtlas>");
    // Byte-order mark plus blank lines before the object: still recognised and parsed as JSON.
    writeFile(mDir.path() / "assets" / "bom.json", "\xEF\xBB\xBF\r\n\n  {\"a\": [1, 2]}");
    // A leading tab is not taken as JSON: the file is kept as its 9 raw bytes.
    writeFile(mDir.path() / "assets" / "tabbed.json", "\t{\"a\": 1}");
    writeFile(mDir.path() / "assets" / "list.json", "[3, 4]");
    writeFile(mDir.path() / "assets" / "broken.json", "{\"a\": ");
    // Nesting as deep as the reader takes, and so deep that reading it
    // recursively would overflow the stack.
    writeFile(mDir.path() / "assets" / "nested.json", std::string(64, '[') + std::string(64, ']'));
    writeFile(mDir.path() / "assets" / "deep.json",
              std::string(100000, '[') + std::string(100000, ']'));
    // An XML declaration before the root: stored as an XML document under "explosion".
    writeFile(mDir.path() / "assets" / "explosion.pex",
              "<?xml version='1.0'?>\n<particleEmitterConfig><angle value='90'/>"
              "</particleEmitterConfig>");
    // Only the PNG signature: the image fails and counts as one of the three IO errors, together
    // with the missing and remote sources.
    writeFile(mDir.path() / "assets" / "truncated.png", "\x89PNG\r\n");
    testsupport::writeToneWav(mDir.path() / "assets" / "beep.wav", 50);

    ProbeQueue queue;
    std::vector<std::string> parseErrors, ioErrors;
    // parseError listeners receive the entry name; ioError listeners receive the URL.
    queue.addEventListener("parseError",
                           platform::Function([&](engine::events::Event*, std::string name) {
                               parseErrors.push_back(name);
                           }));
    queue.addEventListener(
        "ioError", platform::Function(
                       [&](engine::events::Event*, std::string url) { ioErrors.push_back(url); }));
    queue.enqueue(fs::path(mDir.path() / "assets"), "assets/missing.png",
                  "http://example.com/remote.png");
    platform::TraceCapture trace;
    const auto progress = loadAll(queue);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // atlas.png and atlas.xml combine into one atlas. Its region "ship" is listed among the
    // texture names, while the image itself is not.
    EXPECT_NE(queue.getTextureAtlas("atlas"), nullptr);
    EXPECT_NE(queue.getTexture("ship"), nullptr);
    EXPECT_EQ(queue.getTextureNames(), (std::vector<std::string>{"bg1", "ship"}));
    EXPECT_FALSE(queue.getTextureAtlas("atlas")->getTexture("ship")->base()->disposed());
    EXPECT_EQ(queue.getXml("atlas"), nullptr);  // atlas XML not kept

    const auto bom = std::any_cast<nlohmann::ordered_json>(queue.getObject("bom"));
    EXPECT_EQ(bom["a"][1], 2);
    EXPECT_EQ(std::any_cast<nlohmann::ordered_json>(queue.getObject("list")),
              nlohmann::ordered_json::parse("[3, 4]"));
    ASSERT_NE(queue.getByteArray("tabbed"), nullptr);
    EXPECT_EQ(queue.getByteArray("tabbed")->size(), 9u);
    ASSERT_NE(queue.getXml("explosion"), nullptr);
    EXPECT_STREQ(queue.getXml("explosion")->document_element().name(), "particleEmitterConfig");
    ASSERT_NE(queue.getSound("beep"), nullptr);
    EXPECT_GT(queue.getSound("beep")->length(), 0);
    EXPECT_FALSE(queue.getObject("broken").has_value());
    EXPECT_TRUE(queue.getObject("nested").has_value());
    EXPECT_FALSE(queue.getObject("deep").has_value());
    std::sort(parseErrors.begin(), parseErrors.end());
    EXPECT_EQ(parseErrors, (std::vector<std::string>{"broken", "deep"}));
    EXPECT_TRUE(trace.contains("[AssetManager] Could not parse JSON: "));
    EXPECT_TRUE(
        trace.contains("[AssetManager] Could not parse JSON: JSON nested deeper than 64 levels"));

    ASSERT_EQ(ioErrors.size(), 3u);
    EXPECT_TRUE(trace.contains("[AssetManager] IO error: "));
    std::vector<std::string> failed = queue.failedAssets();
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed,
              (std::vector<std::string>{"broken", "deep", "missing", "remote", "truncated"}));
    EXPECT_EQ(queue.getTexture("truncated"), nullptr);
}

TEST_F(AssetQueueTest, AtlasImageAndFontPairingAcrossRuns) {
    writePng(mDir.path() / "sheet.png", 8, 8);
    writeFile(mDir.path() / "sheet.xml",
              "<TextureAtlas imagePath='sheet.png'><SubTexture name='glyphs' x='0' y='0' "
              "width='4' height='4'/></TextureAtlas>");
    writeFile(mDir.path() / "mini.fnt",
              "<font><info face='mini' size='4'/><common lineHeight='4' base='3'/><pages><page "
              "id='0' file='glyphs.png'/></pages><chars count='0'/></font>");
    writeFile(mDir.path() / "orphan.fnt",
              "<font><pages><page id='0' file='nowhere.png'/></pages></font>");

    std::vector<std::string> fonts;
    // The static font hook receives every bitmap font that gets built. It is reset to null after
    // the runs so other tests never call into this lambda.
    AssetManager::setFontRegistry([&](std::shared_ptr<engine::text::BitmapFont>,
                                      const std::string& name) { fonts.push_back(name); });
    ProbeQueue queue;
    // Keeps font documents in the XML registry; the check below finds it under "glyphs".
    queue.keepFontXmls(true);
    platform::TraceCapture trace;
    // The atlas image arrives in one run, its XML in the next: an image alone
    // stays a texture, and an atlas needs its image in the same registry.
    queue.enqueue("sheet.png");
    loadAll(queue);
    EXPECT_NE(queue.getTexture("sheet"), nullptr);
    // sheet.xml pairs with the "sheet" texture from the previous run and becomes an atlas with
    // region "glyphs". mini.fnt builds on that region. orphan.fnt names a page image that exists
    // nowhere, so no font is built.
    queue.enqueue("sheet.xml", "mini.fnt", "orphan.fnt");
    loadAll(queue);
    AssetManager::setFontRegistry(nullptr);

    EXPECT_NE(queue.getTextureAtlas("sheet"), nullptr);
    EXPECT_EQ(queue.getTextureNames(), std::vector<std::string>{"glyphs"});
    EXPECT_EQ(fonts, std::vector<std::string>{"glyphs"});
    EXPECT_TRUE(trace.contains("[AssetManager] Removing texture 'glyphs'"));
    EXPECT_NE(queue.getXml("glyphs"), nullptr);
    EXPECT_TRUE(
        trace.contains("[AssetManager] Cannot create bitmap font: texture 'nowhere' is missing."));
}

TEST_F(AssetQueueTest, PhoneHoldsLoadsBackUntilActive) {
    // A phone platform code, with SystemUtil reset so it is read again; the desktop code is put
    // back at the end.
    platform::Capabilities::setPlatformCode("IOS");
    engine::utils::SystemUtil::reset();
    writeFile(mDir.path() / "data.bin", "xyz");
    ProbeQueue queue;
    queue.enqueue("data.bin");
    engine::utils::SystemUtil::onDeactivate();
    std::vector<double> progress;
    queue.loadQueue([&](double p) { progress.push_back(p); });
    pump(10);
    EXPECT_EQ(queue.getByteArray("data"), nullptr);
    ASSERT_FALSE(progress.empty());
    // While deactivated the download finishes, but processing waits: progress stops at the end of
    // the download phase.
    EXPECT_DOUBLE_EQ(progress.back(), 0.8 * 0.9);  // downloaded, not processed
    engine::utils::SystemUtil::onActivate();
    // Activation processes the held-back entry at once, before any pump.
    EXPECT_NE(queue.getByteArray("data"), nullptr);
    pump(3);
    EXPECT_EQ(progress.back(), 1.0);
    platform::Capabilities::setPlatformCode("LNX");
    engine::utils::SystemUtil::reset();
}

TEST_F(AssetQueueTest, DeviceLossReloadsQueuedTexturesAndCountsOnlyRealRestores) {
    for (const char* name : {"a.png", "b.png", "c.png"}) writePng(mDir.path() / name, 4, 4);
    ProbeQueue queue;
    queue.enqueue("a.png", "b.png", "c.png");
    loadAll(queue);
    int restoredEvents = 0;
    queue.addEventListener("texturesRestored", platform::Function([&] { ++restoredEvents; }));

    // The source of "b" disappears, so only "b" cannot be reloaded after the device loss.
    fs::remove(mDir.path() / "b.png");
    platform::TraceCapture trace;
    mContext->loseDevice();
    auto fresh = newContext("baseline");
    mEngine.restore(fresh);
    pump(3);
    EXPECT_EQ(restoredEvents, 1);
    EXPECT_TRUE(trace.contains("[AssetManager] Texture restoration failed for 'b': Reload failed"));
    int uploads = 0;
    // Counts upload calls on the new context: one per restored texture, and none for "b".
    for (const auto& line : fresh->calls()) uploads += line.rfind("uploadTexture", 0) == 0;
    EXPECT_EQ(uploads, 2);
    // The event still fires once, and the failed restore is recorded under the entry name.
    EXPECT_EQ(queue.failedAssets(), std::vector<std::string>{"b"});
}

TEST_F(AssetQueueTest, LostContextWhileProcessingRetriesUntilBack) {
    ProbeQueue queue;
    queue.manual = true;
    queue.enqueue("a.png", "b.xml");
    platform::TraceCapture trace;
    bool done = false;
    queue.loadQueue([&](double p) { done = p == 1.0; });
    // Losing the device before the completions arrive keeps textures from being created, while
    // documents are processed as usual.
    mContext->loseDevice();
    queue.loads[0].onComplete(
        std::make_shared<platform::Bitmap>(std::make_shared<platform::BitmapData>(4, 4)));
    queue.loads[1].onComplete(platform::parseXml("<data/>", "b.xml"));
    pump(5);
    EXPECT_NE(queue.getXml("b"), nullptr);  // documents need no context
    EXPECT_EQ(queue.getTexture("a"), nullptr);
    EXPECT_TRUE(
        trace.contains("[AssetManager] Context lost while processing assets, retrying ..."));
    // Once a context is back, the retried texture is created and the run reaches 1.0.
    mEngine.restore(newContext("baseline"));
    pump(5);
    EXPECT_NE(queue.getTexture("a"), nullptr);
    EXPECT_TRUE(done);
}

TEST_F(AssetQueueTest, RegistryListsReplacesAndRemoves) {
    auto texture = [] {
        return engine::textures::Texture::fromBitmapData(
            std::make_shared<platform::BitmapData>(4, 4), false);
    };
    ProbeQueue queue;
    platform::TraceCapture trace;
    queue.addTexture("b", texture());
    queue.addTexture("A", texture());
    auto atlas = std::make_shared<engine::textures::TextureAtlas>(texture());
    atlas->addRegion("a2", engine::geom::Rectangle(0, 0, 2, 2));
    atlas->addRegion("b", engine::geom::Rectangle(0, 0, 1, 1));
    queue.addTextureAtlas("atlas", atlas);
    // Names are sorted without regard to case. Standalone textures and atlas regions are both
    // listed, so "b" appears twice.
    EXPECT_EQ(queue.getTextureNames(), (std::vector<std::string>{"A", "a2", "b", "b"}));
    const auto textures = queue.getTextures("b");
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], queue.getTexture("b"));
    EXPECT_EQ(textures[1], queue.getTexture("b"));

    std::vector<std::string> names{"zeta"};
    queue.addXml("Beta", std::make_shared<pugi::xml_document>());
    queue.addXml("alpha", std::make_shared<pugi::xml_document>());
    // The names are appended to the given vector, and the result is sorted case-insensitively.
    EXPECT_EQ(queue.getXmlNames("", names), (std::vector<std::string>{"alpha", "Beta", "zeta"}));

    auto first = queue.getTexture("A");
    trace.clear();
    queue.addTexture("A", texture());
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "[AssetManager] Adding texture 'A'",
                                 "[AssetManager] Warning: name was already in use; the previous "
                                 "texture will be replaced."}));
    // Replacing a texture under a used name disposes the previous one.
    EXPECT_TRUE(first->base()->disposed());
    // The texture held under its name, registered again: nothing changes.
    auto held = queue.getTexture("A");
    queue.addTexture("A", held);
    EXPECT_FALSE(held->base()->disposed());
    EXPECT_EQ(queue.getTexture("A"), held);

    auto kept = queue.getTexture("b");
    // Passing false removes the entry without disposing it. Lookups for "b" then fall through to
    // the atlas region.
    queue.removeTexture("b", false);
    EXPECT_FALSE(kept->base()->disposed());
    EXPECT_EQ(queue.getTexture("b"), atlas->getTexture("b"));
    auto disposed = queue.getTexture("A");
    queue.removeTexture("A");
    EXPECT_TRUE(disposed->base()->disposed());
    // An unknown sound name yields null instead of a channel.
    EXPECT_EQ(queue.playSound("nothing"), nullptr);

    auto bytes = std::make_shared<AssetManager::Bytes>(AssetManager::Bytes{1, 2});
    queue.addByteArray("raw", bytes);
    queue.purge();
    // purge empties the byte buffer the test still holds, not just the registry's reference to it.
    EXPECT_TRUE(bytes->empty());
    EXPECT_TRUE(queue.getTextureNames().empty());
    EXPECT_TRUE(queue.getXmlNames().empty());
    EXPECT_TRUE(trace.contains("[AssetManager] Purging all assets, emptying queue"));
}

}  // namespace
