/*
 * Renders sound into one growing buffer of float samples at RATE per second. Each add call
 * synthesizes a tone or a noise burst and sums it into the buffer, enlarging the buffer when the
 * sound runs past its end, and mixIn sums another Synth in at an offset. lowpass, echo, loopAt and
 * normalize then reshape the whole buffer in place, so they act only on what was added before
 * them. writeWav stores the result as 16-bit stereo PCM. The xorshift noise state is shared by all
 * Noise voices of one Synth, so the order of their calls changes the noise each one gets.
 */
#include "tools/assetgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/media/SoundMixer.h"

namespace assetgen {

// The buffer holds at least one sample. The seed is spread by a multiply and offset by 7, so a
// seed of 0 does not start xorshift from a zero state, which would yield only zeros.
Synth::Synth(double seconds, uint64_t seed)
    : mSamples(static_cast<size_t>(std::max(1.0, seconds * RATE)), 0.0f),
      mNoiseState(seed * 2654435761ull + 7) {}

// Each semitone multiplies the pitch by the twelfth root of two: note 69 gives 440 Hz, 81 gives
// 880 Hz and 57 gives 220 Hz.
double noteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// The result is the product of a linear attack ramp, a linear release ramp and an exponential
// decay, and it is zero outside the sound. With length 0.1, attack 0.005 and release 0.05, t =
// 0.0025 gives 0.5, and t = 0.075 gives (0.1 − 0.075) / 0.05 = 0.5.
double Synth::envelope(double t, double length, double attack, double release, double decay) const {
    if (t < 0 || t > length) return 0;
    double e = 1;
    if (attack > 0 && t < attack) e *= t / attack;
    if (release > 0 && t > length - release) e *= std::max(0.0, (length - t) / release);
    if (decay > 0) e *= std::exp(-decay * t);
    return e;
}

void Synth::add(const Tone& tone) {
    // Start and length truncate to whole samples, so a start of 0.5 s begins at sample 11025.
    size_t first = static_cast<size_t>(tone.start * RATE);
    size_t count = static_cast<size_t>(tone.length * RATE);
    if (first + count > mSamples.size()) mSamples.resize(first + count, 0.0f);
    double phase = 0;
    // The sweep is exponential, f = freq · (freqEnd / freq)^(t / length), so a sweep from 440 to
    // 880 Hz is at about 622 Hz halfway through.
    double ratio = tone.freqEnd > 0 ? std::log(tone.freqEnd / tone.freq) : 0;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / RATE;
        double f = tone.freq * std::exp(ratio * t / tone.length);
        if (tone.vibrato > 0) f *= 1 + tone.vibrato * std::sin(2 * M_PI * tone.vibratoRate * t);
        // Phase accumulates per sample and wraps into [0, 1), so pitch changes never make the
        // waveform jump.
        phase += f / RATE;
        phase -= std::floor(phase);
        double v = 0;
        switch (tone.wave) {
            case Wave::Sine:
                v = std::sin(2 * M_PI * phase);
                break;
            case Wave::Square:
                v = phase < tone.duty ? 0.7 : -0.7;
                break;
            case Wave::Saw:
                v = (2 * phase - 1) * 0.8;
                break;
            case Wave::Triangle:
                // The triangle runs from −1 at phase 0 up to +1 at 0.5 and back to −1 at 1.
                v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
                break;
        }
        // Samples are summed rather than stored, so overlapping voices mix; nothing clips here.
        mSamples[first + i] += static_cast<float>(
            v * tone.amp * envelope(t, tone.length, tone.attack, tone.release, tone.decay));
    }
}

void Synth::add(const Noise& noise) {
    size_t first = static_cast<size_t>(noise.start * RATE);
    size_t count = static_cast<size_t>(noise.length * RATE);
    if (first + count > mSamples.size()) mSamples.resize(first + count, 0.0f);
    double low = 0;
    double ratio = noise.cutoffEnd > 0 ? std::log(noise.cutoffEnd / noise.cutoff) : 0;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / RATE;
        // This is one xorshift step. The state carries over between calls, so two Noise voices in
        // the same Synth differ.
        mNoiseState ^= mNoiseState << 13;
        mNoiseState ^= mNoiseState >> 7;
        mNoiseState ^= mNoiseState << 17;
        // The high bits of the state become a white sample centred on zero.
        double white = static_cast<double>(mNoiseState >> 11) / 9007199254740992.0 * 2 - 1;
        // Crackle keeps only the rare loudest grains: with crackle 1, samples beyond ±0.9 are
        // boosted fourfold and the rest are damped to 0.35.
        if (noise.crackle > 0) white *= (std::fabs(white) > 1 - noise.crackle * 0.1) ? 4.0 : 0.35;
        double cutoff = noise.cutoff * std::exp(ratio * t / noise.length);
        // This is the one-pole low-pass coefficient; a cutoff of 3000 Hz gives a ≈ 0.575. The
        // filter memory `low` restarts at 0 for each voice.
        double a = 1 - std::exp(-2 * M_PI * cutoff / RATE);
        low += a * (white - low);
        mSamples[first + i] +=
            static_cast<float>(low * noise.amp * 2 *
                               envelope(t, noise.length, noise.attack, noise.release, noise.decay));
    }
}

void Synth::mixIn(const Synth& other, double at, double gain) {
    // With `at` = 1.0 s, the other buffer lands from sample 22050, and this buffer grows to fit
    // it.
    size_t first = static_cast<size_t>(at * RATE);
    if (first + other.mSamples.size() > mSamples.size())
        mSamples.resize(first + other.mSamples.size(), 0.0f);
    for (size_t i = 0; i < other.mSamples.size(); ++i)
        mSamples[first + i] += static_cast<float>(other.mSamples[i] * gain);
}

void Synth::lowpass(double cutoff) {
    // This is the same one-pole filter as the noise voice. `low` starts at 0, so the first samples
    // of the buffer fade in.
    double a = 1 - std::exp(-2 * M_PI * cutoff / RATE), low = 0;
    for (float& s : mSamples) {
        low += a * (s - low);
        s = static_cast<float>(low);
    }
}

void Synth::echo(double delay, double feedback) {
    size_t d = static_cast<size_t>(delay * RATE);
    // The loop runs forward over samples that already carry echo, so each repeat is fed back
    // again. An impulse returns after d samples scaled by feedback, after 2d samples by feedback
    // squared, and so on.
    for (size_t i = d; i < mSamples.size(); ++i)
        mSamples[i] += static_cast<float>(mSamples[i - d] * feedback);
}

void Synth::loopAt(double length) {
    size_t n = static_cast<size_t>(length * RATE);
    // With a length of 2 s, n = 44100, and sample 44100 + k adds onto sample k. A buffer shorter
    // than n is padded with silence instead.
    for (size_t i = n; i < mSamples.size(); ++i) mSamples[i % n] += mSamples[i];
    mSamples.resize(n, 0.0f);
}

void Synth::normalize(double peak) {
    float top = 0;
    for (float s : mSamples) top = std::max(top, std::fabs(s));
    // A silent buffer is left as it is.
    if (top <= 0) return;
    // A peak of 0.9 on a buffer whose loudest sample is 0.45 scales every sample by 2.
    float k = static_cast<float>(peak / top);
    for (float& s : mSamples) s *= k;
}

int Synth::pcm(float sample) {
    // Out-of-range samples clip; 0.5 maps to 16384 and −1 maps to −32767.
    return static_cast<int>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

void Synth::writeWav(const std::filesystem::path& path) const {
    std::vector<uint8_t> out;
    out.reserve(44 + mSamples.size() * 2);
    // These lambdas append little-endian integers and four-character chunk tags.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    // The mixer's own format (the game mixes in it), so that loading a sound
    // converts nothing: the mono voice in both channels.
    static_assert(RATE == platform::SoundMixer::FREQUENCY && platform::SoundMixer::CHANNELS == 2);
    constexpr uint16_t channels = 2;
    // Each frame takes four bytes, so one second is 22050 · 4 = 88200 data bytes.
    uint32_t dataBytes = static_cast<uint32_t>(mSamples.size() * 2 * channels);
    tag("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(channels);
    u32(RATE);
    u32(RATE * 2 * channels);
    u16(2 * channels);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (float s : mSamples) {
        // The value passes through int16_t so that negative samples keep their two's-complement
        // bits.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(pcm(s)));
        for (int c = 0; c < channels; ++c) u16(v);
    }
    // Written beside and renamed over: a game that plays the old file from
    // its mapping keeps reading the old file.
    const std::filesystem::path temp = path.string() + ".part";
    {
        std::ofstream file(temp, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));
        // The stream sits in its own scope so the file is closed before the rename. A failed write
        // throws before rename is reached, so the target file is not replaced.
        if (!file) throw std::runtime_error("cannot write " + path.string());
    }
    std::filesystem::rename(temp, path);
}

}  // namespace assetgen
