// Cost of each pedal effect per sample (the "per_sample" counter), at host-like block sizes of 32 and 512 samples, with the delay
// lines at their longest and at their shortest. The delay and reverb lines
// are addressed as rings, so the cost per sample should not depend on the
// delay; BM_BlockMoveDelayLine shows what one block move per call would cost.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

#include "pedals/effects/PedalEffects.h"

namespace
{
constexpr int sampleRate = 48000;

// The processor runs with denormals flushed; so do the benchmarks.
void flushDenormals()
{
#if defined(__SSE__) || defined(__x86_64__)
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
#endif
}

std::vector<float> noise (int n)
{
    std::mt19937 rng (1u);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (float& s : v)
        s = d (rng);
    return v;
}

void setNsPerSample (benchmark::State& state, int blockSize)
{
    // Seconds per sample; printed with an SI prefix, so "24.4n" is 24.4 ns.
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Knobs for each type; `longest` puts the delay (Delay knob) or the room
// (RoomSize) at 1, otherwise at its minimum.
void knobsFor (int type, bool longest, float* knobs)
{
    const float reach = longest ? 1.0f : 0.001f;
    const float table[7][5] = {
        { 0.5f, 0.5f, 1.0f },             // CHORUS: full 5 ms sweep
        { reach, 0.5f, 0.5f, 0.5f },      // REVERB
        { 0.5f, 1.0f },                   // TREMOLO
        { 0.5f, reach, 0.5f },            // DELAY
        { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, // COMPRESSOR
        { 0.5f, 0.5f, 0.5f },             // FUZZ
        { 0.5f, 0.5f, 0.5f },             // DRIVE
    };
    std::memcpy (knobs, table[type], sizeof (float) * 5);
}

// Arg: block size.
void BM_PedalEffect (benchmark::State& state, int type, bool longest)
{
    flushDenormals();
    const int n = (int) state.range (0);
    float knobs[5];
    knobsFor (type, longest, knobs);

    auto fx = std::make_unique<PedalEffects>();
    const std::vector<float> input = noise (n);
    std::vector<float> block ((size_t) n);

    // Fill the lines once, so that the first call's one-off set-up is not timed.
    for (int i = 0; i < 4; ++i)
    {
        block = input;
        fx->process (type, block.data(), n, sampleRate, knobs);
    }

    for (auto _ : state)
    {
        std::memcpy (block.data(), input.data(), sizeof (float) * (size_t) n);
        fx->process (type, block.data(), n, sampleRate, knobs);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    setNsPerSample (state, n);
}

const char* const typeNames[7] = { "CHORUS", "REVERB", "TREMOLO", "DELAY", "COMPRESSOR", "FUZZ", "DRIVE" };

void registerPedalBenchmarks()
{
    for (int type = CHORUS; type <= DRIVE; ++type)
    {
        const bool hasLine = type == DELAY || type == REVERB;
        for (int longest : { 1, 0 })
        {
            if (! hasLine && longest == 0)
                continue;
            std::string name = std::string ("BM_PedalEffect/") + typeNames[type];
            if (hasLine)
                name += longest ? "/longest" : "/shortest";
            benchmark::RegisterBenchmark (name.c_str(), BM_PedalEffect, type, longest != 0)
                ->ArgName ("N")
                ->Arg (32)
                ->Arg (512);
        }
    }
}

// For comparison: the delay pedal's line shifted by one block move per call,
// at 2 s (95,999 samples) or 2 ms (95 samples). Args: block size, delay.
void BM_BlockMoveDelayLine (benchmark::State& state)
{
    flushDenormals();
    const int n = (int) state.range (0);
    const int m = (int) state.range (1);
    std::vector<float> line ((size_t) DelayEffect::lineSize, 0.0f);
    std::vector<float> delayed ((size_t) n, 0.0f), work ((size_t) n, 0.0f);
    const std::vector<float> input = noise (n);

    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            work[(size_t) i] = delayed[(size_t) i] * 0.5f + input[(size_t) i];
        std::memmove (line.data(), line.data() + n, sizeof (float) * (size_t) m);
        std::memcpy (line.data() + m, work.data(), sizeof (float) * (size_t) n);
        std::memcpy (delayed.data(), line.data(), sizeof (float) * (size_t) n);
        benchmark::DoNotOptimize (delayed.data());
        benchmark::ClobberMemory();
    }
    setNsPerSample (state, n);
}

[[maybe_unused]] const bool registered = [] {
    registerPedalBenchmarks();
    return true;
}();
} // namespace

BENCHMARK (BM_BlockMoveDelayLine)->ArgsProduct ({ { 32, 512 }, { 95999, 95 } })->ArgNames ({ "N", "M" });
