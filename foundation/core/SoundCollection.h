#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kel::core {

class Camera;
class Maestro;

// A group of sound names played one at a time through the sound director,
// in sequence, ping-pong or random order. Position and direction persist
// between plays; changing the order does not reset them.
class SoundCollection {
public:
    static constexpr uint32_t PLAY_SEQUENCE = 0;
    static constexpr uint32_t PLAY_PINGPONG = 1;
    static constexpr uint32_t PLAY_RANDOM = 2;

    SoundCollection();

    void setVolume(double value) { mVolume = value; }
    void setOrder(uint32_t value) { mOrder = value; }
    void addSound(const std::string& soundName);
    // Both do nothing while the group is empty.
    void play();
    void playAtPosition(double xPos, double yPos, const Camera* camera);

    // The unseeded source of the random order, uniform in [0, 1)
    // (replaceable so tests can pin it; empty restores the default).
    static void setRandom(std::function<double()> random);

private:
    // The member to play now; advances the position for the next play.
    int32_t next();

    std::vector<std::string> mSoundList;
    int32_t mCurrentSound = 0;
    Maestro* mMaestro;
    uint32_t mSoundCount = 0;
    double mVolume = 1.0;
    uint32_t mOrder = PLAY_SEQUENCE;
    int32_t mDirection = 1;
};

}  // namespace kel::core
