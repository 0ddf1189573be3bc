// The processor as a stream: the same output however the host cuts it into
// blocks, true silence after a note, and no DC on the output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "TestHelpers.h"

namespace
{
// Every instance is prepared for blocks of up to 4096 samples; render's buffer is allocated at
// this size, and randomBlocks never asks for more.
constexpr int preparedMaximum = 4096;

// Everything on: every pedal (delay with feedback, reverb, chorus, tremolo,
// drive, compressor), boosts, a cabinet, the gate, the tuner.
void switchEverythingOn (juce::AudioProcessor& p, bool channel1)
{
    // Each of these ids set to plain 1 switches its part on.
    for (const char* id : { "PEDAL_CHORUS199", "PEDAL_REVERB299", "PEDAL_TREMOLO399", "PEDAL_Delay499",
                            "PEDAL_Compressor599", "PEDAL_drive699", "boost1", "boost2", "tuner" })
        setPlain (p, id, 1.0f);
    setPlain (p, "PEDAL_Delay402", 0.02f); // 40 ms, so echoes fall inside the test
    setPlain (p, "PEDAL_Delay403", 0.7f);
    // channel1 true sets chanelDrive to 1, false to 0, as each case asks.
    setPlain (p, "chanelDrive", channel1 ? 1.0f : 0.0f);
    setPlain (p, "cab", 3.0f);
    setPlain (p, "noise", 1.0f);
}

// Plucked notes with silences between them, so the gate opens and closes.
std::vector<float> phrase (double rate, double seconds)
{
    std::vector<float> x ((size_t) (rate * seconds), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // Each half second holds a 0.35 s note whose exp(-6 t) envelope has fallen to about 0.12
        // of its start at 0.35 s, then 0.15 s of zeros; 1.5 s gives three notes.
        const double inNote = std::fmod (t, 0.5);
        if (inNote < 0.35)
            x[i] = testTone ((int64_t) i, rate, 0.6f) * (float) std::exp (-6.0 * inNote);
    }
    return x;
}

std::vector<float> render (juce::AudioProcessor& p, const std::vector<float>& input, const std::vector<int>& blocks)
{
    std::vector<float> out;
    out.reserve (input.size());
    juce::AudioBuffer<float> buffer (2, preparedMaximum);
    juce::MidiBuffer midi;
    size_t start = 0;
    for (size_t k = 0; start < input.size(); ++k)
    {
        // Lengths are taken from blocks in turn, wrapping around, and the last block is cut to
        // what is left: 72,000 samples in blocks of 256 end with one of 64.
        const int n = (int) std::min ((size_t) blocks[k % blocks.size()], input.size() - start);
        // avoidReallocating keeps the 4096-sample allocation, so shrinking to n costs no
        // allocation and growing back never exceeds it.
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        p.processBlock (buffer, midi);
        // Only channel 0 is returned.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        start += (size_t) n;
    }
    return out;
}

// Lengths alternate between 1 to 64 and 1 to 4096 from a seeded generator, so the cut is
// repeatable. The 2000 lengths sum to about two million samples, well above the 288,000 of 1.5 s
// at 192 kHz, so render never wraps round the list.
std::vector<int> randomBlocks (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> small (1, 64), any (1, preparedMaximum);
    std::vector<int> blocks (2000);
    for (size_t k = 0; k < blocks.size(); ++k)
        blocks[k] = (k % 2 == 0) ? small (rng) : any (rng);
    return blocks;
}

struct RateCase
{
    double rate;
    bool channel1;
};

class StreamPartition : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (StreamPartition, RandomBlockLengthsGiveTheOutputOfFixedBlocks)
{
    const RateCase c = GetParam();
    const std::vector<float> input = phrase (c.rate, 1.5);

    auto reference = makePrepared (c.rate, 2, 2, preparedMaximum);
    switchEverythingOn (*reference, c.channel1);
    // The reference cuts the same input into fixed 256-sample blocks.
    const std::vector<float> expected = render (*reference, input, { 256 });

    auto cut = makePrepared (c.rate, 2, 2, preparedMaximum);
    switchEverythingOn (*cut, c.channel1);
    // The rate doubles as the seed, so each rate gets its own repeatable partition.
    const std::vector<float> actual = render (*cut, input, randomBlocks ((unsigned) c.rate));

    float peak = 0.0f;
    for (float v : expected)
        peak = std::max (peak, std::abs (v));
    // A silent output would pass the comparison trivially, so the reference must reach at least
    // 0.01.
    ASSERT_GT (peak, 0.01f);
    ASSERT_EQ (actual.size(), expected.size());
    // The samples must agree within a millionth of the reference's peak.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 1e-6f * peak) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Processor, StreamPartition,
                          ::testing::Values (RateCase { 44100, true }, RateCase { 44100, false },
                                             RateCase { 48000, true }, RateCase { 48000, false },
                                             RateCase { 88200, true }, RateCase { 88200, false },
                                             RateCase { 96000, true }, RateCase { 96000, false },
                                             RateCase { 176400, true }, RateCase { 176400, false },
                                             RateCase { 192000, true }, RateCase { 192000, false }),
                          [] (const auto& testInfo)
                          {
                              // Names such as 44100_channel1.
                              return std::to_string ((int) testInfo.param.rate) + (testInfo.param.channel1 ? "_channel1" : "_channel2");
                          });

//==============================================================================
// After a loud note and two seconds of silent input, every sample is exactly 0.

struct SilenceCase
{
    double rate;
    bool channel1;
    int cab;
};

class StreamSilence : public ::testing::TestWithParam<SilenceCase>
{
};

TEST_P (StreamSilence, OutputReachesExactZeroWithinTwoSeconds)
{
    const SilenceCase c = GetParam();
    auto p = makePrepared (c.rate, 2, 2, 512);
    setPlain (*p, "chanelDrive", c.channel1 ? 1.0f : 0.0f);
    setPlain (*p, "cab", (float) c.cab);
    setPlain (*p, "boost2", 1.0f);

    // Three seconds in all: one second of tone at 0.9, then two of zeros.
    std::vector<float> input ((size_t) (c.rate * 3.0), 0.0f);
    for (size_t i = 0; i < (size_t) c.rate; ++i)
        input[i] = testTone ((int64_t) i, c.rate, 0.9f);
    // Fixed 512-sample blocks; the check after covers the last rate times 0.01 samples, 441 at
    // 44.1 kHz and 1,920 at 192 kHz.
    const std::vector<float> out = render (*p, input, { 512 });

    // The last block of the third second, and its last sample, are exact zeros.
    for (size_t i = out.size() - (size_t) (c.rate * 0.01); i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << "sample " << i << " of " << out.size();
}

std::vector<SilenceCase> silenceCases()
{
    std::vector<SilenceCase> cases;
    // Six rates, both channels and six cabinet values make 72 cases.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (bool channel1 : { true, false })
            for (int cab : { 1, 2, 3, 4, 5, 8 })
                cases.push_back ({ rate, channel1, cab });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Processor, StreamSilence, ::testing::ValuesIn (silenceCases()),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.rate) + (testInfo.param.channel1 ? "_channel1" : "_channel2")
                                   + "_cab" + std::to_string (testInfo.param.cab);
                          });

//==============================================================================
// No DC: the output's mean stays below 0.1 % of its RMS.

struct DcCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

class StreamDc : public ::testing::TestWithParam<DcCase>
{
};

TEST_P (StreamDc, OutputMeanIsBelowAThousandthOfItsRms)
{
    const double rate = 48000.0;
    auto p = makePrepared (rate, 2, 2, 512);
    for (const auto& [id, value] : GetParam().settings)
        setPlain (*p, id, value);

    // Low notes, the ones the asymmetric curve offsets most: E1 and A1 with
    // harmonics, 8 s, measured over the last 6 s.
    std::vector<float> input ((size_t) (rate * 8.0));
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double t = (double) i / rate;
        // The note changes each second, 41.2 Hz then 55 Hz, each with a second harmonic at 0.4 of
        // its level and offset by 0.5 rad.
        const double f = std::fmod (t, 2.0) < 1.0 ? 41.2 : 55.0;
        input[i] = (float) (0.5 * (std::sin (2.0 * M_PI * f * t) + 0.4 * std::sin (4.0 * M_PI * f * t + 0.5)));
    }
    const std::vector<float> out = render (*p, input, { 512 });

    double sum = 0.0, squares = 0.0;
    // Skipping the first 2 s, 96,000 samples, leaves 6 s, 288,000 samples, for the mean and the
    // RMS.
    const size_t from = (size_t) (rate * 2.0);
    for (size_t i = from; i < out.size(); ++i)
    {
        sum += out[i];
        squares += (double) out[i] * out[i];
    }
    const double count = (double) (out.size() - from);
    const double mean = sum / count, rms = std::sqrt (squares / count);
    // The bound below is relative, so a near-silent output must fail here rather than pass there.
    ASSERT_GT (rms, 0.01);
    // With an RMS of 0.2, for instance, the mean must stay under 0.0002 in size.
    EXPECT_LT (std::abs (mean), 0.001 * rms) << "mean " << mean << ", RMS " << rms;
}

std::vector<DcCase> dcCases()
{
    // Five named settings plus one per cabinet 1 to 5, each with boost2 on, make ten cases.
    std::vector<DcCase> cases {
        { "Defaults", {} },
        { "Boost2", { { "boost2", 1.0f }, { "preGainDetail2", 0.8f } } },
        { "Boost1", { { "chanelDrive", 1.0f }, { "boost1", 1.0f } } },
        { "DrivePedalBefore", { { "PEDAL_drive699", 1.0f }, { "PEDAL_drive601", 1.0f }, { "PEDAL_drive603", 1.0f } } },
        { "DrivePedalAfter", { { "PEDAL_drive699", 1.0f }, { "PEDAL_drive698", 0.0f }, { "PEDAL_drive603", 1.0f } } },
    };
    // Indexed by cab minus 1, so plain cab 1 is named Cab1.
    static const char* cabNames[] = { "Cab1", "Cab2", "Cab3", "Cab4", "Cab5" };
    for (int cab = 1; cab <= 5; ++cab)
        cases.push_back ({ cabNames[cab - 1], { { "cab", (float) cab }, { "boost2", 1.0f } } });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Processor, StreamDc, ::testing::ValuesIn (dcCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
