#pragma once

#include "DrumSamples.h"
#include "LoopBufferWorker.h"
#include "Looper.h"
#include "dsp/Frame.h"

// The groove player and the looper, run once per block at the end of the
// internal-rate chain. The player loops the selected style's groove at the set
// tempo, mixing drum hits from the sample banks into the frame, and keeps the
// beat grid on which the looper counts in, records and plays back.
//
// Real-time use: process() never allocates, frees, locks or waits (unless
// offline rendering is switched on, see setNonRealtime). The output does not
// depend on how the stream is cut into blocks: a hit sounds whole from the
// sample on which it fires, whatever the block size.
class RhythmPlayer
{
public:
    static constexpr int maxBlock = 8192;

    struct Controls
    {
        bool play = false;
        int tempo = 60;        // beats per minute, whole
        float volume = 0.0f;   // 0 to 1
        int style = 1;         // 1 to 25; others play style 5
        int recordBeats = 4;   // 1 to 48
        bool record = false;
    };

    RhythmPlayer() = default;
    explicit RhythmPlayer (const DrumSamples& drumSamples) : samples (drumSamples) {}

    RhythmPlayer (const RhythmPlayer&) = delete;
    RhythmPlayer& operator= (const RhythmPlayer&) = delete;

    // The banks and the click; call before processing (not while process()
    // runs). Without them the player keeps time but is silent.
    void setSamples (const DrumSamples& newSamples) { samples = newSamples; }

    // Host thread, before processing. The player takes its rate from every
    // frame, so a new working rate needs nothing here; the groove and the
    // looper carry on across a prepare, as they do across a rate change.
    void prepare (int /*workingRate*/) {}

    // Back to the state of a new player (nothing latched, stopped, no take).
    // Not while process() runs.
    void reset();

    // Offline rendering: the block in which record turns on waits for the
    // loop memory instead of racing the worker, so a render faster than real
    // time records as a host would. Never on in real time.
    void setNonRealtime (bool isOffline) { nonRealtime = isOffline; }

    // Mixes the drums and the count-in click into the frame and runs the
    // looper on it; returns whether the player is running after this block.
    // Frames longer than maxBlock are left untouched.
    bool process (Frame frame, const Controls& controls);

    // One hit: slot samples [from, from + count) scaled by gain and added onto
    // target, in double precision, stored as float.
    static void mixSlot (float* target, const float* slot, int count, double gain);

    // Read-only views for tests and the benchmark.
    bool isPlaying() const { return playing; }
    int getBeatCount() const { return beatCount; }
    float getBeatPhase() const { return beatPhase; }
    float getBeatLength() const { return beatLength; }
    int getLatchedTempo() const { return latchedTempo; }
    int getLatchedRecordBeats() const { return latchedRecordBeats; }
    const Looper& getLooper() const { return looper; }
    LoopBufferWorker& getWorker() { return worker; }

private:
    static constexpr int drumBufferLength = DrumSamples::slotLength;

    void latchTempoAndRate (const Controls& controls, int sampleRate);
    void latchStyle (int style);
    void startFreshGrid();
    void findNextHit (float position);
    void fireHit (int index, int at, float volume);

    DrumSamples samples;
    bool nonRealtime = false;

    // Latched settings; tempo, rate and record length 0 = not latched yet.
    int latchedTempo = 0;
    int latchedRate = 0;
    int latchedRecordBeats = 0;
    int latchedStyle = 0;
    bool styleLatched = false;
    float samplePeriod = 0.0f;   // seconds
    float beatLength = 1.0f;     // seconds

    // Beat grid.
    float beatPhase = 0.0f;      // seconds since the current beat began
    int beatCount = 0;           // beats begun since the grid started; -1 before the first
    bool beatDue = false;        // a fresh grid begins a beat on its first sample

    // Groove.
    const float* groove = nullptr;
    int hitCount = 0;
    int grooveLength = 2;        // half notes
    int nextHit = -1;            // -1: find it again

    bool playing = false;

    // The sum of the hits still sounding, as a ring one slot long: element
    // drumHead is the first sample of the current block. A hit is added from
    // the sample it fires on; each element is cleared once it has been played,
    // so a hit's last sample lands on the element just freed and nothing has
    // to move between blocks.
    float drumBuffer[drumBufferLength] = {};
    int drumHead = 0;

    // Declared before the looper: it must outlive it.
    LoopBufferWorker worker;
    Looper looper { worker };
};
