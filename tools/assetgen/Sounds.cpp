/*
 * Defines every sound effect and music loop as a recipe that builds a Synth from tones and noise
 * bursts, and looks them up by name. Effects sit in a static, ordered table of name and lambda
 * pairs built from helpers such as chime, crash, blip, sweep, laser and explosion. Songs come from
 * a Song (tempo, bar count, repeating chords) layered with pad, bass, arpeggio, bells, hats and
 * kick. Recipes are re-run on each request: soundSamples looks among effects first and then music,
 * while writeSounds renders everything to WAV files under soundfx and music.
 */
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Synth.h"

namespace assetgen {

namespace {

using W = Synth::Wave;
using Tone = Synth::Tone;
using Noise = Synth::Noise;

// Sets only the six listed fields; every other Tone field keeps its default until the caller
// changes it.
Tone tone(double start, double length, double freq, double freqEnd, W wave, double amp) {
    Tone t;
    t.start = start, t.length = length, t.freq = freq, t.freqEnd = freqEnd, t.wave = wave,
    t.amp = amp;
    return t;
}

Noise noise(double start, double length, double cutoff, double cutoffEnd, double amp) {
    Noise n;
    n.start = start, n.length = length, n.cutoff = cutoff, n.cutoffEnd = cutoffEnd, n.amp = amp;
    return n;
}

// A bright crystal chime: a few detuned partials that ring out.
Synth chime(int root, const std::vector<int>& steps, double spacing, uint64_t seed) {
    // Every chime is 0.9 s long whatever its step count. Step i starts i * spacing later, so
    // chime(84, {0, 7}, 0.05) plays note 84 at 0 s and note 91 at 0.05 s.
    Synth s(0.9, seed);
    for (size_t i = 0; i < steps.size(); ++i) {
        double f = noteHz(root + steps[i]);
        Tone t = tone(i * spacing, 0.6, f, 0, W::Sine, 0.5);
        t.decay = 7;
        s.add(t);
        // t is reused, so each partial inherits the previous partial's settings. The third partial
        // keeps decay 11 and changes only freq, amp and wave.
        t.freq = f * 2.01, t.amp = 0.18, t.decay = 11;
        s.add(t);
        t.freq = f * 3.0, t.amp = 0.08, t.wave = W::Triangle;
        s.add(t);
    }
    // The echo is applied after every partial is added, so it repeats the whole chime.
    s.echo(0.09, 0.3);
    return s;
}

Synth crash(double length, double cutoff, double thump, uint64_t seed) {
    // The buffer is 0.05 s longer than the burst.
    Synth s(length + 0.05, seed);
    Noise n = noise(0, length, cutoff, cutoff * 0.15, 0.8);
    // Dividing by length keeps the decay proportional: a 0.8 s crash gets 7.5 and a 0.18 s one
    // about 33.
    n.decay = 6 / length;
    n.crackle = 0.5;
    s.add(n);
    // The thump lasts 60% of the crash, and its pitch falls to 40% of the start.
    Tone t = tone(0, length * 0.6, thump, thump * 0.4, W::Sine, 0.8);
    t.decay = 8 / length;
    s.add(t);
    return s;
}

Synth blip(const std::vector<int>& notes, double each, W wave, double amp, uint64_t seed) {
    // Each note gets a slot of `each` seconds; three notes at 0.06 give 0.18 s plus a 0.05 s tail.
    Synth s(notes.size() * each + 0.05, seed);
    for (size_t i = 0; i < notes.size(); ++i) {
        // A note fills 95% of its slot, with a release of 40% of the slot.
        Tone t = tone(i * each, each * 0.95, noteHz(notes[i]), 0, wave, amp);
        t.duty = 0.25;
        t.release = each * 0.4;
        s.add(t);
    }
    s.lowpass(5000);
    return s;
}

Synth sweep(double length, double f0, double f1, W wave, double vibrato, uint64_t seed) {
    Synth s(length, seed);
    Tone t = tone(0, length, f0, f1, wave, 0.6);
    t.vibrato = vibrato, t.vibratoRate = 14, t.release = length * 0.3;
    s.add(t);
    // The copy keeps vibrato and release and moves both sweep ends up by 1.5x at a lower
    // amplitude.
    t.freq *= 1.5, t.freqEnd *= 1.5, t.amp = 0.2;
    s.add(t);
    s.lowpass(4000);
    return s;
}

Synth laser(double f0, double f1, double length, uint64_t seed) {
    Synth s(length, seed);
    Tone t = tone(0, length, f0, f1, W::Square, 0.5);
    // decay = 3 / length, so a 0.35 s laser decays at about 8.6.
    t.duty = 0.3, t.decay = 3 / length;
    s.add(t);
    // A saw 1% above the square and a 50 ms noise click at the start are layered on the same
    // sweep.
    t.wave = W::Saw, t.freq *= 1.01, t.freqEnd *= 1.01, t.amp = 0.3;
    s.add(t);
    Noise n = noise(0, 0.05, 6000, 1000, 0.3);
    s.add(n);
    s.lowpass(6000);
    return s;
}

Synth explosion(double length, double cutoff, uint64_t seed) {
    Synth s(length, seed);
    // The noise cutoff falls from `cutoff` to 120, and all three layers scale their decay by 1 /
    // length.
    Noise n = noise(0, length, cutoff, 120, 1.0);
    n.decay = 4 / length;
    n.crackle = 0.6;
    s.add(n);
    Noise rumble = noise(0, length, 200, 60, 0.9);
    rumble.decay = 3 / length;
    s.add(rumble);
    Tone boom = tone(0, length * 0.5, 90, 30, W::Sine, 1.0);
    boom.decay = 6 / length;
    s.add(boom);
    return s;
}

using Recipe = std::function<Synth()>;

const std::vector<std::pair<std::string, Recipe>>& effects() {
    // Table order sets the order of effectNames and of the written files. soundSamples returns the
    // first entry whose name matches.
    static const std::vector<std::pair<std::string, Recipe>> table = {
        {"silent", [] { return Synth(0.1); }},
        {"luminum01",
         [] {
             return chime(84, {0, 7}, 0.05, 1);
         }},
        {"luminum04",
         [] {
             return chime(86, {0, 5}, 0.05, 2);
         }},
        {"luminum05",
         [] {
             return chime(88, {0, 3}, 0.04, 3);
         }},
        {"luminum08",
         [] {
             return chime(83, {0, 4, 7}, 0.035, 4);
         }},
        {"luminum09", [] { return chime(91, {0}, 0.05, 5); }},
        {"luminum12",
         [] {
             return chime(89, {0, 7, 12}, 0.03, 6);
         }},
        {"relic01",
         [] {
             Synth s = chime(72, {0, 4, 7, 12, 16, 19, 24}, 0.09, 7);
             // Two triangle pad tones on notes 60 and 67 with slow attack and release sit under
             // the chime; reusing pad changes only the frequency.
             Tone pad = tone(0, 1.6, noteHz(60), 0, W::Triangle, 0.3);
             pad.attack = 0.3, pad.release = 0.8;
             s.add(pad);
             pad.freq = noteHz(67);
             s.add(pad);
             return s;
         }},
        {"relic07",
         [] {
             return chime(79, {0, 7, 14}, 0.07, 8);
         }},
        {"crash_spike",
         [] {
             Synth s = crash(0.35, 7000, 160, 9);
             // The square ring falls from 1900 to 1400 on top of a short crash.
             Tone ring = tone(0, 0.3, 1900, 1400, W::Square, 0.25);
             ring.decay = 10;
             s.add(ring);
             return s;
         }},
        {"crash_big_1", [] { return crash(0.8, 3000, 70, 10); }},
        {"crash_big_2", [] { return crash(0.9, 2400, 60, 11); }},
        {"crash_medium_1", [] { return crash(0.45, 4000, 110, 12); }},
        {"crash_medium_2", [] { return crash(0.5, 3500, 95, 13); }},
        {"crash_small", [] { return crash(0.18, 5000, 180, 14); }},
        {"laser1", [] { return laser(1800, 300, 0.35, 15); }},
        {"laser2", [] { return laser(1600, 260, 0.4, 16); }},
        {"laser3", [] { return laser(2000, 350, 0.3, 17); }},
        {"laser4", [] { return laser(1400, 220, 0.45, 18); }},
        {"explosion1", [] { return explosion(1.8, 4000, 19); }},
        {"engine_ignition",
         [] {
             Synth s(1.2, 20);
             // The noise cutoff rises from 300 to 2500 while a saw rises from 50 to 110, both
             // fading in and out.
             Noise n = noise(0, 1.2, 300, 2500, 0.9);
             n.attack = 0.25, n.release = 0.4;
             s.add(n);
             Tone t = tone(0, 1.2, 50, 110, W::Saw, 0.35);
             t.attack = 0.2, t.release = 0.4;
             s.add(t);
             s.lowpass(3000);
             return s;
         }},
        {"engine_thrust",
         [] {
             Synth s(2.2, 21);
             Noise n = noise(0, 2.2, 900, 0, 0.9);
             // Zero attack and release keep the level flat, so nothing fades near the 2.0 s loop
             // point.
             n.attack = 0, n.release = 0;
             s.add(n);
             Tone hum = tone(0, 2.2, 55, 0, W::Saw, 0.15);
             hum.attack = 0, hum.release = 0;
             s.add(hum);
             s.loopAt(2.0);
             return s;
         }},
        {"powerdown", [] { return sweep(1.0, 600, 60, W::Saw, 0.03, 22); }},
        {"energy_hum",
         [] {
             Synth s(2.2, 23);
             // Three sines near 110, 220 and 330 Hz, each slightly off the exact multiple, with
             // slow vibrato.
             for (double f : {110.0, 220.5, 331.0}) {
                 Tone t = tone(0, 2.2, f, 0, W::Sine, 0.3);
                 t.attack = 0, t.release = 0, t.vibrato = 0.004, t.vibratoRate = 2;
                 s.add(t);
             }
             s.loopAt(2.0);
             return s;
         }},
        {"confirm_blip",
         [] {
             return blip({76, 83}, 0.06, W::Square, 0.4, 24);
         }},
        {"negative",
         [] {
             return blip({52, 47}, 0.12, W::Square, 0.45, 25);
         }},
        {"shield", [] { return sweep(0.3, 500, 1400, W::Triangle, 0.05, 26); }},
        {"shield_up", [] { return sweep(0.7, 300, 1600, W::Triangle, 0.08, 27); }},
        {"shield_down", [] { return sweep(0.7, 1400, 200, W::Triangle, 0.08, 28); }},
        {"magnet",
         [] {
             Synth s = sweep(0.8, 200, 800, W::Sine, 0.15, 29);
             s.mixIn(chime(84, {0, 4, 7}, 0.08, 29), 0.45, 0.6);
             return s;
         }},
        {"refuel",
         [] {
             return blip({60, 64, 67, 72, 76}, 0.06, W::Square, 0.35, 30);
         }},
        {"pad_refuel",
         [] {
             Synth s(1.4, 31);
             // Eight square notes every 0.16 s climb two steps each, from 60 to 74. Each lasts
             // 0.12 s over a noise bed that runs the full 1.4 s.
             for (int i = 0; i < 8; ++i) {
                 Tone t = tone(i * 0.16, 0.12, noteHz(60 + i * 2), 0, W::Square, 0.3);
                 t.duty = 0.25;
                 s.add(t);
             }
             Noise n = noise(0, 1.4, 1200, 400, 0.25);
             n.release = 0.3;
             s.add(n);
             s.lowpass(4500);
             return s;
         }},
        {"repair2",
         [] {
             Synth s(0.9, 32);
             // Four bursts 0.16 s apart pair a noise click with a square tone at 900, 1050, 1200
             // and 1350.
             for (int i = 0; i < 4; ++i) {
                 Noise n = noise(i * 0.16, 0.08, 6000, 2000, 0.5);
                 s.add(n);
                 Tone t = tone(i * 0.16, 0.1, 900 + i * 150, 0, W::Square, 0.2);
                 s.add(t);
             }
             // The rising tone starts at 0.64 = 4 x 0.16, right after the fourth burst.
             Tone up = tone(0.64, 0.25, noteHz(79), noteHz(84), W::Triangle, 0.4);
             s.add(up);
             return s;
         }},
        {"mine_explosion", [] { return explosion(1.2, 5000, 33); }},
        {"engine_touchdown",
         [] {
             Synth s = crash(0.3, 1500, 70, 34);
             Noise hiss = noise(0.05, 0.5, 2500, 500, 0.3);
             hiss.attack = 0.05, hiss.release = 0.3;
             s.add(hiss);
             return s;
         }},
        {"mine_trigger",
         [] {
             return blip({88, 88, 88}, 0.08, W::Square, 0.4, 35);
         }},
        {"alarm",
         [] {
             Synth s(1.0, 36);
             Tone t = tone(0, 0.25, 880, 0, W::Square, 0.35);
             t.duty = 0.5;
             s.add(t);
             // Only the start changes, so the second beep is an exact copy of the first, 0.5 s
             // later.
             t.start = 0.5;
             s.add(t);
             s.lowpass(3500);
             return s;
         }},
        {"warning_low_hull",
         [] {
             return blip({81, 76, 81, 76}, 0.12, W::Saw, 0.4, 37);
         }},
        {"hull_upgrade",
         [] {
             Synth s = blip({55, 62, 67, 74}, 0.08, W::Square, 0.35, 38);
             s.mixIn(chime(86, {0, 7}, 0.05, 38), 0.32, 0.7);
             return s;
         }},
        {"pickup_dead",
         [] {
             return blip({50, 49}, 0.08, W::Triangle, 0.4, 39);
         }},
        {"pickup_cluster",
         [] {
             return chime(81, {0, 4, 7, 12, 16}, 0.03, 40);
         }},
        {"uisound1", [] { return blip({72}, 0.05, W::Square, 0.35, 41); }},
        {"uisound2", [] { return blip({79}, 0.04, W::Triangle, 0.45, 42); }},
        {"uisound3",
         [] {
             Synth s(0.12, 43);
             Tone t = tone(0, 0.09, 1400, 700, W::Triangle, 0.6);
             t.decay = 25;
             s.add(t);
             Noise n = noise(0, 0.02, 8000, 3000, 0.2);
             s.add(n);
             return s;
         }},
        {"door_closing",
         [] {
             Synth s(1.4, 44);
             Noise n = noise(0, 1.4, 500, 0, 0.6);
             n.attack = 0.1, n.release = 0.2;
             s.add(n);
             Tone t = tone(0, 1.4, 70, 60, W::Saw, 0.25);
             t.vibrato = 0.05, t.vibratoRate = 9;
             s.add(t);
             s.lowpass(1500);
             return s;
         }},
        {"door_bang", [] { return crash(0.6, 1800, 55, 45); }},
        {"door_open",
         [] {
             Synth s(1.0, 46);
             Noise n = noise(0, 1.0, 300, 1200, 0.5);
             n.attack = 0.1, n.release = 0.3;
             s.add(n);
             Tone t = tone(0, 1.0, 60, 90, W::Saw, 0.25);
             s.add(t);
             s.lowpass(1800);
             return s;
         }},
        {"gate_timer",
         [] {
             Synth s(1.0, 47);
             Tone t = tone(0, 0.04, 1800, 0, W::Square, 0.3);
             s.add(t);
             // The second tick is 0.5 s after the first and lower, at 1500.
             t.start = 0.5, t.freq = 1500;
             s.add(t);
             return s;
         }},
        {"tourist_attraction",
         [] {
             Synth s = chime(67, {0, 4, 7, 11, 14}, 0.15, 48);
             // This echo is added on top of the one chime already applies.
             s.echo(0.2, 0.35);
             return s;
         }},
    };
    return table;
}

// --- music: short composed loops ---

struct Song {
    // Tempo in beats per minute; every layer converts beat positions to seconds through beat().
    double bpm;
    // Each bar is four beats.
    int bars;
    std::vector<std::vector<int>> chords;  // one chord per bar (repeats), MIDI notes
};

// Seconds per beat: 56 bpm gives about 1.071 s.
double beat(const Song& s) {
    return 60.0 / s.bpm;
}

// Adds one tone per chord note per bar, each lasting 1.05 bars so consecutive chords overlap.
// Chords cycle by b % size, so 8 bars over 4 chords play each chord twice; chords must not be
// empty.
void pad(Synth& syn, const Song& song, double amp, W wave) {
    double bar = 4 * beat(song);
    for (int b = 0; b < song.bars; ++b)
        for (int n : song.chords[b % song.chords.size()]) {
            Tone t = tone(b * bar, bar * 1.05, noteHz(n), 0, wave, amp);
            t.attack = bar * 0.3, t.release = bar * 0.4, t.vibrato = 0.003, t.vibratoRate = 4;
            syn.add(t);
        }
}

void bass(Synth& syn, const Song& song, const std::vector<double>& pattern, double amp) {
    double bar = 4 * beat(song);
    for (int b = 0; b < song.bars; ++b) {
        // The bass note is the chord's first note an octave down (-12).
        int root = song.chords[b % song.chords.size()][0] - 12;
        for (double at : pattern) {
            // Pattern entries are beat offsets within the bar. At 56 bpm, {0, 2.5} hits at 0 s and
            // about 2.68 s of each 4.29 s bar.
            Tone t = tone(b * bar + at * beat(song), beat(song) * 0.9, noteHz(root), 0, W::Triangle,
                          amp);
            t.decay = 2;
            syn.add(t);
        }
    }
}

void arpeggio(Synth& syn, const Song& song, int stepsPerBeat, double amp, int octave) {
    double step = beat(song) / stepsPerBeat;
    int perBar = 4 * stepsPerBeat;
    for (int b = 0; b < song.bars; ++b) {
        const std::vector<int>& chord = song.chords[b % song.chords.size()];
        for (int i = 0; i < perBar; ++i) {
            // Notes cycle through the chord and jump an octave on every other pass. With a 3-note
            // chord, steps 0-2 play at base, 3-5 play 12 higher, and 6-8 return to base.
            int n = chord[i % chord.size()] + 12 * octave + ((i / chord.size()) % 2 ? 12 : 0);
            Tone t = tone((b * perBar + i) * step, step * 1.6, noteHz(n), 0, W::Square,
                          amp * (i % 4 == 0 ? 1 : 0.7));
            t.duty = 0.25, t.decay = 6, t.release = step * 0.5;
            syn.add(t);
        }
    }
}

void bells(Synth& syn, const Song& song, const std::vector<std::pair<double, int>>& notes,
           double amp) {
    // Note positions are in beats. Each bell adds a 2.5 s sine plus a partial at 2.76x with a
    // quarter of the amplitude and faster decay.
    for (auto [at, n] : notes) {
        Tone t = tone(at * beat(song), 2.5, noteHz(n), 0, W::Sine, amp);
        t.decay = 1.6;
        syn.add(t);
        t.freq *= 2.76, t.amp *= 0.25, t.decay = 4;
        syn.add(t);
    }
}

void hats(Synth& syn, const Song& song, double amp) {
    double eighth = beat(song) / 2;
    // One hat on every eighth note, eight per bar, with offbeats at 60%.
    for (int i = 0; i < song.bars * 8; ++i) {
        Noise n = noise(i * eighth, 0.05, 9000, 5000, amp * (i % 2 ? 0.6 : 1));
        n.decay = 60;
        syn.add(n);
    }
}

void kick(Synth& syn, const Song& song, double amp) {
    // i steps by 2, so kicks fall on beats 0 and 2 of each bar, falling in pitch from 120 to 40.
    for (int i = 0; i < song.bars * 4; i += 2) {
        Tone t = tone(i * beat(song), 0.25, 120, 40, W::Sine, amp);
        t.decay = 14;
        syn.add(t);
    }
}

Synth cavernAmbience() {
    // Dm, Bb, Gm, A: slow, dark, with crystal bells dropping in the distance.
    Song song{56, 8, {{50, 57, 62, 65}, {46, 53, 58, 62}, {43, 50, 55, 58}, {45, 52, 57, 61}}};
    // 8 bars x 4 beats x 60 / 56 is about 34.29 s. The Synth is built 3 s longer and loops back at
    // `length`.
    double length = song.bars * 4 * beat(song);
    Synth s(length + 3, 101);
    pad(s, song, 0.12, W::Triangle);
    pad(s, song, 0.05, W::Saw);
    bass(s, song, {0, 2.5}, 0.25);
    // All bell positions fall before beat 32, inside the loop.
    bells(s, song,
          {{1, 81},
           {3.5, 77},
           {6, 74},
           {9, 82},
           {11, 79},
           {14, 74},
           {17, 79},
           {18.5, 77},
           {22, 74},
           {25, 81},
           {27.5, 85},
           {30, 76}},
          0.12);
    Noise wind = noise(0, length, 400, 0, 0.08);
    wind.attack = 0, wind.release = 0;
    s.add(wind);
    s.echo(0.43, 0.35);
    s.lowpass(5000);
    s.loopAt(length);
    return s;
}

Synth waitingForLaunch() {
    // Am, F, C, G under a running arpeggio: the hangar before take-off.
    Song song{104, 8, {{57, 60, 64}, {53, 57, 60}, {48, 55, 60, 64}, {55, 59, 62}}};
    // 32 beats at 104 bpm is about 18.46 s, and the buffer is 2 s longer.
    double length = song.bars * 4 * beat(song);
    Synth s(length + 2, 102);
    pad(s, song, 0.08, W::Saw);
    bass(s, song, {0, 1.5, 2, 3.5}, 0.3);
    arpeggio(s, song, 4, 0.07, 1);
    hats(s, song, 0.05);
    kick(s, song, 0.35);
    s.echo(0.29, 0.25);
    s.lowpass(6000);
    s.loopAt(length);
    return s;
}

Synth starbound() {
    // C, G, Am, F with a rising lead: out of the cave and into the sky.
    Song song{92, 8, {{48, 55, 60, 64}, {43, 50, 55, 59}, {45, 52, 57, 60}, {41, 48, 53, 57}}};
    // 32 beats at 92 bpm is about 20.87 s.
    double length = song.bars * 4 * beat(song);
    Synth s(length + 3, 103);
    pad(s, song, 0.09, W::Saw);
    pad(s, song, 0.07, W::Triangle);
    bass(s, song, {0, 2, 3}, 0.3);
    arpeggio(s, song, 2, 0.05, 1);
    kick(s, song, 0.3);
    const std::vector<std::pair<double, int>> lead = {
        {0, 72},  {1.5, 74}, {2, 76},    {4, 79},  {6, 76},    {8, 74},  {9.5, 76},
        {10, 77}, {12, 76},  {14, 72},   {16, 79}, {17.5, 81}, {18, 84}, {20, 83},
        {22, 79}, {24, 77},  {25.5, 76}, {26, 74}, {28, 72},   {30, 71}};
    for (size_t i = 0; i < lead.size(); ++i) {
        // Each lead note lasts until the next note starts, scaled by 0.95; the last note runs to
        // beat 32, so the note at 30 lasts 2 beats.
        double next = i + 1 < lead.size() ? lead[i + 1].first : 32.0;
        Tone t = tone(lead[i].first * beat(song), (next - lead[i].first) * beat(song) * 0.95,
                      noteHz(lead[i].second), 0, W::Triangle, 0.22);
        t.attack = 0.02, t.release = 0.15, t.vibrato = 0.006, t.vibratoRate = 5;
        s.add(t);
    }
    s.echo(0.33, 0.3);
    s.lowpass(6000);
    s.loopAt(length);
    return s;
}

}  // namespace

// Built once, on first call, from effects() in table order.
const std::vector<std::string>& effectNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, recipe] : effects()) n.push_back(name);
        return n;
    }();
    return names;
}

const std::vector<std::string>& musicNames() {
    // Index i here must match index i in songs(), because song(i) and musicNames()[i] are paired
    // only by position.
    static const std::vector<std::string> names = {"cavern_ambience", "waiting_for_launch",
                                                   "starbound"};
    return names;
}

namespace {

Synth effect(const std::string& name, const Recipe& recipe) {
    Synth s = recipe();
    // The two looping beds get a lower normalize target (0.6) than every other effect (0.85).
    s.normalize(name == "engine_thrust" || name == "energy_hum" ? 0.6 : 0.85);
    return s;
}

const std::vector<std::function<Synth()>>& songs() {
    static const std::vector<std::function<Synth()>> table = {cavernAmbience, waitingForLaunch,
                                                              starbound};
    return table;
}

Synth song(std::size_t index) {
    // No bounds check; callers pass indices taken from musicNames or songs().
    Synth s = songs()[index]();
    s.normalize(0.8);
    return s;
}

}  // namespace

// Effects are searched before music, so an effect shadows a song with the same name. Each call
// renders the sound again, and an unknown name throws invalid_argument.
std::vector<float> soundSamples(const std::string& name) {
    for (const auto& [effectName, recipe] : effects())
        if (effectName == name) return effect(name, recipe).samples();
    for (std::size_t i = 0; i < musicNames().size(); ++i)
        if (musicNames()[i] == name) return song(i).samples();
    throw std::invalid_argument("no sound named " + name);
}

void writeSounds(const std::filesystem::path& assets) {
    // create_directories also succeeds when the directories already exist.
    std::filesystem::create_directories(assets / "soundfx");
    std::filesystem::create_directories(assets / "music");
    for (const auto& [name, recipe] : effects())
        effect(name, recipe).writeWav(assets / "soundfx" / (name + ".wav"));
    for (std::size_t i = 0; i < songs().size(); ++i)
        song(i).writeWav(assets / "music" / (musicNames()[i] + ".wav"));
}

}  // namespace assetgen
