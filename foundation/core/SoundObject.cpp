/*
 * Wraps one platform Sound and the channels started from it. play starts a new channel, and it
 * either keeps the previous channel in mChannels or stops it. All channels share mSoundTransform,
 * which setVolume, setPan, mute and unmute rebuild and push out through updateAllChannels. Load
 * and completion callbacks reach the object through a weak reference when it is owned by a
 * shared_ptr. The built-in fader is handed to the director for timed fades.
 */
#include "foundation/core/SoundObject.h"

#include <algorithm>

#include "foundation/utils/Stringutils.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Trace.h"
#include "platform/media/Sound.h"
#include "platform/media/SoundChannel.h"

namespace kel::core {

// The fader keeps this pointer, and copying is disabled, so the pointer stays with its own object.
SoundObject::SoundObject() : mSoundFader(this) {}

std::shared_ptr<SoundObject> SoundObject::fromFile(const std::string& url,
                                                   const std::string& name) {
    auto sound = std::make_shared<SoundObject>();
    sound->load(url, name);
    return sound;
}

void SoundObject::load(const std::string& url, const std::string& name) {
    if (mSound) throw platform::Error("SoundObject.load(): Already loaded a sound (" + mName + ")");
    mURL = url;
    mName = name.empty() ? utils::Stringutils::fileBasename(url) : name;
    mSoundLoaded = false;
    mSound = std::make_shared<platform::Sound>();
    // A SoundObject made with make_shared is tracked weakly; one that is not
    // must outlive its load.
    std::weak_ptr<SoundObject> weak = weak_from_this();
    SoundObject* self = this;
    const bool shared = !weak.expired();
    // Yields the live object, or null once a shared owner has destroyed it.
    auto alive = [weak, self, shared]() -> SoundObject* {
        if (!shared) return self;
        auto locked = weak.lock();
        return locked ? locked.get() : nullptr;
    };
    mSound->setOnComplete([alive] {
        if (SoundObject* s = alive()) {
            // Clears itself after the first completion.
            s->mSound->setOnComplete(nullptr);
            s->mSoundLoaded = true;
        }
    });
    mSound->setOnError([alive](const std::string& reason) {
        if (SoundObject* s = alive()) {
            s->mLoadError = reason;
            platform::trace("SoundObject.load(): ERROR >> cannot load " + s->mURL + ": " + reason);
        }
    });
    mSound->load(url);
}

void SoundObject::setMasterVolume(double value) {
    // Reapplies the current volume under the new master volume.
    mMasterVolume = value;
    setVolume(mVolume);
}

void SoundObject::setVolume(double value) {
    mVolume = value;
    // While muted the volume is only stored, and the transform stays at 0 until unmute.
    if (mIsMuted) return;
    mSoundTransform.volume = mMasterVolume * value;
    if (mIsPlaying) updateAllChannels();
}

void SoundObject::setPan(double value) {
    mPan = value;
    mSoundTransform.pan = value;
    if (mIsPlaying) updateAllChannels();
}

double SoundObject::loadProgress() const {
    if (mSoundLoaded) return 1.0;
    // A total of 0 yields 0 instead of dividing by zero.
    if (!mSound || mSound->bytesTotal() == 0.0) return 0.0;
    return mSound->bytesLoaded() / mSound->bytesTotal();
}

void SoundObject::listen(const std::shared_ptr<platform::SoundChannel>& channel) {
    std::weak_ptr<SoundObject> weak = weak_from_this();
    SoundObject* self = this;
    const bool shared = !weak.expired();
    // Uses the same weak-or-raw rule as load for channel completion.
    channel->setOnSoundComplete([weak, self, shared](platform::SoundChannel& c) {
        if (shared) {
            if (auto locked = weak.lock()) locked->soundCompleteHandler(c);
        } else {
            self->soundCompleteHandler(c);
        }
    });
}

void SoundObject::play(bool loop, bool isMusic) {
    const int32_t now = platform::getTimer();
    // Music that is already playing returns here. Otherwise the previous channel is either kept
    // among the older channels or stopped.
    if (mChannel) {
        if (isMusic) return;
        if (mAllowMultiple) {
            if (mIsPlaying && now - mStartTime < MIN_REPEAT_DELAY) {
                platform::trace("SoundObject.play(): Delay too short (" + mName + ")");
                return;
            }
            mChannels.push_back(mChannel);
        } else {
            stopChannel(mChannel);
        }
    }
    // Looping asks the platform for the largest int32 loop count.
    mLoops = loop ? 2147483647 : 0;
    mIsMusic = isMusic;
    // Without a Sound no channel starts, yet the object is still marked playing.
    mChannel = mSound ? mSound->play(0, mLoops, mSoundTransform) : nullptr;
    if (mChannel) listen(mChannel);
    mStartTime = now;
    mIsPlaying = true;
    // Starting a sound cancels any running fade.
    mSoundFader.kill();
}

void SoundObject::stop() {
    if (!mChannel) return;
    mSoundFader.kill();
    stopChannel(mChannel);
    // Older channels are stopped oldest first.
    while (!mChannels.empty()) {
        auto older = mChannels.front();
        mChannels.erase(mChannels.begin());
        stopChannel(older);
    }
    mChannel.reset();
    mIsPlaying = false;
}

void SoundObject::stopChannel(const std::shared_ptr<platform::SoundChannel>& channel) {
    if (!channel) return;
    // Platform errors are traced instead of being passed on.
    try {
        channel->setOnSoundComplete(nullptr);
        channel->stop();
    } catch (const std::exception& e) {
        platform::trace("*** ERROR *** SoundObject.stopChannel(): Could not stop \"" + mName +
                        "\": " + e.what());
    }
}

void SoundObject::soundCompleteHandler(platform::SoundChannel& channel) {
    channel.setOnSoundComplete(nullptr);
    // Forgets the current channel if it is the one that finished. Older channels that have reached
    // the sound's length are stopped and dropped.
    if (mChannel.get() == &channel) mChannel.reset();
    const double length = mSound ? mSound->length() : 0.0;
    for (std::size_t i = mChannels.size(); i-- > 0;) {
        if (mChannels[i]->position() == length) {
            auto done = mChannels[i];
            stopChannel(done);
            mChannels.erase(mChannels.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (mChannels.empty()) mIsPlaying = false;
}

void SoundObject::mute() {
    mIsMuted = true;
    mSoundTransform.volume = 0.0;
    if (mIsPlaying) updateAllChannels();
}

void SoundObject::unmute() {
    mIsMuted = false;
    mSoundTransform.volume = mVolume * mMasterVolume;
    if (mIsPlaying) updateAllChannels();
}

void SoundObject::updateAllChannels() {
    if (!mChannel) return;
    mChannel->setSoundTransform(mSoundTransform);
    // Older channels copy the transform that the current channel now reports.
    for (std::size_t i = mChannels.size(); i-- > 0;)
        mChannels[i]->setSoundTransform(mChannel->soundTransform());
}

SoundFader& SoundObject::fadeOut(double time) {
    mSoundFader.fadeOut(time);
    // Returns the fader so the director can track and advance it.
    return mSoundFader;
}

SoundFader& SoundObject::fadeTo(double time, double volume) {
    mSoundFader.fadeTo(time, volume);
    return mSoundFader;
}

}  // namespace kel::core
