#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/display/Image.h"
#include "engine/scene/animation/IAnimatable.h"
#include "platform/media/SoundTransform.h"

namespace platform {
class Sound;
}

namespace engine::display {

// An image that shows a sequence of textures like the frames of a film. Each
// frame has its own duration and may carry a sound that starts when playback
// enters the frame. The clip moves on only while a juggler advances it, and
// dispatches "complete" when it has run through.
class MovieClip : public Image, public animation::IAnimatable {
public:
    using TextureList = std::vector<std::shared_ptr<textures::Texture>>;
    using SoundRef = std::shared_ptr<platform::Sound>;

    explicit MovieClip(const TextureList& textures, double fps = 12);

    void addFrame(std::shared_ptr<textures::Texture> texture, SoundRef sound = nullptr,
                  double duration = -1);
    void addFrameAt(int32_t frameID, std::shared_ptr<textures::Texture> texture,
                    SoundRef sound = nullptr, double duration = -1);
    void removeFrameAt(int32_t frameID);
    const std::shared_ptr<textures::Texture>& getFrameTexture(int32_t frameID) const;
    void setFrameTexture(int32_t frameID, std::shared_ptr<textures::Texture> texture);
    const SoundRef& getFrameSound(int32_t frameID) const;
    void setFrameSound(int32_t frameID, SoundRef sound);
    double getFrameDuration(int32_t frameID) const;
    void setFrameDuration(int32_t frameID, double duration);
    // Keeps the playback position on the same picture.
    void reverseFrames();

    void play() { mPlaying = true; }
    void pause() { mPlaying = false; }
    // Rewinds to the first frame; its sound starts with the next advance.
    void stop();

    void advanceTime(double passedTime) override;

    double totalTime() const;
    double currentTime() const { return mCurrentTime; }
    int32_t numFrames() const { return static_cast<int32_t>(mTextures.size()); }
    bool loop() const { return mLoop; }
    void loop(bool value) { mLoop = value; }
    bool muted() const { return mMuted; }
    void muted(bool value) { mMuted = value; }
    // Absent: sounds play at full volume, centred.
    const std::optional<platform::SoundTransform>& soundTransform() const {
        return mSoundTransform;
    }
    void soundTransform(std::optional<platform::SoundTransform> value) { mSoundTransform = value; }
    int32_t currentFrame() const { return mCurrentFrame; }
    // Jumps to a frame; an index outside the clip throws RangeError and
    // changes nothing.
    void currentFrame(int32_t value);
    double fps() const { return 1.0 / mDefaultFrameDuration; }
    // Rescales every duration, custom ones included.
    void fps(double value);
    bool isPlaying() const;
    bool isComplete() const;

protected:
    // Starts one frame sound once from its beginning; the channel is not kept.
    virtual void startSound(const SoundRef& sound);

private:
    void init(const TextureList& textures, double fps);
    void checkFrameID(int32_t frameID, int32_t limit) const;
    void updateStartTimes();
    void playSound(int32_t frame);

    TextureList mTextures;
    std::vector<SoundRef> mSounds;
    std::vector<double> mDurations;
    std::vector<double> mStartTimes;
    double mDefaultFrameDuration = 0.0;
    double mCurrentTime = 0.0;
    int32_t mCurrentFrame = 0;
    bool mLoop = true;
    bool mPlaying = true;
    bool mMuted = false;
    bool mWasStopped = true;
    std::optional<platform::SoundTransform> mSoundTransform;
};

}  // namespace engine::display
