#include "tuner/Tuner.h"

#include "NoteTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

std::unique_ptr<Tuner> makeTuner()
{
    return std::make_unique<Tuner>();
}

std::string noteOf (const Tuner& t)
{
    return Tuner::noteName (t.noteIndex);
}

std::vector<float> sine (double hz, int rate, double seconds, double amplitude = 0.5)
{
    std::vector<float> x ((size_t) std::lround (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) i / rate));
    return x;
}

// Feeds x in host blocks of `block` samples (the last one shorter if need
// be), calling after (samples so far) after each block.
void feed (Tuner& t, const std::vector<float>& x, int block, int rate,
           const std::function<void (size_t)>& after = {})
{
    for (size_t i = 0; i < x.size(); i += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, x.size() - i);
        t.Apply (x.data() + i, n, rate);
        t.analyse();
        if (after)
            after (i + (size_t) n);
    }
}

// ---------------------------------------------------------------------------
// A plucked bass string as a direct-injection signal: the modes of an ideal
// string released from rest with a triangular shape at the plucking point,
// seen by a magnetic pickup. Mode k has the displacement amplitude
// sin(k pi pluck) / k^2 of the triangular pluck; the pickup senses the
// string's velocity (one more factor k) at its own position (factor
// sin(k pi position), summed over the pickups that are on). Stiffness makes
// the partials sharp, f_k = k f0 sqrt(1 + B k^2), and losses make the upper
// ones die faster (1/tau = 1/1.5 s + 4.3e-6 s * f^2: about 1.5 s for the
// lowest modes, 0.2 s at 1 kHz). Positions are fractions of the 864 mm
// scale, measured from the bridge.
struct Voicing
{
    const char* name;
    double pluck;
    double pickups[2]; // 0: not fitted
};

const Voicing neckPickup { "neck pickup, fingers over it (160 mm from the bridge)", 0.185, { 0.174, 0.0 } };
const Voicing twelfthFret { "neck pickup, plucked over the 12th fret", 0.5, { 0.174, 0.0 } };
const Voicing bothPickups { "neck and bridge pickups, fingers 70 mm from the bridge", 0.081, { 0.174, 0.047 } };

constexpr double inharmonicity = 1.5e-4;

double partial (double f0, int k)
{
    return k * f0 * std::sqrt (1.0 + inharmonicity * k * k);
}

std::vector<float> pluck (double f0, int rate, double seconds, const Voicing& v)
{
    const size_t n = (size_t) std::lround (seconds * rate);
    std::vector<double> y (n, 0.0);
    for (int k = 1; k <= 100; ++k)
    {
        const double fk = partial (f0, k);
        if (fk > 5000.0 || fk > 0.45 * rate)
            break;
        double pickup = 0.0;
        for (double p : v.pickups)
            if (p > 0.0)
                pickup += std::sin (k * pi * p);
        const double amplitude = std::sin (k * pi * v.pluck) * pickup / k;
        const double tau = 1.0 / (1.0 / 1.5 + 4.3e-6 * fk * fk);
        // Released from rest: the velocity starts at zero, as a sine.
        const auto step = std::polar (std::exp (-1.0 / (tau * rate)), 2.0 * pi * fk / rate);
        std::complex<double> z = amplitude;
        for (size_t i = 0; i < n; ++i)
        {
            y[i] += z.imag();
            z *= step;
        }
    }
    double peak = 0.0;
    for (double s : y)
        peak = std::max (peak, std::fabs (s));
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (0.5 * y[i] / peak);
    return x;
}

struct OpenString
{
    const char* name; // as the tuner shows it
    double hz;
};

// The open strings of four-, five- and six-string basses in standard tuning.
const OpenString openStrings[] = {
    { "B", 30.867706 }, { "E", 41.203445 }, { "A", 55.0 },
    { "D", 73.41619 }, { "G", 97.998856 }, { "C", 130.81279 },
};

const int bassRates[] = { 44100, 48000, 96000 };
const int bassBlocks[] = { 64, 512 };
} // namespace

// ---------------------------------------------------------------------------
// The note table

TEST (TunerNoteTable, IsEqualTemperedFromB0ToF5)
{
    for (int i = 0; i < 55; ++i)
    {
        SCOPED_TRACE (testing::Message() << "entry " << i);
        const double note = 440.0 * std::pow (2.0, (i - 46) / 12.0);
        EXPECT_FLOAT_EQ (noteFrequency[i], (float) note);
        EXPECT_FLOAT_EQ (upperBound[i], (float) (note * std::pow (2.0, 1.0 / 24.0)));
        EXPECT_FLOAT_EQ (lowerBound[i], (float) (note / std::pow (2.0, 1.0 / 24.0)));
        if (i + 1 < 55)
        {
            EXPECT_EQ (lowerBound[i + 1], upperBound[i]) << "neighbouring ranges must share their edge";
        }
    }
    EXPECT_EQ (noteFrequency[0], 30.867706f);
    EXPECT_EQ (noteFrequency[46], 440.0f);
    EXPECT_EQ (noteFrequency[54], 698.4565f);
}

TEST (TunerNoteTable, NamesCycleFromBWithoutOctave)
{
    const char* cycle[] = { "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb" };
    for (int i = 0; i < 55; ++i)
    {
        EXPECT_STREQ (noteName[i], cycle[i % 12]) << "entry " << i;
        EXPECT_STREQ (Tuner::noteName (i), cycle[i % 12]) << "entry " << i;
    }
    for (int i : { -1, -2, 55, 1000 })
        EXPECT_STREQ (Tuner::noteName (i), "") << "index " << i;
}

TEST (TunerNoteTable, TunerStartsWithTheShippedTableAndNoReading)
{
    auto t = makeTuner();
    for (int i = 0; i < 55; ++i)
    {
        EXPECT_EQ (t->noteFrequency[i], noteFrequency[i]);
        EXPECT_EQ (t->upperBound[i], upperBound[i]);
        EXPECT_EQ (t->lowerBound[i], lowerBound[i]);
    }
    EXPECT_EQ (t->noteIndex, -1);
    EXPECT_STREQ (Tuner::noteName (t->noteIndex), "");
    EXPECT_EQ (t->frequency, 0.0f);
    EXPECT_EQ (t->deviation, 0.0f);
    EXPECT_EQ (t->fftSize, 8192);
    EXPECT_EQ (t->windowLength, 512);
}

// ---------------------------------------------------------------------------
// Note matching

TEST (TunerNoteMatch, FindsTheNoteAndItsLinearDeviation)
{
    constexpr int unchanged = -2;
    struct Case
    {
        float hz;
        int index;       // unchanged: note and deviation keep their values
        float deviation;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 445.0f, 46, 19.3904f },      // (445 - 440) / (452.89 - 440) * 50
        { 440.0f, 46, 0.0f },
        { 436.0f, 46, -15.9669f },     // (436 - 440) / (440 - 427.47) * 50
        { 41.2f, 5, -0.146834f },      // low E, a little flat
        { 30.867706f, 0, 0.0f },       // B0, the first entry
        { 698.4565f, 54, 0.0f },       // F5, the last
        { 222.5f, 34, 19.3904f },      // an octave below 445 Hz: the same deviation
        { std::nextafter (427.47406f, 1000.0f), 46, -49.9999f },
        { std::nextafter (452.89297f, 0.0f), 46, 49.9999f },
        { 452.89297f, unchanged, 0.0f },   // exactly on the edge between A and Bb
        { 29.988962f, unchanged, 0.0f },   // the lower edge of B0
        { 20.0f, unchanged, 0.0f },
        { 718.9228f, unchanged, 0.0f },    // the upper edge of F5
        { 1000.0f, unchanged, 0.0f },
        { 0.0f, unchanged, 0.0f },
        { nan, unchanged, 0.0f },
    };
    auto t = makeTuner();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz");
        t->noteIndex = 7;
        t->deviation = 12.5f;
        t->matchNote (c.hz);
        if (c.index == unchanged)
        {
            EXPECT_EQ (t->noteIndex, 7);
            EXPECT_EQ (t->deviation, 12.5f);
        }
        else
        {
            EXPECT_EQ (t->noteIndex, c.index);
            EXPECT_NEAR (t->deviation, c.deviation, 2e-4);
        }
    }
}

// ---------------------------------------------------------------------------
// Whole analysis on steady tones

TEST (TunerSteadyTone, SettlesOnTheNoteWithItsDeviation)
{
    // The history always spans 512 samples at a sixteenth of the host rate:
    // 186 ms at 44.1 kHz but 43 ms at 192 kHz, under two periods of low E,
    // where the tone's mirror image at the negative frequency pulls the peak
    // a little. Hence the looser tolerance at the high rates.
    struct Case
    {
        double hz;
        int rate;
        int block;
        const char* note;
        float deviation;
        float tolerance;
    };
    const Case cases[] = {
        { 41.2, 44100, 512, "E", -0.147f, 0.5f },   // low E, as a bassist tunes it
        { 41.2, 48000, 128, "E", -0.147f, 0.5f },
        { 41.2, 96000, 64, "E", -0.147f, 1.5f },
        { 41.2, 192000, 1000, "E", -0.147f, 1.5f },
        { 222.5, 44100, 256, "A", 19.39f, 0.5f },   // 445 Hz an octave down
        { 222.5, 88200, 333, "A", 19.39f, 1.5f },
        { 110.0, 176400, 4096, "A", 0.0f, 1.5f },
        { 30.867706, 48000, 97, "B", 0.0f, 0.5f },  // the lowest string of a five-string
        { 55.961383, 48000, 512, "A", 29.83f, 0.5f }, // 30 cents sharp: linear in Hz, near cents
        { 349.22824, 44100, 512, "F", 0.0f, 0.5f }, // the highest note below the limit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate << " Hz in blocks of " << c.block);
        auto t = makeTuner();
        feed (*t, sine (c.hz, c.rate, 3.0), c.block, c.rate);
        EXPECT_EQ (noteOf (*t), c.note);
        EXPECT_NEAR (t->deviation, c.deviation, c.tolerance);
    }
}

// The reported frequency comes from the vertex of the parabola, not from a
// bin: bins lie a third of a hertz apart (at 44.1 kHz), the refined
// frequency within an eighth of that.
TEST (TunerSteadyTone, RefinesTheFrequencyBetweenBins)
{
    for (double hz : { 41.2, 41.3, 41.4, 41.5, 97.9, 98.1, 255.55 })
    {
        auto t = makeTuner();
        feed (*t, sine (hz, 44100, 3.0), 512, 44100);
        EXPECT_NEAR (t->frequency, hz, 0.04) << hz << " Hz";
    }
}

TEST (TunerSteadyTone, ToneAbove360HzIsNeverReported)
{
    // G4, A4, C5 and F5: entries 44, 46, 49 and 54 of the note table.
    const double tones[] = { 391.99542, 440.0, 523.25116, 698.4565 };
    for (int rate : { 44100, 96000 })
        for (const auto& tone : tones)
            for (bool afterANote : { false, true })
            {
                SCOPED_TRACE (testing::Message() << tone << " Hz at " << rate << (afterANote ? " after a note" : ""));
                auto t = makeTuner();
                if (afterANote)
                {
                    feed (*t, sine (110.0, rate, 1.0), 256, rate);
                    ASSERT_EQ (noteOf (*t), "A");
                }
                // Leakage from the tone may put a peak just below the limit,
                // but nothing at or above it: no note above F4, whose range
                // ends at 359.46 Hz.
                feed (*t, sine (tone, rate, 3.0), 256, rate, [&] (size_t) {
                    ASSERT_LT (t->frequency, 360.0f);
                    ASSERT_LT (t->noteIndex, 43);
                });
            }
}

// A peak in the lowest bins (DC, or anything under about 0.7 Hz) has no
// neighbour below it and changes nothing; a frequency below B0's range is
// reported as a frequency but matches no note.
TEST (TunerSteadyTone, ReadingsOutsideTheTableLeaveTheNote)
{
    {
        auto t = makeTuner();
        feed (*t, std::vector<float> (48000, 0.5f), 512, 48000);
        EXPECT_EQ (t->frequency, 0.0f);
        EXPECT_EQ (t->noteIndex, -1);
    }
    {
        auto t = makeTuner();
        feed (*t, sine (20.0, 48000, 3.0), 512, 48000);
        EXPECT_NEAR (t->frequency, 20.0f, 0.1f);
        EXPECT_EQ (t->noteIndex, -1);
        EXPECT_EQ (t->deviation, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Silence

TEST (TunerSilence, ReportsNothingFromTheStart)
{
    for (int rate : { 44100, 48000, 88200, 96000, 176400, 192000 })
    {
        auto t = makeTuner();
        feed (*t, std::vector<float> ((size_t) rate, 0.0f), 256, rate);
        EXPECT_EQ (t->noteIndex, -1) << rate;
        EXPECT_EQ (t->frequency, 0.0f) << rate;
        EXPECT_EQ (t->deviation, 0.0f) << rate;
    }
}

TEST (TunerSilence, KeepsTheLastNoteWhileTheSpectrumDecays)
{
    struct Case
    {
        int rate;
        int block;
    };
    for (const auto& c : { Case { 44100, 512 }, Case { 48000, 64 }, Case { 96000, 256 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz in blocks of " << c.block);
        auto t = makeTuner();
        feed (*t, sine (41.2, c.rate, 2.0), c.block, c.rate);
        ASSERT_EQ (noteOf (*t), "E");
        const float deviation = t->deviation;
        const float frequency = t->frequency;
        // Ten seconds of silence: while the history empties (186 ms at
        // 44.1 kHz) the cut-off tone moves the peak by a few hundredths of a
        // hertz; after that the smoothed spectrum only shrinks as a whole.
        feed (*t, std::vector<float> ((size_t) c.rate * 10, 0.0f), c.block, c.rate, [&] (size_t) {
            ASSERT_EQ (noteOf (*t), "E");
        });
        EXPECT_NEAR (t->deviation, deviation, 1.0f);
        EXPECT_NEAR (t->frequency, frequency, 0.03f);
    }
}

// ---------------------------------------------------------------------------
// Blocks

// The smoothing works per hop of 32 decimated samples (512 host samples),
// whatever the block length: once a steady tone has filled the smoothed
// spectrum, an equally loud new one outgrows it after about
// ln 0.5 / ln 0.99 = 69 hops (plus the 16 hops the 512-sample history takes
// to fill with the new tone).
TEST (TunerBlocks, SmoothingTakesTheSameNumberOfHopsAtAnyBlockLength)
{
    struct Case
    {
        int rate;
        int block;
    };
    const Case cases[] = { { 44100, 1 }, { 44100, 1024 }, { 44100, 4096 }, { 48000, 32 }, { 48000, 2048 },
                           { 96000, 8192 }, { 192000, 8192 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz in blocks of " << c.block);
        auto t = makeTuner();
        feed (*t, sine (110.0, c.rate, 1000.0 * 512 / 44100), c.block, c.rate);
        ASSERT_EQ (noteOf (*t), "A");
        long switchedAt = -1;
        feed (*t, sine (146.83238, c.rate, 300.0 * 512 / 44100), c.block, c.rate, [&] (size_t samples) {
            if (switchedAt < 0 && noteOf (*t) == "D")
                switchedAt = (long) samples;
        });
        EXPECT_GE (switchedAt, 66L * 512);
        EXPECT_LE (switchedAt, (69L + 16 + 1) * 512 + c.block);
    }
}

// Readings taken at the same samples are the same however the stream is cut.
TEST (TunerBlocks, ReadingsDoNotDependOnHowTheStreamIsCut)
{
    const int rate = 48000;
    std::vector<float> x = sine (55.0, rate, 1.0);
    const auto d = sine (73.42, rate, 1.5, 0.3);
    x.insert (x.end(), d.begin(), d.end());
    const int readEvery = 4800;
    struct Reading
    {
        float frequency;
        int note;
        float deviation;
        bool operator== (const Reading& o) const { return frequency == o.frequency && note == o.note && deviation == o.deviation; }
    };
    auto run = [&] (const std::function<int()>& next) {
        auto t = makeTuner();
        std::vector<Reading> readings;
        for (int i = 0; i < (int) x.size();)
        {
            const int untilReading = readEvery - i % readEvery;
            const int n = std::min ({ next(), untilReading, (int) x.size() - i });
            t->Apply (x.data() + i, n, rate);
            i += n;
            if (i % readEvery == 0)
            {
                t->analyse();
                readings.push_back ({ t->frequency, t->noteIndex, t->deviation });
            }
        }
        return readings;
    };
    std::mt19937 rng (9);
    std::uniform_int_distribution<int> length (1, Tuner::maxBlock);
    const auto reference = run ([] { return 512; });
    ASSERT_EQ (reference.size(), x.size() / readEvery);
    EXPECT_STREQ (Tuner::noteName (reference.back().note), "D");
    for (int block : { 1, 32, 511, 4096 })
        EXPECT_TRUE (run ([block] { return block; }) == reference) << "blocks of " << block;
    EXPECT_TRUE (run ([&] { return length (rng); }) == reference) << "random blocks";
}

// Input is decimated in runs on a fixed grid: a hop is whole once its last
// input sample has arrived, however the host cut the stream; samples still
// gathered when the rate changes are decimated at the rate they came at.
TEST (TunerBlocks, EachHopIsWholeOnceItsLastInputSampleHasArrived)
{
    const int rate = 48000;
    const int hopInput = Tuner::hop * Tuner::decimation;
    const auto x = sine (55.0, rate, 1.0);
    for (int block : { 1, 7, 32, 511, 4096 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << block);
        auto t = makeTuner();
        int hops = 0;
        for (int h = 1; h <= 5; ++h)
        {
            const int from = (h - 1) * hopInput, to = h * hopInput - 1;
            for (int i = from; i < to; i += block)
                t->Apply (x.data() + i, std::min (block, to - i), rate);
            hops += t->analyse();
            EXPECT_EQ (hops, h - 1) << "one sample short of hop " << h;
            t->Apply (x.data() + to, 1, rate);
            hops += t->analyse();
            EXPECT_EQ (hops, h) << "with the last sample of hop " << h;
        }
    }

    auto t = makeTuner();
    t->Apply (x.data(), 300, rate);
    EXPECT_EQ (t->written.load(), 0u);
    t->Apply (x.data(), 1, 44100);
    EXPECT_GE (t->written.load(), 300u / Tuner::decimation) << "the samples at 48 kHz went on at the change";
    EXPECT_EQ (t->decimatedRate.load(), 48000 / Tuner::decimation);
}

// The decimators continue their grid of picks across blocks, so the
// history, what the FFT sees, is the same however the stream is cut.
TEST (TunerBlocks, HistoryDoesNotDependOnHowTheStreamIsCut)
{
    const int rate = 48000;
    const int length = 3 * 8192;
    std::vector<float> x (length);
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    for (int i = 0; i < length; ++i)
        x[i] = 0.4f * (float) std::sin (2.0 * pi * 73.4 * i / rate) + noise (rng);

    const std::vector<std::vector<int>> patterns = {
        { 16 }, { 8192 }, { 1 }, { 7, 100, 3, 512, 33, 4097 }, { 15, 17 },
    };
    std::vector<float> reference;
    for (const auto& pattern : patterns)
    {
        auto t = makeTuner();
        size_t p = 0;
        for (int i = 0; i < length;)
        {
            const int n = std::min (pattern[p++ % pattern.size()], length - i);
            t->Apply (x.data() + i, n, rate);
            i += n;
        }
        t->analyse();
        std::vector<float> history (t->history, t->history + 512);
        if (reference.empty())
        {
            reference = history;
            continue;
        }
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (history[i], reference[i]) << "pattern starting " << pattern[0] << ", sample " << i;
    }
}

TEST (TunerBlocks, UnusableCallsChangeNothing)
{
    auto t = makeTuner();
    feed (*t, sine (98.0, 48000, 0.5), 512, 48000);
    const auto x = sine (55.0, 48000, 1.0);
    struct Case
    {
        const float* samples;
        int n;
        int rate;
    };
    const Case cases[] = {
        { x.data(), 0, 48000 }, { x.data(), -5, 48000 }, { x.data(), 8193, 48000 },
        { nullptr, 512, 48000 }, { x.data(), 512, 0 }, { x.data(), 512, 15 }, { x.data(), 512, -48000 },
    };
    std::vector<unsigned char> before (sizeof (Tuner));
    std::memcpy (before.data(), (const void*) t.get(), sizeof (Tuner));
    for (const auto& c : cases)
    {
        t->Apply (c.samples, c.n, c.rate);
        EXPECT_EQ (std::memcmp (before.data(), (const void*) t.get(), sizeof (Tuner)), 0)
            << "n = " << c.n << ", rate = " << c.rate;
    }
    // A full-length block is accepted.
    t->Apply (x.data(), 8192, 48000);
    EXPECT_NE (std::memcmp (before.data(), (const void*) t.get(), sizeof (Tuner)), 0);
}

// ---------------------------------------------------------------------------
// Real bass notes

// A bassist tunes each open string with the neck pickup, plucking over it or
// over the 12th fret. From a tuner that has heard nothing, each string is
// named right within the first second and stays right from half a second
// on. The harmonic column records which partial the strongest-bin rule
// picks: over the pickup the second partial is the strongest (the octave,
// which the octave-free note names hide); over the 12th fret the even
// partials cancel and the fundamental wins. In both voicings the winner leads
// the runner-up by 2 dB or more in the smoothed spectrum, so the readings do
// not hang on details of the string model.
TEST (TunerRealBass, EveryOpenStringIsNamedWithinOneSecond)
{
    struct Case
    {
        const Voicing* voicing;
        int harmonic;
    };
    for (const auto& c : { Case { &neckPickup, 2 }, Case { &twelfthFret, 1 } })
        for (const auto& s : openStrings)
            for (int rate : bassRates)
            {
                const auto note = pluck (s.hz, rate, 1.0, *c.voicing);
                for (int block : bassBlocks)
                {
                    SCOPED_TRACE (testing::Message() << s.name << " (" << s.hz << " Hz), " << c.voicing->name
                                                     << ", " << rate << " Hz in blocks of " << block);
                    auto t = makeTuner();
                    feed (*t, note, block, rate, [&] (size_t done) {
                        if (done >= note.size() / 2)
                        {
                            ASSERT_EQ (noteOf (*t), s.name) << "at " << (double) done / rate << " s";
                        }
                    });
                    EXPECT_EQ (noteOf (*t), s.name);
                    EXPECT_NEAR (t->frequency, partial (s.hz, c.harmonic), 0.01 * s.hz);
                    EXPECT_NEAR (t->deviation, 0.0f, 5.0f);
                }
            }
}

// Fingers close to the bridge with both pickups on make the third partial
// (a twelfth above the string) about a decibel stronger than the second, and
// the strongest-bin rule then names the fifth of the string: "F#" for B0, "B"
// for E1 and so on. C3 escapes because its third partial (392 Hz) lies above
// the search. G2 is on the edge: its second and third partials are within
// half a decibel, and which one wins at one second depends on the block
// length, through the smoothing's time constant. These are the method's
// readings, recorded so that a change to them is noticed.
TEST (TunerRealBass, StrongThirdPartialIsNamedInsteadNearTheBridge)
{
    struct Reading
    {
        int harmonic; // 0: no further reading
        const char* shown;
    };
    struct Case
    {
        const OpenString* string;
        Reading readings[2]; // what the tuner may show at one second
    };
    const Case cases[] = {
        { &openStrings[0], { { 3, "F#" }, { 0, "" } } },
        { &openStrings[1], { { 3, "B" }, { 0, "" } } },
        { &openStrings[2], { { 3, "E" }, { 0, "" } } },
        { &openStrings[3], { { 3, "A" }, { 0, "" } } },
        { &openStrings[4], { { 3, "D" }, { 2, "G" } } },
        { &openStrings[5], { { 2, "C" }, { 0, "" } } },
    };
    for (const auto& c : cases)
        for (int rate : bassRates)
        {
            const auto note = pluck (c.string->hz, rate, 1.0, bothPickups);
            for (int block : bassBlocks)
            {
                SCOPED_TRACE (testing::Message() << c.string->name << " (" << c.string->hz << " Hz), "
                                                 << bothPickups.name << ", " << rate << " Hz in blocks of " << block);
                auto t = makeTuner();
                feed (*t, note, block, rate);
                const Reading* seen = nullptr;
                for (const auto& r : c.readings)
                    if (r.harmonic > 0 && std::fabs (t->frequency - partial (c.string->hz, r.harmonic)) < 0.01 * c.string->hz)
                        seen = &r;
                ASSERT_NE (seen, nullptr) << "read " << t->frequency << " Hz";
                EXPECT_EQ (noteOf (*t), seen->shown);
            }
        }
}
