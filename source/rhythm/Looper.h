#pragma once

#include "DrumSamples.h"
#include "LoopBufferWorker.h"

#include <cstddef>

// Records a number of beats of the signal on the groove player's beat grid and
// loops them under the live signal. Switching record on starts a take: four
// clicked count-in beats, then R recorded beats, then the recording repeats
// every R beats until record is switched off, which discards it.
//
// The memory for a take is prepared by the worker thread while the count-in
// plays; the audio thread only picks it up. A take whose memory has not
// arrived when recording should begin records nothing.
class Looper
{
public:
    explicit Looper (LoopBufferWorker& memoryWorker) : worker (memoryWorker) {}
    ~Looper();

    Looper (const Looper&) = delete;
    Looper& operator= (const Looper&) = delete;

    // Whether a take exists (between record on and record off): the transport
    // counts this as "a loop buffer is present".
    bool hasTake() const { return takeActive; }

    // First block with record on: starts a take of R beats of beatLength
    // seconds. When `waitForMemory` is set (offline rendering) it waits here
    // for the worker instead of letting the take fail.
    void startTake (int recordBeats, double beatLength, bool waitForMemory);

    // First block with record off while a take exists: hands the memory back.
    void discardTake();

    // Every block with record off: nothing clicks, records or plays back.
    void clearFlags() { recording = playingBack = clicking = false; }

    // Start of every block: picks up memory the worker delivered.
    void collectDelivery();

    // At every sample where the beat grid begins a new beat.
    void beatStep (bool recordOn);

    // At every sample after the beat step: the click, the loop playback and
    // the recording, on the sample x.
    void sampleStep (float& x, float playerVolume, const DrumSamples& samples)
    {
        if (clicking && clickPosition < DrumSamples::bipLength)
        {
            if (samples.bip != nullptr)
                x = (float) ((double) x + (double) samples.bip[clickPosition] * (0.14 * (double) playerVolume + 0.14));
            ++clickPosition;
        }
        if (playingBack && readPosition < buffer->length)
            x += buffer->samples[readPosition++];
        if (recording && writePosition < buffer->length)
            buffer->samples[writePosition++] = x;
    }

    // Loop memory for R beats of beatLength seconds: R beats at 48 kHz with
    // 20 % to spare, so the beats fit at either working rate.
    static std::size_t bufferSamplesFor (int recordBeats, double beatLength);

    // For tests and diagnostics.
    bool isRecording() const { return recording; }
    bool isPlayingBack() const { return playingBack; }
    bool isClicking() const { return clicking; }
    bool hasMemory() const { return buffer != nullptr; }
    int beatCounter() const { return counter; }

private:
    LoopBufferWorker& worker;

    bool takeActive = false;
    int takeBeats = 0;                 // R of the running take
    LoopBuffer* buffer = nullptr;      // owned while a take records or loops
    std::uint32_t awaitedSerial = 0;   // the delivery this take waits for, 0 = none

    std::size_t writePosition = 0, readPosition = 0;
    int counter = 0;
    bool recording = false, playingBack = false, clicking = false;
    int clickPosition = 0;
};
