#include "RhythmPlayer.h"

#include "Grooves.h"

#include <algorithm>

void RhythmPlayer::reset()
{
    looper.discardTake();
    latchedTempo = latchedRate = latchedStyle = latchedRecordBeats = 0;
    styleLatched = false;
    samplePeriod = 0.0f;
    beatLength = 1.0f;
    beatPhase = 0.0f;
    beatCount = 0;
    beatDue = false;
    groove = nullptr;
    hitCount = 0;
    grooveLength = 2;
    nextHit = -1;
    playing = false;
    std::fill (drumBuffer, drumBuffer + drumBufferLength, 0.0f);
    drumHead = 0;
}

void RhythmPlayer::latchTempoAndRate (const Controls& controls, int sampleRate)
{
    const bool firstBlock = latchedTempo == 0;
    const int tempo = std::max (1, controls.tempo);
    // While recording, tempo, rate and loop length wait until record is off,
    // so recorded and played-back beats keep one length.
    if (firstBlock || (! controls.record && (tempo != latchedTempo || sampleRate != latchedRate)))
    {
        samplePeriod = 1.0f / (float) sampleRate;
        beatLength = 60.0f / (float) tempo;
        latchedTempo = tempo;
        latchedRate = sampleRate;
        nextHit = -1;
    }
    if (! controls.record || firstBlock)
        latchedRecordBeats = std::max (1, controls.recordBeats);
}

void RhythmPlayer::latchStyle (int style)
{
    if (styleLatched && style == latchedStyle)
        return;
    const int entry = (style >= 1 && style <= grooveStyleCount) ? style - 1 : 4;
    groove = grooveEvents[entry];
    hitCount = grooveEventCounts[entry];
    grooveLength = grooveLengths[entry];
    latchedStyle = style;
    styleLatched = true;
    nextHit = -1;
}

void RhythmPlayer::startFreshGrid()
{
    playing = true;
    nextHit = -1;
    beatPhase = beatLength - samplePeriod;
    beatCount = -1;
    // The phase above reaches the beat length on the next sample; the flag
    // makes sure of it where float rounding would leave it a hair short.
    beatDue = true;
}

void RhythmPlayer::findNextHit (float position)
{
    // One past the last hit (in table order) that starts before the position.
    int found = 0;
    for (int h = 0; h < hitCount; ++h)
        if (groove[h * grooveFieldsPerHit + 2] * beatLength * 2.0f < position)
            found = h + 1;
    nextHit = found;
}

void RhythmPlayer::fireHit (int index, int at, float volume)
{
    const float* hit = groove + index * grooveFieldsPerHit;
    const int note = (int) hit[0];
    if (note < 1 || note > conversionTableSize)
        return;
    const int slot = conversionTable[note - 1];
    if (slot < 0)
        return;
    const float* bank = samples.bankFor (hit[1]);
    if (bank == nullptr)
        return;

    const double gain = (double) hit[1] * 0.007 * (double) volume;
    const float* source = bank + (std::size_t) DrumSamples::slotLength * (std::size_t) slot;
    // From the firing sample to the end of the ring, then the rest from its
    // start (the elements already played this round).
    const int start = (drumHead + at) % drumBufferLength;
    const int first = drumBufferLength - start;
    mixSlot (drumBuffer + start, source, first, gain);
    mixSlot (drumBuffer, source + first, DrumSamples::slotLength - first, gain);
}

void RhythmPlayer::mixSlot (float* target, const float* slot, int count, double gain)
{
    for (int k = 0; k < count; ++k)
        target[k] = (float) ((double) target[k] + (double) slot[k] * gain);
}

bool RhythmPlayer::process (Frame frame, const Controls& controls)
{
    const int n = frame.length;
    if (n <= 0 || n > maxBlock || frame.sampleRate <= 0 || frame.data == nullptr)
        return playing;

    latchTempoAndRate (controls, frame.sampleRate);
    latchStyle (controls.style);
    looper.collectDelivery();

    // Transport: whether the player runs, whether the drums sound and whether
    // the per-sample loop runs at all.
    bool drums = false;
    bool perSample = false;
    if (! controls.record)
    {
        looper.clearFlags();
        if (looper.hasTake())
        {
            looper.discardTake();
            playing = false;
        }
        else if (controls.play)
        {
            if (! playing)
                startFreshGrid();
            drums = perSample = true;
        }
        else
        {
            playing = false;
        }
    }
    else
    {
        bool freshStart = false;
        if (! looper.hasTake())
        {
            looper.startTake (latchedRecordBeats, beatLength, nonRealtime);
            if (! playing)
            {
                // Record switched on while stopped: the first sample of this
                // block begins a beat and the count-in starts at once.
                startFreshGrid();
                freshStart = true;
                drums = perSample = true;
            }
        }
        if (! freshStart)
        {
            if (controls.play)
            {
                if (! playing)
                {
                    // Drums back on during a take: same grid, hits found again.
                    playing = true;
                    nextHit = -1;
                }
                drums = perSample = true;
            }
            else
            {
                // Play off while recording stops the drums only.
                playing = false;
                perSample = true;
            }
        }
    }

    if (perSample)
    {
        const int cycleBeats = 2 * grooveLength;
        const float hitWindow = 4.0f * samplePeriod;
        float* x = frame.data;
        for (int i = 0; i < n; ++i)
        {
            beatPhase += samplePeriod;
            if (beatPhase >= beatLength || beatDue)
            {
                beatDue = false;
                beatCount += 1;
                beatPhase -= beatLength;
                if (beatPhase < samplePeriod)
                    beatPhase = 0.0f;
                looper.beatStep (controls.record);
            }

            looper.sampleStep (x[i], controls.volume, samples);

            if (drums && hitCount > 0)
            {
                const float position = (float) (beatCount % cycleBeats) * beatLength + beatPhase;
                if (nextHit == -1)
                    findNextHit (position);
                nextHit %= hitCount;
                const float start = groove[nextHit * grooveFieldsPerHit + 2] * beatLength * 2.0f;
                if (start <= position && position - start < hitWindow)
                {
                    fireHit (nextHit, i, controls.volume);
                    nextHit += 1;
                }
                float& sounding = drumBuffer[(drumHead + i) % drumBufferLength];
                x[i] += sounding;
                sounding = 0.0f;
            }
        }
    }

    // The drum buffer moves on with the block only when the drums ran; while
    // they are stopped what is left in it waits for the next start.
    if (drums)
        drumHead = (drumHead + n) % drumBufferLength;

    return playing;
}
