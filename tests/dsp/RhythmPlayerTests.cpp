// The groove player: grid, hit timing, gains, banks, styles, transport.
#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rhythmtest;

namespace
{
std::unique_ptr<RhythmPlayer> makePlayer (const Banks& banks = impulseBanks())
{
    return std::make_unique<RhythmPlayer> (banks.view());
}

Controls playing (int style, int tempo, float volume)
{
    Controls c;
    c.play = true;
    c.style = style;
    c.tempo = tempo;
    c.volume = volume;
    return c;
}

struct Hit
{
    int note;
    float velocity;
    float time;
};

Hit hitOf (int style, int index)
{
    const float* h = grooveEvents[style - 1] + index * grooveFieldsPerHit;
    return { (int) h[0], h[1], h[2] };
}

// What an impulse-bank hit of this note and velocity leaves in the output.
float impulseOutput (int note, float velocity, float volume)
{
    const int bank = velocity > 95.0f ? high : velocity < 64.0f ? low : mid;
    return (float) ((double) impulseHeight (bank, conversionTable[note - 1]) * hitGain (velocity, volume));
}
} // namespace

TEST (RhythmPlayer, FirstHitsOnTheFirstSampleAndOneBeatLater)
{
    // Style 1 at 60 BPM: note 35 on the first sample, note 62 on the next
    // (same start time), the hits at time 0.5 on the first sample of beat 1,
    // and the groove again after four beats.
    const auto beats = beatStarts (60, 48000, 6);
    auto player = makePlayer();
    const auto r = render (*player, beats[5], { 512 }, [] (long, bool) { return playing (1, 60, 1.0f); });

    const auto fired = nonZero (r.out);
    ASSERT_GE (fired.size(), 11u);
    const long expected[] = { 0, 1, beats[1], beats[1] + 1, beats[2], beats[2] + 1, beats[2] + beats[1] / 2,
                              beats[3], beats[3] + 1, beats[4], beats[4] + 1 };
    const Hit hits[] = { hitOf (1, 0), hitOf (1, 1), hitOf (1, 2), hitOf (1, 3), hitOf (1, 4), hitOf (1, 5),
                         hitOf (1, 6), hitOf (1, 7), hitOf (1, 8), hitOf (1, 0), hitOf (1, 1) };
    for (size_t k = 0; k < 11; ++k)
    {
        SCOPED_TRACE (k);
        if (k == 6)   // half a beat after beat 2, to the clock's precision (1 ms)
            EXPECT_NEAR ((double) fired[k], (double) expected[k], 48.0);
        else
            EXPECT_EQ (fired[k], expected[k]);
        EXPECT_EQ (r.out[(size_t) fired[k]], impulseOutput (hits[k].note, hits[k].velocity, 1.0f));
    }
    EXPECT_EQ (hitOf (1, 0).note, 35);
    EXPECT_EQ (hitOf (1, 1).note, 62);
    // One beat is one second, to the precision of the single-precision clock.
    EXPECT_NEAR ((double) beats[1], 48000.0, 48.0);
    EXPECT_EQ (beats[4], 4 * beats[1]);
}

TEST (RhythmPlayer, HitGainIsVelocityTimesVolume)
{
    // The note-62 hit of style 1 (velocity 127) on sample 1, from the hard bank.
    struct Case { float volume; float gain; };
    const Case cases[] = { { 1.0f, 0.889f }, { 0.5f, 0.4445f }, { 0.25f, 0.22225f }, { 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.volume);
        auto player = makePlayer();
        const auto r = render (*player, 64, { 64 }, [&] (long, bool) { return playing (1, 60, c.volume); });
        EXPECT_NEAR (r.out[1] / impulseHeight (high, conversionTable[62 - 1]), c.gain, 1e-6);
        EXPECT_TRUE (r.running.back());   // silent at volume 0, but running
    }
}

TEST (RhythmPlayer, VelocityChoosesTheBank)
{
    struct Case { float velocity; Bank bank; };
    const Case cases[] = { { 5, low }, { 63, low }, { 63.5f, low }, { 64, mid }, { 95, mid },
                           { 95.5f, high }, { 96, high }, { 127, high } };
    const DrumSamples s = impulseBanks().view();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        EXPECT_EQ (s.bankFor (c.velocity), impulseBanks().bank[c.bank].data());
    }
}

TEST (RhythmPlayer, EveryGrooveHitFiresOncePerCycleFromItsSlotAndBank)
{
    // Each groove for two cycles at 100 BPM: every hit of the table fires
    // once per cycle, in table order, from the slot of its note and the bank
    // of its velocity, at its start time (hits on a beat on the beat's first
    // sample, others within 0.1 % of a beat, as the single-precision clock
    // allows), hits that share a time on consecutive samples.
    const int tempo = 100;
    for (int style = 1; style <= grooveStyleCount; ++style)
    {
        SCOPED_TRACE (style);
        const int count = grooveEventCounts[style - 1];
        const int cycleBeats = 2 * grooveLengths[style - 1];
        const auto beats = beatStarts (tempo, 48000, 2 * cycleBeats + 1);
        auto player = makePlayer();
        const auto r = render (*player, beats.back(), { 480 }, [&] (long, bool) { return playing (style, tempo, 1.0f); });
        const auto fired = nonZero (r.out);
        ASSERT_EQ ((int) fired.size(), 2 * count);
        for (int k = 0; k < 2 * count; ++k)
        {
            const Hit h = hitOf (style, k % count);
            const int cycle = k / count;
            ASSERT_EQ (r.out[(size_t) fired[(size_t) k]], impulseOutput (h.note, h.velocity, 1.0f)) << "hit " << k;
            int sameTimeBefore = 0;
            for (int j = k % count - 1; j >= 0 && hitOf (style, j).time == h.time; --j)
                ++sameTimeBefore;
            const double inBeats = 2.0 * (double) h.time;
            const int beat = (int) std::floor (inBeats);
            const double beatSamples = (double) beats[1];
            const double nominal = (double) beats[(size_t) (cycle * cycleBeats + beat)]
                                   + (inBeats - beat) * beatSamples + sameTimeBefore;
            EXPECT_NEAR ((double) fired[(size_t) k], nominal, inBeats == beat ? 0.0 : 0.001 * beatSamples)
                << "hit " << k;
        }
    }
}

TEST (RhythmPlayer, StylesOutsideTheTablePlayStyle5)
{
    auto reference = makePlayer();
    const auto expected = render (*reference, 200000, { 256 }, [] (long, bool) { return playing (5, 90, 0.8f); });
    for (int style : { 0, -3, 26, 1000 })
    {
        SCOPED_TRACE (style);
        auto player = makePlayer();
        const auto r = render (*player, 200000, { 256 }, [&] (long, bool) { return playing (style, 90, 0.8f); });
        EXPECT_EQ (r.out, expected.out);
    }
}

TEST (RhythmPlayer, StyleChangeMidBarContinuesAtTheBarPosition)
{
    // Style 1 for a beat and a half at 60 BPM, then style 2: the grid goes on
    // and the next hits are style 2's from beat 1.5 (time 0.75) on, not its
    // first ones.
    const auto beats = beatStarts (60, 48000, 3);
    const long change = beats[1] + 20000;   // within beat 1, before its "and"
    auto player = makePlayer();
    const auto r = render (*player, beats[2] + 10, { 500 }, [&] (long start, bool) {
        return playing (start < change ? 1 : 2, 60, 1.0f);
    });
    const auto after = nonZero (r.out, change - change % 500);
    ASSERT_GE (after.size(), 4u);
    // Style 2 at time 0.75: kick 36 and hi-hat 42 on consecutive samples,
    // half a beat after beat 1 began.
    EXPECT_NEAR ((double) after[0], beats[1] + 0.5 * (double) beats[1], 48.0);
    EXPECT_EQ (after[1], after[0] + 1);
    EXPECT_EQ (r.out[(size_t) after[0]], impulseOutput (36, 96, 1.0f));
    EXPECT_EQ (r.out[(size_t) after[1]], impulseOutput (42, 78, 1.0f));
    // Then time 1.0 (kick 36 at 115, hat 42 at 106) on beat 2.
    EXPECT_EQ (after[2], beats[2]);
    EXPECT_EQ (r.out[(size_t) after[2]], impulseOutput (36, 115, 1.0f));
    EXPECT_EQ (player->getBeatCount(), 2);
}

TEST (RhythmPlayer, PlayOffAndOnRestartsTheGroove)
{
    const auto beats = beatStarts (60, 48000, 4);
    const long stop = beats[2] + 5000, restart = stop + 30000;
    const long restartBlock = (restart + 999) / 1000 * 1000;
    auto player = makePlayer();
    const auto r = render (*player, restartBlock + beats[1] + 10, { 1000 }, [&] (long start, bool) {
        Controls c = playing (1, 60, 1.0f);
        c.play = start < stop || start >= restart;
        return c;
    }, 48000, false, false);
    const auto again = nonZero (r.out, stop - stop % 1000 + 1000);
    ASSERT_GE (again.size(), 4u);
    EXPECT_EQ (again[0], restartBlock);       // note 35 on the first sample of that block
    EXPECT_EQ (again[1], restartBlock + 1);   // note 62
    EXPECT_EQ (r.out[(size_t) again[0]], impulseOutput (35, 116, 1.0f));
    EXPECT_EQ (again[2], restartBlock + beats[1]);   // time 0.5, one beat on
    // Stopped blocks report "not running", silently.
    EXPECT_FALSE (r.running[(size_t) (stop / 1000 + 1)]);
    EXPECT_TRUE (nonZero (r.out, stop - stop % 1000 + 1000, restartBlock).empty());
}

TEST (RhythmPlayer, AHitSoundsWholeFromTheSampleItFiresOn)
{
    // Only the clap (slot 4, hard bank) has a sound: a ramp the length of the
    // slot. Style 1's first clap fires at beat 1, inside a 512-sample block;
    // the whole ramp must follow from that sample on, nothing before it.
    Banks banks;
    for (int k = 0; k < DrumSamples::slotLength; ++k)
        banks.slot (high, 4)[k] = (float) (k + 1) / DrumSamples::slotLength;
    const auto beats = beatStarts (60, 48000, 3);
    ASSERT_NE (beats[1] % 512, 0);
    auto player = makePlayer (banks);
    const auto r = render (*player, beats[1] + DrumSamples::slotLength + 100, { 512 },
                           [] (long, bool) { return playing (1, 60, 1.0f); });
    const double gain = hitGain (122, 1.0f);
    EXPECT_TRUE (nonZero (r.out, 0, beats[1]).empty());
    for (int k = 0; k < DrumSamples::slotLength; k += 997)
        ASSERT_EQ (r.out[(size_t) (beats[1] + k)], (float) ((double) banks.slot (high, 4)[k] * gain)) << k;
    EXPECT_EQ (r.out[(size_t) (beats[1] + DrumSamples::slotLength - 1)], (float) gain);
    EXPECT_TRUE (nonZero (r.out, beats[1] + DrumSamples::slotLength).empty());
}

TEST (RhythmPlayer, SameOutputAtEveryBlockSize)
{
    // The densest two-bar groove, a tempo whose beats are no whole number of
    // samples, a style and a tempo change on the way, and a recording: the
    // stream comes out the same however it is cut.
    // Play on until 700,000 (then the looper goes on alone), a style change
    // at 150,000, a tempo change at 300,000, record from 400,000 to 900,000.
    auto controlsAt = [] (long start, bool) {
        Controls c = playing (start < 150000 ? 6 : 24, start < 300000 ? 117 : 133, 0.7f);
        c.play = start < 700000;
        c.record = start >= 400000 && start < 900000;
        c.recordBeats = 4;
        return c;
    };
    const std::vector<long> cuts { 150000, 300000, 400000, 700000, 900000 };
    const long total = 1000000;
    std::vector<std::vector<float>> outs;
    for (const auto& sizes : std::vector<std::vector<int>> { { 32 }, { 512 }, { 4096 }, { 8192 }, { 1, 7, 300, 8192, 61 } })
    {
        auto player = makePlayer (noiseBanks());
        player->setNonRealtime (true);
        outs.push_back (render (*player, total, sizes, controlsAt, 48000, true, false, cuts).out);
    }
    for (size_t k = 1; k < outs.size(); ++k)
    {
        SCOPED_TRACE (k);
        size_t firstDifference = 0;
        while (firstDifference < outs[0].size() && outs[0][firstDifference] == outs[k][firstDifference])
            ++firstDifference;
        EXPECT_EQ (firstDifference, outs[0].size());
    }
}

TEST (RhythmPlayer, RunsAtEitherWorkingRate)
{
    // The grid follows the frame's rate: one beat at 60 BPM is a second at
    // 44.1 kHz as at 48 kHz (the rates that higher host rates come down to).
    for (int rate : { 44100, 48000 })
    {
        SCOPED_TRACE (rate);
        auto player = makePlayer();
        const auto r = render (*player, rate + rate / 10, { 441 }, [] (long, bool) { return playing (1, 60, 1.0f); }, rate);
        const auto fired = nonZero (r.out);
        ASSERT_EQ (fired.size(), 4u);
        EXPECT_EQ (fired[0], 0);
        EXPECT_NEAR ((double) fired[2], (double) rate, rate * 0.001);
    }
}

TEST (RhythmPlayer, TempoChangeKeepsTheBarPosition)
{
    // 60 -> 120 BPM within beat 1: the beat count stays, the next hit is the
    // one due at the new tempo's position (time 1.0 on beat 2), nothing is
    // replayed from the start.
    auto player = makePlayer();
    const auto r = render (*player, 48000 + 30000 + 30000, { 1000 }, [] (long start, bool) {
        return playing (1, start < 60000 ? 60 : 120, 1.0f);
    });
    const auto after = nonZero (r.out, 60000);
    ASSERT_FALSE (after.empty());
    EXPECT_EQ (r.out[(size_t) after[0]], impulseOutput (35, 116, 1.0f));   // time 1.0: kick
    EXPECT_EQ (player->getLatchedTempo(), 120);
    EXPECT_GE (player->getBeatCount(), 2);
}
