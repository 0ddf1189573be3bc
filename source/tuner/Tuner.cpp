#include "Tuner.h"

#include "NoteTable.h"
#include "Rdft.h"

#include <algorithm>
#include <cstring>
#include <iterator>

Tuner::Tuner()
{
    firstDecimator.configure (4, true);
    secondDecimator.configure (4, true);
    std::fill (std::begin (run), std::end (run), 0.0f);
    for (auto& sample : ring)
        sample.store (0.0f, std::memory_order_relaxed);
    std::fill (std::begin (work), std::end (work), 0.0f);
    std::fill (std::begin (history), std::end (history), 0.0f);
    std::fill (std::begin (spectrum), std::end (spectrum), 0.0f);
    std::fill (std::begin (ip), std::end (ip), 0);
    std::fill (std::begin (w), std::end (w), 0.0f);

    // Builds the FFT tables here, so that no analysis has to.
    rdft (fftSize, 1, work, ip, w);

    std::copy (std::begin (::noteFrequency), std::end (::noteFrequency), noteFrequency);
    std::copy (std::begin (::upperBound), std::end (::upperBound), upperBound);
    std::copy (std::begin (::lowerBound), std::end (::lowerBound), lowerBound);
}

void Tuner::Apply (const float* samples, int n, int sampleRate)
{
    if (samples == nullptr || n < 1 || n > maxBlock || sampleRate / decimation < 1)
        return;

    if (runFilled > 0 && sampleRate != runRate)
        decimateRun();
    runRate = sampleRate;
    while (n > 0)
    {
        const int take = std::min (n, runLength - runFilled);
        std::copy (samples, samples + take, run + runFilled);
        runFilled += take;
        samples += take;
        n -= take;
        if (runFilled == runLength)
            decimateRun();
    }
}

void Tuner::decimateRun()
{
    Frame frame { run, runFilled, runRate };
    firstDecimator.Apply (&frame);
    secondDecimator.Apply (&frame);
    runFilled = 0;

    const auto start = written.load (std::memory_order_relaxed);
    for (int i = 0; i < frame.length; ++i)
        ring[(start + (std::uint64_t) i) % ringLength].store (frame.data[i], std::memory_order_relaxed);
    decimatedRate.store (runRate / decimation, std::memory_order_relaxed);
    written.store (start + (std::uint64_t) frame.length, std::memory_order_release);
}

int Tuner::analyse()
{
    const int rate = decimatedRate.load (std::memory_order_relaxed);
    int hops = 0;
    for (;;)
    {
        const auto end = written.load (std::memory_order_acquire);
        if (end - analysed > (std::uint64_t) ringLength / 2)
        {
            // Nobody read for a while: carry on from the newest samples, on
            // the same grid of hops, with the history they end.
            analysed = (end - (std::uint64_t) ringLength / 4) / hop * hop;
            for (int i = 0; i < windowLength; ++i)
            {
                const auto k = (std::int64_t) analysed - windowLength + i;
                history[i] = k < 0 ? 0.0f : ring[(std::uint64_t) k % ringLength].load (std::memory_order_relaxed);
            }
            continue;
        }
        if (analysed + hop > end || rate < 1)
            break;

        std::memmove (history, history + hop, sizeof (float) * (size_t) (windowLength - hop));
        for (int i = 0; i < hop; ++i)
            history[windowLength - hop + i] = ring[(analysed + (std::uint64_t) i) % ringLength].load (std::memory_order_relaxed);

        // Overtaken while copying (the feed wrote a whole ring meanwhile):
        // what was read may be newer samples; start again from the newest.
        if (written.load (std::memory_order_acquire) - analysed > (std::uint64_t) ringLength)
        {
            analysed = written.load (std::memory_order_acquire) - (std::uint64_t) ringLength;
            continue;
        }

        analysed += hop;
        analyseHop (rate);
        ++hops;
    }
    return hops;
}

void Tuner::analyseHop (int rate)
{
    // Bins up to the search limit; the packed FFT output holds power for at
    // most fftSize/2 of them (a limit reached only at rates far below 44.1 kHz).
    const int bins = std::min ((int) ((float) fftSize * (searchLimitHz / (float) rate)), fftSize / 2);

    // No window function: the zero padding only interpolates the spectrum of
    // the plain 512-sample segment.
    std::copy (history, history + windowLength, work);
    std::fill (work + windowLength, work + fftSize, 0.0f);
    rdft (fftSize, 1, work, ip, w);

    // Exponential smoothing per hop; bin 0 sums the DC and Nyquist terms,
    // which the packing keeps in work[0] and work[1].
    const float keep = smoothing;
    const float take = 1.0f - smoothing;
    float best = 0.0f;
    int index = 0;
    for (int k = 0; k < bins; ++k)
    {
        const float re = work[2 * k];
        const float im = work[2 * k + 1];
        const float power = re * re + im * im;
        spectrum[k] = keep * spectrum[k] + take * power;
        if (spectrum[k] > best) // the first of equal maxima wins
        {
            best = spectrum[k];
            index = k;
        }
    }

    // Vertex of the parabola through the peak bin and its neighbours. A peak
    // at the edges of the searched range has no usable neighbours and leaves
    // the frequency as it was. Below the first bin of equal maxima the
    // curvature A is negative; it can only fail to be where the powers are so
    // small that their differences vanish, and then nothing is learnt.
    if (index >= 2 && index < bins - 2)
    {
        const float y0 = spectrum[index - 1];
        const float y1 = spectrum[index];
        const float y2 = spectrum[index + 1];
        const float a = 0.5f * (y2 - y0) - (y1 - y0);
        const float b = (y1 - y0) - (float) (2 * index - 1) * a;
        if (a < 0.0f)
        {
            const float x = b / (-2.0f * a);
            frequency = (float) rate * (x / (float) fftSize);
        }
    }

    matchNote (frequency);
}

void Tuner::matchNote (float f)
{
    // The ranges share their edges and the comparisons are strict, so at
    // most one note matches, and a frequency exactly on an edge matches none.
    for (int i = 0; i < noteCount; ++i)
    {
        if (upperBound[i] > f && f > lowerBound[i])
        {
            noteIndex = i;
            const float note = noteFrequency[i];
            if (f < note)
                deviation = (f - note) / (note - lowerBound[i]) * 50.0f;
            else
                deviation = (f - note) / (upperBound[i] - note) * 50.0f;
        }
    }
}

const char* Tuner::noteName (int index)
{
    if (index < 0 || index >= noteCount)
        return "";
    return ::noteName[index];
}
