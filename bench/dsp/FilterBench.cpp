// Cost of the filter primitives, in nanoseconds per sample
// (read "ns/sample" as the inverse of items_per_second).
#include <benchmark/benchmark.h>

#include "dsp/RCfilt.h"
#include "dsp/Sos.h"

#include <cmath>
#include <vector>

namespace
{
std::vector<float> testSignal (int n)
{
    std::vector<float> x (n);
    for (int i = 0; i < n; ++i)
        x[i] = 0.5f * std::sin (0.01f * (float) i) + 0.1f * std::sin (0.37f * (float) i);
    return x;
}

void reportPerSample (benchmark::State& state, int n)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * n);
    // Samples divided by elapsed time and then inverted gives seconds per sample: 100 iterations
    // of 512 samples in 256 µs read as 5 ns.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * n,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_Sos25 (benchmark::State& state)
{
    const int n = (int) state.range (0);
    // 25 identical, well-damped low-pass sections.
    std::vector<float> coefficients;
    // Each numerator sums to 0.8263 and each denominator, 1 − 0.3695 + 0.1958, to 0.8263 too, so
    // every section passes DC at unity.
    for (int k = 0; k < 25; ++k)
        coefficients.insert (coefficients.end(), { 0.2066f, 0.4131f, 0.2066f, 1.0f, -0.3695f, 0.1958f });
    // One gain per section plus one more, the last set to 0.9.
    std::vector<float> gains (26, 1.0f);
    gains[25] = 0.9f;

    Sos sos;
    sos.configure (coefficients.data(), gains.data(), 25);
    const auto input = testSignal (n);
    auto work = input;
    for (auto _ : state)
    {
        // Restoring the input each iteration keeps the filter from running on its own output; the
        // copy is timed along with the filter.
        std::copy (input.begin(), input.end(), work.begin());
        sos.SosApply (work.data(), n);
        benchmark::DoNotOptimize (work.data());
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_Sos25)->Arg (32)->Arg (512)->Arg (8192);

static void BM_RCfilt (benchmark::State& state)
{
    const int n = (int) state.range (0);
    RCfilt lowPass;
    lowPass.setup (true, 12000.0f, 48000);
    const auto input = testSignal (n);
    auto work = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), work.begin());
        lowPass.Apply ({ work.data(), n, 48000 });
        benchmark::DoNotOptimize (work.data());
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_RCfilt)->Arg (32)->Arg (512)->Arg (8192);
