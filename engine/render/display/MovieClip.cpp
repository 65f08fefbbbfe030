/*
 * Plays a list of textures as timed frames on top of Image. Parallel vectors hold each frame's
 * texture, sound and duration, plus start times that are running sums of the durations. Every edit
 * to durations or frame count calls updateStartTimes to keep these in step. advanceTime moves
 * mCurrentTime forward and walks mCurrentFrame across frame ends, starting each entered frame's
 * sound. It then swaps the shown texture and raises COMPLETE at the end when the clip does not
 * loop or when a listener exists. currentFrame, stop and reverseFrames set the position directly.
 */
#include "engine/render/display/MovieClip.h"

#include <algorithm>

#include "engine/scene/events/Event.h"
#include "engine/scene/utils/Functions.h"
#include "platform/Errors.h"
#include "platform/media/Sound.h"

namespace engine::display {

namespace {

// This lets the Image base be built from the first texture, and it throws on an empty list before
// the base constructor could read a missing element.
const std::shared_ptr<textures::Texture>& firstTexture(const MovieClip::TextureList& textures) {
    if (textures.empty()) throw platform::ArgumentError("Empty texture array");
    return textures.front();
}

[[noreturn]] void throwInvalidFps(double fps) {
    throw platform::ArgumentError("Invalid fps: " + utils::toText(fps));
}

}  // namespace

MovieClip::MovieClip(const TextureList& textures, double fps) : Image(firstTexture(textures)) {
    init(textures, fps);
}

void MovieClip::init(const TextureList& textures, double fps) {
    // The test is written as !(fps > 0) so that NaN is rejected along with zero and negative
    // values.
    if (!(fps > 0)) throwInvalidFps(fps);
    mDefaultFrameDuration = 1.0 / fps;
    mLoop = true;
    mPlaying = true;
    mCurrentTime = 0.0;
    mCurrentFrame = 0;
    // Setting mWasStopped makes the first advance play frame 0's sound.
    mWasStopped = true;
    mTextures = textures;
    const std::size_t numFrames = mTextures.size();
    mSounds.assign(numFrames, nullptr);
    mDurations.assign(numFrames, mDefaultFrameDuration);
    // Example: 3 frames at 12 fps give durations of 1/12 s and start times 0, 0.0833 and 0.1667.
    mStartTimes.resize(numFrames);
    for (std::size_t i = 0; i < numFrames; ++i)
        mStartTimes[i] = static_cast<double>(i) * mDefaultFrameDuration;
}

// limit is inclusive. Insertion passes numFrames() so that a frame can be appended, and the other
// calls pass numFrames() - 1.
void MovieClip::checkFrameID(int32_t frameID, int32_t limit) const {
    if (frameID < 0 || frameID > limit) throw platform::ArgumentError("Invalid frame id");
}

void MovieClip::addFrame(std::shared_ptr<textures::Texture> texture, SoundRef sound,
                         double duration) {
    addFrameAt(numFrames(), std::move(texture), std::move(sound), duration);
}

void MovieClip::addFrameAt(int32_t frameID, std::shared_ptr<textures::Texture> texture,
                           SoundRef sound, double duration) {
    checkFrameID(frameID, numFrames());
    // A negative duration, which is the default argument, means the clip's default frame duration.
    if (duration < 0) duration = mDefaultFrameDuration;
    mTextures.insert(mTextures.begin() + frameID, std::move(texture));
    mSounds.insert(mSounds.begin() + frameID, std::move(sound));
    mDurations.insert(mDurations.begin() + frameID, duration);
    updateStartTimes();
}

void MovieClip::removeFrameAt(int32_t frameID) {
    checkFrameID(frameID, numFrames() - 1);
    // The last frame cannot be removed, because totalTime and updateStartTimes read the first and
    // last entries.
    if (numFrames() == 1) throw platform::IllegalOperationError("Movie clip must not be empty");
    mTextures.erase(mTextures.begin() + frameID);
    mSounds.erase(mSounds.begin() + frameID);
    mDurations.erase(mDurations.begin() + frameID);
    updateStartTimes();
}

const std::shared_ptr<textures::Texture>& MovieClip::getFrameTexture(int32_t frameID) const {
    checkFrameID(frameID, numFrames() - 1);
    return mTextures[frameID];
}

void MovieClip::setFrameTexture(int32_t frameID, std::shared_ptr<textures::Texture> texture) {
    checkFrameID(frameID, numFrames() - 1);
    mTextures[frameID] = std::move(texture);
}

const MovieClip::SoundRef& MovieClip::getFrameSound(int32_t frameID) const {
    checkFrameID(frameID, numFrames() - 1);
    return mSounds[frameID];
}

void MovieClip::setFrameSound(int32_t frameID, SoundRef sound) {
    checkFrameID(frameID, numFrames() - 1);
    mSounds[frameID] = std::move(sound);
}

double MovieClip::getFrameDuration(int32_t frameID) const {
    checkFrameID(frameID, numFrames() - 1);
    return mDurations[frameID];
}

void MovieClip::setFrameDuration(int32_t frameID, double duration) {
    checkFrameID(frameID, numFrames() - 1);
    // A new duration shifts the start time of every later frame.
    mDurations[frameID] = duration;
    updateStartTimes();
}

void MovieClip::reverseFrames() {
    std::reverse(mTextures.begin(), mTextures.end());
    std::reverse(mSounds.begin(), mSounds.end());
    std::reverse(mDurations.begin(), mDurations.end());
    updateStartTimes();
    // Example: with four frames of 0.25 s, time 0.3 in frame 1 becomes time 0.7 in frame 2, the
    // same picture counted from the other end.
    mCurrentTime = totalTime() - mCurrentTime;
    mCurrentFrame = numFrames() - mCurrentFrame - 1;
}

void MovieClip::stop() {
    mPlaying = false;
    mWasStopped = true;
    currentFrame(0);
}

void MovieClip::updateStartTimes() {
    const std::size_t numFrames = mDurations.size();
    mStartTimes.resize(numFrames);
    // Frame 0 always starts at 0, and each later start is the previous start plus the previous
    // duration.
    mStartTimes[0] = 0.0;
    for (std::size_t i = 1; i < numFrames; ++i)
        mStartTimes[i] = mStartTimes[i - 1] + mDurations[i - 1];
}

void MovieClip::playSound(int32_t frame) {
    if (mMuted) return;
    const SoundRef& sound = mSounds[frame];
    if (sound) startSound(sound);
}

void MovieClip::startSound(const SoundRef& sound) {
    sound->play(0, 0, mSoundTransform.value_or(platform::SoundTransform{}));
}

void MovieClip::advanceTime(double passedTime) {
    // Nothing happens while the clip is paused, or for zero or negative time.
    if (!mPlaying || passedTime <= 0.0) return;

    const int32_t previousFrame = mCurrentFrame;
    const double total = totalTime();
    double restTime = 0.0;
    bool complete = false;

    // The first advance after a stop or after construction plays the sound of the frame it starts
    // on, because entering that frame played nothing.
    if (mWasStopped) {
        mWasStopped = false;
        playSound(mCurrentFrame);
    }

    // A looping clip that rests at its end, as it does after a completed pass with a COMPLETE
    // listener, starts again from frame 0.
    if (mLoop && mCurrentTime >= total) {
        mCurrentTime = 0.0;
        mCurrentFrame = 0;
    }

    if (mCurrentTime < total) {
        mCurrentTime += passedTime;
        const int32_t finalFrame = numFrames() - 1;

        // The comparison is strict, and each pass crosses one frame end. A long step can therefore
        // cross several frames and play each frame's sound in order.
        while (mCurrentTime > mStartTimes[mCurrentFrame] + mDurations[mCurrentFrame]) {
            if (mCurrentFrame == finalFrame) {
                // Without a COMPLETE listener, a looping clip wraps in place. With a listener, it
                // stops at the end so that the event fires, and the leftover time is replayed
                // afterwards.
                if (mLoop && !hasEventListener(events::Event::COMPLETE)) {
                    mCurrentTime -= total;
                    mCurrentFrame = 0;
                } else {
                    // Example: with four frames of 0.25 s, time 0.9 plus a step of 0.3 gives 1.2.
                    // The walk ends on frame 3 with restTime 0.2, and the time is clamped to 1.0.
                    restTime = mCurrentTime - total;
                    complete = true;
                    mCurrentFrame = finalFrame;
                    mCurrentTime = total;
                    break;
                }
            } else {
                ++mCurrentFrame;
            }
            playSound(mCurrentFrame);
        }

        // This also reports completion when a step lands exactly on the end, which the strict
        // comparison above does not cross.
        if (mCurrentFrame == finalFrame && mCurrentTime == total) complete = true;
    }

    if (mCurrentFrame != previousFrame) texture(mTextures[mCurrentFrame]);
    if (complete) dispatchEventWith(events::Event::COMPLETE);
    // The leftover time runs as a new call after COMPLETE, and the rewind step there brings the
    // clip back to frame 0.
    if (mLoop && restTime > 0.0) advanceTime(restTime);
}

double MovieClip::totalTime() const {
    // This is the last frame's start plus its duration, so at least one frame must exist.
    return mStartTimes.back() + mDurations.back();
}

void MovieClip::currentFrame(int32_t value) {
    // Checked first, so a bad index leaves the clip as it was.
    if (value < 0 || value >= numFrames())
        throw platform::RangeError("Invalid frame id: " + std::to_string(value));
    mCurrentFrame = value;
    mCurrentTime = 0.0;
    // The time is set to the frame's start, summed from the durations rather than read from
    // mStartTimes.
    for (int32_t i = 0; i < value; ++i) mCurrentTime += mDurations[i];
    texture(mTextures[mCurrentFrame]);
    // The sound plays here only while the clip is playing and past its first advance; when
    // mWasStopped is set, that first advance plays it instead.
    if (mPlaying && !mWasStopped) playSound(mCurrentFrame);
}

void MovieClip::fps(double value) {
    if (!(value > 0)) throwInvalidFps(value);
    const double newFrameDuration = 1.0 / value;
    // Example: going from 12 to 24 fps gives a factor of 0.5. This halves the current time and
    // every duration, so the clip stays on the same frame.
    const double factor = newFrameDuration / mDefaultFrameDuration;
    mCurrentTime *= factor;
    mDefaultFrameDuration = newFrameDuration;
    for (double& duration : mDurations) duration *= factor;
    updateStartTimes();
}

bool MovieClip::isPlaying() const {
    // A clip that does not loop counts as playing only until its time reaches the end.
    return mPlaying && (mLoop || mCurrentTime < totalTime());
}

bool MovieClip::isComplete() const {
    return !mLoop && mCurrentTime >= totalTime();
}

}  // namespace engine::display
