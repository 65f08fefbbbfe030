#pragma once

#include <functional>
#include <memory>

#include "platform/Object.h"
#include "platform/media/SoundTransform.h"

namespace platform {

struct ChannelState;

// One start of a sound. Its completion is reported once, on the main
// thread (SoundMixer::dispatchCompletions), with the position equal to the
// sound's length; a stopped channel reports nothing.
class SoundChannel : public Object {
public:
    explicit SoundChannel(std::shared_ptr<ChannelState> state);
    ~SoundChannel() override;

    // Milliseconds into the sound.
    double position() const;
    const SoundTransform& soundTransform() const { return mTransform; }
    void setSoundTransform(const SoundTransform& transform);
    void stop();
    bool isPlaying() const;

    using CompleteHandler = std::function<void(SoundChannel& channel)>;
    // The one "soundComplete" handler; an empty function removes it.
    void setOnSoundComplete(CompleteHandler handler) { mOnComplete = std::move(handler); }
    bool hasOnSoundComplete() const { return static_cast<bool>(mOnComplete); }

    // The mixer's delivery of the end of playback.
    void complete();

private:
    std::shared_ptr<ChannelState> mState;
    SoundTransform mTransform;
    CompleteHandler mOnComplete;
};

}  // namespace platform
