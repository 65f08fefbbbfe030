#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/animation/IAnimatable.h"
#include "foundation/utils/Vector2D.h"

namespace engine::animation {
class Juggler;
}

namespace kel::core {

class Camera;
class SoundFader;
class SoundObject;

// The game's one sound director. Every sound is loaded through it under a
// short name and played, stopped and faded by that name. Effects and music
// have a master volume each; a sound counts as music while its last start
// was as music. While a fade runs the director sits on the engine's default
// juggler, which advances the fades in engine seconds.
class Maestro : public engine::animation::IAnimatable {
public:
    static constexpr double MAX_DISTANCE = 540.0;
    static constexpr double STEREO_SPREAD = 2.0;
    // The extension of the sound files we ship (the asset tool writes WAV).
    static constexpr const char* SOUND_EXTENSION = ".wav";

    static Maestro& getInstance();
    Maestro(const Maestro&) = delete;
    Maestro& operator=(const Maestro&) = delete;

    // Where the fades' juggler comes from: by default the current engine's
    // juggler (none while there is no engine: fades then wait). Tests may
    // hand in their own; an empty function restores the default.
    using JugglerSource = std::function<engine::animation::Juggler*()>;
    static void setJugglerSource(JugglerSource source);

    int32_t activeFaders() const { return static_cast<int32_t>(mFaders.size()); }
    double musicVolume() const { return mMasterMusicVolume; }
    // Limited to 0..1.
    void setMusicVolume(double value);
    double sfxVolume() const { return mMasterSFXVolume; }
    // Limited to 0..1.
    void setSfxVolume(double value);
    // The mean over all sounds; a sound that failed to load counts as
    // finished. 1 with no sound at all: nothing is left to wait for.
    double loadProgress() const;
    bool loadComplete() const { return loadProgress() == 1.0; }
    // "file: reason" for every sound that failed to load, in load order, so
    // that start-up can stop with a clear message.
    std::vector<std::string> loadErrors() const;

    // An empty name becomes the file's base name. Relative paths are read
    // from the installation directory.
    void loadSound(const std::string& url, const std::string& name = "");
    // None, with a trace, for a name that no sound bears.
    std::shared_ptr<SoundObject> getSound(const std::string& name) const;
    // These three throw platform::Error for a name that no sound bears.
    void playSound(const std::string& name, double volume = 1.0, double pan = 0.0,
                   bool loop = false);
    void playMusic(const std::string& name, double volume = 1.0);
    void stopSound(const std::string& name);
    // Louder near the camera's centre, silent beyond MAX_DISTANCE, panned by
    // the horizontal offset (held at -1..1).
    void playSoundAtPosition(const std::string& name, const utils::Vector2D& position,
                             double volume = 1.0, const Camera* camera = nullptr);
    void playSoundAtPositionXY(const std::string& name, double xPos, double yPos,
                               double volume = 1.0, const Camera* camera = nullptr);
    void stopAllSounds(bool includeMusic = true);
    // Kept for callers; muting is done per sound.
    void muteAllSounds() {}
    void unmuteAllSounds() {}
    // Only a playing sound is faded.
    void fadeOut(const std::string& name, double time);
    void fadeIn(const std::string& name, double time, double volume = 1.0);
    void killFade(const std::string& name);
    void advanceTime(double deltaTime) override;

    // Stops and forgets every sound and fade and restores the master
    // volumes (tests).
    void clearForTesting();

private:
    Maestro() = default;
    // The juggler holds what it advances as a shared object.
    static const std::shared_ptr<Maestro>& sharedInstance();

    std::shared_ptr<SoundObject> find(const std::string& name, const char* operation) const;
    void startFade(SoundFader& fader);
    static engine::animation::Juggler* defaultJuggler();

    std::vector<std::shared_ptr<SoundObject>> mSounds;
    std::map<std::string, std::shared_ptr<SoundObject>> mSoundsByName;
    double mMasterSFXVolume = 1.0;
    double mMasterMusicVolume = 1.0;
    utils::Vector2D mSoundPosition;
    std::vector<SoundFader*> mFaders;
};

}  // namespace kel::core
