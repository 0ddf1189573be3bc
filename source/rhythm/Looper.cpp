/*
 * Steps a take through its beats: starting requests memory, each block keeps only the delivery
 * whose serial is awaited, and each beat sets the click, recording and playback flags from the
 * counter.
 */
#include "Looper.h"

Looper::~Looper()
{
    // The worker outlives the looper inside the player and frees what is
    // handed back when it stops.
    worker.retire (buffer);
}

std::size_t Looper::bufferSamplesFor (int recordBeats, double beatLength)
{
    // Example: 4 beats of 0.5 s give 4 * 48000 * 0.5 * 1.2 = 115200 samples.
    return (std::size_t) ((double) recordBeats * 48000.0 * beatLength * 1.2);
}

void Looper::startTake (int recordBeats, double beatLength, bool waitForMemory)
{
    // The previous take's memory goes back to the worker, so the audio thread never frees it.
    worker.retire (buffer);
    buffer = nullptr;
    takeActive = true;
    takeBeats = recordBeats;
    awaitedSerial = worker.request (bufferSamplesFor (recordBeats, beatLength));
    writePosition = readPosition = 0;
    clickPosition = 0;
    counter = 0;
    recording = playingBack = clicking = false;

    if (waitForMemory && worker.waitForDelivery (60000))
        collectDelivery();
}

void Looper::discardTake()
{
    worker.retire (buffer);
    buffer = nullptr;
    awaitedSerial = 0;
    takeActive = false;
    clearFlags();
}

void Looper::collectDelivery()
{
    LoopBuffer* delivery = worker.takeDelivery();
    if (delivery == nullptr)
        return;
    // A delivery for an older request, or one arriving after the take stopped waiting, is handed
    // back.
    if (awaitedSerial != 0 && delivery->serial == awaitedSerial)
    {
        buffer = delivery;
        awaitedSerial = 0;
    }
    else
    {
        worker.retire (delivery);
    }
}

void Looper::beatStep (bool recordOn)
{
    if (! recordOn)
    {
        clearFlags();
        return;
    }

    const int n = ++counter;
    if (n <= 4)
    {
        clicking = true;
        clickPosition = 0;
        recording = playingBack = false;
        return;
    }

    if (n == 5 && buffer == nullptr)
    {
        collectDelivery();
        // Too late from here on: this take records and plays nothing.
        awaitedSerial = 0;
    }

    clicking = false;
    if (n <= takeBeats + 4)
    {
        recording = buffer != nullptr;
        playingBack = false;
    }
    else
    {
        recording = false;
        playingBack = buffer != nullptr;
        // With R = 4, beats 5 to 8 record and 9 to 12 play; at 13 the counter drops to 9 and
        // playback restarts.
        if (n >= 2 * takeBeats + 5)
        {
            readPosition = 0;
            counter = n - takeBeats;
        }
    }
}
