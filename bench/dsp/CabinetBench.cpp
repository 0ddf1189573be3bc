// Cost of the cabinet stage and of the resampler pairs, per sample.
// Block sizes 32, 512 and 8192; items are samples at the rate the stage runs
// (the working rate for the cabinet, the host rate for a resampler pair), so
// ns/sample = 1e9 / items_per_second.

#include <benchmark/benchmark.h>

#include "dsp/Cabinet.h"
#include "dsp/Resampler.h"

#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int length)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = u (rng);
    return x;
}

void CabinetStage (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto cab = std::make_unique<Cabinet>();
    cab->select (2, 44100);
    const auto source = noise (n);
    std::vector<float> x (n);
    for (auto _ : state)
    {
        x = source;
        cab->Apply ({ x.data(), n, 44100 });
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

// The same 28 sections one after another over the block, for comparison.
void CabinetStageSectionMajor (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto cab = std::make_unique<Cabinet>();
    cab->select (2, 44100);
    const auto source = noise (n);
    std::vector<float> x (n);
    for (auto _ : state)
    {
        x = source;
        cab->cabinet.SosApply (x.data(), n);
        cab->lowPass.SosApply (x.data(), n);
        cab->highPass.SosApply (x.data(), n);
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

// Down then up by the factor around an untouched working-rate block; items
// are host-rate samples.
void ResamplerPair (benchmark::State& state, int factor)
{
    const int n = (int) state.range (0);
    auto down = std::make_unique<Resampler>();
    auto up = std::make_unique<Resampler>();
    down->configure (factor, true);
    up->configure (factor, false);
    const auto source = noise (n);
    std::vector<float> x (n);
    for (auto _ : state)
    {
        x = source;
        Frame f { x.data(), n, 48000 * factor };
        down->Apply (&f);
        up->Apply (&f);
        benchmark::DoNotOptimize (f.data);
    }
    state.SetItemsProcessed (state.iterations() * n);
}

void ResamplerPair2x (benchmark::State& state) { ResamplerPair (state, 2); }
void ResamplerPair4x (benchmark::State& state) { ResamplerPair (state, 4); }
} // namespace

BENCHMARK (CabinetStage)->Arg (32)->Arg (512)->Arg (8192);
BENCHMARK (CabinetStageSectionMajor)->Arg (32)->Arg (512)->Arg (8192);
BENCHMARK (ResamplerPair2x)->Arg (32)->Arg (512)->Arg (8192);
BENCHMARK (ResamplerPair4x)->Arg (32)->Arg (512)->Arg (8192);
