#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/core/ImageLoader.h"
#include "foundation/core/TextLoader.h"
#include "platform/Object.h"
#include "platform/Png.h"
#include "platform/media/LoaderContext.h"
#include "platform/media/Sound.h"

namespace kel::core {

// The registry of raw assets by string ID: text files, images and sounds it
// loads in the background, and any object the program registers itself.
// Start-up polls assetsLoaded() once per frame. A load that fails is logged
// with its file name, counted as finished, and listed in loadErrors(), so
// start-up can stop with a clear message instead of waiting for ever.
// Relative paths are read from the installation directory.
class AssetManager {
public:
    static AssetManager& getInstance();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    uint32_t assetsQueued() const { return mAssetsQueued; }
    uint32_t assetsTotal() const { return mAssetsTotal; }
    // The decoding policy of image loads started from now on: true decodes
    // their pixels when first used ("onDemand"), false while loading
    // ("onLoad", the default).
    void setDeferredDecoding(bool deferred) {
        mLoaderContext.imageDecodingPolicy = deferred ? platform::ImageDecodingPolicy::ON_DEMAND
                                                      : platform::ImageDecodingPolicy::ON_LOAD;
    }

    // An empty ID becomes the file's base name ("assets/t_end.png": "t_end").
    std::shared_ptr<TextLoader> loadText(const std::string& textFile,
                                         const std::string& resourceID);
    std::shared_ptr<ImageLoader> loadBitmap(const std::string& imageFile,
                                            const std::string& resourceID = "");
    std::shared_ptr<platform::Sound> loadSound(const std::string& audioFile,
                                               const std::string& resourceID);
    void addAsset(std::shared_ptr<platform::Object> resourceObject, const std::string& resourceID);

    bool assetsLoaded() const { return mAssetsQueued == 0; }
    // "file: reason" for every load that failed, in the order they failed.
    const std::vector<std::string>& loadErrors() const { return mLoadErrors; }

    // Each getter throws platform::Error for an ID that holds no entry.
    // The text; none while it has not arrived.
    std::optional<std::string> getString(const std::string& resourceID) const;
    // The image; none while it has not arrived, when the entry is no image or
    // when an image decoded on demand cannot be decoded.
    std::shared_ptr<const platform::RgbaImage> getBitmap(const std::string& resourceID) const;
    // The pixels; a platform::TypeError before the image has arrived. The
    // entry keeps them from then on, even when decoded on demand.
    const platform::RgbaImage& getBitmapData(const std::string& resourceID) const;
    // A platform::TypeError when the entry is no sound.
    std::shared_ptr<platform::Sound> getSound(const std::string& resourceID) const;
    std::shared_ptr<platform::Object> getAsset(const std::string& resourceID) const;
    template <class T>
    std::shared_ptr<T> getAssetAs(const std::string& resourceID) const {
        return std::dynamic_pointer_cast<T>(getAsset(resourceID));
    }
    bool assetExists(const std::string& resourceID) const;

    // Forgets every entry and count (tests).
    void clearForTesting();

private:
    AssetManager() = default;

    std::string idFor(const std::string& path, const std::string& resourceID) const;
    std::string resolve(const std::string& path) const;
    void started(std::shared_ptr<platform::Object> loader, const std::string& id);
    void finished();
    void failed(const std::string& path, const std::string& reason);
    const std::shared_ptr<platform::Object>& entry(const std::string& id,
                                                   const std::string& message) const;

    uint32_t mAssetsQueued = 0;
    uint32_t mAssetsTotal = 0;
    platform::LoaderContext mLoaderContext;
    std::map<std::string, std::shared_ptr<platform::Object>> mAssets;
    std::vector<std::string> mLoadErrors;
};

}  // namespace kel::core
