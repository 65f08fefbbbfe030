#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace assetgen {

// A mono sample buffer that sounds are mixed into, with the few voices our effects
// and music need: oscillators with pitch sweeps, filtered noise and envelopes.
class Synth {
public:
    static constexpr int RATE = 22050;

    enum class Wave { Sine, Square, Saw, Triangle };

    struct Tone {
        double start = 0, length = 0.1;  // seconds
        double freq = 440, freqEnd = 0;  // Hz; freqEnd 0 = steady (exponential sweep otherwise)
        Wave wave = Wave::Sine;
        double amp = 0.5;
        double attack = 0.005, release = 0.05;  // linear ramps in and out, seconds
        double decay = 0;                       // exponential fade rate per second (0 = none)
        double vibrato = 0, vibratoRate = 6;    // depth as a fraction of the pitch
        double duty = 0.5;                      // square waves only
    };

    struct Noise {
        double start = 0, length = 0.1;
        double cutoff = 3000, cutoffEnd = 0;  // one-pole low-pass, Hz (0 = steady)
        double amp = 0.5;
        double attack = 0.002, release = 0.05, decay = 0;
        double crackle = 0;  // 0..1: chance of sparse loud grains
    };

    explicit Synth(double seconds, uint64_t seed = 1);

    void add(const Tone& t);
    void add(const Noise& n);
    // Adds another sound starting at `at` seconds.
    void mixIn(const Synth& other, double at, double gain);
    // Runs the whole buffer through a low-pass (Hz) to soften harsh voices.
    void lowpass(double cutoff);
    // Adds a decaying echo (seconds, feedback gain).
    void echo(double delay, double feedback);
    // Folds everything past `length` seconds back onto the start, so the sound loops
    // without a click, and cuts the buffer to that length.
    void loopAt(double length);
    void normalize(double peak);

    // 16-bit PCM WAV at RATE, the voice in both channels (the mixer's format).
    void writeWav(const std::filesystem::path& path) const;
    // A sample as the WAV file stores it.
    static int pcm(float sample);
    const std::vector<float>& samples() const { return mSamples; }

private:
    double envelope(double t, double length, double attack, double release, double decay) const;

    std::vector<float> mSamples;
    uint64_t mNoiseState;
};

// Equal-tempered pitch of a MIDI note number.
double noteHz(int midi);

}  // namespace assetgen
