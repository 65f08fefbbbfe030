#pragma once

#include <pugixml.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/textures/TextureOptions.h"
#include "engine/scene/events/EventDispatcher.h"
#include "platform/media/SoundTransform.h"

namespace platform {
class Sound;
class SoundChannel;
}  // namespace platform

namespace engine::textures {
class Texture;
class TextureAtlas;
}  // namespace engine::textures

namespace engine::text {
class BitmapFont;
}

namespace engine::utils {

// The engine's loader and registry of named assets. Sources are enqueued
// (paths and URLs as strings, platform::URLRequests, file-system entries as
// std::filesystem::paths, embedded assets and classes of them, lists of any
// of these), then one loading run turns every source into a texture, atlas,
// bitmap font, sound, XML document, JSON value or byte array, registered under
// a name derived from its source. Everything runs on the main thread; loads
// complete on later passes of the main loop.
//
// A failed entry (unreadable, undecodable, unparsable, or a texture that
// cannot be made) is logged, reported by an event ("ioError" with the URL
// when the load failed, "parseError" or "ioError" with the asset's name when
// turning it into an asset failed), counted as done so the run still reaches
// 1.0, and listed in failedAssets().
class AssetManager : public events::EventDispatcher {
public:
    using TexturePtr = std::shared_ptr<textures::Texture>;
    using AtlasPtr = std::shared_ptr<textures::TextureAtlas>;
    using SoundPtr = std::shared_ptr<platform::Sound>;
    using XmlPtr = std::shared_ptr<pugi::xml_document>;
    using Bytes = std::vector<uint8_t>;
    using BytesPtr = std::shared_ptr<Bytes>;
    using ProgressCallback = std::function<void(double)>;
    using CompleteCallback = std::function<void(std::any)>;
    // Where built bitmap fonts are registered: the text field's registry
    // unless another is set.
    using FontRegistry =
        std::function<void(std::shared_ptr<text::BitmapFont> font, const std::string& name)>;

    struct QueueEntry {
        std::string name;
        std::any asset;
        textures::TextureOptions options;
    };

    static constexpr const char* HTTP_RESPONSE_STATUS = "httpResponseStatus";

    explicit AssetManager(double scaleFactor = 1.0, bool useMipmaps = false);
    ~AssetManager() override;
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    virtual void dispose();

    // Reading.
    virtual TexturePtr getTexture(const std::string& name) const;
    virtual std::vector<TexturePtr>& getTextures(const std::string& prefix,
                                                 std::vector<TexturePtr>& result) const;
    std::vector<TexturePtr> getTextures(const std::string& prefix = "") const;
    virtual std::vector<std::string>& getTextureNames(const std::string& prefix,
                                                      std::vector<std::string>& result) const;
    std::vector<std::string> getTextureNames(const std::string& prefix = "") const;
    virtual AtlasPtr getTextureAtlas(const std::string& name) const;
    virtual SoundPtr getSound(const std::string& name) const;
    virtual std::vector<std::string>& getSoundNames(const std::string& prefix,
                                                    std::vector<std::string>& result) const;
    std::vector<std::string> getSoundNames(const std::string& prefix = "") const;
    // The channel, or null when no sound has the name; playback (and every
    // loop) starts `startTime` milliseconds into the sound.
    virtual std::shared_ptr<platform::SoundChannel> playSound(
        const std::string& name, double startTime = 0, int32_t loops = 0,
        const platform::SoundTransform& transform = {});
    virtual XmlPtr getXml(const std::string& name) const;
    virtual std::vector<std::string>& getXmlNames(const std::string& prefix,
                                                  std::vector<std::string>& result) const;
    std::vector<std::string> getXmlNames(const std::string& prefix = "") const;
    // An empty value when no object has the name. JSON values are
    // nlohmann::ordered_json.
    virtual std::any getObject(const std::string& name) const;
    virtual std::vector<std::string>& getObjectNames(const std::string& prefix,
                                                     std::vector<std::string>& result) const;
    std::vector<std::string> getObjectNames(const std::string& prefix = "") const;
    virtual BytesPtr getByteArray(const std::string& name) const;
    virtual std::vector<std::string>& getByteArrayNames(const std::string& prefix,
                                                        std::vector<std::string>& result) const;
    std::vector<std::string> getByteArrayNames(const std::string& prefix = "") const;

    // Registering.
    virtual void addTexture(const std::string& name, const TexturePtr& texture);
    virtual void addTextureAtlas(const std::string& name, const AtlasPtr& atlas);
    virtual void addSound(const std::string& name, const SoundPtr& sound);
    virtual void addXml(const std::string& name, const XmlPtr& xml);
    virtual void addObject(const std::string& name, const std::any& object);
    virtual void addByteArray(const std::string& name, const BytesPtr& byteArray);

    // Removing.
    virtual void removeTexture(const std::string& name, bool dispose = true);
    virtual void removeTextureAtlas(const std::string& name, bool dispose = true);
    virtual void removeSound(const std::string& name);
    virtual void removeXml(const std::string& name, bool dispose = true);
    virtual void removeObject(const std::string& name);
    virtual void removeByteArray(const std::string& name, bool dispose = true);

    virtual void purgeQueue();
    virtual void purge();

    // Enqueueing. Each argument is one source (a std::vector<std::any> is a
    // list of them).
    template <class... Sources>
    void enqueue(const Sources&... rawAssets) {
        (enqueueOne(std::any(rawAssets)), ...);
    }
    virtual void enqueueOne(const std::any& rawAsset);
    virtual std::string enqueueWithName(const std::any& asset, const std::string& name = "",
                                        const textures::TextureOptions* options = nullptr);

    // Starts one run over every queued entry; `onProgress` gets 0 to 1 and
    // exactly 1.0 once at the end of a run that was not canceled.
    virtual void loadQueue(const ProgressCallback& onProgress);

    // The names of entries that failed to load or to become assets, and of
    // textures whose restore after a lost device failed, in failure order.
    const std::vector<std::string>& failedAssets() const { return mFailedAssets; }

    // An empty registry restores the text field's.
    static void setFontRegistry(FontRegistry registry);

    // Properties.
    int32_t numQueuedAssets() const { return static_cast<int32_t>(mQueue.size()); }
    bool verbose() const { return mVerbose; }
    void verbose(bool value) { mVerbose = value; }
    bool isLoading() const { return mNumLoadingQueues > 0; }
    bool useMipMaps() const { return mDefaultTextureOptions.mipMapping(); }
    void useMipMaps(bool value) { mDefaultTextureOptions.mipMapping(value); }
    bool textureRepeat() const { return mDefaultTextureOptions.repeat(); }
    void textureRepeat(bool value) { mDefaultTextureOptions.repeat(value); }
    double scaleFactor() const { return mDefaultTextureOptions.scale(); }
    void scaleFactor(double value) { mDefaultTextureOptions.scale(value); }
    const std::string& textureFormat() const { return mDefaultTextureOptions.format(); }
    void textureFormat(const std::string& value) { mDefaultTextureOptions.format(value); }
    bool checkPolicyFile() const { return mCheckPolicyFile; }
    void checkPolicyFile(bool value) { mCheckPolicyFile = value; }
    bool keepAtlasXmls() const { return mKeepAtlasXmls; }
    void keepAtlasXmls(bool value) { mKeepAtlasXmls = value; }
    bool keepFontXmls() const { return mKeepFontXmls; }
    void keepFontXmls(bool value) { mKeepFontXmls = value; }
    int32_t numConnections() const { return mNumConnections; }
    void numConnections(int32_t value) { mNumConnections = value; }

protected:
    // Fetches one source; `onComplete` gets the sound, bitmap, byte array or
    // embedded instance, or an empty value when the load failed.
    virtual void loadRawAsset(const std::any& rawAsset, const ProgressCallback& onProgress,
                              const CompleteCallback& onComplete);
    virtual std::string getName(const std::any& rawAsset) const;
    // Sees every downloaded byte array first; null fails the load.
    virtual BytesPtr transformData(const BytesPtr& data, const std::string& url);
    virtual void log(const std::string& message) const;
    virtual std::string getBasenameFromUrl(const std::string& url) const;
    virtual std::string getExtensionFromUrl(const std::string& url) const;

    std::vector<QueueEntry>& queue() { return mQueue; }

private:
    struct Run;
    struct Entry;
    // An atlas or font document held back for the end of its run, with the
    // name of the entry that brought it.
    struct HeldXml {
        std::string name;
        XmlPtr xml;
    };

    void loadNextQueueElement(const std::shared_ptr<Run>& run);
    void updateAssetProgress(const std::shared_ptr<Run>& run, std::size_t index, double progress);
    void processXmls(const std::shared_ptr<Run>& run);
    void processXml(const std::shared_ptr<Run>& run, std::size_t index);
    void finishRun(const std::shared_ptr<Run>& run);
    void cancelRun(const std::shared_ptr<Run>& run);
    void buildFromXml(const XmlPtr& xml);

    void processRawAsset(const std::string& name, const std::any& rawAsset,
                         const textures::TextureOptions& options,
                         const std::shared_ptr<std::vector<HeldXml>>& xmls,
                         const ProgressCallback& onProgress,
                         const std::function<void()>& onComplete);
    void process(const std::shared_ptr<Entry>& entry, std::any asset);
    // Answers whether the entry is complete now (else it completes later).
    bool processBytes(const std::shared_ptr<Entry>& entry, const BytesPtr& bytes);
    void closeEntry(const std::shared_ptr<Entry>& entry);
    void installRestore(const std::shared_ptr<Entry>& entry, const TexturePtr& texture, bool atf);
    void restoreFinished(bool succeeded);
    void fail(const std::string& name, const std::string& eventType, const std::any& data);

    static bool byteArrayStartsWith(const Bytes& bytes, char c);
    template <class Map>
    static std::vector<std::string>& getDictionaryKeys(const Map& map, const std::string& prefix,
                                                       std::vector<std::string>& result);
    static void sortNames(std::vector<std::string>& names);

    std::shared_ptr<bool> mAlive;
    int32_t mNumLostTextures = 0;
    int32_t mNumRestoredTextures = 0;
    int32_t mNumFailedRestores = 0;
    int32_t mNumLoadingQueues = 0;
    textures::TextureOptions mDefaultTextureOptions;
    bool mCheckPolicyFile = false;
    bool mKeepAtlasXmls = false;
    bool mKeepFontXmls = false;
    int32_t mNumConnections = 3;
    bool mVerbose = true;
    std::vector<QueueEntry> mQueue;
    std::unordered_map<std::string, TexturePtr> mTextures;
    std::unordered_map<std::string, AtlasPtr> mAtlases;
    std::unordered_map<std::string, SoundPtr> mSounds;
    std::unordered_map<std::string, XmlPtr> mXmls;
    std::unordered_map<std::string, std::any> mObjects;
    std::unordered_map<std::string, BytesPtr> mByteArrays;
    std::vector<std::string> mFailedAssets;

    static std::vector<std::string> sNames;
    static const std::regex NAME_REGEX;
    static FontRegistry sFontRegistry;
};

}  // namespace engine::utils
