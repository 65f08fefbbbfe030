/*
 * A single, process-wide registry of assets. Each load method builds a loader and hooks completion
 * and error callbacks to it. It then starts the load on the resolved path and registers the loader
 * under its ID, raising both counts. Completion lowers the queued count; a failure also logs the
 * error and records it. Getters find the entry through entry(), which throws for a missing or null
 * entry, and then downcast it to the expected kind.
 */
#include "foundation/core/AssetManager.h"

#include <filesystem>

#include "foundation/utils/Stringutils.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Trace.h"

namespace kel::core {

AssetManager& AssetManager::getInstance() {
    // A function-local static is created on the first call and lives until the program ends.
    static AssetManager instance;
    return instance;
}

std::string AssetManager::idFor(const std::string& path, const std::string& resourceID) const {
    // An explicit ID is used exactly as given.
    return resourceID.empty() ? utils::Stringutils::fileBasename(path) : resourceID;
}

std::string AssetManager::resolve(const std::string& path) const {
    const std::filesystem::path p(path);
    // An absolute path is kept as it is; e.g. "a/b.txt" becomes the application directory joined
    // with "a/b.txt".
    return p.is_absolute() ? path : (platform::Files::applicationDirectory() / p).string();
}

void AssetManager::started(std::shared_ptr<platform::Object> loader, const std::string& id) {
    ++mAssetsQueued;
    ++mAssetsTotal;
    // A repeated ID replaces the earlier entry, but both counts still rise, so assetsTotal counts
    // loads, not distinct IDs.
    mAssets[id] = std::move(loader);
}

void AssetManager::finished() {
    // The guard keeps the count from wrapping below zero when more completions arrive than loads
    // started.
    if (mAssetsQueued > 0) --mAssetsQueued;
}

void AssetManager::failed(const std::string& path, const std::string& reason) {
    platform::trace("AssetManager: ERROR >> cannot load " + path + ": " + reason);
    mLoadErrors.push_back(path + ": " + reason);
    // A failure counts as finished, so assetsLoaded() can still become true.
    finished();
}

std::shared_ptr<TextLoader> AssetManager::loadText(const std::string& textFile,
                                                   const std::string& resourceID) {
    auto loader = std::make_shared<TextLoader>();
    loader->onComplete = [this](TextLoader& l) {
        // Each handler unhooks itself after its first call, so the loader lowers the queued count
        // only once.
        l.onComplete = nullptr;
        finished();
    };
    loader->onError = [this, textFile](TextLoader& l) {
        l.onError = nullptr;
        failed(textFile, l.error());
    };
    loader->load(resolve(textFile));
    started(loader, idFor(textFile, resourceID));
    return loader;
}

std::shared_ptr<ImageLoader> AssetManager::loadBitmap(const std::string& imageFile,
                                                      const std::string& resourceID) {
    auto loader = std::make_shared<ImageLoader>();
    loader->onComplete = [this](ImageLoader& l) {
        l.onComplete = nullptr;
        finished();
    };
    loader->onError = [this, imageFile](ImageLoader& l) {
        l.onError = nullptr;
        failed(imageFile, l.error());
    };
    loader->load(resolve(imageFile), mLoaderContext);
    started(loader, idFor(imageFile, resourceID));
    return loader;
}

std::shared_ptr<platform::Sound> AssetManager::loadSound(const std::string& audioFile,
                                                         const std::string& resourceID) {
    auto sound = std::make_shared<platform::Sound>();
    // The callback holds the sound weakly because the sound owns its callback; a strong capture
    // would keep the sound alive through itself.
    std::weak_ptr<platform::Sound> weak = sound;
    sound->setOnComplete([this, weak] {
        if (auto s = weak.lock()) s->setOnComplete(nullptr);
        finished();
    });
    sound->setOnError([this, audioFile](const std::string& reason) { failed(audioFile, reason); });
    sound->load(resolve(audioFile));
    started(sound, idFor(audioFile, resourceID));
    return sound;
}

void AssetManager::addAsset(std::shared_ptr<platform::Object> resourceObject,
                            const std::string& resourceID) {
    mAssets[resourceID] = std::move(resourceObject);
    // Only the total rises, because nothing is pending for an object that is registered directly.
    ++mAssetsTotal;
}

bool AssetManager::assetExists(const std::string& resourceID) const {
    const auto it = mAssets.find(resourceID);
    // An entry that holds null counts as absent, matching entry().
    return it != mAssets.end() && it->second != nullptr;
}

const std::shared_ptr<platform::Object>& AssetManager::entry(const std::string& id,
                                                             const std::string& message) const {
    const auto it = mAssets.find(id);
    // Each message ends with "ID='", so appending the ID and a quote closes it.
    if (it == mAssets.end() || !it->second) throw platform::Error(message + id + "'");
    return it->second;
}

std::optional<std::string> AssetManager::getString(const std::string& resourceID) const {
    const auto& e = entry(resourceID, "AssetManager.getData(): No text with ID='");
    // An entry of another kind yields no text rather than an error.
    if (auto loader = std::dynamic_pointer_cast<TextLoader>(e)) return loader->data();
    return std::nullopt;
}

std::shared_ptr<const platform::RgbaImage> AssetManager::getBitmap(
    const std::string& resourceID) const {
    const auto& e = entry(resourceID, "AssetManager.getBitmap(): No image with ID='");
    if (auto loader = std::dynamic_pointer_cast<ImageLoader>(e)) return loader->content();
    return nullptr;
}

const platform::RgbaImage& AssetManager::getBitmapData(const std::string& resourceID) const {
    const auto& e = entry(resourceID, "AssetManager.getBitmapData(): No image with ID='");
    auto loader = std::dynamic_pointer_cast<ImageLoader>(e);
    // A reference is handed out: the loader keeps the pixels from now on.
    auto content = loader ? loader->keptContent() : nullptr;
    if (!content)
        throw platform::TypeError("AssetManager.getBitmapData(): The image with ID='" + resourceID +
                                  "' has not loaded");
    return *content;
}

std::shared_ptr<platform::Sound> AssetManager::getSound(const std::string& resourceID) const {
    const auto& e = entry(resourceID, "AssetManager.getSound(): No sound with ID='");
    auto sound = std::dynamic_pointer_cast<platform::Sound>(e);
    // Unlike getString() and getBitmap(), a wrong kind of entry throws here.
    if (!sound)
        throw platform::TypeError("AssetManager.getSound(): The entry with ID='" + resourceID +
                                  "' is no sound");
    return sound;
}

std::shared_ptr<platform::Object> AssetManager::getAsset(const std::string& resourceID) const {
    return entry(resourceID, "AssetManager.getResource(): No resource with ID='");
}

void AssetManager::clearForTesting() {
    mAssets.clear();
    mLoadErrors.clear();
    mAssetsQueued = 0;
    mAssetsTotal = 0;
    // The loader context returns to its default, so image decoding goes back to "onLoad".
    mLoaderContext = {};
}

}  // namespace kel::core
