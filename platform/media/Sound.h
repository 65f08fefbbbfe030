#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/media/SoundTransform.h"

namespace platform {

class SoundChannel;

// A sound file (WAV or OGG), decoded once and played any number of times.
// Loading reads and decodes the file on a later pass of the main loop (a
// 0 ms timer), then reports "complete" or an error through the handlers.
// A long WAV file already in the mixer's format (music) is not read at all:
// it is mapped and the mixer plays it from the file, which the system pages
// in as playback reaches it. Make sounds with std::make_shared: one that is
// not shared loads at once.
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

    // WAV data of at least this many bytes in the mixer's format is played
    // from the file.
    static constexpr std::size_t STREAM_BYTES = 1u << 20;

    const std::string& url() const { return mUrl; }
    bool isLoaded() const { return mChunk != nullptr; }
    // Played from the file rather than from memory.
    bool isStreamed() const { return mStreamed; }
    // The audio as the mixer plays it: interleaved 16-bit frames of
    // SoundMixer::CHANNELS samples at SoundMixer::FREQUENCY.
    std::span<const int16_t> samples() const;
    // Why the load failed; empty while loading or after success.
    const std::string& loadError() const { return mLoadError; }
    double bytesLoaded() const;
    double bytesTotal() const;
    // Milliseconds.
    double length() const { return mLength; }

    // Starts playback `startTime` milliseconds into the sound; none when the
    // sound is not loaded or no mixer channel is free. `loops` counts extra
    // repetitions, each from `startTime` again; a million or more play until
    // stopped. A start at or past the end plays nothing and completes at once.
    std::shared_ptr<SoundChannel> play(double startTime = 0, int loops = 0,
                                       const SoundTransform& transform = {});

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
    bool mapFile(const std::string& path);

    std::string mUrl;
    std::string mLoadError;
    // Owns the mixer chunk (and the file mapping it reads when streamed); a
    // channel that plays part of it shares it.
    std::shared_ptr<const void> mBuffer;
    void* mChunk = nullptr;
    bool mStreamed = false;
    double mLength = 0.0;
    double mBytes = 0.0;
    std::function<void()> mOnComplete;
    std::function<void(const std::string&)> mOnError;
};

}  // namespace platform
