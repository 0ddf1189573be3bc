#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "dsp/Cabinet.h"
#include "dsp/Compressor.h"
#include "dsp/DcBlocker.h"
#include "dsp/Frame.h"
#include "dsp/Nineband.h"
#include "dsp/RCfilt.h"
#include "dsp/Resampler.h"
#include "dsp/TubeStage.h"
#include "pedals/Pedal.h"
#include "rhythm/RhythmPlayer.h"

class GravelmoorAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorListener
{
public:
    static constexpr int maxBlock = 8192;
    static constexpr int pedalCount = 6;
    static constexpr int parameterCount = 81;
    static constexpr const char* stateTag = "GravelmoorSETTINGS";

    GravelmoorAudioProcessor();
    ~GravelmoorAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}

    //==========================================================================
    // 48000 when the host runs at 48, 96 or 192 kHz, otherwise 44100.
    static int internalRateFor (double hostRate);

    int getInternalSampleRate() const { return internalSampleRate.load (std::memory_order_relaxed); }
    int getMeterPeriod() const { return meterPeriod; }
    // The cabinet row the cabinet filter currently runs, or -1 when none.
    int getSelectedCabinetRow() const { return cabinet.row; }
    Pedal& getPedal (int slot) { return pedals[slot]; }

    // The slots one pedal pass runs, in chain order: positions holding 6 are
    // skipped, a slot held by two positions runs twice. Returns the count.
    int passOrder (bool beforeAmp, int* slots) const;

    //==========================================================================
    // Work blocks: the boost path works on a copy of the block, as does presence.
    float boostWork[2 * maxBlock] = {};
    float presenceWork[maxBlock] = {};

    // Noise gate of channel 2; survives prepare.
    float gateEnvelope = 0.0f;
    float gateGain = 1.0f;

    std::atomic<int> internalSampleRate { 0 };

    Cabinet cabinet;
    Nineband equaliser1, equaliser2;
    TubeStage mainTube, boostTube;
    DcBlocker tubeDcBlocker;
    RCfilt inputHighPass, outputLowPass, presenceLowPass, presenceHighPass, boostLowPass, boostHighPass;
    Compressor compressor;
    Resampler down2, up2, down4, up4;

    // Non-owning pointers to the parameters the processor reads (index 38 on).
    juce::AudioParameterInt* order[pedalCount] = {};
    juce::AudioParameterFloat *compressor1 = nullptr, *compressor2 = nullptr;
    juce::AudioParameterFloat *preGainDetail1 = nullptr, *preGainDetail2 = nullptr;
    juce::AudioParameterFloat* presence = nullptr;
    juce::AudioParameterFloat* cleanEQ[Nineband::bandCount] = {};
    juce::AudioParameterFloat* driveEQ[Nineband::bandCount] = {};
    juce::AudioParameterFloat* volume = nullptr;
    juce::AudioParameterBool* pedalboard = nullptr;
    juce::AudioParameterFloat *volumeClean = nullptr, *volumeDrive = nullptr;
    juce::AudioParameterBool* chanelDrive = nullptr;
    juce::AudioParameterBool *compfast1 = nullptr, *compfast2 = nullptr;
    juce::AudioParameterBool *boost1 = nullptr, *boost2 = nullptr;
    juce::AudioParameterBool* tuner = nullptr;
    juce::AudioParameterInt* cab = nullptr;
    juce::AudioParameterFloat *levelIn = nullptr, *levelOut = nullptr;
    juce::AudioParameterFloat *playerVolume = nullptr, *playerTempo = nullptr;
    juce::AudioParameterInt* playerStyle = nullptr;
    juce::AudioParameterBool *play = nullptr, *record = nullptr;
    juce::AudioParameterInt* recordBeats = nullptr;
    juce::AudioParameterFloat* noise = nullptr;

    Pedal pedals[pedalCount];

    // Level meters.
    float inputPeak = 0.0f, outputPeak = 0.0f;
    int samplesSinceMeterUpdate = 0;
    int meterPeriod = 0;

    // Tuner results published for the editor.
    std::atomic<float> tunerFrequency { 0.0f };
    std::atomic<float> tunerDeviation { 0.0f };

    RhythmPlayer rhythm;

    // The stages of the chain, in the order block processing runs them.
    void updateMeters (int numSamples);
    void applyNoiseGate (Frame frame);
    void runPedals (Frame* frame, bool beforeAmp);
    void runAmplifierChannel (Frame frame);
    void runPresence (Frame frame);
    void runCabinet (Frame frame);

private:
    void createParameters();
    void selectCabinet();

    // A cabinet change requested from any thread; the audio thread applies it
    // before its next cabinet stage so the filter is never rewritten under it.
    std::atomic<bool> cabinetChangePending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravelmoorAudioProcessor)
};
