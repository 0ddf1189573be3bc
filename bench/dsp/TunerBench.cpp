// Cost of the tuner at 48 kHz: the audio thread's feed per host block (block
// sizes 32, 128 and 512; core_share is the fraction of one core it takes in
// real time), the reader's analysis per hop, and the 8192-point real FFT
// against a plain radix-2 complex FFT of the same real signal.

#include <benchmark/benchmark.h>

#include "tuner/Rdft.h"
#include "tuner/Tuner.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// One second of a low A with some noise, looped through.
std::vector<float> input (int rate)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    std::vector<float> x ((size_t) rate);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * (float) std::sin (2.0 * pi * 55.0 * (double) i / rate)
               + 0.2f * (float) std::sin (2.0 * pi * 110.0 * (double) i / rate) + noise (rng);
    return x;
}

// The audio thread's share: the feed alone (decimating and filling the ring).
void TunerFeed (benchmark::State& state)
{
    const int rate = 48000;
    const int block = (int) state.range (0);
    const auto x = input (rate);
    auto tuner = std::make_unique<Tuner>();
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > x.size())
            at = 0;
        tuner->Apply (x.data() + at, block, rate);
        at += (size_t) block;
        benchmark::DoNotOptimize (tuner->written);
    }
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["core_share"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reader's share: the analysis of one hop (512 host samples at any rate).
void TunerAnalysis (benchmark::State& state)
{
    const int rate = 48000;
    const auto x = input (rate);
    auto tuner = std::make_unique<Tuner>();
    // Start from a tuner that has been listening for a second.
    for (size_t i = 0; i + 512 <= x.size(); i += 512)
    {
        tuner->Apply (x.data() + i, 512, rate);
        tuner->analyse();
    }
    if (tuner->noteIndex < 0)
        state.SkipWithError ("the tuner found no note");
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + 512 > x.size())
            at = 0;
        tuner->Apply (x.data() + at, 512, rate);
        tuner->analyse();
        at += 512;
        benchmark::DoNotOptimize (tuner->frequency);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

// Textbook iterative radix-2 FFT over n complex points (the real signal with
// zero imaginary parts, interleaved as re, im), twiddles from a table built
// once. Plain floats rather than std::complex<float>: GCC moves those through
// the stack between operations, which would make the reference look slower
// than the method is.
struct Radix2
{
    int n;
    std::vector<float> twiddles; // cos, sin of 2 pi k / n for k < n/2
    std::vector<int> reversed;

    explicit Radix2 (int size) : n (size), twiddles ((size_t) size), reversed ((size_t) size)
    {
        for (int k = 0; k < n / 2; ++k)
        {
            twiddles[(size_t) (2 * k)] = (float) std::cos (2.0 * pi * k / n);
            twiddles[(size_t) (2 * k + 1)] = (float) std::sin (2.0 * pi * k / n);
        }
        int bits = 0;
        while ((1 << bits) < n)
            ++bits;
        for (int i = 0; i < n; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            reversed[(size_t) i] = r;
        }
    }

    void transform (float* z) const
    {
        for (int i = 0; i < n; ++i)
        {
            const int r = reversed[(size_t) i];
            if (i < r)
            {
                std::swap (z[2 * i], z[2 * r]);
                std::swap (z[2 * i + 1], z[2 * r + 1]);
            }
        }
        for (int length = 2; length <= n; length *= 2)
        {
            const int half = length / 2;
            const int step = n / length;
            for (int base = 0; base < n; base += length)
                for (int j = 0; j < half; ++j)
                {
                    const float wr = twiddles[(size_t) (2 * j * step)];
                    const float wi = twiddles[(size_t) (2 * j * step + 1)];
                    float* u = z + 2 * (base + j);
                    float* v = z + 2 * (base + j + half);
                    const float tr = wr * v[0] - wi * v[1];
                    const float ti = wr * v[1] + wi * v[0];
                    v[0] = u[0] - tr;
                    v[1] = u[1] - ti;
                    u[0] += tr;
                    u[1] += ti;
                }
        }
    }
};

std::vector<float> fftInput()
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> x (8192, 0.0f);
    for (int i = 0; i < 512; ++i) // the tuner's shape: 512 samples, zero padded
        x[(size_t) i] = u (rng);
    return x;
}

void RealFft8192 (benchmark::State& state)
{
    const auto source = fftInput();
    std::vector<int> ip (65536, 0);
    std::vector<float> w (65536, 0.0f);
    std::vector<float> a = source;
    rdft (8192, 1, a.data(), ip.data(), w.data());
    for (auto _ : state)
    {
        a = source;
        rdft (8192, 1, a.data(), ip.data(), w.data());
        benchmark::DoNotOptimize (a.data());
    }
}

void Radix2ComplexFft8192 (benchmark::State& state)
{
    const auto source = fftInput();
    const Radix2 fft (8192);

    // Both transforms must agree (bin 5, as a check that the reference works).
    std::vector<float> z (2 * source.size(), 0.0f);
    for (size_t i = 0; i < source.size(); ++i)
        z[2 * i] = source[i];
    fft.transform (z.data());
    std::vector<int> ip (65536, 0);
    std::vector<float> w (65536, 0.0f);
    std::vector<float> a = source;
    rdft (8192, 1, a.data(), ip.data(), w.data());
    if (std::hypot (z[10] - a[10], z[11] - a[11]) > 1e-3 * std::hypot (z[10], z[11]))
        state.SkipWithError ("the radix-2 reference disagrees with rdft");

    for (auto _ : state)
    {
        for (size_t i = 0; i < source.size(); ++i)
        {
            z[2 * i] = source[i];
            z[2 * i + 1] = 0.0f;
        }
        fft.transform (z.data());
        benchmark::DoNotOptimize (z.data());
    }
}
} // namespace

BENCHMARK (TunerFeed)->Arg (32)->Arg (128)->Arg (512);
BENCHMARK (TunerAnalysis);
BENCHMARK (RealFft8192);
BENCHMARK (Radix2ComplexFft8192);
