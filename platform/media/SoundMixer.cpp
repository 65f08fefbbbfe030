#include "platform/media/SoundMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/media/ChannelState.h"
#include "platform/media/SoundChannel.h"

namespace platform {

namespace {

constexpr int kChannels = 32;

struct MixerState {
    bool open = false;
    std::string driver;
    int frequency = 0;
    int channels = 0;
    int bytesPerSample = 0;
    // Guarded by `lock`: which channel state plays on each mixer channel, and
    // the states that finished on the mixer's thread and wait for delivery.
    std::mutex lock;
    std::vector<std::shared_ptr<ChannelState>> bound =
        std::vector<std::shared_ptr<ChannelState>>(kChannels);
    std::deque<std::shared_ptr<ChannelState>> finished;
    uint64_t starts = 0;  // main thread only

    // Sounds held by long-lived objects may be freed after this state at
    // exit; freeing a playing chunk must then not call back into it.
    ~MixerState() {
        if (open) Mix_ChannelFinished(nullptr);
    }
};

MixerState& mixer() {
    static MixerState state;
    return state;
}

// Runs on the mixer's thread (or inside Mix_HaltChannel and Mix_PlayChannel):
// hand the state to the main thread. A fixed-step channel ends by the manual
// clock instead, whenever the device gets to the end of its samples.
void channelFinished(int channel) {
    MixerState& m = mixer();
    std::lock_guard guard(m.lock);
    if (channel < 0 || channel >= kChannels || !m.bound[channel]) return;
    if (m.bound[channel]->fixedStep) return;
    m.finished.push_back(std::move(m.bound[channel]));
}

bool tryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // No format change allowed: the mixer keeps the sounds' format and SDL
    // converts the mix for the device instead of every sound at its load.
    // 512 frames at 22.05 kHz keep the latency of 1,024 at 44.1 kHz.
    if (Mix_OpenAudioDevice(SoundMixer::FREQUENCY, AUDIO_S16SYS, SoundMixer::CHANNELS, 512, nullptr,
                            0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void applyTransform(int channel, double volume, double pan) {
    const double v = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
    const double p = std::clamp(std::isnan(pan) ? 0.0 : pan, -1.0, 1.0);
    Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
    const auto left = static_cast<Uint8>(std::lround(255.0 * (p > 0 ? 1.0 - p : 1.0)));
    const auto right = static_cast<Uint8>(std::lround(255.0 * (p < 0 ? 1.0 + p : 1.0)));
    Mix_SetPanning(channel, left, right);
}

}  // namespace

ChannelState::~ChannelState() {
    if (!view) return;
    auto* chunk = static_cast<Mix_Chunk*>(view);
    // The mixer may still play the view (a channel nobody holds any more):
    // halting it under the mixer's lock ends every use of the audio.
    if (mixer().open && index >= 0 && Mix_GetChunk(index) == chunk) Mix_HaltChannel(index);
    delete chunk;
}

double ChannelState::elapsedMs() const {
    if (done) return endPosition;
    const double ms =
        fixedStep
            ? Clock::now() - fixedStart
            : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                  .count();
    const double span = length - offset;
    if (length <= 0.0) return 0.0;
    if (span <= 0.0) return length;
    return offset + (loops > 0 ? std::fmod(ms, span) : std::min(ms, span));
}

void ChannelState::setTransform(double volume, double pan) {
    if (done || index < 0) return;
    applyTransform(index, volume, pan);
}

void ChannelState::halt() {
    if (done) return;
    endPosition = elapsedMs();
    done = true;
    const int channel = index;
    {
        MixerState& m = mixer();
        std::lock_guard guard(m.lock);
        if (channel >= 0 && m.bound[channel].get() == this) m.bound[channel].reset();
    }
    if (channel >= 0) Mix_HaltChannel(channel);
}

bool SoundMixer::open() {
    MixerState& m = mixer();
    if (m.open) return true;
    if (!tryOpen()) {
        const std::string reason = SDL_GetError();
        const char* requested = std::getenv("SDL_AUDIODRIVER");
        if (requested && std::string(requested) == "dummy") {
            trace("SoundMixer: cannot open audio: " + reason);
            return false;
        }
        trace("SoundMixer: no sound device (" + reason + "), playing silently");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!tryOpen()) {
            trace(std::string("SoundMixer: cannot open audio: ") + SDL_GetError());
            return false;
        }
    }
    Uint16 format = 0;
    Mix_QuerySpec(&m.frequency, &format, &m.channels);
    m.bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    const char* driver = SDL_GetCurrentAudioDriver();
    m.driver = driver ? driver : "";
    Mix_AllocateChannels(kChannels);
    Mix_ChannelFinished(channelFinished);
    m.open = true;
    return true;
}

bool SoundMixer::isOpen() {
    return mixer().open;
}

void SoundMixer::close() {
    MixerState& m = mixer();
    if (!m.open) return;
    // Released once every channel is halted: a state that goes halts its own
    // channel, which calls back into the lock.
    std::vector<std::shared_ptr<ChannelState>> bound(kChannels);
    std::deque<std::shared_ptr<ChannelState>> finished;
    {
        std::lock_guard guard(m.lock);
        bound.swap(m.bound);
        finished.swap(m.finished);
    }
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    bound.clear();
    finished.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.open = false;
}

std::string SoundMixer::driverName() {
    return mixer().driver;
}

double SoundMixer::bytesPerMillisecond() {
    const MixerState& m = mixer();
    return m.frequency * m.channels * m.bytesPerSample / 1000.0;
}

int SoundMixer::dispatchCompletions() {
    MixerState& m = mixer();
    std::deque<std::shared_ptr<ChannelState>> ready;
    std::vector<std::shared_ptr<ChannelState>> due;
    const double now = Clock::now();
    {
        std::lock_guard guard(m.lock);
        ready.swap(m.finished);
        for (auto& state : m.bound)
            if (state && state->fixedStep && state->fixedEnd <= now)
                due.push_back(std::move(state));
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->fixedEnd != b->fixedEnd ? a->fixedEnd < b->fixedEnd : a->order < b->order;
    });
    ready.insert(ready.end(), due.begin(), due.end());
    int count = 0;
    for (auto& state : ready) {
        if (state->done) continue;  // stopped after it finished: no completion
        state->done = true;
        state->endPosition = state->length;
        if (auto channel = state->owner.lock()) {
            channel->complete();
            ++count;
        }
    }
    return count;
}

std::shared_ptr<SoundChannel> SoundMixer::start(const void* chunk, double lengthMs, double startMs,
                                                int loops, double volume, double pan,
                                                std::shared_ptr<const void> buffer) {
    MixerState& m = mixer();
    if (!m.open || !chunk) return nullptr;
    auto state = std::make_shared<ChannelState>();
    state->length = lengthMs;
    state->loops = loops;
    // The mixer counts plays after the first; the largest counts mean "until stopped".
    const int mixLoops = loops >= 1000000 ? -1 : std::max(0, loops);
    state->order = ++m.starts;
    // A fixed-step run counts a channel busy until the manual clock ends it
    // (the device may still be playing its last samples, or be done long
    // before): which channel is free must not depend on the device's pace.
    state->fixedStep = Clock::isFixedStep();
    if (state->fixedStep) state->fixedStart = Clock::now();
    auto* sound = static_cast<Mix_Chunk*>(const_cast<void*>(chunk));
    Mix_Chunk* toPlay = sound;
    if (startMs > 0 || std::isnan(startMs)) {
        // Whole frames into the audio; a start at or past the end plays
        // nothing: it completes on the next delivery.
        const double frameBytes = m.channels * m.bytesPerSample;
        const double frames = std::isnan(startMs) ? 0 : std::floor(startMs * m.frequency / 1000.0);
        if (frameBytes <= 0 || frames * frameBytes >= sound->alen) {
            state->offset = lengthMs;
            state->fixedEnd = state->fixedStart;
            state->started = std::chrono::steady_clock::now();
            auto result = std::make_shared<SoundChannel>(state);
            state->owner = result;
            std::lock_guard guard(m.lock);
            m.finished.push_back(state);
            return result;
        }
        const auto skip = static_cast<Uint32>(frames * frameBytes);
        state->offset = frames * 1000.0 / m.frequency;
        auto* view = new Mix_Chunk{0, sound->abuf + skip, sound->alen - skip, sound->volume};
        state->view = view;
        state->buffer = std::move(buffer);
        toPlay = view;
    }
    if (state->fixedStep)
        state->fixedEnd = mixLoops < 0
                              ? std::numeric_limits<double>::infinity()
                              : state->fixedStart + (lengthMs - state->offset) * (mixLoops + 1);
    int channel = -1;
    {
        std::lock_guard guard(m.lock);
        for (int i = 0; i < kChannels; ++i) {
            if (!m.bound[i] && (state->fixedStep || !Mix_Playing(i))) {
                channel = i;
                m.bound[i] = state;  // bound before it starts: a short sound may end at once
                break;
            }
        }
    }
    if (channel < 0) return nullptr;
    state->index = channel;
    applyTransform(channel, volume, pan);
    state->started = std::chrono::steady_clock::now();
    if (Mix_PlayChannel(channel, toPlay, mixLoops) < 0) {
        std::lock_guard guard(m.lock);
        if (m.bound[channel] == state) m.bound[channel].reset();
        return nullptr;
    }
    auto result = std::make_shared<SoundChannel>(state);
    state->owner = result;
    return result;
}

}  // namespace platform
