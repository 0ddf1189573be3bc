#include "RhythmPlayer.h"

#include "Grooves.h"

#include <algorithm>

namespace
{
// How far, in beats, the host's position may lie from the grid's own
// reckoning and still count as the same run of the transport.
constexpr double continuityWindow = 0.125;

bool usableTempo (double bpm)
{
    return bpm >= RhythmPlayer::slowestTempo && bpm <= RhythmPlayer::fastestTempo;
}

// Quarter notes per bar of the host's time signature; 4/4 where it gives none
// that makes sense.
double quartersPerBar (const RhythmPlayer::HostTime& host)
{
    if (host.numerator < 1 || host.numerator > 64 || host.denominator < 1 || host.denominator > 64)
        return 4.0;
    return 4.0 * (double) host.numerator / (double) host.denominator;
}
} // namespace

void RhythmPlayer::reset()
{
    looper.discardTake();
    latchedTempo = 0.0;
    latchedRate = latchedStyle = latchedRecordBeats = 0;
    styleLatched = false;
    now = 0;
    anchorBeat = 0.0;
    anchorSample = 0;
    samplesPerBeat = 48000.0;
    pendingSamplesPerBeat = 0.0;
    beatCount = 0;
    nextBeatAt = 0;
    lockedToHost = false;
    hostWasPlaying = false;
    groove = nullptr;
    hitCount = 0;
    grooveLength = 2;
    grooveOrigin = cycleStart = 0.0;
    followedTempo = 0.0;
    nextHit = -1;
    nextHitAt = 0;
    playing = false;
    std::fill (drumBuffer, drumBuffer + drumBufferLength, 0.0f);
    drumHead = 0;
}

void RhythmPlayer::latchTempoAndRate (const Controls& controls, double tempo, int sampleRate)
{
    const bool firstBlock = latchedRate == 0;
    // While recording, tempo, rate and loop length wait until record is off,
    // so recorded and played-back beats keep one length.
    if (firstBlock || (! controls.record && (tempo != latchedTempo || sampleRate != latchedRate)))
    {
        const double newSamplesPerBeat = 60.0 * (double) sampleRate / tempo;
        if (firstBlock || ! playing)
        {
            // No grid is running: the next start takes it as it is.
            samplesPerBeat = newSamplesPerBeat;
            pendingSamplesPerBeat = 0.0;
        }
        else if (sampleRate != latchedRate)
        {
            // Samples change length: the grid goes on from the beat position
            // it has reached, counted in the new samples from here.
            anchorBeat = beatAt (now);
            anchorSample = now;
            samplesPerBeat = newSamplesPerBeat;
            pendingSamplesPerBeat = 0.0;
            nextBeatAt = std::max (now, sampleAt ((double) (beatCount + 1)));
            if (nextHit >= 0)
                scheduleHit (now);
        }
        else
        {
            // The beat under way keeps its length; the new tempo starts with the next.
            pendingSamplesPerBeat = newSamplesPerBeat;
        }
        latchedTempo = tempo;
        latchedRate = sampleRate;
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
    now = 0;
    anchorBeat = 0.0;
    anchorSample = 0;
    if (pendingSamplesPerBeat > 0.0)
        samplesPerBeat = pendingSamplesPerBeat;
    pendingSamplesPerBeat = 0.0;
    // Beat 0 begins on the first sample.
    beatCount = -1;
    nextBeatAt = 0;
    grooveOrigin = 0.0;
    lockedToHost = false;
}

bool RhythmPlayer::transportPlay (const Controls& controls)
{
    // The host's transport starting or stopping switches the drums as the
    // play switch would; in between the switch is the bassist's.
    const bool watching = controls.followHost && controls.host.transportKnown;
    const bool hostPlaying = watching && controls.host.playing;
    bool play = controls.play;
    if (watching && hostPlaying != hostWasPlaying)
        play = hostPlaying;
    hostWasPlaying = hostPlaying;
    return play;
}

void RhythmPlayer::followHostPosition (const HostTime& host)
{
    const double newSamplesPerBeat = 60.0 * (double) latchedRate / host.bpm;
    // On the host's grid already, a position near where this grid has got to
    // is the same clock read by the host (a tempo ramp inside the last block
    // moves it by a few samples): carry on, so no beat or hit sounds twice.
    // Anything else (a start, a jump of the host's loop or locator) places
    // the grid anew.
    const bool continuous = lockedToHost && std::abs (host.ppq - beatAt (now)) < continuityWindow;

    const double qpb = quartersPerBar (host);
    const double cycle = cycleBeats();
    double origin = 0.0;   // without a bar start, the song's start is a bar start
    if (host.barKnown && std::isfinite (host.barStart))
    {
        // The bar's number from the start of the song, in this time signature.
        const double barIndex = std::round (host.barStart / qpb);
        origin = host.barStart - std::fmod (barIndex * qpb, cycle);
    }

    anchorBeat = host.ppq;
    anchorSample = now;
    samplesPerBeat = newSamplesPerBeat;
    pendingSamplesPerBeat = 0.0;
    lockedToHost = true;

    if (! continuous)
    {
        // The next beat is the first whole quarter note at or after this sample.
        beatCount = (long long) std::ceil (host.ppq - 0.5 / samplesPerBeat) - 1;
        nextHit = -1;
    }
    nextBeatAt = std::max (now, sampleAt ((double) (beatCount + 1)));
    if (std::abs (std::remainder (origin - grooveOrigin, cycle)) > 1.0e-9)
        nextHit = -1;
    grooveOrigin = origin;
    if (nextHit >= 0)
        scheduleHit (now);
}

void RhythmPlayer::findNextHit()
{
    // The first hit whose sample is this one or later, from the cycle the
    // current sample lies in (or the next cycle's first).
    const double cycle = cycleBeats();
    const double position = beatAt (now) - 0.5 / samplesPerBeat;
    cycleStart = grooveOrigin + std::floor ((position - grooveOrigin) / cycle) * cycle;
    nextHit = 0;
    while (nextHit < hitCount && hitSample (nextHit) < now)
        ++nextHit;
    if (nextHit == hitCount)
    {
        nextHit = 0;
        cycleStart += cycle;
    }
    scheduleHit (now);
}

long long RhythmPlayer::hitSample (int index) const
{
    return sampleAt (cycleStart + 2.0 * (double) groove[index * grooveFieldsPerHit + 2]);
}

void RhythmPlayer::scheduleHit (long long notBefore)
{
    nextHitAt = std::max (notBefore, hitSample (nextHit));
}

void RhythmPlayer::beginBeat()
{
    beatCount += 1;
    if (pendingSamplesPerBeat > 0.0)
    {
        anchorBeat = (double) beatCount;
        anchorSample = now;
        samplesPerBeat = pendingSamplesPerBeat;
        pendingSamplesPerBeat = 0.0;
        if (nextHit >= 0)
            scheduleHit (now);
    }
    nextBeatAt = std::max (now + 1, sampleAt ((double) (beatCount + 1)));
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

    const HostTime& host = controls.host;
    const bool hostTempo = controls.followHost && host.tempoKnown && usableTempo (host.bpm);
    followedTempo = hostTempo ? host.bpm : 0.0;
    double tempo = hostTempo ? host.bpm : controls.tempo;
    if (! usableTempo (tempo))
        tempo = std::clamp (std::isfinite (tempo) ? tempo : 60.0, slowestTempo, fastestTempo);
    const bool onHostGrid = hostTempo && host.transportKnown && host.playing && host.positionKnown
                         && std::isfinite (host.ppq) && std::abs (host.ppq) < 1.0e12;

    latchTempoAndRate (controls, tempo, frame.sampleRate);
    latchStyle (controls.style);
    looper.collectDelivery();
    const bool play = transportPlay (controls);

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
        else if (play)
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
            looper.startTake (latchedRecordBeats, 60.0 / latchedTempo, nonRealtime);
            if (! playing)
            {
                // Record switched on while stopped: the first sample of this
                // block begins a beat and the count-in starts at once (on the
                // host's grid, at its next beat).
                startFreshGrid();
                freshStart = true;
                drums = perSample = true;
            }
        }
        if (! freshStart)
        {
            if (play)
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

    if (perSample && onHostGrid)
        followHostPosition (host);
    else
        lockedToHost = false;

    if (perSample)
    {
        if (drums && hitCount > 0 && nextHit == -1)
            findNextHit();
        float* x = frame.data;
        for (int i = 0; i < n; ++i, ++now)
        {
            if (now >= nextBeatAt)
            {
                beginBeat();
                looper.beatStep (controls.record);
            }

            looper.sampleStep (x[i], controls.volume, samples);

            if (drums && hitCount > 0)
            {
                if (now >= nextHitAt)
                {
                    fireHit (nextHit, i, controls.volume);
                    if (++nextHit == hitCount)
                    {
                        nextHit = 0;
                        cycleStart += cycleBeats();
                    }
                    // One hit per sample: hits that share a time follow on
                    // the next samples.
                    scheduleHit (now + 1);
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
