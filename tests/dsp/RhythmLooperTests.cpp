// The looper: count-in, recording and playback windows on the beat grid, and
// its transitions. Input is a signal whose every sample differs, so a played
// back sample shows where it was recorded.
#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

using namespace rhythmtest;

namespace
{
constexpr int tempo = 120;
constexpr int bip = DrumSamples::bipLength;

std::unique_ptr<RhythmPlayer> makeOfflinePlayer()
{
    auto p = std::make_unique<RhythmPlayer> (impulseBanks().view());
    p->setNonRealtime (true);   // the take's memory is there in its first block
    return p;
}

Controls recording (int recordBeats, float volume = 0.0f)
{
    Controls c;
    c.record = true;
    c.tempo = tempo;
    c.style = 1;
    c.volume = volume;
    c.recordBeats = recordBeats;
    return c;
}

// The click's gain, and what the flat click leaves on a silent sample.
double clickGainOf (float volume) { return 0.14 * (double) volume + 0.14; }
float clickGain (float volume) { return (float) clickGainOf (volume); }

// Expected output at i: the input, plus the flat click in count-in windows,
// plus the loop (recorded from recordStart, loopLength long) from playStart on.
struct Expectation
{
    std::vector<long> clicks;
    double click = 0.14;
    long recordStart = -1, playStart = -1, playEnd = -1, loopLength = 0;

    float at (long i) const
    {
        float x = inputSample (i);
        for (long c : clicks)
            if (i >= c && i < c + bip)
                x = (float) ((double) x + 1.0 * click);
        if (playStart >= 0 && i >= playStart && (playEnd < 0 || i < playEnd))
            x += inputSample (recordStart + (i - playStart) % loopLength);
        return x;
    }
};

void expectMatches (const std::vector<float>& out, const Expectation& e, long from, long to)
{
    long mismatches = 0, first = -1;
    for (long i = from; i < to; ++i)
    {
        if (out[(size_t) i] != e.at (i) && mismatches++ == 0)
            first = i;
    }
    EXPECT_EQ (mismatches, 0) << "first at sample " << first;
}
} // namespace

TEST (RhythmLooper, CountInClicksOnTheFourBeatsAfterRecordTurnsOn)
{
    // Record on with play off: the player starts at once (and reports it, so
    // "play" is written on), the first sample of the block begins a beat and
    // the four count-in clicks start on beats 0 to 3; their level follows the
    // player volume.
    const auto beats = beatStarts (tempo, 48000, 5);
    for (float volume : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (volume);
        auto player = makeOfflinePlayer();
        const auto r = render (*player, beats[4], { 256 }, [&] (long, bool play) {
            Controls c = recording (4, volume);
            c.play = play;
            return c;
        });
        EXPECT_TRUE (r.running.front());
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (k);
            // A stretch of the click away from any drum hit.
            for (long i = beats[(size_t) k] + 2; i < beats[(size_t) k] + bip; i += 101)
                ASSERT_EQ (r.out[(size_t) i], clickGain (volume)) << i;
            EXPECT_EQ (r.out[(size_t) (beats[(size_t) k] + bip)], 0.0f);
            if (k > 0)
            {
                EXPECT_EQ (r.out[(size_t) (beats[(size_t) k] - 1)], 0.0f);
            }
        }
    }
}

TEST (RhythmLooper, RecordAndPlaybackWindows)
{
    // At 120 BPM: clicks on beats 0 to 3, beats 4 to R+3 recorded, from beat
    // R+4 on the R recorded beats play back under the live signal, starting
    // over every R beats. Volume 0 keeps the drums out of the way.
    for (int R : { 1, 4 })
    {
        SCOPED_TRACE (R);
        const auto beats = beatStarts (tempo, 48000, 3 * R + 7);
        auto player = makeOfflinePlayer();
        const auto r = render (*player, beats.back(), { 333 }, [&] (long, bool play) {
            Controls c = recording (R);
            c.play = play;
            return c;
        }, 48000, true);

        Expectation e;
        e.clicks = { beats[0], beats[1], beats[2], beats[3] };
        e.recordStart = beats[4];
        e.playStart = beats[(size_t) R + 4];
        e.loopLength = beats[(size_t) R + 4] - beats[4];
        expectMatches (r.out, e, 0, beats.back());
        // The recording is R beats on the grid: at 120 BPM, R half-seconds.
        EXPECT_EQ (e.loopLength, R * 24000L);
        EXPECT_TRUE (player->getLooper().isPlayingBack());
    }
}

TEST (RhythmLooper, AFourBeatLoopAt100BpmRepeatsEvery115200Samples)
{
    // Whole beats on the exact grid: 28,800 samples each at 48 kHz, so the
    // take and every repeat of it are 115,200 samples, over many repeats.
    auto player = makeOfflinePlayer();
    const long total = 8 * 115200 + 1000;
    const auto r = render (*player, total, { 1000, 17, 4096 }, [&] (long, bool play) {
        Controls c = recording (4);
        c.tempo = 100;
        c.play = play;
        return c;
    }, 48000, true);
    Expectation e;
    e.clicks = { 0, 28800, 57600, 86400 };
    e.recordStart = 115200;
    e.playStart = 2 * 115200;
    e.loopLength = 115200;
    expectMatches (r.out, e, 0, total);
}

TEST (RhythmLooper, RecordOnMidBarWhilePlayingCountsInFromTheNextBeat)
{
    // The groove runs; record turns on inside beat 1. The count-in begins on
    // beat 2 of the running grid and the groove goes on undisturbed: the only
    // difference to a run without record is the clicks.
    const auto beats = beatStarts (tempo, 48000, 8);
    const long recordOn = beats[1] + 5000;
    auto run = [&] (bool withRecord) {
        auto player = makeOfflinePlayer();
        return render (*player, beats[7], { 400 }, [&] (long start, bool) {
            Controls c = recording (4, 1.0f);
            c.play = true;
            c.record = withRecord && start >= recordOn;
            return c;
        }, 48000, false, false, { recordOn });
    };
    const auto with = run (true), without = run (false);
    long differing = 0;
    for (long i = 0; i < beats[7]; ++i)
    {
        const bool inClick = [&] {
            for (int k = 2; k <= 5; ++k)
                if (i >= beats[(size_t) k] && i < beats[(size_t) k] + bip)
                    return true;
            return false;
        }();
        // The click goes onto the sample before the drums do.
        const float expected = inClick ? clickGain (1.0f) + without.out[(size_t) i] : without.out[(size_t) i];
        if (with.out[(size_t) i] != expected)
            ++differing;
    }
    EXPECT_EQ (differing, 0);
    for (bool running : with.running)
        EXPECT_TRUE (running);
}

TEST (RhythmLooper, RecordOffDiscardsTheTakeAndStopsThePlayer)
{
    // Switched off during the count-in, during the recording and while
    // looping: from that block on nothing sounds, the player reports stopped
    // (so "play" is written off) and the take is gone.
    const auto beats = beatStarts (tempo, 48000, 12);
    struct Case { const char* when; long off; };
    const Case cases[] = { { "count-in", beats[2] + 100 }, { "recording", beats[5] + 100 }, { "looping", beats[9] + 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        auto player = makeOfflinePlayer();
        const auto r = render (*player, beats[11], { 500 }, [&] (long start, bool play) {
            Controls k = recording (4, 1.0f);
            k.play = play;
            k.record = start < c.off;
            return k;
        }, 48000, false, true, { c.off });
        const size_t offBlock = (size_t) (c.off / 500 + 1);   // the cut splits one block in two
        EXPECT_TRUE (r.running[offBlock - 1]);
        for (size_t b = offBlock; b < r.running.size(); ++b)
            ASSERT_FALSE (r.running[b]) << b;
        EXPECT_TRUE (nonZero (r.out, c.off).empty());
        EXPECT_FALSE (player->getLooper().hasTake());
        EXPECT_FALSE (player->getLooper().hasMemory());
    }
}

TEST (RhythmLooper, RecordBeatsChangedWhileRecordingKeepsTheLoopLength)
{
    const auto beats = beatStarts (tempo, 48000, 16);
    auto player = makeOfflinePlayer();
    const auto r = render (*player, beats[15], { 512 }, [&] (long start, bool play) {
        Controls c = recording (start < beats[6] ? 4 : 8);
        c.play = play;
        return c;
    }, 48000, true);
    Expectation e;
    e.clicks = { beats[0], beats[1], beats[2], beats[3] };
    e.recordStart = beats[4];
    e.playStart = beats[8];
    e.loopLength = beats[8] - beats[4];
    expectMatches (r.out, e, 0, beats[15]);
    EXPECT_EQ (player->getLatchedRecordBeats(), 4);

    // Once record is off, the new length is taken.
    float x = 0.0f;
    Controls off = recording (8);
    off.record = false;
    player->process ({ &x, 1, 48000 }, off);
    EXPECT_EQ (player->getLatchedRecordBeats(), 8);
}

TEST (RhythmLooper, TempoChangeWhileRecordingWaitsForRecordOff)
{
    const auto beats = beatStarts (tempo, 48000, 12);
    auto player = makeOfflinePlayer();
    const auto r = render (*player, beats[11], { 512 }, [&] (long start, bool play) {
        Controls c = recording (2);
        c.play = play;
        c.tempo = start < beats[5] ? tempo : 90;
        return c;
    }, 48000, true);
    Expectation e;
    e.clicks = { beats[0], beats[1], beats[2], beats[3] };
    e.recordStart = beats[4];
    e.playStart = beats[6];
    e.loopLength = beats[6] - beats[4];
    expectMatches (r.out, e, 0, beats[11]);
    EXPECT_EQ (player->getLatchedTempo(), tempo);
}

TEST (RhythmLooper, PlayOffWhileRecordingStopsOnlyTheDrums)
{
    // Drums and looper run; play goes off during the recording. The drums
    // stop, the player reports stopped, but the looper records on and loops
    // (and "play" staying off does not end the take).
    const auto beats = beatStarts (tempo, 48000, 12);
    const long playOff = beats[4] + 100;
    auto player = makeOfflinePlayer();
    const auto r = render (*player, beats[11], { 500 }, [&] (long start, bool) {
        Controls c = recording (2, 1.0f);
        c.play = start < playOff;
        return c;
    }, 48000, true, false, { playOff });

    Expectation e;
    e.recordStart = beats[4];
    e.playStart = beats[6];
    e.loopLength = beats[6] - beats[4];
    e.click = clickGainOf (1.0f);
    expectMatches (r.out, e, playOff, beats[11]);   // no drum from here on
    EXPECT_FALSE (r.running.back());
    EXPECT_TRUE (player->getLooper().hasTake());
    EXPECT_TRUE (player->getLooper().isPlayingBack());
}

TEST (RhythmLooper, ATakeWhoseMemoryIsLateRecordsNothing)
{
    // Real-time mode with the worker held back past beat 4: the take plays
    // its count-in, then records and plays back nothing, even when the memory
    // arrives in the middle of what would have been the recording. The next
    // take, with the worker free, records as usual.
    const auto beats = beatStarts (tempo, 48000, 12);
    auto player = std::make_unique<RhythmPlayer> (impulseBanks().view());
    player->getWorker().holdDeliveries (true);
    const long release = beats[5] + 50;
    std::vector<float> out ((size_t) beats[11]);
    for (long i = 0; i < beats[11]; ++i)
        out[(size_t) i] = inputSample (i);
    bool play = false;
    for (long start = 0; start < beats[11]; start += 500)
    {
        if (start >= release)
        {
            player->getWorker().holdDeliveries (false);
            ASSERT_TRUE (player->getWorker().waitForDelivery (5000));
        }
        Controls c = recording (4);
        c.play = play;
        const int n = (int) std::min<long> (500, beats[11] - start);
        play = player->process ({ out.data() + start, n, 48000 }, c);
        ASSERT_FALSE (player->getLooper().isRecording());
    }
    Expectation e;
    e.clicks = { beats[0], beats[1], beats[2], beats[3] };
    expectMatches (out, e, 0, beats[11]);
    EXPECT_FALSE (player->getLooper().hasMemory());

    // Record off for a block, then a new take.
    Controls off = recording (1);
    off.record = false;
    float x = 0.0f;
    player->process ({ &x, 1, 48000 }, off);
    auto r = render (*player, beats[8], { 500 }, [&] (long start, bool p) {
        if (start == 500)
            player->getWorker().waitForDelivery (5000);   // real time would give it the count-in
        Controls c = recording (1);
        c.play = p;
        return c;
    }, 48000, true);
    Expectation again;
    again.clicks = { beats[0], beats[1], beats[2], beats[3] };
    again.recordStart = beats[4];
    again.playStart = beats[5];
    again.loopLength = beats[5] - beats[4];
    expectMatches (r.out, again, 0, beats[8]);
}
