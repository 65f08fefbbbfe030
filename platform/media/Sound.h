#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/media/SoundTransform.h"

namespace platform {

class SoundChannel;

// A sound file (WAV or OGG), decoded once and played any number of times.
// Loading reads and decodes the file on a later pass of the main loop (a
// 0 ms timer), then reports "complete" or an error through the handlers.
// Make sounds with std::make_shared: one that is not shared loads at once.
class Sound : public Object, public std::enable_shared_from_this<Sound> {
public:
    Sound();
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void load(const std::string& path);
    // Decodes at once (tests and tools); answers whether it worked.
    bool loadNow(const std::string& path);
    // Decodes a whole sound file held in memory at once; answers whether it
    // worked (the reason is in loadError()).
    bool loadCompressedDataFromByteArray(const std::vector<uint8_t>& bytes);

    const std::string& url() const { return mUrl; }
    bool isLoaded() const { return mChunk != nullptr; }
    // Why the load failed; empty while loading or after success.
    const std::string& loadError() const { return mLoadError; }
    double bytesLoaded() const;
    double bytesTotal() const;
    // Milliseconds.
    double length() const { return mLength; }

    // Starts playback from the beginning; none when the sound is not loaded
    // or no mixer channel is free. `loops` counts extra repetitions; a
    // million or more play until stopped.
    std::shared_ptr<SoundChannel> play(int loops = 0, const SoundTransform& transform = {});

    // The one "complete" and error handlers; an empty function removes one.
    void setOnComplete(std::function<void()> handler) { mOnComplete = std::move(handler); }
    void setOnError(std::function<void(const std::string& message)> handler) {
        mOnError = std::move(handler);
    }
    bool hasOnComplete() const { return static_cast<bool>(mOnComplete); }

private:
    bool decode(const std::string& path);
    bool canDecode();
    bool accept(void* chunk);

    std::string mUrl;
    std::string mLoadError;
    void* mChunk = nullptr;
    double mLength = 0.0;
    double mBytes = 0.0;
    std::function<void()> mOnComplete;
    std::function<void(const std::string&)> mOnError;
};

}  // namespace platform
