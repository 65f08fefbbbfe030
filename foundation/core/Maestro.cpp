/*
 * Keeps one shared director that owns every SoundObject. Each sound sits in load order in mSounds
 * and by name in mSoundsByName. Play, stop and fade calls look sounds up by name and drive them.
 * Master volumes are pushed into every sound of the matching category. Fades are kept as raw fader
 * pointers while the director is registered on the default juggler, and advanceTime removes
 * finished ones and unregisters once none remain.
 */
#include "foundation/core/Maestro.h"

#include <algorithm>
#include <filesystem>

#include "engine/render/core/Engine.h"
#include "engine/scene/animation/Juggler.h"
#include "foundation/core/Camera.h"
#include "foundation/core/SoundFader.h"
#include "foundation/core/SoundObject.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Trace.h"

namespace kel::core {

namespace {

// Empty by default, which means the current engine's juggler is used.
Maestro::JugglerSource& jugglerSource() {
    static Maestro::JugglerSource source;
    return source;
}

double clamp01(double value) {
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

}  // namespace

// Held as a shared_ptr so the juggler can keep it. It is built with new because the constructor is
// private.
const std::shared_ptr<Maestro>& Maestro::sharedInstance() {
    // Made on first use and kept for the whole run.
    static const std::shared_ptr<Maestro> instance(new Maestro());
    return instance;
}

Maestro& Maestro::getInstance() {
    return *sharedInstance();
}

void Maestro::setJugglerSource(JugglerSource source) {
    jugglerSource() = std::move(source);
}

engine::animation::Juggler* Maestro::defaultJuggler() {
    return jugglerSource() ? jugglerSource()() : engine::core::Engine::currentJuggler();
}

void Maestro::setMusicVolume(double value) {
    mMasterMusicVolume = clamp01(value);
    // Only sounds last started as music take the music master volume.
    for (std::size_t i = mSounds.size(); i-- > 0;)
        if (mSounds[i]->isMusic()) mSounds[i]->setMasterVolume(mMasterMusicVolume);
}

void Maestro::setSfxVolume(double value) {
    mMasterSFXVolume = clamp01(value);
    for (std::size_t i = mSounds.size(); i-- > 0;)
        if (!mSounds[i]->isMusic()) mSounds[i]->setMasterVolume(mMasterSFXVolume);
}

double Maestro::loadProgress() const {
    if (mSounds.empty()) return 1.0;
    double sum = 0.0;
    for (const auto& sound : mSounds)
        sum += sound->loadError().empty() ? sound->loadProgress() : 1.0;
    return sum / static_cast<double>(mSounds.size());
}

std::vector<std::string> Maestro::loadErrors() const {
    std::vector<std::string> errors;
    for (const auto& sound : mSounds)
        if (!sound->loadError().empty()) errors.push_back(sound->url() + ": " + sound->loadError());
    return errors;
}

void Maestro::loadSound(const std::string& url, const std::string& name) {
    // Relative URLs are resolved against the application directory.
    const std::filesystem::path path(url);
    const std::string resolved =
        path.is_absolute() ? url : (platform::Files::applicationDirectory() / path).string();
    auto sound = SoundObject::fromFile(resolved, name);
    mSounds.push_back(sound);
    // A repeated name replaces the map entry, but both sounds stay in mSounds for progress and
    // volume.
    mSoundsByName[sound->name()] = sound;
}

std::shared_ptr<SoundObject> Maestro::getSound(const std::string& name) const {
    const auto it = mSoundsByName.find(name);
    if (it != mSoundsByName.end()) return it->second;
    platform::trace("Masestro.getSound(): Sound \"" + name + "\" not found!");
    return nullptr;
}

std::shared_ptr<SoundObject> Maestro::find(const std::string& name, const char* operation) const {
    const auto it = mSoundsByName.find(name);
    if (it == mSoundsByName.end())
        throw platform::Error(std::string("Maestro.") + operation + "(): No sound with name='" +
                              name + "'");
    return it->second;
}

void Maestro::playSound(const std::string& name, double volume, double pan, bool loop) {
    auto sound = find(name, "playSound");
    sound->setVolume(volume);
    sound->setPan(pan);
    sound->play(loop, false);
}

void Maestro::playMusic(const std::string& name, double volume) {
    auto sound = find(name, "playMusic");
    // Cancels any fade and makes the sound single-channel. If this music is already playing, play
    // returns early, so only the volume and pan change.
    sound->killFade();
    sound->setAllowMultiple(false);
    sound->setMasterVolume(mMasterMusicVolume);
    sound->setVolume(volume);
    sound->setPan(0.0);
    sound->play(true, true);
}

void Maestro::stopSound(const std::string& name) {
    find(name, "stopSound")->stop();
}

void Maestro::playSoundAtPosition(const std::string& name, const utils::Vector2D& position,
                                  double volume, const Camera* camera) {
    // Reuses a member scratch vector and makes the position relative to the camera when one is
    // given.
    mSoundPosition.setTo(position);
    if (camera) mSoundPosition.subtract(*camera);
    const double distance = mSoundPosition.length();
    if (distance > MAX_DISTANCE) return;
    // Beyond half the audible distance the pan would leave -1..1.
    const double pan = std::clamp(mSoundPosition.x() / MAX_DISTANCE * STEREO_SPREAD, -1.0, 1.0);
    playSound(name, (1.0 - distance / MAX_DISTANCE) * volume, pan, false);
}

void Maestro::playSoundAtPositionXY(const std::string& name, double xPos, double yPos,
                                    double volume, const Camera* camera) {
    mSoundPosition.setXY(xPos, yPos);
    playSoundAtPosition(name, mSoundPosition, volume, camera);
}

void Maestro::stopAllSounds(bool includeMusic) {
    for (std::size_t i = mSounds.size(); i-- > 0;)
        if (includeMusic || !mSounds[i]->isMusic()) mSounds[i]->stop();
}

void Maestro::startFade(SoundFader& fader) {
    // Each sound owns one fader, so refading the same sound does not add a second entry.
    if (std::find(mFaders.begin(), mFaders.end(), &fader) == mFaders.end())
        mFaders.push_back(&fader);
    // Registers the shared instance so the juggler keeps calling advanceTime.
    if (auto* juggler = defaultJuggler()) juggler->add(sharedInstance());
}

void Maestro::fadeOut(const std::string& name, double time) {
    auto sound = getSound(name);
    // A sound that is not playing is not faded.
    if (!sound || !sound->isPlaying()) return;
    startFade(sound->fadeOut(time));
}

void Maestro::fadeIn(const std::string& name, double time, double volume) {
    auto sound = getSound(name);
    if (!sound || !sound->isPlaying()) return;
    startFade(sound->fadeTo(time, volume));
}

void Maestro::killFade(const std::string& name) {
    if (auto sound = getSound(name)) sound->killFade();
}

void Maestro::advanceTime(double deltaTime) {
    // Walks backwards so that erasing index i leaves the entries not yet visited where they are.
    for (std::size_t i = mFaders.size(); i-- > 0;) {
        SoundFader* fader = mFaders[i];
        fader->update(deltaTime);
        if (!fader->isActive()) mFaders.erase(mFaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Once no fade remains, the director leaves the juggler.
    if (mFaders.empty())
        if (auto* juggler = defaultJuggler()) juggler->remove(this);
}

void Maestro::clearForTesting() {
    // Leaves the juggler first, so no advance runs on the faders being cleared.
    if (auto* juggler = defaultJuggler()) juggler->remove(this);
    for (const auto& sound : mSounds) sound->stop();
    mSounds.clear();
    mSoundsByName.clear();
    mFaders.clear();
    mMasterSFXVolume = 1.0;
    mMasterMusicVolume = 1.0;
}

}  // namespace kel::core
