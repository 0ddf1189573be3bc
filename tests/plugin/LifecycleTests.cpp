/*
 * Tests what the processor reports and what prepareToPlay fixes: the name, MIDI flags, programs
 * and the two stereo buses; the internal rate, meter period, tube curves and one-pole filter
 * coefficients for each host rate; and how the "cab" parameter maps to a cabinet row, both when
 * preparing and between blocks.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "TubeCurves.h"

TEST (Lifecycle, ReportsNameFlagsAndPrograms)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getName(), "Gravelmoor v1.0.0");
    EXPECT_TRUE (p->acceptsMidi()) << "MIDI foot control";
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getNumPrograms(), 9); // defaults and the eight factory presets
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), "Default");

    ASSERT_EQ (p->getBusCount (true), 1);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    p->setPlayConfigDetails (2, 2, 48000.0, 256);
    p->prepareToPlay (48000.0, 256);
    // Preparing must leave the reported name unchanged.
    EXPECT_EQ (p->getName(), "Gravelmoor v1.0.0");
}

struct RateCase
{
    double hostRate;
    int internalRate;
    int meterPeriod;
};

class PrepareAtRate : public ::testing::TestWithParam<RateCase> {};

TEST_P (PrepareAtRate, FixesInternalRateAndMeterPeriod)
{
    const auto c = GetParam();
    auto p = makeProcessor();
    // An unprepared processor reports internal rate 0 and an el34 main tube; preparing switches
    // both the main and boost tubes to the marshall curve.
    EXPECT_EQ (p->getInternalSampleRate(), 0);
    EXPECT_EQ (p->amplifier.mainTube.curve, tube_el34);

    p->setPlayConfigDetails (2, 2, c.hostRate, 512);
    p->prepareToPlay (c.hostRate, 512);
    EXPECT_EQ (p->getInternalSampleRate(), c.internalRate);
    // The meter period follows the host rate, not the internal one: 0.3 × 96000 = 28800, although
    // the internal rate is 48000.
    EXPECT_EQ (p->getMeterPeriod(), c.meterPeriod);
    EXPECT_EQ (p->amplifier.mainTube.curve, tube_marshall);
    EXPECT_EQ (p->amplifier.boost.tube.curve, tube_marshall);

    // One-pole filters are computed for the internal rate, with zero state.
    EXPECT_EQ (p->inputHighPass.coefficient, RCfilt::coefficientFor (false, 8.0f, (float) c.internalRate));
    // Each coefficient is compared with RCfilt::coefficientFor at the internal rate, so a filter
    // set up for the host rate would fail at 96 kHz and above.
    EXPECT_EQ (p->outputLowPass.coefficient, RCfilt::coefficientFor (true, 12000.0f, (float) c.internalRate));
    EXPECT_EQ (p->amplifier.boost.highPass.coefficient, RCfilt::coefficientFor (false, 500.0f, (float) c.internalRate));
    EXPECT_FALSE (p->presence.highPass.lowPass);
    EXPECT_TRUE (p->presence.lowPass.lowPass);
    EXPECT_EQ (p->inputHighPass.previousOutput, 0.0f);
}

// Multiples of 44100 run internally at 44100 and multiples of 48000 at 48000; 32000 is raised to
// 44100, while its meter period stays 0.3 × 32000 = 9600.
INSTANTIATE_TEST_SUITE_P (HostRates, PrepareAtRate, ::testing::Values (
    RateCase { 44100.0, 44100, 13230 },
    RateCase { 48000.0, 48000, 14400 },
    RateCase { 88200.0, 44100, 26460 },
    RateCase { 96000.0, 48000, 28800 },
    RateCase { 176400.0, 44100, 52920 },
    RateCase { 192000.0, 48000, 57600 },
    RateCase { 32000.0, 44100, 9600 }));

struct CabCase
{
    int cab;
    int expectedRow; // -1: no cabinet row
};

class CabinetChoice : public ::testing::TestWithParam<CabCase> {};

TEST_P (CabinetChoice, PrepareSelectsOnlyTheFourRows)
{
    const auto c = GetParam();
    auto p = makeProcessor();
    setPlain (*p, "cab", (float) c.cab);
    p->setPlayConfigDetails (2, 2, 44100.0, 512);
    p->prepareToPlay (44100.0, 512);
    // Values 2 to 5 give rows cab − 2, for example 4 gives row 2; values 1, 6, 8 and 13 leave a
    // freshly prepared processor with row −1.
    EXPECT_EQ (p->getSelectedCabinetRow(), c.expectedRow);
}

INSTANTIATE_TEST_SUITE_P (Values, CabinetChoice, ::testing::Values (
    CabCase { 1, -1 }, CabCase { 2, 0 }, CabCase { 4, 2 }, CabCase { 5, 3 },
    CabCase { 6, -1 }, CabCase { 8, -1 }, CabCase { 13, -1 }));

TEST (Lifecycle, CabChangeReselectsBeforeTheNextCabinetStageAndOneKeepsTheRow)
{
    auto p = makeProcessor();
    p->setPlayConfigDetails (2, 2, 48000.0, 64);
    p->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Each block holds one 0.5 impulse at sample 0, enough to run the chain, where a pending
    // cabinet choice takes effect.
    auto runBlock = [&] { buffer.clear(); buffer.setSample (0, 0, 0.5f); p->processBlock (buffer, midi); };

    setPlain (*p, "cab", 3.0f);
    runBlock();
    EXPECT_EQ (p->getSelectedCabinetRow(), 1);

    setPlain (*p, "cab", 1.0f);
    runBlock();
    // Once a row is chosen, cab 1 and the values 6, 8 and 13 keep it, unlike at preparation, where
    // they give −1.
    EXPECT_EQ (p->getSelectedCabinetRow(), 1) << "cab 1 leaves the row in place";

    for (int choice : { 6, 8, 13 })
    {
        setPlain (*p, "cab", (float) choice);
        runBlock();
        EXPECT_EQ (p->getSelectedCabinetRow(), 1) << choice;
    }

    setPlain (*p, "cab", 5.0f);
    runBlock();
    EXPECT_EQ (p->getSelectedCabinetRow(), 3);
}
