// Cost of the amplifier channel's blocks per sample, at block sizes 32 and 512.
// Items processed are samples. The "ns_per_sample" counter is the inverted
// rate of samples per nanosecond, so its value reads directly as nanoseconds
// per sample (the benchmark library prints it with an "s" unit suffix).
#include "dsp/Compressor.h"
#include "dsp/Frame.h"
#include "dsp/Nineband.h"
#include "dsp/TubeStage.h"
#include "TubeCurves.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int rate = 48000;

// A bass-like test signal: 55 Hz with an overtone, at the given peak level.
std::vector<float> bassSignal (int n, float level)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        v[(size_t) i] = (float) (level * (0.8 * std::sin (2.0 * M_PI * 55.0 * t)
                                          + 0.2 * std::sin (2.0 * M_PI * 220.0 * t)));
    }
    return v;
}

void setCounters (benchmark::State& state, int blockSize)
{
    const auto samples = (int64_t) state.iterations() * blockSize;
    state.SetItemsProcessed (samples);
    state.counters["ns_per_sample"] = benchmark::Counter (
        (double) samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The signal is refreshed from a long source each block so the filters and the
// compressor see a moving input rather than the same block reprocessed.
struct Source
{
    std::vector<float> signal;
    size_t pos = 0;

    explicit Source (float level) : signal (bassSignal (rate, level)) {}

    void fill (float* block, int n)
    {
        if (pos + (size_t) n > signal.size())
            pos = 0;
        for (int i = 0; i < n; ++i)
            block[i] = signal[pos + (size_t) i];
        pos += (size_t) n;
    }
};

void BM_Nineband (benchmark::State& state)
{
    const int n = (int) state.range (0);
    static Nineband eq;
    eq.init (rate);
    const float weights[9] = { 0.5f, 0.6f, 0.4f, 0.5f, 0.7f, 0.5f, 0.3f, 0.5f, 0.5f };
    Source source (0.5f);
    std::vector<float> block ((size_t) n);
    for (auto _ : state)
    {
        source.fill (block.data(), n);
        eq.Apply ({ block.data(), n, rate }, weights);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    setCounters (state, n);
}

// Knob at its default 0.5: threshold 10^-1.2 (about 0.063).
void compressorBench (benchmark::State& state, float level)
{
    const int n = (int) state.range (0);
    Compressor comp;
    Source source (level);
    std::vector<float> block ((size_t) n);
    for (auto _ : state)
    {
        source.fill (block.data(), n);
        comp.Apply ({ block.data(), n, rate }, 10.0f, 800.0f, 0.6f, 11.0f, 1.3125f, rate);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    setCounters (state, n);
}

void BM_CompressorBelowThreshold (benchmark::State& state) { compressorBench (state, 0.03f); }
void BM_CompressorAboveThreshold (benchmark::State& state) { compressorBench (state, 0.5f); }

void BM_TubeStage (benchmark::State& state)
{
    const int n = (int) state.range (0);
    TubeStage stage;
    stage.curve = tube_marshall;
    Source source (0.9f);
    std::vector<float> block ((size_t) n);
    for (auto _ : state)
    {
        source.fill (block.data(), n);
        stage.Apply (block.data(), n);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    setCounters (state, n);
}
} // namespace

BENCHMARK (BM_Nineband)->Arg (32)->Arg (512);
BENCHMARK (BM_CompressorBelowThreshold)->Arg (32)->Arg (512);
BENCHMARK (BM_CompressorAboveThreshold)->Arg (32)->Arg (512);
BENCHMARK (BM_TubeStage)->Arg (32)->Arg (512);
