/*
 * Forwards position, transform, stop and playing queries to the ChannelState it shares with the
 * mixer; the mixer calls complete() to run the handler once playback ends.
 */
#include "platform/media/SoundChannel.h"

#include "platform/media/ChannelState.h"

namespace platform {

SoundChannel::SoundChannel(std::shared_ptr<ChannelState> state) : mState(std::move(state)) {}

SoundChannel::~SoundChannel() = default;

double SoundChannel::position() const {
    return mState->elapsedMs();
}

void SoundChannel::setSoundTransform(const SoundTransform& transform) {
    // Kept here, because the state ignores transforms once the channel is done.
    mTransform = transform;
    mState->setTransform(transform.volume, transform.pan);
}

void SoundChannel::stop() {
    mState->halt();
}

bool SoundChannel::isPlaying() const {
    // done is set only by stop() or by the mixer's delivery, so a finished channel still counts as
    // playing until dispatchCompletions runs.
    return !mState->done;
}

void SoundChannel::complete() {
    // A handler may replace or remove itself while it runs.
    if (auto handler = mOnComplete) handler(*this);
}

}  // namespace platform
