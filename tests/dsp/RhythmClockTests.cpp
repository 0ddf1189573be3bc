// The beat clock: exact beat positions for hours at any tempo and block
// partition, tempo changes from the next beat, and the grid following a
// host's tempo, transport and bar position.
#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rhythmtest;

namespace
{
using HostTime = RhythmPlayer::HostTime;

long long exactBeat (long long n, double tempo, int rate)
{
    return std::llround ((double) n * 60.0 * (double) rate / tempo);
}

// Runs a player from `from` up to sample `to` (exclusive), in blocks whose
// lengths come from `next`.
void runUntil (RhythmPlayer& player, const Controls& c, int rate, long long& from, long long to,
               const std::function<int()>& next, std::vector<float>& scratch)
{
    while (from < to)
    {
        const int n = (int) std::min<long long> (next(), to - from);
        std::fill (scratch.begin(), scratch.begin() + n, 0.0f);
        player.process ({ scratch.data(), n, rate }, c);
        from += n;
    }
}

std::unique_ptr<RhythmPlayer> makePlayer() { return std::make_unique<RhythmPlayer> (impulseBanks().view()); }

// The samples at which hits fire (the impulse banks leave one non-zero sample per hit).
std::vector<long> hitsOf (const std::vector<float>& out) { return nonZero (out); }

// The groove's hits of style 1 by their start, in beats from the cycle start.
std::vector<double> style1HitBeats()
{
    std::vector<double> beats;
    for (int h = 0; h < grooveEventCounts[0]; ++h)
        beats.push_back (2.0 * (double) grooveEvents[0][h * grooveFieldsPerHit + 2]);
    return beats;
}

Controls following (const HostTime& host)
{
    Controls c;
    c.play = false;
    c.style = 1;
    c.volume = 1.0f;
    c.tempo = 60;
    c.followHost = true;
    c.host = host;
    return c;
}

HostTime hostAt (double bpm, bool playing, double ppq, double barStart = -1.0)
{
    HostTime h;
    h.tempoKnown = true;
    h.bpm = bpm;
    h.transportKnown = true;
    h.playing = playing;
    h.positionKnown = true;
    h.ppq = ppq;
    h.barKnown = barStart >= 0.0;
    h.barStart = barStart >= 0.0 ? barStart : 0.0;
    return h;
}

// A host whose transport runs from `startPpq` at a steady tempo: the play
// head at the first sample of each block.
struct SteadyHost
{
    double bpm;
    double startPpq;
    int rate;
    double ppqAt (long long sample) const { return startPpq + (double) sample / rate * bpm / 60.0; }
    HostTime at (long long sample) const
    {
        const double ppq = ppqAt (sample);
        return hostAt (bpm, true, ppq, std::floor (ppq / 4.0) * 4.0);
    }
};

// Renders `total` samples with the host's play head read at every block start.
std::vector<float> renderFollowing (RhythmPlayer& player, long long total, int block,
                                   const std::function<HostTime (long long)>& hostAtSample, int rate = 48000,
                                   std::vector<bool>* running = nullptr)
{
    std::vector<float> out ((size_t) total, 0.0f);
    bool play = false;
    for (long long start = 0; start < total; start += block)
    {
        const int n = (int) std::min<long long> (block, total - start);
        Controls c = following (hostAtSample (start));
        c.play = play;
        play = player.process ({ out.data() + start, n, rate }, c);
        if (running != nullptr)
            running->push_back (play);
    }
    return out;
}
} // namespace

TEST (RhythmClock, BeatNFallsOnTheNearestSampleForHoursAtAnyTempoAndPartition)
{
    struct Case
    {
        double tempo;
        int rate;
    };
    const Case cases[] = { { 10, 44100 }, { 10, 48000 }, { 80, 44100 }, { 80, 48000 }, { 137.5, 44100 },
                           { 137.5, 48000 }, { 300, 44100 }, { 300, 48000 }, { 137.5, 96000 }, { 300, 96000 } };
    std::vector<float> scratch (RhythmPlayer::maxBlock);
    for (const auto& c : cases)
        for (const bool randomBlocks : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.tempo << " BPM at " << c.rate << " Hz, "
                                             << (randomBlocks ? "random blocks" : "blocks of 512"));
            std::mt19937 rng (17);
            std::uniform_int_distribution<int> length (1, RhythmPlayer::maxBlock);
            const std::function<int()> next = [&] { return randomBlocks ? length (rng) : 512; };

            auto player = makePlayer();
            Controls k;
            k.play = true;
            k.tempo = c.tempo;
            long long at = 0;
            for (long long n : { 1LL, 100LL, 1000LL })
            {
                // 1,000 beats at 10 BPM are 100 minutes: checked at the
                // slow tempo's first beats only, and at length elsewhere.
                if (c.tempo < 50 && n > 100)
                    break;
                const long long expected = exactBeat (n, c.tempo, c.rate);
                runUntil (*player, k, c.rate, at, expected, next, scratch);
                EXPECT_EQ (player->getBeatCount(), n - 1) << "beat " << n << " began before sample " << expected;
                runUntil (*player, k, c.rate, at, expected + 1, next, scratch);
                EXPECT_EQ (player->getBeatCount(), n) << "beat " << n << " did not begin on sample " << expected;
            }
        }
}

TEST (RhythmClock, TheGrooveRepeatsOnTheExactGrid)
{
    // 137.5 BPM at 44.1 kHz: 19,243.6 samples a beat, so the beats alternate
    // between two lengths and a float clock would drift by a sample every few
    // bars. Every cycle's first hit lands on round(4k * 60 * rate / BPM).
    auto player = makePlayer();
    Controls k;
    k.play = true;
    k.tempo = 137.5;
    k.style = 1;
    k.volume = 1.0f;
    const long long total = exactBeat (4 * 40, 137.5, 44100) + 10;
    const auto r = render (*player, total, { 333, 4096, 1, 77 }, [&] (long, bool) { return k; }, 44100);
    const float kick = r.out[0], second = r.out[1];
    ASSERT_NE (kick, 0.0f);
    for (int cycle = 0; cycle <= 40; ++cycle)
    {
        const auto at = (size_t) exactBeat (4 * cycle, 137.5, 44100);
        EXPECT_EQ (r.out[at], kick) << "cycle " << cycle;
        EXPECT_EQ (r.out[at + 1], second) << "cycle " << cycle;
        if (cycle > 0)
            EXPECT_EQ (r.out[at - 1], 0.0f) << "cycle " << cycle;
    }
}

TEST (RhythmClock, ATempoChangeTakesEffectFromTheNextBeat)
{
    // 60 BPM; 120 asked for in the middle of beat 1. Beat 1 keeps its second,
    // beat 2 begins at 96,000 and lasts half a second; the bar goes on, so
    // the next cycle of the groove begins on beat 4, at 144,000.
    const long long change = 48000 + 20000;
    auto controlsAt = [&] (long long start) {
        Controls c;
        c.play = true;
        c.style = 1;
        c.volume = 1.0f;
        c.tempo = start < change ? 60 : 120;
        return c;
    };
    auto player = makePlayer();
    const auto r = render (*player, 150000, { 1000 }, [&] (long start, bool) { return controlsAt (start); },
                           48000, false, true, { change });
    EXPECT_EQ (r.out[144000], r.out[0]);
    EXPECT_EQ (r.out[144001], r.out[1]);
    EXPECT_TRUE (nonZero (r.out, 120002, 144000).empty());

    // The beats themselves, read one sample at a time around them.
    std::vector<float> scratch (RhythmPlayer::maxBlock);
    auto counter = makePlayer();
    long long at = 0;
    std::vector<long long> counts;
    for (long long s : { 95999LL, 96000LL, 119999LL, 120000LL, 144000LL })
    {
        runUntil (*counter, controlsAt (0), 48000, at, std::min (s, change), [] { return 1000; }, scratch);
        runUntil (*counter, controlsAt (change), 48000, at, s, [] { return 1000; }, scratch);
        counts.push_back (counter->getBeatCount());
    }
    EXPECT_EQ (counts, (std::vector<long long> { 1, 1, 2, 2, 3 }));
}

TEST (RhythmClock, WithoutAPlayHeadFollowingChangesNothing)
{
    // Following on but the host tells nothing (the Standalone, a host
    // without a transport): the same output as the player's own clock.
    std::vector<std::vector<float>> outs;
    for (const bool follow : { false, true })
    {
        auto player = makePlayer();
        const auto r = render (*player, 150000, { 700 }, [&] (long, bool) {
            Controls c = following (HostTime {});
            c.play = true;
            c.style = 3;
            c.tempo = 97;
            c.followHost = follow;
            return c;
        });
        outs.push_back (r.out);
    }
    EXPECT_EQ (outs[0], outs[1]);
}

TEST (RhythmClock, FollowsTheHostsTempoTransportAndBar)
{
    const auto grooveBeats = style1HitBeats();
    const int rate = 48000;

    // Transport starting at the song's start at 120 BPM: the drums start by
    // themselves and every hit sits on the host's grid.
    {
        auto player = makePlayer();
        const SteadyHost host { 120.0, 0.0, rate };
        std::vector<bool> running;
        const auto out = renderFollowing (*player, 4 * 24000 + 100, 512, [&] (long long s) { return host.at (s); }, rate, &running);
        const auto fired = hitsOf (out);
        ASSERT_EQ (fired.size(), grooveBeats.size() + 2);   // the next cycle's two first hits too
        long previous = -1;
        for (size_t h = 0; h < grooveBeats.size(); ++h)
        {
            const long expected = std::max<long> (previous + 1, (long) std::llround (grooveBeats[h] * 24000.0));
            EXPECT_EQ (fired[h], expected) << "hit " << h;
            previous = fired[h];
        }
        EXPECT_EQ (fired[grooveBeats.size()], 4 * 24000);
        EXPECT_TRUE (running.front());
        EXPECT_TRUE (player->isLockedToHost());
    }

    // A start in the middle of a bar (beat 2.5 of bar 3): the hits still
    // before the bar's end play where they belong, and the groove's first
    // hit lands on the next bar start.
    {
        auto player = makePlayer();
        const SteadyHost host { 120.0, 8.0 + 2.5, rate };
        const auto out = renderFollowing (*player, 2 * 24000 + 100, 256, [&] (long long s) { return host.at (s); }, rate);
        const auto fired = hitsOf (out);
        std::vector<long> expected;
        for (double b : grooveBeats)
            if (b >= 2.5)
                expected.push_back ((long) std::llround ((b - 2.5) * 24000.0));
        for (size_t k = 1; k < expected.size(); ++k)
            expected[k] = std::max (expected[k], expected[k - 1] + 1);
        expected.push_back (36000);   // the bar start, 1.5 beats on: the groove's first two hits
        expected.push_back (36001);
        std::vector<long> head (fired.begin(), fired.begin() + (long) std::min (fired.size(), expected.size()));
        EXPECT_EQ (head, expected);
        auto own = makePlayer();
        const auto start = render (*own, 2, { 2 }, [] (long, bool) { Controls c; c.play = true; c.volume = 1.0f; return c; });
        EXPECT_EQ (out[36000], start.out[0]);
        EXPECT_EQ (out[36001], start.out[1]);
        EXPECT_EQ (player->getBeatCount(), 12);
    }

    // The host's tempo changes between blocks (its position stays
    // continuous): beats follow the host's quarter notes.
    {
        auto player = makePlayer();
        std::vector<long long> beatStartsSeen;
        long long last = -2;
        // 120 BPM for the first 60,000 samples, then 90 BPM.
        auto ppqAt = [&] (long long s) {
            return s < 60000 ? (double) s / rate * 2.0 : 2.5 + (double) (s - 60000) / rate * 1.5;
        };
        float x = 0.0f;
        for (long long s = 0; s < 200000; ++s)
        {
            Controls c = following (hostAt (s < 60000 ? 120.0 : 90.0, true, ppqAt (s), 0.0));
            c.play = true;
            player->process ({ &x, 1, rate }, c);
            x = 0.0f;
            if (player->getBeatCount() != last)
            {
                last = player->getBeatCount();
                beatStartsSeen.push_back (s);
            }
        }
        // Quarter notes at 0, 24000, 48000, then 2.5 at 60000 and 3 at 60000 + 16000 ...
        const std::vector<long long> expected { 0, 24000, 48000, 76000, 108000, 140000, 172000 };
        EXPECT_EQ (beatStartsSeen, expected);
    }
}

TEST (RhythmClock, TheHostsTransportStartsAndStopsTheDrumsAndItsLoopJumpsAreFollowed)
{
    const int rate = 48000;
    auto player = makePlayer();
    std::vector<float> out (300000, 0.0f);
    std::vector<bool> running;
    bool play = false;
    double ppq = 0.0;
    // 0..48000 stopped, 48000..150000 playing from bar 2 (ppq 4), stopped
    // again until 200000, then playing with a loop that jumps from ppq 7 back
    // to ppq 4 at 248000.
    for (long long s = 0; s < 300000; s += 500)
    {
        const bool hostPlaying = (s >= 48000 && s < 150000) || s >= 200000;
        if (s == 48000)
            ppq = 4.0;
        if (s == 200000)
            ppq = 5.0;
        if (s == 248000)
            ppq = 4.0;
        Controls c = following (hostAt (120.0, hostPlaying, ppq, std::floor (ppq / 4.0) * 4.0));
        c.play = play;
        play = player->process ({ out.data() + s, 500, rate }, c);
        running.push_back (play);
        if (hostPlaying)
            ppq += 500.0 / rate * 2.0;
    }
    // Nothing before the host plays, nothing while it is stopped.
    EXPECT_TRUE (nonZero (out, 0, 48000).empty());
    EXPECT_TRUE (nonZero (out, 150000, 200000).empty());
    EXPECT_FALSE (running[48000 / 500 - 1]);
    EXPECT_TRUE (running[48000 / 500]);
    EXPECT_FALSE (running[150000 / 500]);
    EXPECT_TRUE (running[200000 / 500]);

    // The start at bar 2 plays the groove's first hit at once; the loop jump
    // back to a bar start plays it again at the jump.
    const float kick = out[48000];
    EXPECT_NE (kick, 0.0f);
    EXPECT_EQ (out[248000], kick);
    // From ppq 5 (the bar's second beat) on, the groove goes on from that
    // beat: the hits of its second beat, not its first.
    EXPECT_NE (out[200000], 0.0f);
    EXPECT_NE (out[200000], kick);
    EXPECT_TRUE (nonZero (out, 200002, 200000 + 12000).empty());
}

TEST (RhythmClock, TheLoopFollowsTheHostsGrid)
{
    // Record on while the host runs: the count-in starts on the host's next
    // quarter note and the take is four of its beats long.
    const int rate = 48000;
    auto player = std::make_unique<RhythmPlayer> (impulseBanks().view());
    player->setNonRealtime (true);
    const SteadyHost host { 120.0, 0.3, rate };   // 0.7 beats to the first quarter note
    std::vector<float> out (400000);
    for (long i = 0; i < (long) out.size(); ++i)
        out[(size_t) i] = inputSample (i);
    const long long firstBeat = std::llround (0.7 * 24000.0);
    for (long long s = 0; s < (long long) out.size(); s += 400)
    {
        Controls c = following (host.at (s));
        c.record = true;
        c.recordBeats = 4;
        c.volume = 0.0f;
        player->process ({ out.data() + s, 400, rate }, c);
    }
    // Playback of the take begins 8 beats after the first quarter note and
    // repeats every 4 beats.
    const long long playStart = firstBeat + 8 * 24000;
    const long long recordStart = firstBeat + 4 * 24000;
    for (long long i : { playStart, playStart + 1234, playStart + 96000, playStart + 96000 + 50 })
    {
        const long long loopSample = recordStart + (i - playStart) % 96000;
        EXPECT_EQ (out[(size_t) i], inputSample ((long) i) + inputSample ((long) loopSample)) << i;
    }
    EXPECT_EQ (out[(size_t) playStart - 1], inputSample ((long) playStart - 1));
}
