/*
 * Turns queued raw assets (lists, asset classes, paths, strings, URL requests, embedded assets)
 * into textures, atlases, sounds, XML, parsed JSON objects and byte arrays, kept in maps keyed by
 * a name taken from the URL's basename. loadQueue snapshots the queue into a Run, which keeps up
 * to mNumConnections entries in flight, each going processRawAsset → loadRawAsset → process; atlas
 * and font XML are held back until every entry is done and then built one per timer tick. Reported
 * progress runs 0–0.9 while entries load and 0.9–1.0 while XML is built. A "cancel" event, sent by
 * purgeQueue, marks each running Run and Entry canceled through its listener, and every timer or
 * loader callback checks a weak copy of mAlive so that nothing runs after destruction. Each
 * texture gets a restore handler that reloads its source after a context loss and reports
 * "texturesRestored" once all lost textures are handled.
 */
#include "engine/assets/AssetManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <concepts>
#include <filesystem>

#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/textures/AtfData.h"
#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/assets/textures/TextureAtlas.h"
#include "engine/render/core/Engine.h"
#include "engine/render/utils/SystemUtil.h"
#include "platform/Errors.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/display/BitmapData.h"
#include "platform/display/EmbeddedAsset.h"
#include "platform/display/EmbeddedAssetClass.h"
#include "platform/media/ImageFile.h"
#include "platform/media/ImagePrefetch.h"
#include "platform/media/Sound.h"
#include "platform/media/SoundChannel.h"
#include "platform/net/URLLoader.h"
#include "platform/net/URLRequest.h"
#include "platform/store/OutsideJson.h"

namespace engine::utils {

namespace fs = std::filesystem;
using textures::TextureOptions;

// Shared scratch list for getTextures; it is cleared after each use, so it is empty between calls.
std::vector<std::string> AssetManager::sNames;
// Group 1 is the last path segment without extension, group 2 the extension, and a query is
// dropped: "textures/atlas.png?v=2" gives "atlas" and "png", and "a.b.png" gives "a.b" and "png".
const std::regex AssetManager::NAME_REGEX(R"(([^\?\/\\]+?)(?:\.([\w\-]+))?(?:\?.*)?$)");
AssetManager::FontRegistry AssetManager::sFontRegistry;

namespace {

// Entries' loading fills the first 90% of reported progress and XML building the remaining 10%.
constexpr double PROGRESS_PART_ASSETS = 0.9;
constexpr double PROGRESS_PART_XMLS = 1.0 - PROGRESS_PART_ASSETS;
// Event type dispatched by purgeQueue; each running Run and Entry listens for it.
constexpr const char* CANCEL = "cancel";

// Takes a std::string in place, or a non-null C string copied into scratch, so the result is only
// valid while scratch lives; anything else gives null.
const std::string* stringFrom(const std::any& value, std::string& scratch) {
    if (auto s = std::any_cast<std::string>(&value)) return s;
    if (auto s = std::any_cast<const char*>(&value); s && *s) return &(scratch = *s);
    return nullptr;
}

// A URL request as a value or shared, or none.
const platform::URLRequest* requestFrom(const std::any& value) {
    if (auto r = std::any_cast<platform::URLRequest>(&value)) return r;
    if (auto r = platform::sharedFromAny<platform::URLRequest>(value)) return r.get();
    return nullptr;
}

// The same value-or-shared lookup as requestFrom, for embedded assets.
const platform::EmbeddedAsset* embeddedFrom(const std::any& value) {
    if (auto a = std::any_cast<platform::EmbeddedAsset>(&value)) return a;
    if (auto a = platform::sharedFromAny<platform::EmbeddedAsset>(value)) return a.get();
    return nullptr;
}

const platform::EmbeddedAssetClass* assetClassFrom(const std::any& value) {
    if (auto c = std::any_cast<platform::EmbeddedAssetClass>(&value)) return c;
    if (auto c = platform::sharedFromAny<platform::EmbeddedAssetClass>(value)) return c.get();
    return nullptr;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Raw BitmapData is wrapped in a new Bitmap so callers handle one type; other values give null.
std::shared_ptr<platform::Bitmap> bitmapFrom(const std::any& value) {
    if (auto bitmap = platform::sharedFromAny<platform::Bitmap>(value)) return bitmap;
    if (auto data = platform::sharedFromAny<platform::BitmapData>(value))
        return std::make_shared<platform::Bitmap>(data);
    return nullptr;
}

// A shared byte vector is returned as it is; one held by value is copied into a new shared vector.
AssetManager::BytesPtr bytesFrom(const std::any& value) {
    if (auto p = std::any_cast<AssetManager::BytesPtr>(&value)) return *p;
    if (auto p = std::any_cast<AssetManager::Bytes>(&value))
        return std::make_shared<AssetManager::Bytes>(*p);
    return nullptr;
}

// Drops a namespace prefix: a root named "ns:TextureAtlas" gives "TextureAtlas".
std::string rootName(const pugi::xml_document& xml) {
    std::string name = xml.document_element().name();
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

// One loading run.
struct AssetManager::Run {
    ProgressCallback onProgress;
    bool canceled = false;
    std::vector<QueueEntry> assetInfos;
    // Counts entries not yet finished and goes down in each completion, whereas assetIndex counts
    // entries started.
    int32_t assetCount = 0;
    std::size_t assetIndex = 0;
    std::vector<double> assetProgress;
    // Atlas and font XML collected by the entries; built only after the last entry finishes.
    std::shared_ptr<std::vector<HeldXml>> xmls = std::make_shared<std::vector<HeldXml>>();
    // Kept so that cancelRun can remove this exact listener.
    platform::Function cancelListener;
};

// One entry being loaded and processed.
struct AssetManager::Entry {
    std::string name;
    std::any rawAsset;
    TextureOptions options;
    std::shared_ptr<std::vector<HeldXml>> xmls;
    ProgressCallback onProgress;
    std::function<void()> onComplete;
    bool canceled = false;
    // Guards closeEntry, so the CANCEL listener is removed only once.
    bool closed = false;
    platform::Function cancelListener;
};

// Callbacks hold weak copies of mAlive and return once it has expired, which destroying the
// manager causes.
AssetManager::AssetManager(double scaleFactor, bool useMipmaps)
    : mAlive(std::make_shared<bool>(true)),
      mDefaultTextureOptions(scaleFactor, useMipmaps, "bgra", false) {}

AssetManager::~AssetManager() = default;

void AssetManager::setFontRegistry(FontRegistry registry) {
    sFontRegistry = std::move(registry);
}

void AssetManager::log(const std::string& message) const {
    if (mVerbose) platform::trace("[AssetManager] " + message);
}

// --- enqueueing and names ---------------------------------------------------

void AssetManager::enqueueOne(const std::any& rawAsset) {
    std::string scratch;
    if (auto list = std::any_cast<std::vector<std::any>>(&rawAsset)) {
        for (const auto& element : *list) enqueueOne(element);
    } else if (auto assetClass = assetClassFrom(rawAsset)) {
        const std::string& qualified = assetClass->qualifiedName();
        const auto cut = qualified.rfind("::");
        log("Looking for static embedded assets in '" +
            (cut == std::string::npos ? qualified : qualified.substr(cut + 2)) + "'");
        for (const auto& member : assetClass->constants()) enqueueWithName(member, member.name());
        for (const auto& member : assetClass->variables()) enqueueWithName(member, member.name());
    } else if (auto path = std::any_cast<fs::path>(&rawAsset)) {
        std::error_code error;
        // Relative paths resolve against the current directory; failures land in error rather than
        // throwing, and a missing entry is only logged.
        const fs::path absolute = path->is_absolute() ? *path : fs::absolute(*path, error);
        if (!fs::exists(absolute, error)) {
            log("File or directory not found: 'file://" + absolute.string() + "'");
        } else if (absolute.filename().string().rfind('.', 0) == 0) {
            // Hidden entries are skipped silently.
        } else if (fs::is_directory(absolute, error)) {
            std::vector<fs::path> listing;
            for (const auto& item : fs::directory_iterator(absolute, error))
                listing.push_back(item.path());
            // Sorting makes the queue order independent of the order in which the directory is
            // iterated.
            std::sort(listing.begin(), listing.end());
            for (const auto& item : listing) enqueueOne(item);
        } else {
            enqueueWithName(absolute);
        }
    } else if (stringFrom(rawAsset, scratch) || requestFrom(rawAsset) || embeddedFrom(rawAsset)) {
        enqueueWithName(rawAsset);
    } else {
        log("Ignoring unsupported asset type: " + platform::getQualifiedClassName(rawAsset));
    }
}

std::string AssetManager::enqueueWithName(const std::any& rawAsset, const std::string& givenName,
                                          const TextureOptions* options) {
    std::any asset = rawAsset;
    // A file-system entry is queued as its URL.
    if (auto path = std::any_cast<fs::path>(&rawAsset)) asset = "file://" + path->string();
    // A C string becomes std::string so later casts see one type; a null one becomes an empty
    // string, for which getName throws.
    if (auto s = std::any_cast<const char*>(&asset)) asset = std::string(*s ? *s : "");
    // A given name wins; otherwise the name comes from the URL's basename.
    const std::string name = givenName.empty() ? getName(asset) : givenName;
    log("Enqueuing '" + name + "'");
    mQueue.push_back({name, asset, options ? options->clone() : mDefaultTextureOptions.clone()});
    return name;
}

std::string AssetManager::getName(const std::any& rawAsset) const {
    std::string scratch;
    std::string rawName;
    if (auto s = stringFrom(rawAsset, scratch))
        rawName = *s;
    else if (auto request = requestFrom(rawAsset))
        rawName = request->url();
    if (rawName.empty())
        throw platform::ArgumentError("Cannot extract names for objects of type '" +
                                      platform::getQualifiedClassName(rawAsset) + "'");
    // "%20" becomes a space before the basename is taken: "my%20file.png" gives "my file".
    for (std::size_t pos; (pos = rawName.find("%20")) != std::string::npos;)
        rawName.replace(pos, 3, " ");
    std::string name = getBasenameFromUrl(rawName);
    if (name.empty())
        throw platform::ArgumentError("Could not extract name from String '" + rawName + "'");
    return name;
}

std::string AssetManager::getBasenameFromUrl(const std::string& url) const {
    std::smatch match;
    return std::regex_search(url, match, NAME_REGEX) ? match[1].str() : "";
}

std::string AssetManager::getExtensionFromUrl(const std::string& url) const {
    std::smatch match;
    return std::regex_search(url, match, NAME_REGEX) && match[2].matched ? match[2].str() : "";
}

// --- access and removal ------------------------------------------------------

AssetManager::TexturePtr AssetManager::getTexture(const std::string& name) const {
    // A stand-alone texture wins over an atlas subtexture of the same name; atlases are then
    // searched in map order and the first hit is returned.
    if (auto it = mTextures.find(name); it != mTextures.end()) return it->second;
    for (const auto& [atlasName, atlas] : mAtlases)
        if (auto texture = atlas->getTexture(name)) return texture;
    return nullptr;
}

std::vector<AssetManager::TexturePtr>& AssetManager::getTextures(
    const std::string& prefix, std::vector<TexturePtr>& result) const {
    // Collects the names into the shared sNames, looks each one up, then clears sNames for the
    // next call.
    getTextureNames(prefix, sNames);
    for (const auto& name : sNames) result.push_back(getTexture(name));
    sNames.clear();
    return result;
}

std::vector<AssetManager::TexturePtr> AssetManager::getTextures(const std::string& prefix) const {
    std::vector<TexturePtr> result;
    return getTextures(prefix, result);
}

std::vector<std::string>& AssetManager::getTextureNames(const std::string& prefix,
                                                        std::vector<std::string>& result) const {
    // Names from the textures and every atlas are appended, then the whole result, including
    // anything the caller passed in, is sorted.
    getDictionaryKeys(mTextures, prefix, result);
    for (const auto& [atlasName, atlas] : mAtlases) atlas->getNames(prefix, result);
    sortNames(result);
    return result;
}

std::vector<std::string> AssetManager::getTextureNames(const std::string& prefix) const {
    std::vector<std::string> result;
    return getTextureNames(prefix, result);
}

AssetManager::AtlasPtr AssetManager::getTextureAtlas(const std::string& name) const {
    const auto it = mAtlases.find(name);
    return it == mAtlases.end() ? nullptr : it->second;
}

AssetManager::SoundPtr AssetManager::getSound(const std::string& name) const {
    const auto it = mSounds.find(name);
    return it == mSounds.end() ? nullptr : it->second;
}

std::shared_ptr<platform::SoundChannel> AssetManager::playSound(
    const std::string& name, double startTime, int32_t loops,
    const platform::SoundTransform& transform) {
    const auto it = mSounds.find(name);
    // Returns null when no sound has that name instead of throwing.
    return it == mSounds.end() ? nullptr : it->second->play(startTime, loops, transform);
}

AssetManager::XmlPtr AssetManager::getXml(const std::string& name) const {
    const auto it = mXmls.find(name);
    return it == mXmls.end() ? nullptr : it->second;
}

std::any AssetManager::getObject(const std::string& name) const {
    const auto it = mObjects.find(name);
    // An empty std::any stands for "no such object".
    return it == mObjects.end() ? std::any() : it->second;
}

AssetManager::BytesPtr AssetManager::getByteArray(const std::string& name) const {
    const auto it = mByteArrays.find(name);
    return it == mByteArrays.end() ? nullptr : it->second;
}

std::vector<std::string>& AssetManager::getSoundNames(const std::string& prefix,
                                                      std::vector<std::string>& result) const {
    return getDictionaryKeys(mSounds, prefix, result);
}

std::vector<std::string> AssetManager::getSoundNames(const std::string& prefix) const {
    std::vector<std::string> result;
    return getDictionaryKeys(mSounds, prefix, result);
}

std::vector<std::string>& AssetManager::getXmlNames(const std::string& prefix,
                                                    std::vector<std::string>& result) const {
    return getDictionaryKeys(mXmls, prefix, result);
}

std::vector<std::string> AssetManager::getXmlNames(const std::string& prefix) const {
    std::vector<std::string> result;
    return getDictionaryKeys(mXmls, prefix, result);
}

std::vector<std::string>& AssetManager::getObjectNames(const std::string& prefix,
                                                       std::vector<std::string>& result) const {
    return getDictionaryKeys(mObjects, prefix, result);
}

std::vector<std::string> AssetManager::getObjectNames(const std::string& prefix) const {
    std::vector<std::string> result;
    return getDictionaryKeys(mObjects, prefix, result);
}

std::vector<std::string>& AssetManager::getByteArrayNames(const std::string& prefix,
                                                          std::vector<std::string>& result) const {
    return getDictionaryKeys(mByteArrays, prefix, result);
}

std::vector<std::string> AssetManager::getByteArrayNames(const std::string& prefix) const {
    std::vector<std::string> result;
    return getDictionaryKeys(mByteArrays, prefix, result);
}

template <class Map>
std::vector<std::string>& AssetManager::getDictionaryKeys(const Map& map, const std::string& prefix,
                                                          std::vector<std::string>& result) {
    // Matches by rfind at position 0, so an empty prefix takes every name; earlier contents of
    // result are kept and sorted together with the new ones.
    for (const auto& [name, value] : map)
        if (name.rfind(prefix, 0) == 0) result.push_back(name);
    sortNames(result);
    return result;
}

void AssetManager::sortNames(std::vector<std::string>& names) {
    // Compares case-insensitively: "apple" sorts before "Banana"; names differing only in case
    // compare equal and std::sort leaves their order unspecified.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    });
}

namespace {

// Stores `value` under `name`, logging as the registry of `kind` does and
// releasing a replaced value with `release`.
template <class Map, class Value, class Release>
void addTo(const std::function<void(const std::string&)>& log, Map& map, const std::string& name,
           const Value& value, const std::string& kind, const std::string& replaced,
           Release release) {
    log("Adding " + kind + " '" + name + "'");
    if (auto it = map.find(name); it != map.end()) {
        // The same object again: releasing the old one would release it.
        if constexpr (std::equality_comparable<Value>)
            if (it->second == value) return;
        log("Warning: name was already in use; the previous " + replaced + " will be replaced.");
        // The old value is released before being overwritten in the map.
        release(it->second);
    }
    map[name] = value;
}

}  // namespace

void AssetManager::addTexture(const std::string& name, const TexturePtr& texture) {
    addTo([this](const std::string& m) { log(m); }, mTextures, name, texture, "texture", "texture",
          [](const TexturePtr& t) { t->dispose(); });
}

void AssetManager::addTextureAtlas(const std::string& name, const AtlasPtr& atlas) {
    addTo([this](const std::string& m) { log(m); }, mAtlases, name, atlas, "texture atlas", "atlas",
          [](const AtlasPtr& a) { a->dispose(); });
}

void AssetManager::addSound(const std::string& name, const SoundPtr& sound) {
    addTo([this](const std::string& m) { log(m); }, mSounds, name, sound, "sound", "sound",
          [](const SoundPtr&) {});
}

void AssetManager::addXml(const std::string& name, const XmlPtr& xml) {
    // A replaced document is reset, so other holders of the same pointer see it empty.
    addTo([this](const std::string& m) { log(m); }, mXmls, name, xml, "XML", "XML",
          [](const XmlPtr& x) { x->reset(); });
}

void AssetManager::addObject(const std::string& name, const std::any& object) {
    // std::any is not equality_comparable, so adding the same object twice logs the replacement
    // warning.
    addTo([this](const std::string& m) { log(m); }, mObjects, name, object, "object", "object",
          [](const std::any&) {});
}

void AssetManager::addByteArray(const std::string& name, const BytesPtr& byteArray) {
    addTo([this](const std::string& m) { log(m); }, mByteArrays, name, byteArray, "byte array",
          "byte array", [](const BytesPtr& b) { b->clear(); });
}

// With dispose false the texture stays usable for whoever holds it; buildFromXml relies on this
// after giving it to an atlas or font.
void AssetManager::removeTexture(const std::string& name, bool dispose) {
    log("Removing texture '" + name + "'");
    if (auto it = mTextures.find(name); it != mTextures.end()) {
        if (dispose) it->second->dispose();
        mTextures.erase(it);
    }
}

void AssetManager::removeTextureAtlas(const std::string& name, bool dispose) {
    log("Removing texture atlas '" + name + "'");
    if (auto it = mAtlases.find(name); it != mAtlases.end()) {
        if (dispose) it->second->dispose();
        mAtlases.erase(it);
    }
}

void AssetManager::removeSound(const std::string& name) {
    log("Removing sound '" + name + "'");
    mSounds.erase(name);
}

void AssetManager::removeXml(const std::string& name, bool dispose) {
    log("Removing xml '" + name + "'");
    if (auto it = mXmls.find(name); it != mXmls.end()) {
        if (dispose) it->second->reset();
        mXmls.erase(it);
    }
}

void AssetManager::removeObject(const std::string& name) {
    log("Removing object '" + name + "'");
    mObjects.erase(name);
}

void AssetManager::removeByteArray(const std::string& name, bool dispose) {
    log("Removing byte array '" + name + "'");
    if (auto it = mByteArrays.find(name); it != mByteArrays.end()) {
        if (dispose) it->second->clear();
        mByteArrays.erase(it);
    }
}

// Frees contents but leaves the map entries in place; sounds and objects are untouched, and purge
// empties the maps afterwards.
void AssetManager::dispose() {
    for (auto& [name, texture] : mTextures) texture->dispose();
    for (auto& [name, atlas] : mAtlases) atlas->dispose();
    for (auto& [name, xml] : mXmls) xml->reset();
    for (auto& [name, bytes] : mByteArrays) bytes->clear();
}

void AssetManager::purge() {
    log("Purging all assets, emptying queue");
    // Cancels first, so running entries see canceled and add nothing to the maps being emptied.
    purgeQueue();
    dispose();
    mTextures = {};
    mAtlases = {};
    mSounds = {};
    mXmls = {};
    mObjects = {};
    mByteArrays = {};
}

void AssetManager::purgeQueue() {
    mQueue.clear();
    // Besides dropping unstarted entries, CANCEL marks every running Run and Entry canceled
    // through their listeners.
    dispatchEventWith(CANCEL);
}

// --- the loading run ---------------------------------------------------------

void AssetManager::loadQueue(const ProgressCallback& onProgress) {
    if (!onProgress) throw platform::ArgumentError("Argument 'onProgress' must not be null");
    // An empty queue reports 1.0 at once, inside this call, and needs no running engine.
    if (mQueue.empty()) {
        onProgress(1.0);
        return;
    }
    if (!core::Engine::running() || !core::Engine::currentContext())
        throw platform::Error("The Engine instance needs to be ready before assets can be loaded.");

    auto run = std::make_shared<Run>();
    run->onProgress = onProgress;
    // The run works on a copy, so anything enqueued while it runs waits for the next loadQueue.
    run->assetInfos = mQueue;
    run->assetCount = static_cast<int32_t>(run->assetInfos.size());
    run->assetProgress.assign(run->assetInfos.size(), 0.0);

    // With no connection at all nothing would ever start and the run would
    // never end: one entry at a time is the least that makes progress.
    const int32_t connections = std::max<int32_t>(1, mNumConnections);
    // Starts up to that many entries: with 3 connections and 2 entries, the third call finds
    // assetIndex equal to the size and returns.
    for (int32_t i = 0; i < connections; ++i) loadNextQueueElement(run);
    mQueue.clear();

    ++mNumLoadingQueues;
    const std::weak_ptr<Run> weakRun = run;
    // Holds the Run weakly; a strong capture would make the Run own itself through its own
    // listener.
    run->cancelListener = platform::Function([this, weakRun] {
        if (auto r = weakRun.lock()) cancelRun(r);
    });
    addEventListener(CANCEL, run->cancelListener);
}

void AssetManager::loadNextQueueElement(const std::shared_ptr<Run>& run) {
    if (run->assetIndex >= run->assetInfos.size()) return;
    // The index advances before the canceled check, so a canceled run consumes its entries without
    // loading them.
    const std::size_t index = run->assetIndex++;
    if (run->canceled) return;
    const QueueEntry& info = run->assetInfos[index];
    processRawAsset(
        info.name, info.asset, info.options, run->xmls,
        [this, run, index](double ratio) { updateAssetProgress(run, index, ratio * 0.8); },
        [this, run, index] {
            updateAssetProgress(run, index, 1.0);
            // The entry whose completion brings the count to 0, not the last one started, triggers
            // XML processing; canceled entries close without onComplete, so they never count down.
            if (--run->assetCount > 0)
                loadNextQueueElement(run);
            else
                processXmls(run);
        });
}

void AssetManager::updateAssetProgress(const std::shared_ptr<Run>& run, std::size_t index,
                                       double progress) {
    run->assetProgress[index] = progress;
    double sum = 0;
    for (double p : run->assetProgress) sum += p;
    // Averages the entries and scales into 0–0.9: two entries at 1.0 and 0.4 give 1.4 / 2 × 0.9 =
    // 0.63.
    run->onProgress(sum / static_cast<double>(run->assetProgress.size()) * PROGRESS_PART_ASSETS);
}

void AssetManager::processXmls(const std::shared_ptr<Run>& run) {
    // Atlases move ahead of fonts, each group keeping its order, so a font whose page image is
    // inside an atlas finds it through getTexture.
    std::stable_partition(run->xmls->begin(), run->xmls->end(), [](const HeldXml& held) {
        return rootName(*held.xml) == "TextureAtlas";
    });
    const std::weak_ptr<bool> alive = mAlive;
    platform::setTimeout(
        [this, alive, run] {
            if (!alive.expired()) processXml(run, 0);
        },
        1);
}

void AssetManager::processXml(const std::shared_ptr<Run>& run, std::size_t index) {
    if (run->canceled) return;
    const std::size_t count = run->xmls->size();
    // Reached after the last document has been built, or at once when there is none.
    if (index == count) {
        finishRun(run);
        return;
    }
    try {
        buildFromXml((*run->xmls)[index].xml);
    } catch (const std::exception& error) {
        const std::string& name = (*run->xmls)[index].name;
        log("Could not build from '" + name + "': " + error.what());
        // A failing document reports parseError and the run continues with the next one.
        fail(name, "parseError", name);
    }
    // After document i of n progress is 0.9 + 0.1 × (i + 1) / (n + 1): with one document it
    // reaches 0.95, and 1.0 comes only from finishRun.
    run->onProgress(PROGRESS_PART_ASSETS + PROGRESS_PART_XMLS * static_cast<double>(index + 1) /
                                               static_cast<double>(count + 1));
    const std::weak_ptr<bool> alive = mAlive;
    // One document per tick spreads the building work over frames.
    platform::setTimeout(
        [this, alive, run, index] {
            if (!alive.expired()) processXml(run, index + 1);
        },
        1);
}

void AssetManager::finishRun(const std::shared_ptr<Run>& run) {
    const std::weak_ptr<bool> alive = mAlive;
    platform::setTimeout(
        [this, alive, run] {
            if (alive.expired() || run->canceled) return;
            // Removes the CANCEL listener and lowers mNumLoadingQueues, as a cancel would, before
            // the final 1.0 is reported.
            cancelRun(run);
            run->onProgress(1.0);
        },
        1);
}

void AssetManager::cancelRun(const std::shared_ptr<Run>& run) {
    // Idempotent, so finishRun and a CANCEL arriving for the same run decrement mNumLoadingQueues
    // only once.
    if (run->canceled) return;
    removeEventListener(CANCEL, run->cancelListener);
    --mNumLoadingQueues;
    run->canceled = true;
}

void AssetManager::loadRawAsset(const std::any& rawAsset, const ProgressCallback& onProgress,
                                const CompleteCallback& onComplete) {
    const std::weak_ptr<bool> alive = mAlive;
    // Hands the result on, on the phone only while the application is active.
    auto complete = [alive, onComplete](std::any asset) {
        if (alive.expired()) return;
        if (SystemUtil::isDesktop())
            onComplete(std::move(asset));
        else
            SystemUtil::executeWhenApplicationIsActive(
                platform::Function([alive, onComplete, asset] {
                    if (!alive.expired()) onComplete(asset);
                }));
    };

    if (auto embedded = embeddedFrom(rawAsset)) {
        const platform::EmbeddedAsset assetClass = *embedded;
        // Created on a later tick, so onComplete never runs inside this call for embedded assets.
        platform::setTimeout([complete, assetClass] { complete(assetClass.create()); }, 1);
        return;
    }

    std::string scratch;
    std::string url;
    if (auto s = stringFrom(rawAsset, scratch))
        url = *s;
    else if (auto request = requestFrom(rawAsset))
        url = request->url();
    else {
        // Anything else cannot be fetched; it fails the entry rather than
        // leaving the run waiting for ever.
        const std::string type = platform::getQualifiedClassName(rawAsset);
        platform::setTimeout(
            [this, alive, complete, type] {
                if (alive.expired()) return;
                log("IO error: Cannot load an asset of type " + type);
                dispatchEventWith("ioError", false, type);
                // The empty std::any is what process reads as a failed load.
                complete(std::any());
            },
            1);
        return;
    }

    std::string extension = getExtensionFromUrl(url);
    auto loader = std::make_shared<platform::URLLoader>();
    loader->setOnIOError([this, alive, complete, url](const std::string& text) {
        if (alive.expired()) return;
        log("IO error: " + text);
        dispatchEventWith("ioError", false, url);
        complete(std::any());
    });
    loader->setOnProgress([onProgress](double loaded, double total) {
        // Progress is reported only once the total size is known, and not at all when no callback
        // is given.
        if (onProgress && total > 0) onProgress(loaded / total);
    });
    loader->setOnComplete([this, alive, complete, url, extension](BytesPtr downloaded) {
        if (alive.expired()) return;
        // A null result from the transformData hook fails the entry without an ioError event.
        BytesPtr bytes = transformData(downloaded, url);
        if (!bytes) {
            complete(std::any());
            return;
        }
        // Compared case-insensitively, so "PNG" decodes as an image; a URL without an extension
        // passes its bytes on.
        const std::string ext = lower(extension);
        if (ext == "mpeg" || ext == "mp3" || ext == "wav") {
            auto sound = std::make_shared<platform::Sound>();
            const bool decoded = sound->loadCompressedDataFromByteArray(*bytes);
            bytes->clear();
            if (!decoded) {
                log("IO error: Cannot decode sound '" + url + "': " + sound->loadError());
                dispatchEventWith("ioError", false, url);
                complete(std::any());
                return;
            }
            complete(sound);
        } else if (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif") {
            std::string error;
            // A local file decoded ahead is collected; its bytes, read all
            // the same, keep the load's progress and errors as they are.
            std::optional<platform::RgbaImage> image;
            const auto file = platform::URLLoader::localPath(url);
            // A prefetched decode of the local file is used when there is one; otherwise the
            // downloaded bytes are decoded.
            if (!file || !platform::ImagePrefetch::take(*file, image, &error))
                image = platform::decodeImage(*bytes, &error);
            bytes->clear();
            // An image with zero width or height counts as undecodable.
            if (!image || image->width <= 0 || image->height <= 0) {
                log("IO error: Cannot decode image '" + url + "'" +
                    (error.empty() ? "" : ": " + error));
                dispatchEventWith("ioError", false, url);
                complete(std::any());
                return;
            }
            complete(std::make_shared<platform::Bitmap>(
                std::make_shared<platform::BitmapData>(std::move(*image))));
        } else {
            // Other extensions pass raw bytes on; processBytes then sorts them by content.
            complete(bytes);
        }
    });
    loader->load(platform::URLRequest(url));
}

// Returns the bytes unchanged; a null result makes the entry fail.
AssetManager::BytesPtr AssetManager::transformData(const BytesPtr& data, const std::string&) {
    return data;
}

// --- processing --------------------------------------------------------------

void AssetManager::processRawAsset(const std::string& name, const std::any& rawAsset,
                                   const TextureOptions& options,
                                   const std::shared_ptr<std::vector<HeldXml>>& xmls,
                                   const ProgressCallback& onProgress,
                                   const std::function<void()>& onComplete) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->rawAsset = rawAsset;
    entry->options = options.clone();
    entry->xmls = xmls;
    entry->onProgress = onProgress;
    entry->onComplete = onComplete;
    const std::weak_ptr<Entry> weak = entry;
    // Weak for the same reason as the Run's listener: the entry stores this Function itself.
    entry->cancelListener = platform::Function([weak] {
        if (auto e = weak.lock()) e->canceled = true;
    });
    addEventListener(CANCEL, entry->cancelListener);

    loadRawAsset(
        rawAsset,
        [entry](double ratio) {
            // Progress stops being forwarded once the entry is canceled.
            if (!entry->canceled && entry->onProgress) entry->onProgress(ratio);
        },
        [this, entry](std::any asset) { process(entry, std::move(asset)); });
}

void AssetManager::fail(const std::string& name, const std::string& eventType,
                        const std::any& data) {
    // Records the name, then dispatches a non-bubbling event with the given data.
    mFailedAssets.push_back(name);
    dispatchEventWith(eventType, false, data);
}

void AssetManager::closeEntry(const std::shared_ptr<Entry>& entry) {
    if (entry->closed) return;
    entry->closed = true;
    removeEventListener(CANCEL, entry->cancelListener);
}

void AssetManager::process(const std::shared_ptr<Entry>& entry, std::any asset) {
    // A canceled entry closes without onComplete, so its Run never starts further entries or its
    // XML step.
    if (entry->canceled) {
        closeEntry(entry);
        return;
    }
    const std::string& name = entry->name;
    auto complete = [this, entry] {
        closeEntry(entry);
        entry->onComplete();
    };

    if (!asset.has_value()) {
        // The loader has logged and reported why.
        mFailedAssets.push_back(name);
        complete();
        return;
    }
    if (auto sound = platform::sharedFromAny<platform::Sound>(asset)) {
        addSound(name, sound);
        complete();
        return;
    }
    // Atlas and font documents wait in the run's list because their textures may still be loading;
    // other XML is stored at once.
    if (auto xml = std::any_cast<XmlPtr>(&asset)) {
        const std::string root = rootName(**xml);
        if (root == "TextureAtlas" || root == "font")
            entry->xmls->push_back({name, *xml});
        else
            addXml(name, *xml);
        complete();
        return;
    }

    auto context = core::Engine::currentContext();
    // Sounds and XML above need no GPU; for textures and bytes, a context disposed by a handled
    // loss makes the entry retry each tick until a live one is there.
    if (core::Engine::handleLostContext() && context && context->driverInfo() == "Disposed") {
        log("Context lost while processing assets, retrying ...");
        const std::weak_ptr<bool> alive = mAlive;
        platform::setTimeout(
            [this, alive, entry, asset] {
                if (!alive.expired()) process(entry, asset);
            },
            1);
        return;
    }

    bool completeNow = true;
    try {
        if (auto bitmap = bitmapFrom(asset)) {
            auto texture = textures::Texture::fromData(bitmap, &entry->options);
            installRestore(entry, texture, false);
            // The pixels are dropped after upload; the restore handler reloads them from the
            // source when needed.
            if (bitmap->bitmapData()) bitmap->bitmapData(nullptr);
            addTexture(name, texture);
        } else if (auto bytes = bytesFrom(asset)) {
            completeNow = processBytes(entry, bytes);
        } else {
            addObject(name, asset);
        }
    } catch (const std::exception& error) {
        // Turning a loaded file into an asset failed (for example a texture
        // the GPU cannot hold): the entry is done, without an asset.
        log("Could not process asset '" + name + "': " + error.what());
        fail(name, "ioError", name);
        // An entry already closed by a completion inside processBytes is not completed a second
        // time.
        completeNow = !entry->closed;
    }
    if (completeNow) complete();
}

bool AssetManager::processBytes(const std::shared_ptr<Entry>& entry, const BytesPtr& bytes) {
    const std::string& name = entry->name;

    // Completion waits for the texture's ready callback, which adds the texture and completes the
    // entry; a callback already set in the options runs after it. Returning false keeps process
    // from completing early.
    if (textures::AtfData::isAtfData(*bytes)) {
        auto holder = std::make_shared<TexturePtr>();
        const platform::Function previous = entry->options.onReady();
        const std::weak_ptr<bool> alive = mAlive;
        platform::Function own([this, alive, holder, entry] {
            if (alive.expired() || !*holder) return;
            addTexture(entry->name, *holder);
            closeEntry(entry);
            entry->onComplete();
        });
        entry->options.onReady(previous ? platform::Function([own, previous] {
            own();
            previous();
        })
                                        : own);
        *holder = textures::Texture::fromData(bytes, &entry->options);
        installRestore(entry, *holder, true);
        bytes->clear();
        return false;
    }
    // Byte-order marks and leading NUL, LF, CR and space are skipped before the first byte is
    // checked.
    if (byteArrayStartsWith(*bytes, '{') || byteArrayStartsWith(*bytes, '[')) {
        try {
            // Nesting is limited: the JSON reader recurses once per level.
            addObject(name, platform::parseOutsideJson(std::string_view(
                                reinterpret_cast<const char*>(bytes->data()), bytes->size())));
        } catch (const platform::Error& error) {
            log("Could not parse JSON: " + error.message());
            fail(name, "parseError", name);
        }
        bytes->clear();
        return true;
    }
    // The parsed document goes back through process, which completes the entry itself, hence
    // false.
    if (byteArrayStartsWith(*bytes, '<')) {
        auto xml = std::make_shared<pugi::xml_document>();
        const auto result = xml->load_buffer(bytes->data(), bytes->size());
        bytes->clear();
        if (!result) {
            log(std::string("Could not parse XML: ") + result.description() + " at offset " +
                std::to_string(result.offset));
            fail(name, "parseError", name);
            return true;
        }
        process(entry, xml);
        return false;
    }
    // Bytes matching no known format are stored as they are.
    addByteArray(name, bytes);
    return true;
}

void AssetManager::installRestore(const std::shared_ptr<Entry>& entry, const TexturePtr& texture,
                                  bool atf) {
    auto root = texture->root();
    // Only textures with a root concrete texture get a restore handler.
    if (!root) return;
    const std::weak_ptr<textures::ConcreteTexture> weakRoot = root;
    const std::weak_ptr<bool> alive = mAlive;
    const std::string name = entry->name;
    const std::any source = entry->rawAsset;
    root->onRestore(platform::Function([this, alive, weakRoot, name, source, atf] {
        if (alive.expired()) return;
        // Each loss raises the lost count; restoreFinished compares the finished count against it.
        ++mNumLostTextures;
        // Reloads the same source without progress; the handler holds the texture weakly, so a
        // released texture makes the restore fail instead of keeping it alive.
        loadRawAsset(source, nullptr, [this, weakRoot, name, atf](std::any asset) {
            bool succeeded = false;
            try {
                auto target = weakRoot.lock();
                if (!asset.has_value()) throw platform::Error("Reload failed");
                if (!target) throw platform::Error("The texture is gone");
                if (atf) {
                    auto bytes = bytesFrom(asset);
                    if (!bytes) throw platform::Error("Reload failed");
                    target->uploadAtfData(bytes, 0, nullptr, true);
                    bytes->clear();
                } else {
                    auto bitmap = bitmapFrom(asset);
                    if (!bitmap) throw platform::Error("Reload failed");
                    target->uploadBitmap(*bitmap);
                    bitmap->bitmapData(nullptr);
                }
                succeeded = true;
            } catch (const std::exception& error) {
                log("Texture restoration failed for '" + name + "': " + error.what());
                fail(name, "ioError", name);
            }
            restoreFinished(succeeded);
        });
    }));
}

void AssetManager::restoreFinished(bool succeeded) {
    // A failed restore leaves the texture empty: it is not counted as
    // restored, but it is done, so the announcement still comes.
    if (succeeded)
        ++mNumRestoredTextures;
    else
        ++mNumFailedRestores;
    // With 3 textures lost, 2 restored and 1 failed, "texturesRestored" goes out when the third
    // finishes.
    if (mNumRestoredTextures + mNumFailedRestores == mNumLostTextures)
        dispatchEventWith("texturesRestored");
}

void AssetManager::buildFromXml(const XmlPtr& xml) {
    const pugi::xml_node root = xml->document_element();
    const std::string kind = rootName(*xml);
    if (kind == "TextureAtlas") {
        // The image path's basename names both the texture and the atlas: imagePath "atlas.png"
        // looks up and replaces texture "atlas"; the texture is removed without being disposed,
        // since the atlas uses it.
        const std::string name = getName(std::string(root.attribute("imagePath").value()));
        if (auto texture = getTexture(name)) {
            addTextureAtlas(name, std::make_shared<textures::TextureAtlas>(texture, root));
            removeTexture(name, false);
            if (mKeepAtlasXmls) addXml(name, xml);
        } else {
            log("Cannot create atlas: texture '" + name + "' is missing.");
        }
    } else if (kind == "font") {
        const std::string name =
            getName(std::string(root.child("pages").child("page").attribute("file").value()));
        if (auto texture = getTexture(name)) {
            log("Adding bitmap font '" + name + "'");
            auto font = std::make_shared<text::BitmapFont>(texture, root);
            // A registry set through setFontRegistry takes the font instead of TextField.
            if (sFontRegistry)
                sFontRegistry(font, name);
            else
                text::TextField::registerBitmapFont(font, name);
            removeTexture(name, false);
            if (mKeepFontXmls) addXml(name, xml);
        } else {
            log("Cannot create bitmap font: texture '" + name + "' is missing.");
        }
    }
}

bool AssetManager::byteArrayStartsWith(const Bytes& bytes, char c) {
    const std::size_t length = bytes.size();
    std::size_t start = 0;
    auto at = [&](std::size_t i) { return bytes[i]; };
    // UTF-32 byte-order marks are tested first, because the UTF-32 little-endian mark begins with
    // the UTF-16 one.
    if (length >= 4 && ((at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF) ||
                        (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00)))
        start = 4;
    else if (length >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        start = 3;
    else if (length >= 2 && ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0xFF && at(1) == 0xFE)))
        start = 2;
    for (std::size_t i = start; i < length; ++i) {
        const uint8_t b = bytes[i];
        // NUL bytes are skipped too, so UTF-16 text matches by its ASCII byte: FF FE 7B 00 skips
        // the mark and finds '{'.
        if (b == 0 || b == 10 || b == 13 || b == 32) continue;
        return b == static_cast<uint8_t>(c);
    }
    // Empty input, or input made only of skipped bytes, matches no character.
    return false;
}

}  // namespace engine::utils
