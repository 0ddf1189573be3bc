#pragma once

// Shared pieces of the rhythm player and looper tests: synthetic sample banks
// whose hits can be told apart, and a block-by-block renderer that plays the
// processor's part (reading the controls each block, writing "play" back).

#include "Grooves.h"
#include "rhythm/DrumSamples.h"
#include "rhythm/RhythmPlayer.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace rhythmtest
{
using Controls = RhythmPlayer::Controls;

enum Bank { low = 0, mid = 1, high = 2 };

// Owns three banks and a click. The views point into the vectors.
struct Banks
{
    std::vector<float> bank[3];
    std::vector<float> bip;

    Banks()
    {
        for (auto& b : bank)
            b.assign ((size_t) DrumSamples::bankLength, 0.0f);
        bip.assign ((size_t) DrumSamples::bipLength, 0.0f);
    }

    DrumSamples view() const
    {
        DrumSamples s;
        s.low = bank[low].data();
        s.mid = bank[mid].data();
        s.high = bank[high].data();
        s.bip = bip.data();
        return s;
    }

    float* slot (int b, int s) { return bank[b].data() + (size_t) s * DrumSamples::slotLength; }
};

// Every slot of every bank is one impulse at its first sample, whose height
// names the bank and the slot: a fired hit shows as one non-zero sample.
inline float impulseHeight (int bank, int slot) { return (float) (1 + 32 * bank + slot); }

inline const Banks& impulseBanks()
{
    static const Banks banks = [] {
        Banks b;
        for (int bank = 0; bank < 3; ++bank)
            for (int s = 0; s < DrumSamples::slotCount; ++s)
                b.slot (bank, s)[0] = impulseHeight (bank, s);
        for (int k = 0; k < DrumSamples::bipLength; ++k)
            b.bip[(size_t) k] = 1.0f;   // a flat click: its span and gain are easy to read
        return b;
    }();
    return banks;
}

// Noise in every slot and a decaying tone as click: dense, overlapping
// hits, for comparing renders sample for sample.
inline const Banks& noiseBanks()
{
    static const Banks banks = [] {
        Banks b;
        std::mt19937 rng (1234);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (auto& bank : b.bank)
            for (auto& v : bank)
                v = u (rng);
        for (int k = 0; k < DrumSamples::bipLength; ++k)
            b.bip[(size_t) k] = (float) (std::sin (0.27 * k) * std::exp (-k / 1500.0));
        return b;
    }();
    return banks;
}

// The gain a hit of this velocity is mixed with.
inline double hitGain (float velocity, float volume) { return (double) velocity * 0.007 * (double) volume; }

// A recognisable input: every sample different, small enough not to clip.
inline float inputSample (long i) { return (float) (0.001 * (double) ((i * 7919) % 1000 + 1)); }

struct Render
{
    std::vector<float> out;
    std::vector<bool> running;   // per block: what process() returned
};

// Runs the player over `total` samples in blocks of `block` (or of the sizes
// `blockSizes` cycles through), with the controls `controlsAt` gives for the
// block starting at a sample; blocks end early at the samples in `cuts`. When `writeBack` is set, "play" follows what the
// player reported after each block, as block processing writes it back.
inline Render render (RhythmPlayer& player, long total, const std::vector<int>& blockSizes,
                      const std::function<Controls (long start, bool play)>& controlsAt,
                      int rate = 48000, bool withInput = false, bool writeBack = true,
                      const std::vector<long>& cuts = {})
{
    Render r;
    r.out.assign ((size_t) total, 0.0f);
    if (withInput)
        for (long i = 0; i < total; ++i)
            r.out[(size_t) i] = inputSample (i);
    bool play = false;
    long start = 0;
    size_t which = 0;
    while (start < total)
    {
        long end = std::min<long> (start + blockSizes[which++ % blockSizes.size()], total);
        for (long cut : cuts)   // a block never spans a change of the controls
            if (cut > start && cut < end)
                end = cut;
        const int n = (int) (end - start);
        Controls c = controlsAt (start, play);
        const bool running = player.process ({ r.out.data() + start, n, rate }, c);
        r.running.push_back (running);
        play = writeBack ? running : c.play;
        start += n;
    }
    return r;
}

// The samples on which the beat grid of a freshly started player begins its
// beats, read from the player itself one sample at a time.
inline std::vector<long> beatStarts (int tempo, int rate, int beats)
{
    auto player = std::make_unique<RhythmPlayer>();
    Controls c;
    c.play = true;
    c.tempo = tempo;
    std::vector<long> starts;
    float x = 0.0f;
    int last = -2;
    for (long i = 0; (int) starts.size() < beats; ++i)
    {
        player->process ({ &x, 1, rate }, c);
        if (player->getBeatCount() != last)
        {
            starts.push_back (i);
            last = player->getBeatCount();
        }
    }
    return starts;
}

// Indices of the non-zero samples.
inline std::vector<long> nonZero (const std::vector<float>& v, long from = 0, long to = -1)
{
    std::vector<long> at;
    if (to < 0)
        to = (long) v.size();
    for (long i = from; i < to; ++i)
        if (v[(size_t) i] != 0.0f)
            at.push_back (i);
    return at;
}
} // namespace rhythmtest
