#pragma once

#include "DrumSamples.h"
#include "LoopBufferWorker.h"
#include "Looper.h"
#include "dsp/Frame.h"

#include <cmath>

// The groove player and the looper, run once per block at the end of the
// internal-rate chain. The player loops the selected style's groove at the set
// tempo, mixing drum hits from the sample banks into the frame, and keeps the
// beat grid on which the looper counts in, records and plays back.
//
// Time is kept in whole samples. Every event (a beat, a hit) is placed at the
// sample nearest its exact position, computed in double precision from a grid
// anchor (a beat position, the sample it falls on and the samples per beat),
// never accumulated: beat n of a steady tempo lies at round(n * 60 * rate /
// BPM) from the start however long it plays. A new tempo becomes a new anchor
// on the next beat, so the bar position carries on.
//
// Following the host: when told to and the host reports a tempo, the grid
// takes the host's tempo; while the host's transport runs and reports its
// position, the grid is the host's quarter-note grid and a groove's cycle
// starts on a bar of the song; the transport starting and stopping starts and
// stops the drums. Without that information the player runs on its own.
//
// Real-time use: process() never allocates, frees, locks or waits (unless
// offline rendering is switched on, see setNonRealtime). The output does not
// depend on how the stream is cut into blocks: a hit sounds whole from the
// sample on which it fires, whatever the block size.
class RhythmPlayer
{
public:
    static constexpr int maxBlock = 8192;

    // What the host's play head says at the first sample of the block; any
    // part it does not report stays unknown.
    struct HostTime
    {
        bool tempoKnown = false;
        double bpm = 0.0;             // quarter notes per minute
        bool transportKnown = false;
        bool playing = false;
        bool positionKnown = false;
        double ppq = 0.0;             // quarter notes from the start of the song
        bool barKnown = false;
        double barStart = 0.0;        // quarter-note position of the current bar's start
        int numerator = 4, denominator = 4;
    };

    struct Controls
    {
        bool play = false;
        double tempo = 60.0;   // beats per minute
        float volume = 0.0f;   // 0 to 1
        int style = 1;         // 1 to 25; others play style 5
        int recordBeats = 4;   // 1 to 48
        bool record = false;
        bool followHost = false;
        HostTime host;
    };

    // Tempos the grid accepts; a host tempo outside them counts as unknown.
    static constexpr double slowestTempo = 1.0, fastestTempo = 1000.0;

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
    // The beat the grid is in: counted from 0 at a start of its own, the
    // host's quarter note while it follows the host's position.
    long long getBeatCount() const { return beatCount; }
    double getSamplesPerBeat() const { return samplesPerBeat; }
    double getLatchedTempo() const { return latchedTempo; }
    int getLatchedRecordBeats() const { return latchedRecordBeats; }
    // Whether the last block ran on the host's position.
    bool isLockedToHost() const { return lockedToHost; }
    // The host's tempo the last block followed, 0 when it kept its own.
    double getFollowedTempo() const { return followedTempo; }
    const Looper& getLooper() const { return looper; }
    LoopBufferWorker& getWorker() { return worker; }

private:
    static constexpr int drumBufferLength = DrumSamples::slotLength;

    void latchTempoAndRate (const Controls& controls, double tempo, int sampleRate);
    void latchStyle (int style);
    void startFreshGrid();
    bool transportPlay (const Controls& controls);
    void followHostPosition (const HostTime& host);
    void findNextHit();
    void scheduleHit (long long notBefore);
    void fireHit (int index, int at, float volume);
    void beginBeat();

    // The grid: the exact sample of a beat position, and the beat position of a sample.
    long long sampleAt (double beat) const { return anchorSample + std::llround ((beat - anchorBeat) * samplesPerBeat); }
    double beatAt (long long sample) const { return anchorBeat + (double) (sample - anchorSample) / samplesPerBeat; }
    // Beats in one cycle of the groove, and the sample hit `index` of the
    // cycle starting at cycleStart falls on.
    double cycleBeats() const { return 2.0 * grooveLength; }
    long long hitSample (int index) const;

    DrumSamples samples;
    bool nonRealtime = false;

    // Latched settings; tempo, rate and record length 0 = not latched yet.
    double latchedTempo = 0.0;
    int latchedRate = 0;
    int latchedRecordBeats = 0;
    int latchedStyle = 0;
    bool styleLatched = false;

    // Beat grid. `now` is the sample about to be processed, counted from the
    // grid's start; the anchor says which beat position falls on which sample.
    long long now = 0;
    double anchorBeat = 0.0;
    long long anchorSample = 0;
    double samplesPerBeat = 48000.0;
    double pendingSamplesPerBeat = 0.0;   // a new tempo, taken on the next beat; 0 = none
    long long beatCount = 0;              // the current beat; -1 before the first
    long long nextBeatAt = 0;             // the sample on which beat beatCount + 1 begins
    bool lockedToHost = false;
    bool hostWasPlaying = false;
    double followedTempo = 0.0;

    // Groove. A cycle of the groove begins at every grooveOrigin + k * cycle beats.
    const float* groove = nullptr;
    int hitCount = 0;
    int grooveLength = 2;        // half notes
    double grooveOrigin = 0.0;
    double cycleStart = 0.0;     // the beat position where nextHit's cycle begins
    int nextHit = -1;            // -1: find it again
    long long nextHitAt = 0;     // the sample nextHit fires on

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
