/*
 * Picks one name from a list on each play and hands it to the shared director. next() chooses the
 * index by the order setting and moves the position forward. mCurrentSound and mDirection persist
 * between calls. Random picks draw from one function shared by all collections.
 */
#include "foundation/core/SoundCollection.h"

#include <functional>

#include "foundation/core/Maestro.h"
#include "platform/Random.h"

namespace kel::core {

namespace {

std::function<double()> defaultRandom() {
    // The runtime's generator: a seeded run picks the same sounds.
    return platform::mathRandom;
}

std::function<double()>& randomSource() {
    static std::function<double()> random = defaultRandom();
    return random;
}

}  // namespace

// A raw pointer to the singleton, which lives for the whole run.
SoundCollection::SoundCollection() : mMaestro(&Maestro::getInstance()) {}

void SoundCollection::setRandom(std::function<double()> random) {
    randomSource() = random ? std::move(random) : defaultRandom();
}

void SoundCollection::addSound(const std::string& soundName) {
    mSoundList.push_back(soundName);
    ++mSoundCount;
}

int32_t SoundCollection::next() {
    const auto count = static_cast<int32_t>(mSoundCount);
    if (mOrder == PLAY_RANDOM) {
        // Avoids repeating the last pick by stepping up one and wrapping. With count 3 and a draw
        // of 0.5, i is 1, or 2 if 1 was just played.
        auto i = static_cast<int32_t>(randomSource()() * count);
        if (i == mCurrentSound) ++i;
        if (i >= count) i = 0;
        mCurrentSound = i;
        return i;
    }
    const int32_t chosen = mCurrentSound;
    mCurrentSound += mDirection;
    // A single member has nowhere to turn: it stays at 0.
    if (mCurrentSound == count) {
        if (mOrder == PLAY_PINGPONG && count >= 2) {
            mCurrentSound = count - 2;
            mDirection = -1;
        } else {
            mCurrentSound = 0;
        }
    } else if (mCurrentSound == -1) {
        // Reached only in ping-pong, when the walk goes below 0.
        mCurrentSound = count >= 2 ? 1 : 0;
        mDirection = 1;
    }
    return chosen;
}

void SoundCollection::play() {
    if (mSoundCount == 0) return;
    mMaestro->playSound(mSoundList[static_cast<std::size_t>(next())], mVolume, 0.0, false);
}

void SoundCollection::playAtPosition(double xPos, double yPos, const Camera* camera) {
    if (mSoundCount == 0) return;
    mMaestro->playSoundAtPositionXY(mSoundList[static_cast<std::size_t>(next())], xPos, yPos,
                                    mVolume, camera);
}

}  // namespace kel::core
