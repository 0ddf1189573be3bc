// The "Quality" setting: "High" runs the saturating stages at four times the
// working rate, so the harmonics they make above the working band are
// filtered off instead of folding back between the notes' own harmonics.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "../common/InharmonicEnergy.h"
#include "TestHelpers.h"
#include "core/FactoryPresets.h"

namespace
{
constexpr double pi = 3.141592653589793;

// A steady 196 Hz note with the falling harmonics of a plucked string, or a
// plain 1,318.5 Hz sine; both with a peak about 0.25.
float note (int64_t i, double rate, double f0, bool pure)
{
    const double t = (double) i / rate;
    if (pure)
        return (float) (0.25 * std::sin (2.0 * pi * f0 * t));
    double x = 0;
    for (int k = 1; k <= 12; ++k)
        x += std::sin (2.0 * pi * k * f0 * t + 0.3 * k) / k;
    return (float) (0.25 * x / 2.2);
}

std::vector<float> renderNote (juce::AudioProcessor& p, double rate, double f0, bool pure, int samples, int block)
{
    std::vector<float> out;
    out.reserve ((size_t) samples);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < samples; start += block)
    {
        const int n = std::min (block, samples - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, note (start + i, rate, f0, pure));
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}

std::unique_ptr<GravelmoorAudioProcessor> preparedWithProgram (double rate, int program, bool high)
{
    auto p = makePrepared (rate, 2, 2, 512);
    p->setCurrentProgram (program);
    setPlain (*p, "quality", high ? 1.0f : 0.0f);
    return p;
}

//==============================================================================
// Inharmonic energy of every program at both working rates, for the two
// signals a bassist would try, in "Standard" and "High".

struct AliasCase
{
    int program;
    double rate;
    bool pure; // the 1,318.5 Hz sine, or the 196 Hz note
};

class QualityAliasing : public ::testing::TestWithParam<AliasCase>
{
};

TEST_P (QualityAliasing, HighKeepsInharmonicEnergyBelowItsTarget)
{
    const auto c = GetParam();
    const double f0 = c.pure ? 1318.5 : 196.0;
    const int settle = (int) c.rate, span = 32768;

    double db[2] = {};
    for (int high = 0; high < 2; ++high)
    {
        auto p = preparedWithProgram (c.rate, c.program, high != 0);
        // The chorus and tremolo modulate and the delay repeats the note's
        // onset: sidebands and echoes that are not harmonics in either
        // setting and would bury what folds back. They shape nothing, so the
        // table measures every program with them bypassed (only chorus-bass
        // and dub-delay use them); every saturating stage keeps its setting.
        for (const char* id : { "PEDAL_CHORUS199", "PEDAL_TREMOLO399", "PEDAL_Delay499" })
            setPlain (*p, id, 0.0f);
        const auto out = renderNote (*p, c.rate, f0, c.pure, settle + span, 512);
        db[high] = inharmonicDb (out.data() + settle, span, f0, (int) c.rate);
    }
    std::printf ("[ figures  ] %-14s %6.0f Hz  %-8s  Standard %6.2f dB  High %6.2f dB\n",
                 FactoryPresets::name (c.program).toRawUTF8(), c.rate, c.pure ? "1318.5" : "196", db[0], db[1]);
    // Every program meets both bounds (the worst: the doom sine at 48 kHz,
    // -47.3 dB, and the fuzz-drive note at 48 kHz, -60.07 dB, which the drive
    // pedal's curve reaches in its band-limiting form; docs/decisions.md).
    // At 44.1 kHz the note's folded products land on its own harmonics
    // (44,100 is 225 x 196), so only the sines and the 48 kHz note show
    // folding.
    EXPECT_LT (db[1], c.pure ? -45.0 : -60.0);
    if (db[0] > -70.0)
    {
        EXPECT_LT (db[1], db[0] + 1.0) << "High never folds back more than Standard";
    }
}

std::vector<AliasCase> aliasCases()
{
    std::vector<AliasCase> cases;
    for (int program = 0; program < FactoryPresets::count(); ++program)
        for (double rate : { 44100.0, 48000.0 })
            for (bool pure : { true, false })
                cases.push_back ({ program, rate, pure });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Presets, QualityAliasing, ::testing::ValuesIn (aliasCases()),
                          [] (const auto& testInfo)
                          {
                              return "program" + std::to_string (testInfo.param.program) + "_" + std::to_string ((int) testInfo.param.rate)
                                   + (testInfo.param.pure ? "_sine1318" : "_note196");
                          });

//==============================================================================
// Small signals: "High" keeps the chain's gain and tone below 2 kHz, with
// the boost off and on (its shaped band is summed with the dry signal: if
// only one of the two went through the oversampler's filters, their phase
// shift near 2 kHz would change the sum by about 0.35 dB), and with the
// drive pedal mixing its curve half and half with its dry input (the same
// sum, in the pedal: without the dry input delayed as the curve's way is,
// the mix combs: 1.6 dB off at 523 Hz).

enum class SmallSignalSetup
{
    plain,
    boost,
    driveHalfMixed
};

TEST (QualityResponse, SmallSignalsKeepTheirGainBelowTwoKilohertz)
{
    for (auto setup : { SmallSignalSetup::plain, SmallSignalSetup::boost, SmallSignalSetup::driveHalfMixed })
    for (double rate : { 44100.0, 48000.0 })
        for (double hz : { 41.2, 98.0, 196.0, 523.3, 1000.0, 1975.0 })
        {
            double amplitude[2] = {};
            for (int high = 0; high < 2; ++high)
            {
                auto p = makePrepared (rate, 2, 2, 512);
                setPlain (*p, "quality", high ? 1.0f : 0.0f);
                for (const char* id : { "boost1", "boost2" })
                    setPlain (*p, id, setup == SmallSignalSetup::boost ? 1.0f : 0.0f);
                if (setup == SmallSignalSetup::driveHalfMixed)
                {
                    // A gain low enough that the curve stays near its
                    // straight middle, and the curve's part as loud as the
                    // dry part.
                    setPlain (*p, "PEDAL_drive699", 1.0f);
                    setPlain (*p, "PEDAL_drive601", 0.03f);
                    setPlain (*p, "PEDAL_drive603", 0.5f);
                }
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                const int total = (int) rate * 2;
                double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
                for (int start = 0; start < total; start += 512)
                {
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (0, i, 0.001f * (float) std::sin (2.0 * pi * hz * (start + i) / rate));
                    buffer.copyFrom (1, 0, buffer, 0, 0, 512);
                    p->processBlock (buffer, midi);
                    if (start < total / 2)
                        continue;
                    for (int i = 0; i < 512; ++i)
                    {
                        const double w = 2.0 * pi * hz * (start + i) / rate, s = std::sin (w), co = std::cos (w);
                        const double y = buffer.getSample (0, i);
                        ss += s * s, sc += s * co, cc += co * co, xs += y * s, xc += y * co;
                    }
                }
                const double det = ss * cc - sc * sc;
                amplitude[high] = std::hypot ((xs * cc - xc * sc) / det, (xc * ss - xs * sc) / det);
            }
            EXPECT_NEAR (20.0 * std::log10 (amplitude[1] / amplitude[0]), 0.0, 0.1)
                << hz << " Hz at " << rate
                << (setup == SmallSignalSetup::boost ? ", boost on" : setup == SmallSignalSetup::plain ? ", boost off" : ", drive half mixed");
        }
}

//==============================================================================
// "High" is as free of block boundaries as the rest of the chain, at every
// host rate: random blocks from 1 sample to the prepared maximum give the
// output of fixed blocks, sample for sample.

class QualityPartition : public ::testing::TestWithParam<double>
{
};

TEST_P (QualityPartition, RandomBlockLengthsGiveTheOutputOfFixedBlocks)
{
    const double rate = GetParam();
    constexpr int maximum = 4096;
    const int total = (int) (rate * 0.8);
    std::vector<float> input ((size_t) total);
    for (int i = 0; i < total; ++i)
        input[(size_t) i] = testTone (i, rate, 0.7f);

    auto run = [&] (const std::vector<int>& blocks)
    {
        auto p = makePrepared (rate, 2, 2, maximum);
        for (const char* id : { "PEDAL_drive699", "PEDAL_Compressor599", "boost1", "boost2" })
            setPlain (*p, id, 1.0f);
        setPlain (*p, "PEDAL_drive601", 0.9f);
        setPlain (*p, "cab", 3.0f);
        setPlain (*p, "quality", 1.0f);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, maximum);
        juce::MidiBuffer midi;
        size_t start = 0;
        for (size_t k = 0; start < input.size(); ++k)
        {
            const int n = (int) std::min ((size_t) blocks[k % blocks.size()], input.size() - start);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);
            p->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            start += (size_t) n;
        }
        return out;
    };

    std::mt19937 rng ((unsigned) rate);
    std::uniform_int_distribution<int> small (1, 64), any (1, maximum);
    std::vector<int> blocks (4000);
    for (size_t k = 0; k < blocks.size(); ++k)
        blocks[k] = (k % 2 == 0) ? small (rng) : any (rng);

    const auto expected = run ({ 256 });
    const auto actual = run (blocks);
    ASSERT_EQ (expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (expected[i], actual[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Processor, QualityPartition,
                          ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param); });

//==============================================================================
// Switching at run time neither clicks nor leaves stale state: the output
// moves steadily from one path to the other, and a switch to "High" after a
// "Standard" stretch gives, in time, the output of an instance that was
// "High" throughout.

TEST (QualitySwitch, SwitchingMidNoteNeitherClicksNorLeavesStaleState)
{
    const double rate = 48000.0;
    auto always = preparedWithProgram (rate, 0, true);
    auto switched = preparedWithProgram (rate, 0, false);
    for (auto* p : { always.get(), switched.get() })
    {
        setPlain (*p, "boost2", 1.0f);
        setPlain (*p, "PEDAL_drive699", 1.0f);
    }
    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    float lastDifference = 0.0f;
    // The largest sample-to-sample step the note makes steadily in either
    // setting, and the largest within 10 ms after each switch.
    float steadyStep = 0.0f, switchStep = 0.0f;
    float previous = 0.0f;
    int sinceSwitch = 1 << 20;
    const auto steady = [] (int block) { return (block >= 60 && block < 100) || (block >= 300); };
    for (int block = 0; block < 400; ++block)
    {
        if (block == 100 || block == 150 || block == 200)
        {
            setPlain (*switched, "quality", block == 150 ? 0.0f : 1.0f);
            sinceSwitch = 0;
        }
        for (auto* buffer : { &a, &b })
        {
            for (int i = 0; i < 256; ++i)
                buffer->setSample (0, i, testTone (block * 256 + i, rate, 0.5f));
            buffer->copyFrom (1, 0, *buffer, 0, 0, 256);
        }
        always->processBlock (a, midi);
        switched->processBlock (b, midi);
        for (int i = 0; i < 256; ++i, ++sinceSwitch)
        {
            const float y = b.getSample (0, i);
            peak = std::max (peak, std::abs (y));
            const float stepSize = std::abs (y - previous);
            previous = y;
            if (steady (block))
                steadyStep = std::max (steadyStep, stepSize);
            if (sinceSwitch < (int) (rate / 100))
                switchStep = std::max (switchStep, stepSize);
        }
        if (block == 399)
            lastDifference = std::abs (a.getSample (0, 255) - b.getSample (0, 255));
    }
    ASSERT_GT (peak, 0.01f);
    EXPECT_LT (lastDifference, 1e-3f * peak) << "nothing of the Standard stretch lingers";
    // Swapping the paths at once stepped by 0.54 against steady steps of 0.32.
    ASSERT_GT (steadyStep, 0.0f);
    EXPECT_LE (switchStep, steadyStep * 1.05f) << "a switch steps no further than the note itself";
}

//==============================================================================
// The setting reads and is written as words.

TEST (QualityParameter, ShowsAndTakesStandardAndHigh)
{
    auto p = makeProcessor();
    auto* q = parameterById (*p, "quality");
    ASSERT_NE (q, nullptr);
    EXPECT_EQ (q->getName (64), "Quality");
    EXPECT_EQ (q->getParameterIndex(), 82);
    EXPECT_EQ (q->getText (0.0f, 64), "Standard");
    EXPECT_EQ (q->getText (1.0f, 64), "High");
    EXPECT_EQ (q->getValueForText ("High"), 1.0f);
    EXPECT_EQ (q->getValueForText ("Standard"), 0.0f);
    EXPECT_EQ (q->getDefaultValue(), 0.0f);
}
} // namespace

//==============================================================================
// "High" delays the chain by the amplifier's way through the oversampler's
// filters (twice 5.49 working-rate samples below a few kHz: the block waits
// for the boost's band, then goes up and down itself); the host is told, in
// its own samples, so that it can line the track up with the others (a
// bassist's DI track, say). The figure matches the delay measured between
// the two settings on a low note.

namespace
{
// The phase of a small sine at `hz` in the processor's output after a second.
double phaseAfterASecond (GravelmoorAudioProcessor& p, double rate, double hz)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int total = (int) rate * 2;
    double xs = 0, xc = 0;
    for (int start = 0; start < total; start += 512)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.001f * (float) std::sin (2.0 * pi * hz * (start + i) / rate));
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        p.processBlock (buffer, midi);
        if (start < total / 2)
            continue;
        for (int i = 0; i < 512; ++i)
        {
            const double w = 2.0 * pi * hz * (start + i) / rate;
            xs += buffer.getSample (0, i) * std::sin (w);
            xc += buffer.getSample (0, i) * std::cos (w);
        }
    }
    return std::atan2 (xc, xs);
}
} // namespace

TEST (QualityLatency, HighReportsTheFiltersDelayInHostSamples)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto c : { Case { 44100.0, 11 }, Case { 48000.0, 11 }, Case { 88200.0, 22 }, Case { 96000.0, 22 },
                          Case { 176400.0, 44 }, Case { 192000.0, 44 } })
    {
        auto standard = makePrepared (c.rate, 2, 2, 512);
        EXPECT_EQ (standard->getLatencySamples(), 0) << c.rate;

        // Prepared in "High" (as a restored project is).
        auto high = makeProcessor();
        setPlain (*high, "quality", 1.0f);
        high->setRateAndBufferSizeDetails (c.rate, 512);
        high->prepareToPlay (c.rate, 512);
        EXPECT_EQ (high->getLatencySamples(), c.latency) << c.rate;

        // The delay the host is told is the one it gets, to half a sample.
        const double hz = 98.0;
        const double delay = (phaseAfterASecond (*standard, c.rate, hz) - phaseAfterASecond (*high, c.rate, hz))
                           / (2.0 * pi * hz) * c.rate;
        EXPECT_NEAR (delay, (double) c.latency, 0.55) << c.rate;
    }
}

TEST (QualityLatency, ASwitchReachesTheHostFromTheMessageThread)
{
    auto p = makePrepared (48000.0, 2, 2, 512);
    struct Watcher : juce::AudioProcessorListener
    {
        int latencyChanges = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            latencyChanges += details.latencyChanged ? 1 : 0;
        }
    } watcher;
    p->addListener (&watcher);

    setPlain (*p, "quality", 1.0f); // a host or the window, on any thread
    EXPECT_EQ (p->getLatencySamples(), 0) << "not told from the thread that set it";
    p->writeBack.deliver(); // the message thread's next delivery
    EXPECT_EQ (p->getLatencySamples(), 11);
    EXPECT_EQ (watcher.latencyChanges, 1);

    setPlain (*p, "quality", 0.0f);
    p->writeBack.deliver();
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (watcher.latencyChanges, 2);
    p->removeListener (&watcher);
}
