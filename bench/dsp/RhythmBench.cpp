// Cost of the rhythm player's block call at 48 kHz in blocks of 128: stopped,
// playing the densest groove (rock'n'roll, nine hits a beat) at 300 BPM, and
// the same with the looper looping; and the cost of one hit (one slot of
// 48,000 samples mixed into the drum buffer). Items processed are samples.
#include "rhythm/RhythmPlayer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 128;

struct NoiseBanks
{
    std::vector<float> low, mid, high, bip;
    NoiseBanks()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);
        for (auto* v : { &low, &mid, &high })
        {
            v->resize ((size_t) DrumSamples::bankLength);
            for (auto& s : *v)
                s = u (rng);
        }
        bip.assign ((size_t) DrumSamples::bipLength, 0.5f);
    }
    DrumSamples view() const { return { low.data(), mid.data(), high.data(), bip.data() }; }
};

const NoiseBanks& banks()
{
    static const NoiseBanks b;
    return b;
}

enum class Mode { off, playing, looping };

void runBlocks (benchmark::State& state, Mode mode)
{
    auto player = std::make_unique<RhythmPlayer> (banks().view());
    player->setNonRealtime (true);   // set-up only: the take's memory is there at once
    std::vector<float> x ((size_t) block, 0.01f);
    RhythmPlayer::Controls c;
    c.style = 24;
    c.tempo = 300;
    c.volume = 0.7f;
    c.play = mode != Mode::off;
    c.record = mode == Mode::looping;
    c.recordBeats = 4;
    // Into the state being measured: a beat at 300 BPM is 75 blocks; four
    // count-in beats and four recorded ones take 600.
    for (int b = 0; b < 1000; ++b)
        player->process ({ x.data(), block, rate }, c);
    if (mode == Mode::looping && ! player->getLooper().isPlayingBack())
        state.SkipWithError ("the looper is not looping");
    for (auto _ : state)
    {
        player->process ({ x.data(), block, rate }, c);
        benchmark::DoNotOptimize (x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}

void BM_RhythmBlockPlayerOff (benchmark::State& state) { runBlocks (state, Mode::off); }
void BM_RhythmBlock300BpmDensest (benchmark::State& state) { runBlocks (state, Mode::playing); }
void BM_RhythmBlock300BpmDensestLooping (benchmark::State& state) { runBlocks (state, Mode::looping); }

// One hit: the slot's 48,000 samples scaled and added to the drum buffer.
void BM_RhythmOneHit (benchmark::State& state)
{
    std::vector<float> target ((size_t) DrumSamples::slotLength + block, 0.0f);
    const float* slot = banks().high.data() + 3 * DrumSamples::slotLength;
    for (auto _ : state)
    {
        RhythmPlayer::mixSlot (target.data(), slot, DrumSamples::slotLength, 0.5);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * DrumSamples::slotLength);
}
} // namespace

BENCHMARK (BM_RhythmBlockPlayerOff);
BENCHMARK (BM_RhythmBlock300BpmDensest);
BENCHMARK (BM_RhythmBlock300BpmDensestLooping);
BENCHMARK (BM_RhythmOneHit);
