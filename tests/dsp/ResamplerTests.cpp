/*
 * Tests a resampler that decimates or interpolates by 2 or 4 through a ten-section cascade of
 * second-order filters taken from the shared filter tables. One block of samples goes in through a
 * Frame, and Apply rewrites that Frame's length, rate and data pointer. The data pointer is moved
 * to the resampler's own buffer. The filter state and the decimator's pick position carry over
 * from block to block, so several tests feed a stream as blocks of varied length and compare
 * against one long run, or against a standalone Sos driven the same way.
 */
#include "dsp/Resampler.h"

#include "FilterTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A fresh resampler, configured before first use, as every test needs.
std::unique_ptr<Resampler> make (int factor, bool down)
{
    auto r = std::make_unique<Resampler>();
    r->configure (factor, down);
    return r;
}

// Magnitude of one DFT bin of x, normalised to a sine's amplitude.
double binAmplitude (const float* x, int n, int bin)
{
    // Correlates x with the complex exponential of the given bin. A sine of amplitude A that
    // completes a whole number of cycles in n samples sums to A·n/2 there. Doubling and dividing
    // by n gives back A; for example, n = 2048 and A = 1 give |sum| = 1024 and a result of 1.
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * pi * bin * i / n);
    return 2.0 * std::abs (sum) / n;
}
} // namespace

TEST (Resampler, ConfigurePointsTheFilterAtTheFactorsTableWithZeroedState)
{
    struct Case { int factor; bool down; const float* rows; const float* gains; };
    const Case cases[] {
        { 2, true, sosFilt2, gFilt2 },
        { 2, false, sosFilt2, gFilt2 },
        { 4, true, sosFilt4, gFilt4 },
        { 4, false, sosFilt4, gFilt4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.factor << (c.down ? " down" : " up"));
        // Starts from the other factor and the opposite direction, then runs a block of nonzero
        // samples. The filter state is then dirty, so the zero checks below show that configure
        // clears it.
        auto r = make (c.factor == 2 ? 4 : 2, !c.down);
        std::vector<float> noise (64, 0.7f);
        Frame f { noise.data(), 64, 96000 };
        r->Apply (&f);

        r->configure (c.factor, c.down);
        EXPECT_EQ (r->factor, c.factor);
        EXPECT_EQ (r->down != 0, c.down);
        EXPECT_EQ (r->filter.coefficients, c.rows);
        EXPECT_EQ (r->filter.gains, c.gains);
        EXPECT_EQ (r->filter.sectionCount, 10);
        for (int k = 0; k < 10; ++k)
            EXPECT_TRUE (r->filter.state[k][0] == 0.0f && r->filter.state[k][1] == 0.0f) << "section " << k;
    }

    // An unsupported factor leaves both fields as they were, down included, even though up was
    // asked for.
    auto r = make (2, true);
    r->configure (3, false);
    EXPECT_EQ (r->factor, 2) << "factors other than 2 and 4 are ignored";
    EXPECT_EQ (r->down, 1);
}

TEST (Resampler, LengthAndRateArithmetic)
{
    struct Case { int factor; bool down; int length, rate, newLength, newRate; };
    // Down counts picks at stream samples 0, f, 2f, … of a fresh stream, so 10 samples at factor 4
    // give 3 (0, 4, 8), and 3 give 1. Rates use integer division, so 11025 / 4 gives 2756.
    const Case cases[] {
        { 4, true, 10, 44100, 3, 11025 },
        { 4, false, 2, 11025, 8, 44100 },
        { 2, true, 513, 96000, 257, 48000 },
        { 2, false, 256, 48000, 512, 96000 },
        { 4, true, 8192, 192000, 2048, 48000 },
        { 4, false, 2048, 48000, 8192, 192000 },
        { 4, true, 3, 176400, 1, 44100 },
        { 4, true, 512, 11025, 128, 2756 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.factor << (c.down ? " down " : " up ") << c.length);
        auto r = make (c.factor, c.down);
        std::vector<float> x (c.length, 0.1f);
        Frame f { x.data(), c.length, c.rate };
        r->Apply (&f);
        EXPECT_EQ (f.length, c.newLength);
        EXPECT_EQ (f.sampleRate, c.newRate);
        // After Apply, the frame no longer points at the caller's block but at the resampler's
        // buffer, and the resampler's output member mirrors the frame.
        EXPECT_EQ (f.data, r->buffer);
        EXPECT_EQ (r->output.data, f.data);
        EXPECT_EQ (r->output.length, f.length);
        EXPECT_EQ (r->output.sampleRate, f.sampleRate);
    }
}

TEST (Resampler, DecimationFiltersInPlaceAndPicksEveryFactorthSampleOfTheStream)
{
    // Two blocks of 10 at factor 4: the picks fall on stream samples 0, 4, 8,
    // then 12 and 16, that is samples 2 and 6 of the second block.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> x (20);
    for (auto& v : x)
        v = u (rng);

    Sos reference;
    reference.configure (sosFilt4, gFilt4, 10);
    std::vector<float> filtered = x;
    reference.SosApply (filtered.data(), 20);

    auto down = make (4, true);
    Frame f { x.data(), 10, 44100 };
    down->Apply (&f);
    ASSERT_EQ (f.length, 3);
    EXPECT_EQ (f.data[0], filtered[0]);
    EXPECT_EQ (f.data[1], filtered[4]);
    EXPECT_EQ (f.data[2], filtered[8]);
    EXPECT_EQ (0, std::memcmp (x.data(), filtered.data(), sizeof (float) * 10)) << "the caller's block holds the filtered signal";

    Frame g { x.data() + 10, 10, 44100 };
    down->Apply (&g);
    ASSERT_EQ (g.length, 2);
    EXPECT_EQ (g.data[0], filtered[12]);
    EXPECT_EQ (g.data[1], filtered[16]);

    // Rate arithmetic rounds back: 44100 / 4 = 11025 after decimation, then times 4 gives 44100
    // again.
    auto up = make (4, false);
    up->Apply (&g);
    EXPECT_EQ (g.length, 8);
    EXPECT_EQ (g.sampleRate, 44100);
}

TEST (Resampler, DownThenUpGivesEachBlockItsOwnLengthWhateverTheCut)
{
    // The pair as block processing runs it: down, then up asking for the
    // block's own length. Any partition of the stream gives the output of one
    // long block, sample for sample.
    for (int factor : { 2, 4 })
    {
        SCOPED_TRACE (factor);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> input (6000);
        for (auto& v : input)
            v = u (rng);

        auto run = [&] (const std::vector<int>& cuts)
        {
            // Fresh resamplers for each partition, so every run starts from zeroed state and the
            // same pick phase.
            auto down = make (factor, true), up = make (factor, false);
            std::vector<float> x = input, out;
            size_t start = 0;
            for (size_t k = 0; start < x.size(); ++k)
            {
                // Cut lengths repeat cyclically until the stream runs out, and the last block
                // takes whatever remains.
                const int n = (int) std::min ((size_t) cuts[k % cuts.size()], x.size() - start);
                Frame f { x.data() + start, n, 96000 };
                down->Apply (&f);
                // The second argument asks for n output samples. Without it, the hold would give
                // factor times the decimated count, which need not be n: 3 fresh samples at factor
                // 2 decimate to 2 and would hold out to 4.
                up->Apply (&f, n);
                EXPECT_EQ (f.length, n);
                out.insert (out.end(), f.data, f.data + f.length);
                start += (size_t) n;
            }
            return out;
        };
        // One 6000-sample block is the reference that every partition must match exactly.
        const std::vector<float> whole = run ({ 6000 });
        for (const std::vector<int>& cuts : { std::vector<int> { 1 }, { 3 }, { 511 }, { 1, 2, 3, 5, 7, 64, 255 } })
            ASSERT_EQ (run (cuts), whole) << "first cut " << cuts[0];
    }
}

TEST (Resampler, TwoDecimatorsByFourTake512SamplesAt44100To32At2756)
{
    auto first = make (4, true), second = make (4, true);
    std::vector<float> x (512, 0.0f);
    Frame f { x.data(), 512, 44100 };
    first->Apply (&f);
    second->Apply (&f);
    EXPECT_EQ (f.length, 32);
    // 44100 / 4 = 11025, then / 4 = 2756 with the quarter dropped; 512 / 4 / 4 = 32.
    EXPECT_EQ (f.sampleRate, 2756);
    EXPECT_EQ (f.data, second->buffer);
}

TEST (Resampler, ConstantKeepsItsLevel)
{
    for (int factor : { 2, 4 })
        for (bool down : { true, false })
        {
            SCOPED_TRACE (testing::Message() << factor << (down ? " down" : " up"));
            auto r = make (factor, down);
            // Interpolation gets 512 / factor input samples, so both directions check about 512
            // settled outputs. The 40 blocks let the cascade reach its steady level first.
            const int length = down ? 512 : 512 / factor;
            Frame f;
            for (int block = 0; block < 40; ++block)
            {
                std::vector<float> x (length, 0.5f);
                f = { x.data(), length, down ? 96000 : 48000 };
                r->Apply (&f);
            }
            for (int i = 0; i < f.length; ++i)
                ASSERT_NEAR (f.data[i], 0.5f, 2.0e-5f) << "sample " << i;
        }
}

// After decimation everything above the new Nyquist frequency folds back;
// a tone beyond the anti-alias stopband edge must come out at least 75 dB down.
TEST (Resampler, DecimatorRejectsTonesAboveTheNewNyquist)
{
    struct Case { int factor; double cyclesPerSample; };
    // Every tone lies above the new Nyquist frequency, which is 0.25 cycles per sample at factor 2
    // and 0.125 at factor 4.
    const Case cases[] { { 2, 0.27 }, { 2, 0.35 }, { 2, 0.49 }, { 4, 0.14 }, { 4, 0.2 }, { 4, 0.3 }, { 4, 0.45 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "factor " << c.factor << " tone " << c.cyclesPerSample);
        auto r = make (c.factor, true);
        const int block = 512;
        double energy = 0.0;
        int counted = 0;
        for (int b = 0; b < 64; ++b)
        {
            std::vector<float> x (block);
            for (int i = 0; i < block; ++i)
                x[i] = (float) std::sin (2.0 * pi * c.cyclesPerSample * (b * block + i));
            Frame f { x.data(), block, 192000 };
            r->Apply (&f);
            // The first 16 blocks are skipped so the filter's start-up transient does not count.
            if (b >= 16)
                for (int i = 0; i < f.length; ++i, ++counted)
                    energy += (double) f.data[i] * f.data[i];
        }
        // Mean square of the output divided by 0.5, the mean square of a unit sine, gives the
        // level relative to the input tone.
        const double levelDb = 10.0 * std::log10 (energy / counted / 0.5);
        EXPECT_LT (levelDb, -75.0);
    }
}

// The hold repeats the spectrum around multiples of the low rate; the filter
// must keep those images at least 75 dB below the tone.
TEST (Resampler, InterpolatorRejectsHoldImages)
{
    struct Case { int factor; int toneBin; };
    const Case cases[] { { 2, 410 }, { 2, 600 }, { 4, 410 }, { 4, 200 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "factor " << c.factor << " bin " << c.toneBin);
        auto r = make (c.factor, false);
        // An integer bin over 2048 samples makes every block the same whole number of sine cycles.
        // The last of six blocks is then one steady-state period, and its DFT bins carry no
        // leakage.
        const int lowLength = 2048;                 // one analysis period at the low rate
        const int highLength = lowLength * c.factor;
        std::vector<float> out;
        for (int b = 0; b < 6; ++b)
        {
            std::vector<float> x (lowLength);
            for (int i = 0; i < lowLength; ++i)
                x[i] = (float) std::sin (2.0 * pi * c.toneBin * i / lowLength);
            Frame f { x.data(), lowLength, 48000 };
            r->Apply (&f);
            out.assign (f.data, f.data + f.length);
        }
        const double tone = binAmplitude (out.data(), highLength, c.toneBin);
        EXPECT_GT (tone, 0.85) << "the hold itself droops a little towards the top of the band";
        for (int k = 1; k < c.factor; ++k)
            for (int image : { k * lowLength - c.toneBin, k * lowLength + c.toneBin })
            {
                // A real signal's spectrum is mirrored, so images above half the length are
                // measured at highLength - image. For example, at factor 2 with bin 600, the image
                // at 2648 is read at 4096 - 2648 = 1448.
                const int bin = image < highLength / 2 ? image : highLength - image;
                EXPECT_LT (20.0 * std::log10 (binAmplitude (out.data(), highLength, bin) / tone), -75.0) << "image bin " << bin;
            }
    }
}

TEST (Resampler, OutputBitIdenticalToSectionMajorFiltering)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::uniform_int_distribution<int> lengths (1, 300);
    for (int factor : { 2, 4 })
        for (bool down : { true, false })
        {
            SCOPED_TRACE (testing::Message() << factor << (down ? " down" : " up"));
            auto r = make (factor, down);
            // The pick phase runs across blocks, so the reference must count stream samples, not
            // block indices.
            long streamPosition = 0; // the decimator picks stream samples 0, factor, 2 factor, ...
            Sos reference;
            reference.configure (factor == 2 ? sosFilt2 : sosFilt4, factor == 2 ? gFilt2 : gFilt4, 10);
            for (int b = 0; b < 40; ++b)
            {
                // Blocks of 1 to 4 samples come first, so the tiny cases, including ones that may
                // decimate to nothing, are always exercised.
                const int n = b < 4 ? b + 1 : lengths (rng);
                std::vector<float> x (n);
                for (auto& v : x)
                    v = u (rng);

                std::vector<float> expected;
                if (down)
                {
                    // Reference decimation: filter the whole block with the persistent reference
                    // cascade, then keep samples whose stream index is a multiple of the factor.
                    std::vector<float> y = x;
                    reference.SosApply (y.data(), n);
                    for (int j = 0; j < n; ++j)
                        if ((streamPosition + j) % factor == 0)
                            expected.push_back (y[j]);
                    streamPosition += n;
                }
                else
                {
                    // Reference interpolation: hold each input sample factor times, then filter
                    // the held stream. Bit-identity requires the resampler to do exactly this
                    // arithmetic in this order.
                    for (float v : x)
                        expected.insert (expected.end(), factor, v);
                    reference.SosApply (expected.data(), (int) expected.size());
                }

                Frame f { x.data(), n, 96000 };
                r->Apply (&f);
                ASSERT_EQ (f.length, (int) expected.size());
                // A one-sample block may decimate to nothing: then there is nothing to
                // compare, and memcmp must not see the empty vector's null pointer.
                if (! expected.empty())
                {
                    ASSERT_EQ (0, std::memcmp (f.data, expected.data(), sizeof (float) * expected.size())) << "block " << b;
                }
            }
        }
}
