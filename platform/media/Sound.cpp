#include "platform/media/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

// A sound's mixer chunk, and the file mapping that a streamed chunk reads.
struct Buffer {
    Mix_Chunk* chunk = nullptr;
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        // Freeing the chunk halts the channels that play it; without a mixer
        // no channel plays and the chunk is left to the process's end.
        if (chunk && SoundMixer::isOpen()) Mix_FreeChunk(chunk);
        if (mapping) munmap(mapping, mappingBytes);
    }
};

uint32_t littleEndian32(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t littleEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Where the samples of a WAV file lie when they are 16-bit PCM in the mixer's
// format; false for anything else (the decoder then reads the file).
bool pcmInMixerFormat(const uint8_t* file, std::size_t size, std::size_t& offset,
                      std::size_t& bytes) {
    if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
        return false;
    bool formatMatches = false;
    for (std::size_t at = 12; at + 8 <= size;) {
        const uint32_t length = littleEndian32(file + at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(file + at, "fmt ", 4) == 0) {
            if (length < 16 || body + 16 > size) return false;
            formatMatches = littleEndian16(file + body) == 1 &&
                            littleEndian16(file + body + 2) == SoundMixer::CHANNELS &&
                            littleEndian32(file + body + 4) == SoundMixer::FREQUENCY &&
                            littleEndian16(file + body + 14) == 16;
        } else if (std::memcmp(file + at, "data", 4) == 0) {
            if (!formatMatches || length > size - body) return false;
            offset = body;
            bytes = length & ~static_cast<std::size_t>(2 * SoundMixer::CHANNELS - 1);
            return true;
        }
        at = body + length + (length & 1);
    }
    return false;
}

}  // namespace

Sound::Sound() = default;

Sound::~Sound() = default;

std::span<const int16_t> Sound::samples() const {
    if (!mChunk) return {};
    const auto* chunk = static_cast<const Mix_Chunk*>(mChunk);
    return {reinterpret_cast<const int16_t*>(chunk->abuf), chunk->alen / sizeof(int16_t)};
}

double Sound::bytesLoaded() const {
    return mChunk ? mBytes : 0.0;
}

double Sound::bytesTotal() const {
    return mBytes;
}

bool Sound::decode(const std::string& path) {
    mUrl = path;
    if (!canDecode()) return false;
    return mapFile(path) || accept(loadChunk(SDL_RWFromFile(path.c_str(), "rb")));
}

bool Sound::mapFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    void* mapping = MAP_FAILED;
    std::size_t size = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) >= STREAM_BYTES) {
        size = static_cast<std::size_t>(info.st_size);
        mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        // Read ahead into the page cache, so that the mixer's thread finds
        // the pages there; they join this process only as playback reaches
        // them.
        if (mapping != MAP_FAILED) posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    }
    ::close(fd);
    if (mapping == MAP_FAILED) return false;
    auto buffer = std::make_shared<Buffer>();
    buffer->mapping = mapping;
    buffer->mappingBytes = size;
    std::size_t offset = 0, bytes = 0;
    if (!pcmInMixerFormat(static_cast<const uint8_t*>(mapping), size, offset, bytes) ||
        bytes < STREAM_BYTES)
        return false;
    buffer->chunk =
        Mix_QuickLoad_RAW(static_cast<Uint8*>(mapping) + offset, static_cast<Uint32>(bytes));
    if (!buffer->chunk) return false;
    mBuffer = buffer;
    mChunk = buffer->chunk;
    mStreamed = true;
    mBytes = static_cast<double>(bytes);
    const double rate = SoundMixer::bytesPerMillisecond();
    mLength = rate > 0 ? bytes / rate : 0.0;
    return true;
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
    auto buffer = std::make_shared<Buffer>();
    buffer->chunk = chunk;
    mBuffer = buffer;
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

std::shared_ptr<SoundChannel> Sound::play(double startTime, int loops,
                                          const SoundTransform& transform) {
    if (!mChunk) return nullptr;
    auto channel = SoundMixer::start(mChunk, mLength, startTime, loops, transform.volume,
                                     transform.pan, mBuffer);
    if (channel) channel->setSoundTransform(transform);
    return channel;
}

}  // namespace platform
