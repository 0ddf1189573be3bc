// The tuner inside the processor: what the editor reads, and that reading it
// from another thread while blocks are processed is safe.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <tuple>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestHelpers.h"

namespace
{
void feedSine (GravelmoorAudioProcessor& p, double rate, int block, double hz, double seconds, double& phase)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * rate) / block;
    for (int k = 0; k < blocks; ++k)
    {
        for (int i = 0; i < block; ++i)
        {
            const float v = (float) (0.5 * std::sin (phase));
            phase += 2.0 * M_PI * hz / rate;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        p.processBlock (buffer, midi);
    }
}

struct TunerCase
{
    double rate;
    int block;
    double hz;
    const char* note;
    float deviation;
};

class ProcessorTuner : public ::testing::TestWithParam<TunerCase>
{
};

TEST_P (ProcessorTuner, SteadyToneSettlesOnItsNote)
{
    const TunerCase c = GetParam();
    auto p = makePrepared (c.rate, 2, 2, c.block);
    EXPECT_STREQ (p->getTunerReading().note, "") << "no note before the tuner has run";
    setPlain (*p, "tuner", 1.0f);
    double phase = 0.0;
    feedSine (*p, c.rate, c.block, c.hz, 2.0, phase);
    const auto reading = p->getTunerReading();
    EXPECT_STREQ (reading.note, c.note);
    EXPECT_NEAR (reading.deviation, c.deviation, 2.0f);
    EXPECT_NEAR (reading.frequency, c.hz, 0.3);
}

INSTANTIATE_TEST_SUITE_P (Processor, ProcessorTuner,
                          ::testing::Values (TunerCase { 44100, 512, 41.2, "E", 0.0f },
                                             TunerCase { 48000, 64, 41.2, "E", 0.0f },
                                             TunerCase { 96000, 512, 41.2, "E", 0.0f },
                                             TunerCase { 48000, 512, 222.5, "A", 19.4f },
                                             TunerCase { 192000, 128, 98.0, "G", 0.0f }));

TEST (ProcessorTuner, SwitchedOffFreezesResultsAndHistory)
{
    auto p = makePrepared (48000.0, 2, 2, 256);
    setPlain (*p, "tuner", 1.0f);
    double phase = 0.0;
    feedSine (*p, 48000.0, 256, 55.0, 1.5, phase);
    const auto before = p->getTunerReading();
    ASSERT_STREQ (before.note, "A");
    std::vector<float> history (p->tuner.history, p->tuner.history + 512);

    setPlain (*p, "tuner", 0.0f);
    feedSine (*p, 48000.0, 256, 73.4, 1.5, phase); // a D2 the tuner must not hear
    const auto after = p->getTunerReading();
    EXPECT_STREQ (after.note, "A");
    EXPECT_EQ (after.deviation, before.deviation);
    EXPECT_EQ (after.frequency, before.frequency);
    EXPECT_EQ (0, std::memcmp (history.data(), p->tuner.history, sizeof (float) * 512));
}

TEST (ProcessorTuner, ReadingsAreTheSameForEveryBlockLength)
{
    // The same bass through the processor in blocks of 1, 32, 511, 4096 and
    // of random lengths, read every 0.1 s at the same samples: the same
    // readings, since the analysis goes hop by hop whatever the blocks.
    const double rate = 48000.0;
    const int total = 96000, readEvery = 4800;
    std::vector<float> x ((size_t) total);
    for (int i = 0; i < total; ++i)
        x[(size_t) i] = (float) (0.4 * std::sin (2.0 * M_PI * (i < 48000 ? 41.2 : 55.0) * i / rate));
    auto run = [&] (const std::function<int()>& next) {
        auto p = makePrepared (rate, 2, 2, 4096);
        setPlain (*p, "tuner", 1.0f);
        std::vector<std::tuple<std::string, float, float>> readings;
        juce::MidiBuffer midi;
        for (int i = 0; i < total;)
        {
            const int n = std::min ({ next(), readEvery - i % readEvery, total - i });
            juce::AudioBuffer<float> buffer (2, n);
            buffer.copyFrom (0, 0, x.data() + i, n);
            buffer.copyFrom (1, 0, x.data() + i, n);
            p->processBlock (buffer, midi);
            i += n;
            if (i % readEvery == 0)
            {
                const auto r = p->getTunerReading();
                readings.emplace_back (r.note, r.deviation, r.frequency);
            }
        }
        return readings;
    };
    const auto reference = run ([] { return 512; });
    ASSERT_EQ (std::get<0> (reference.back()), "A");
    for (int block : { 1, 32, 511, 4096 })
        EXPECT_EQ (run ([block] { return block; }), reference) << "blocks of " << block;
    std::mt19937 rng (3);
    std::uniform_int_distribution<int> length (1, 4096);
    EXPECT_EQ (run ([&] { return length (rng); }), reference) << "random blocks";
}

TEST (ProcessorTuner, ReadingFromAnotherThreadWhileProcessing)
{
    // One thread processes with the tuner on, switching between two notes;
    // another reads the results as the editor's timer would. Under the
    // thread sanitizer this shows the exchange is free of races; here, every
    // note text read is whole: empty or one of the twelve names.
    auto p = makePrepared (48000.0, 2, 2, 128);
    setPlain (*p, "tuner", 1.0f);
    std::atomic<bool> done { false };
    std::atomic<int> readings { 0 }, bad { 0 };
    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto r = p->getTunerReading();
            const std::string note (r.note);
            static const std::set<std::string> names { "", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb" };
            if (names.count (note) == 0)
                ++bad;
            if (! std::isfinite (r.deviation) || ! std::isfinite (r.frequency))
                ++bad;
            ++readings;
        }
    });
    double phase = 0.0;
    for (int k = 0; k < 6; ++k)
        feedSine (*p, 48000.0, 128, k % 2 == 0 ? 55.0 : 41.2, 0.4, phase);
    done = true;
    reader.join();
    EXPECT_GT (readings.load(), 0);
    EXPECT_EQ (bad.load(), 0);
}
} // namespace
