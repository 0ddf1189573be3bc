// A new or restored instance sounds like one that has been idle for long: no
// compressor opening over its release time, no gate or filter settling, and
// no echo left in a delay line once the output has gone silent.

#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

using Settings = std::vector<std::pair<const char*, float>>; // plain values

struct SettledCase
{
    const char* name;
    Settings settings;
};

void PrintTo (const SettledCase& c, std::ostream* os) { *os << c.name; }

const SettledCase settledCases[] = {
    { "channel 1", { { "chanelDrive", 1.0f } } },
    { "channel 2 with its gate", { { "chanelDrive", 0.0f }, { "noise", 0.5f } } },
    { "channel 2 without gate", { { "chanelDrive", 0.0f }, { "noise", 0.0f } } },
    { "channel 1 boost, fast release", { { "chanelDrive", 1.0f }, { "boost1", 1.0f }, { "compfast1", 1.0f } } },
    { "channel 2 boost, hard compression", { { "boost2", 1.0f }, { "compressor2", 1.0f } } },
    { "pedal compressor", { { "PEDAL_Compressor599", 1.0f }, { "PEDAL_Compressor502", 1.0f } } },
    { "drive pedal after the amp", { { "PEDAL_drive699", 1.0f }, { "PEDAL_drive698", 0.0f } } },
    { "no cabinet", { { "cab", 1.0f } } },
    { "cabinet 2", { { "cab", 2.0f } } },
    { "cabinet 3", { { "cab", 3.0f } } },
    { "cabinet 4", { { "cab", 4.0f } } },
    { "cabinet 5", { { "cab", 5.0f } } },
};

// A plucked bass note: 41 Hz with overtones, decaying over its half second.
std::vector<float> note()
{
    std::vector<float> x ((size_t) (rate / 2));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double f = 41.2;
        x[i] = (float) (0.5 * std::exp (-3.0 * t)
                        * (std::sin (2.0 * M_PI * f * t) + 0.4 * std::sin (2.0 * M_PI * 2.0 * f * t)
                           + 0.2 * std::sin (2.0 * M_PI * 3.0 * f * t)));
    }
    return x;
}

void apply (GravelmoorAudioProcessor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setPlain (p, id, value);
}

// Runs `samples` of silence, then the note, in blocks; returns the output
// of the note.
std::vector<float> silenceThenNote (GravelmoorAudioProcessor& p, int silence, const std::vector<float>& x)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < silence; done += block)
    {
        buffer.clear();
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, std::min (block, silence - done));
        p.processBlock (view, midi);
    }
    std::vector<float> out;
    for (size_t start = 0; start < x.size(); start += block)
    {
        const int n = (int) std::min<size_t> (block, x.size() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
            view.setSample (0, i, x[start + (size_t) i]);
        view.copyFrom (1, 0, view, 0, 0, n);
        p.processBlock (view, midi);
        out.insert (out.end(), view.getReadPointer (0), view.getReadPointer (0) + n);
    }
    return out;
}

// Level of a - b against the level of b, in dB (-infinity when equal).
double differenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    double difference = 0.0, level = 0.0;
    for (size_t i = 0; i < b.size(); ++i)
    {
        difference += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
        level += (double) b[i] * b[i];
    }
    return difference == 0.0 ? -INFINITY : 10.0 * std::log10 (difference / level);
}

class SettledStart : public ::testing::TestWithParam<SettledCase>
{
};
} // namespace

TEST_P (SettledStart, ANoteAtATenthOfASecondSoundsAsAfterTenSecondsOfSilence)
{
    const auto x = note();
    auto idle = makePrepared (rate, 2, 2, block);
    apply (*idle, GetParam().settings);
    const auto reference = silenceThenNote (*idle, (int) rate * 10, x);

    auto fresh = makePrepared (rate, 2, 2, block);
    apply (*fresh, GetParam().settings);
    EXPECT_LT (differenceDb (silenceThenNote (*fresh, (int) rate / 10, x), reference), -90.0) << "new instance";

    // A host restoring a project: the values arrive as a saved state (and the
    // restore prepares the processor again).
    juce::MemoryBlock state;
    idle->getStateInformation (state);
    auto restored = makePrepared (rate, 2, 2, block);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_LT (differenceDb (silenceThenNote (*restored, (int) rate / 10, x), reference), -90.0) << "restored state";
}

INSTANTIATE_TEST_SUITE_P (Chain, SettledStart, ::testing::ValuesIn (settledCases),
                          [] (const ::testing::TestParamInfo<SettledCase>& caseInfo)
                          {
                              auto name = juce::String (caseInfo.param.name).replace (" ", "_").replace (",", "");
                              return name.toStdString();
                          });

// Once the echoes have died away to exact zeros at the output, nothing of
// them is left anywhere: the next note is exactly a new instance's note.
TEST (SettledStart, AfterTheEchoesDieAwayTheDelayHoldsNothing)
{
    const Settings delay { { "PEDAL_Delay499", 1.0f }, { "PEDAL_Delay401", 0.5f },
                           { "PEDAL_Delay402", 0.25f }, { "PEDAL_Delay403", 0.6f } };
    const auto x = note();

    auto used = makePrepared (rate, 2, 2, block);
    apply (*used, delay);
    silenceThenNote (*used, 0, x);

    // Silence until a full delay time (500 ms) of output has been exact zeros.
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int zeroRun = 0, silence = 0;
    while (zeroRun < (int) rate / 2 && silence < (int) rate * 120)
    {
        buffer.clear();
        used->processBlock (buffer, midi);
        silence += block;
        bool allZero = true;
        for (int i = 0; i < block; ++i)
            allZero = allZero && buffer.getSample (0, i) == 0.0f;
        zeroRun = allZero ? zeroRun + block : 0;
    }
    ASSERT_GE (zeroRun, (int) rate / 2) << "the echoes never died away";
    const auto afterEchoes = silenceThenNote (*used, 0, x);

    auto fresh = makePrepared (rate, 2, 2, block);
    apply (*fresh, delay);
    const auto freshNote = silenceThenNote (*fresh, silence, x);
    ASSERT_EQ (afterEchoes.size(), freshNote.size());
    EXPECT_TRUE (bitIdentical (afterEchoes.data(), freshNote.data(), (int) freshNote.size()))
        << "differs by " << differenceDb (afterEchoes, freshNote) << " dB";
}
