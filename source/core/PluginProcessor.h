#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "core/BlockSettings.h"
#include "core/ParameterWriteBack.h"
#include "core/Parameters.h"
#include "core/SavedState.h"
#include "dsp/Amplifier.h"
#include "dsp/Cabinet.h"
#include "dsp/Frame.h"
#include "dsp/NoiseGate.h"
#include "dsp/Presence.h"
#include "dsp/RCfilt.h"
#include "dsp/Resampler.h"
#include "pedals/Pedal.h"
#include "rhythm/RhythmPlayer.h"
#include "tuner/Tuner.h"

// The conductor of block processing: it owns every stage, reads the
// parameters once per block and runs the stages in order. What happens inside
// a stage lives with the stage.
class GravelmoorAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorListener
{
public:
    static constexpr int maxBlock = 8192;
    static constexpr int pedalCount = ParameterSet::pedalCount;
    static constexpr int parameterCount = ParameterSet::count;
    static constexpr const char* stateTag = "GravelmoorSETTINGS";
    // Input samples beyond this (+36 dBFS) or not finite are not audio.
    static constexpr float inputLimit = 64.0f;

    GravelmoorAudioProcessor();
    ~GravelmoorAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // Program 0 is every parameter at its default, 1 to 8 the factory
    // presets. A program is a set of parameter values and nothing more: it
    // is applied through the notifying setter, so the host and the window
    // see every change, and it is not part of the saved state.
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}

    //==========================================================================
    // Instances of the processor alive in this copy of the library.
    static int liveInstances() { return instanceCount.load(); }

    // 48000 when the host runs at 48, 96 or 192 kHz, otherwise 44100.
    static int internalRateFor (double hostRate);

    int getInternalSampleRate() const { return internalSampleRate.load (std::memory_order_relaxed); }
    // Any thread: what the last prepare and cabinet selection set.
    int getMeterPeriod() const { return publishedMeterPeriod.load (std::memory_order_relaxed); }
    // The cabinet row the cabinet filter currently runs, or -1 when none (any thread).
    int getSelectedCabinetRow() const { return publishedCabinetRow.load (std::memory_order_relaxed); }

    // Sends a change message at the end of every prepare, delivered on the
    // message thread: an open window listens to show what was prepared (a
    // restored state, say). The processor knows nothing of its window.
    juce::ChangeBroadcaster prepared;
    Pedal& getPedal (int slot) { return pedals[slot]; }

    // The slots one pedal pass runs, in chain order: positions holding 6 are
    // skipped, a slot held by two positions runs twice. Returns the count.
    int passOrder (bool beforeAmp, int* slots) const;

    //==========================================================================
    ParameterSet params;
    BlockSettings settings;
    // What the audio thread sets itself reaches the host and the window
    // through this, never through the framework's locking setter.
    ParameterWriteBack writeBack;
    Pedal pedals[pedalCount];

    std::atomic<int> internalSampleRate { 0 };

    // The stages, in the order block processing runs them.
    NoiseGate gate; // channel 2 only; survives prepare
    RCfilt inputHighPass;
    Resampler down2, up2, down4, up4;
    Amplifier amplifier;
    Presence presence;
    RCfilt outputLowPass;
    Cabinet cabinet;
    RhythmPlayer rhythm;
    Tuner tuner; // fed the dry input while the tuner switch is on; analysed by its readers

    // Level meters.
    float inputPeak = 0.0f, outputPeak = 0.0f;
    // Offline only (a bounce, the renderer): the largest sample the amplifier
    // chain handed to the rhythm player since the last prepare, so that an
    // overload can be told from one the drums or the loop add.
    float playerInputPeak = 0.0f;
    int samplesSinceMeterUpdate = 0;
    int meterPeriod = 0;

    // Tuner results published for the editor: plain atomics, and the note as
    // an index into the tuner's constant name table, so a reader on another
    // thread never sees half a value and nothing is freed on the audio thread.
    std::atomic<float> tunerFrequency { 0.0f };
    std::atomic<float> tunerDeviation { 0.0f };
    std::atomic<int> tunerNote { -1 };
    std::atomic<float> followedTempo { 0.0f };

    struct TunerReading
    {
        const char* note;  // "B", "C", "C#", ... or "" before any note
        float deviation;   // -50 to +50
        float frequency;   // Hz
    };
    // The tuner's latest results (any thread but the audio thread). The
    // reader runs the tuner's analysis of what the audio thread fed it since
    // the last reading; a reader that finds another one analysing takes the
    // results as they are.
    TunerReading getTunerReading();

    void updateMeters (int numSamples);
    // MIDI learn (message thread): the next control change that arrives is
    // bound to parameter `parameterIndex` in the shared MIDI map; forgetting
    // unbinds every controller of it (and ends learning it).
    void learnMidiController (int parameterIndex);
    void forgetMidiController (int parameterIndex);
    // The parameter waiting for a controller, or -1; the controller the last
    // learning bound, or -1 (any thread).
    int learningParameter() const { return learnTarget.load (std::memory_order_relaxed); }
    int lastLearnedController() const { return learnedController.load (std::memory_order_relaxed); }
    // Not real-time: writes the shared MIDI map to the user's settings when
    // it changed (the write-back delivery does it regularly).
    void saveMidiMapIfChanged();

    // Audio thread: a parameter set by the processor itself (lock-free).
    void writeBackValue (juce::AudioProcessorParameter& parameter, float normalised);
    void writeBackPlain (juce::AudioParameterFloat& parameter, float plain);
    void runPedals (Frame* frame, bool beforeAmp);
    Amplifier::Controls channelControls() const;
    void runCabinet (Frame frame);
    void runTuner (Frame frame);
    void runPlayer (Frame frame, const RhythmPlayer::HostTime& host);

    // The host's tempo while the player follows it, 0 while it keeps its own
    // (any thread): the window's tempo knob shows it.
    float getFollowedTempo() const { return followedTempo.load (std::memory_order_relaxed); }

    // What the looper is doing, for the window (any thread): stored by the
    // audio thread after every player block, so it is as old as the last
    // block. A take that missed its memory records nothing and shows idle.
    enum class LooperStatus : int { idle, countIn, recording, looping };
    LooperStatus getLooperStatus() const { return static_cast<LooperStatus> (looperStatus.load (std::memory_order_relaxed)); }
    static LooperStatus looperStatusOf (const Looper&);
    std::atomic<int> looperStatus { static_cast<int> (LooperStatus::idle) };

private:
    // What the host's play head reports for the block, moved on to the
    // piece starting `offset` samples into it.
    RhythmPlayer::HostTime readHostTime() const;
    static RhythmPlayer::HostTime advanced (RhythmPlayer::HostTime host, int offset, double hostRate);
    // `length` samples of a host block from `start`, in pieces.
    void processSpan (juce::AudioBuffer<float>& buffer, int start, int length, int numOut,
                      const RhythmPlayer::HostTime& host);
    // MIDI (audio thread, lock-free): whether an event would change anything
    // (a bound or learnt control change, a program change to a program that
    // exists), and making the change.
    bool handlesMidi (const juce::uint8* data, int size) const;
    void applyMidi (const juce::uint8* data, int size);
    void applyProgram (int index);
    void afterWriteBackDelivery();
    // The latency the host is told: in "High", the amplifier's delay in host
    // samples, rounded; nothing in "Standard" or at a rate the chain does not
    // run at. (A drive or fuzz pedal that is on adds its own way up and
    // down, 5.5 samples more; that is not reported, so that switching a
    // pedal never moves the track.)
    int qualityLatency() const;
    // Sets the latency the host is told for the current quality. Not
    // real-time: prepare (any thread the host prepares on, a restore's
    // included) and the message thread's delivery both call it, one at a
    // time.
    void updateLatency();
    std::mutex latencyWriters;
    // One piece of at most maxBlock samples of a host block.
    void processPiece (juce::AudioBuffer<float>& buffer, int numOut, const RhythmPlayer::HostTime& host);
    void selectCabinet();
    int cabinetChoice() const;
    // Clears any stage whose state is no longer finite, so one bad block can
    // never leave the chain stuck.
    void recoverStages();
    static constexpr int stateCheckInterval = 256; // host samples at most between two looks
    int samplesSinceStateCheck = 0;

    // A cabinet change requested from any thread; the audio thread applies it
    // before its next cabinet stage so the filter is never rewritten under it.
    std::atomic<bool> cabinetChangePending { false };

    static inline std::atomic<int> instanceCount { 0 };
    std::atomic<int> currentProgram { 0 };
    std::atomic<int> publishedMeterPeriod { 0 }, publishedCabinetRow { -1 };
    std::mutex tunerReaders;   // readers of the tuner only, never the audio thread

    // The value (0 to 1) the document gives each parameter, by index; NaN
    // where it leaves the parameter as it is (a value that is not a plain
    // number from 0 to 1; an original parameter it does not name). A later
    // parameter it does not name gets its default.
    std::vector<float> valuesOf (const SavedState::Document& document);
    std::vector<float> valuesOfProgram (int index);
    // Sets every parameter that has a value to it, through the notifying setter.
    void applyValues (const std::vector<float>& values);
    std::vector<std::vector<float>> programValues; // by program; read-only after construction

    std::atomic<int> learnTarget { -1 }, learnedController { -1 };
    std::atomic<bool> programChangedByMidi { false };
    // `quality` changed (on any thread): the message thread tells the host
    // the new latency.
    std::atomic<bool> latencyChangePending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravelmoorAudioProcessor)
};
