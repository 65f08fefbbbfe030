#pragma once

namespace kel::core {

class SoundObject;

// A timed volume ramp on one sound with a quadratic ease-out; advanced in
// seconds by the sound director. A fade to 0 stops the sound at its end.
class SoundFader {
public:
    explicit SoundFader(SoundObject* soundObject);

    bool isActive() const { return mFadeTime != 0.0; }
    double volume() const { return mCurrentVolume; }

    void init(double duration, double startVolume, double endVolume);
    void fadeTo(double duration, double endVolume);
    void fadeOut(double duration);
    void kill() { mFadeTime = 0.0; }
    void update(double deltaTime);

private:
    SoundObject* mSoundObject;
    double mFadeTime = 0.0;
    double mStartVolume = 0.0;
    double mEndVolume = 0.0;
    double mCurrentVolume = 0.0;
    double mElapsedTime = 0.0;
};

}  // namespace kel::core
