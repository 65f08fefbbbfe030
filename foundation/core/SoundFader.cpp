/*
 * Ramps one sound's volume from a start value to an end value over a set time. fadeTo and fadeOut
 * take the start from the sound's current volume. The director calls update with elapsed seconds
 * until isActive turns false.
 */
#include "foundation/core/SoundFader.h"

#include "foundation/core/SoundObject.h"

namespace kel::core {

SoundFader::SoundFader(SoundObject* soundObject) : mSoundObject(soundObject) {
    init(0.0, 0.0, 0.0);
}

void SoundFader::init(double duration, double startVolume, double endVolume) {
    mFadeTime = duration;
    mStartVolume = startVolume;
    mCurrentVolume = startVolume;
    mEndVolume = endVolume;
    mElapsedTime = 0.0;
}

void SoundFader::fadeTo(double duration, double endVolume) {
    init(duration, mSoundObject->volume(), endVolume);
}

void SoundFader::fadeOut(double duration) {
    init(duration, mSoundObject->volume(), 0.0);
}

void SoundFader::update(double deltaTime) {
    // A duration of 0 marks the fader as idle, so updates do nothing.
    if (mFadeTime == 0.0) return;
    mElapsedTime += deltaTime;
    // Snaps to the end volume and goes idle. A fade to 0 also stops the sound.
    if (mElapsedTime >= mFadeTime) {
        mElapsedTime = mFadeTime;
        mFadeTime = 0.0;
        mSoundObject->setVolume(mEndVolume);
        mCurrentVolume = mEndVolume;
        if (mEndVolume == 0.0) mSoundObject->stop();
        return;
    }
    const double t = mElapsedTime / mFadeTime;
    // Ease-out: v = s + (e - s)·t·(2 - t). Fading from 1 to 0 at t 0.5 gives 0.25, so three
    // quarters of the change is done at half the time.
    mCurrentVolume = mStartVolume - (mEndVolume - mStartVolume) * t * (t - 2.0);
    mSoundObject->setVolume(mCurrentVolume);
}

}  // namespace kel::core
