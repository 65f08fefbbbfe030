#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/SoundFader.h"
#include "platform/media/SoundTransform.h"

namespace platform {
class Sound;
class SoundChannel;
}  // namespace platform

namespace kel::core {

// One sound file, loaded once and played any number of times. All its
// channels share one transform: volume (times the director's master volume
// for its category, 0 while muted) and pan act on every channel at once.
class SoundObject : public std::enable_shared_from_this<SoundObject> {
public:
    static constexpr int32_t MIN_REPEAT_DELAY = 0;

    SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // An empty name becomes the file's base name.
    static std::shared_ptr<SoundObject> fromFile(const std::string& url,
                                                 const std::string& name = "");

    bool allowMultiple() const { return mAllowMultiple; }
    void setAllowMultiple(bool value) { mAllowMultiple = value; }
    void setMasterVolume(double value);
    double volume() const { return mVolume; }
    void setVolume(double value);
    double pan() const { return mPan; }
    void setPan(double value);
    // 1 once loaded.
    double loadProgress() const;
    bool loadComplete() const { return mSoundLoaded; }
    // Why the file failed to load; empty otherwise.
    const std::string& loadError() const { return mLoadError; }
    const std::string& name() const { return mName; }
    const std::string& url() const { return mURL; }
    bool isPlaying() const { return mIsPlaying; }
    bool isMuted() const { return mIsMuted; }
    bool isMusic() const { return mIsMusic; }
    int32_t loops() const { return mLoops; }
    SoundFader& fader() { return mSoundFader; }
    const platform::SoundTransform& soundTransform() const { return mSoundTransform; }
    // Channels still playing from earlier starts.
    std::size_t olderChannelCount() const { return mChannels.size(); }
    const std::shared_ptr<platform::SoundChannel>& channel() const { return mChannel; }

    // Music that is playing never restarts.
    void play(bool loop = false, bool isMusic = false);
    void stop();
    SoundFader& fadeOut(double time);
    SoundFader& fadeTo(double time, double volume);
    void killFade() { mSoundFader.kill(); }
    void mute();
    void unmute();
    // A second load throws platform::Error.
    void load(const std::string& url, const std::string& name = "");
    void updateAllChannels();
    void stopChannel(const std::shared_ptr<platform::SoundChannel>& channel);

private:
    void soundCompleteHandler(platform::SoundChannel& channel);
    void listen(const std::shared_ptr<platform::SoundChannel>& channel);

    std::shared_ptr<platform::Sound> mSound;
    std::string mName;
    std::string mURL;
    std::string mLoadError;
    double mMasterVolume = 1.0;
    double mVolume = 1.0;
    double mPan = 0.0;
    int32_t mLoops = 0;
    bool mIsMusic = false;
    bool mIsPlaying = false;
    bool mIsMuted = false;
    bool mAllowMultiple = true;
    platform::SoundTransform mSoundTransform;
    std::shared_ptr<platform::SoundChannel> mChannel;
    std::vector<std::shared_ptr<platform::SoundChannel>> mChannels;
    bool mSoundLoaded = false;
    int32_t mStartTime = 0;
    SoundFader mSoundFader;
};

}  // namespace kel::core
