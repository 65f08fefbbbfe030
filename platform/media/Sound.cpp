#include "platform/media/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/Timers.h"
#include "platform/media/SoundChannel.h"
#include "platform/media/SoundMixer.h"

namespace platform {

namespace {

// SDL_mixer does not close the stream on every failure path when asked to (a
// file of an unknown format leaves it open), so the stream is closed here.
Mix_Chunk* loadChunk(SDL_RWops* stream) {
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    if (stream) SDL_RWclose(stream);
    return chunk;
}

}  // namespace

Sound::Sound() = default;

Sound::~Sound() {
    if (mChunk && SoundMixer::isOpen()) Mix_FreeChunk(static_cast<Mix_Chunk*>(mChunk));
}

double Sound::bytesLoaded() const {
    return mChunk ? mBytes : 0.0;
}

double Sound::bytesTotal() const {
    return mBytes;
}

bool Sound::decode(const std::string& path) {
    mUrl = path;
    return canDecode() && accept(loadChunk(SDL_RWFromFile(path.c_str(), "rb")));
}

bool Sound::loadCompressedDataFromByteArray(const std::vector<uint8_t>& bytes) {
    if (!canDecode()) return false;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return accept(stream ? loadChunk(stream) : nullptr);
}

bool Sound::canDecode() {
    mLoadError.clear();
    if (mChunk) {
        mLoadError = "already loaded";
        return false;
    }
    if (!SoundMixer::open()) {
        mLoadError = "no audio";
        return false;
    }
    return true;
}

bool Sound::accept(void* loaded) {
    auto* chunk = static_cast<Mix_Chunk*>(loaded);
    if (!chunk) {
        mLoadError = Mix_GetError();
        if (mLoadError.empty()) mLoadError = "cannot decode";
        return false;
    }
    mChunk = chunk;
    mBytes = static_cast<double>(chunk->alen);
    const double rate = SoundMixer::bytesPerMillisecond();
    mLength = rate > 0 ? chunk->alen / rate : 0.0;
    return true;
}

bool Sound::loadNow(const std::string& path) {
    return decode(path);
}

void Sound::load(const std::string& path) {
    mUrl = path;
    const std::weak_ptr<Sound> weak = weak_from_this();
    auto finish = [path](Sound& self) {
        if (self.decode(path)) {
            if (auto handler = self.mOnComplete) handler();
        } else if (auto handler = self.mOnError) {
            handler(self.mLoadError);
        }
    };
    if (weak.expired()) {
        // Not shared: nothing could keep it alive until a later pass.
        finish(*this);
        return;
    }
    setTimeout(
        [weak, finish] {
            if (auto self = weak.lock()) finish(*self);
        },
        0);
}

std::shared_ptr<SoundChannel> Sound::play(int loops, const SoundTransform& transform) {
    if (!mChunk) return nullptr;
    auto channel = SoundMixer::start(mChunk, mLength, loops, transform.volume, transform.pan);
    if (channel) channel->setSoundTransform(transform);
    return channel;
}

}  // namespace platform
