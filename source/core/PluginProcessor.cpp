#include "PluginProcessor.h"

#include "TubeCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::ParameterID pid (const juce::String& id) { return juce::ParameterID { id, 1 }; }

// Continuous linear range: no interval, no skew.
juce::AudioParameterFloat* floatParam (const juce::String& id, const juce::String& name,
                                       float minimum, float maximum, float defaultValue)
{
    return new juce::AudioParameterFloat (pid (id), name,
                                          juce::NormalisableRange<float> (minimum, maximum),
                                          defaultValue);
}

juce::AudioParameterInt* intParam (const juce::String& id, const juce::String& name,
                                   int minimum, int maximum, int defaultValue)
{
    return new juce::AudioParameterInt (pid (id), name, minimum, maximum, defaultValue);
}

// A read-only display (the level meters): the host shows it but neither
// records automation for it nor counts its movement as a change to the project.
juce::AudioParameterFloat* meterParam (const juce::String& id, const juce::String& name,
                                       juce::AudioProcessorParameter::Category category)
{
    return new juce::AudioParameterFloat (pid (id), name,
                                          juce::NormalisableRange<float> (0.0f, 100.0f), 0.0f,
                                          juce::AudioParameterFloatAttributes()
                                              .withCategory (category)
                                              .withAutomatable (false));
}

juce::AudioParameterBool* boolParam (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return new juce::AudioParameterBool (pid (id), name, defaultValue);
}

inline int roundedValue (const juce::AudioParameterInt* p) { return juce::roundToInt (p->get()); }

inline void scale (Frame frame, float k)
{
    for (int i = 0; i < frame.length; ++i)
        frame.data[i] *= k;
}

inline float peakOf (const float* x, int n, float peak)
{
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// Corner of the coupling high-pass after the main tube stage, in Hz.
constexpr double tubeDcBlockerCorner = 5.0;

bool isSupportedHostRate (int rate)
{
    return rate == 44100 || rate == 48000 || rate == 88200 || rate == 96000
        || rate == 176400 || rate == 192000;
}

int rateFactorFor (int hostRate)
{
    if (hostRate == 176400 || hostRate == 192000)
        return 4;
    if (hostRate == 88200 || hostRate == 96000)
        return 2;
    return 1;
}
} // namespace

//==============================================================================
GravelmoorAudioProcessor::GravelmoorAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo())
                          .withOutput ("Output", juce::AudioChannelSet::stereo()))
{
    mainTube.curve = tube_el34;
    boostTube.curve = tube_el34;

    createParameters();
    addListener (this);
}

GravelmoorAudioProcessor::~GravelmoorAudioProcessor()
{
    removeListener (this);
}

void GravelmoorAudioProcessor::createParameters()
{
    static constexpr Pedal_type slotTypes[pedalCount] = { CHORUS, REVERB, TREMOLO, DELAY, COMPRESSOR, DRIVE };

    for (int s = 0; s < pedalCount; ++s)
    {
        Pedal& pedal = pedals[s];
        pedal.init (slotTypes[s]);

        for (int k = 0; k < pedal.knobCount; ++k)
        {
            pedal.knobs[k] = floatParam (pedal.pedalId + juce::String (100 * s + 101 + k),
                                         pedal.knobNames[k], 0.001f, 1.0f, 0.5f);
            addParameter (pedal.knobs[k]);
        }
        pedal.onOff = boolParam (pedal.pedalId + juce::String (100 * s + 199), "On/Off", false);
        addParameter (pedal.onOff);
        pedal.isBefore = boolParam (pedal.pedalId + juce::String (100 * s + 198), "IS_BEFORE", pedal.defaultIsBefore);
        addParameter (pedal.isBefore);
    }

    for (int s = 0; s < pedalCount; ++s)
    {
        order[s] = intParam (pedals[s].pedalId + "ORDER" + juce::String (s + 1), pedals[s].displayName, 0, 6, s);
        addParameter (order[s]);
    }

    addParameter (compressor1 = floatParam ("compressor1", "Comp Ch.1", 0.01f, 1.0f, 0.5f));
    addParameter (compressor2 = floatParam ("compressor2", "Comp Ch.2", 0.01f, 1.0f, 0.5f));
    addParameter (preGainDetail1 = floatParam ("preGainDetail1", "Drive Ch.1", 0.01f, 1.0f, 0.5f));
    addParameter (preGainDetail2 = floatParam ("preGainDetail2", "Drive Ch.2", 0.01f, 1.0f, 0.5f));
    addParameter (presence = floatParam ("presence", "Presence", 0.0f, 1.0f, 0.5f));
    for (int b = 0; b < Nineband::bandCount; ++b)
    {
        const juce::String band (b + 1);
        addParameter (cleanEQ[b] = floatParam ("cleanEQ" + band, band, 0.0f, 1.0f, 0.5f));
        addParameter (driveEQ[b] = floatParam ("driveEQ" + band, band, 0.0f, 1.0f, 0.5f));
    }
    addParameter (volume = floatParam ("volume", "Main Volume", 0.0f, 1.0f, 0.5f));
    addParameter (pedalboard = boolParam ("pedalboard", "pedalboard", false));
    addParameter (volumeClean = floatParam ("volumeClean", "Volume Clean", 0.01f, 1.0f, 0.5f));
    addParameter (volumeDrive = floatParam ("volumeDrive", "Volume Drive", 0.01f, 1.0f, 0.5f));
    addParameter (chanelDrive = boolParam ("chanelDrive", "Chanel", false));
    addParameter (compfast1 = boolParam ("compfast1", "Release", false));
    addParameter (compfast2 = boolParam ("compfast2", "Release", false));
    addParameter (boost1 = boolParam ("boost1", "Boost", false));
    addParameter (boost2 = boolParam ("boost2", "Boost", false));
    addParameter (tuner = boolParam ("tuner", "Tuner", false));
    addParameter (cab = intParam ("cab", "Cabinet", 1, 13, 8));
    addParameter (levelIn = meterParam ("levelIn", "In", juce::AudioProcessorParameter::inputMeter));
    addParameter (levelOut = meterParam ("levelOut", "Out", juce::AudioProcessorParameter::outputMeter));
    addParameter (playerVolume = floatParam ("playerVolume", "Volume", 0.0f, 1.0f, 0.0f));
    addParameter (playerTempo = floatParam ("playerTempo", "BPM", 10.0f, 300.0f, 60.0f));
    addParameter (playerStyle = intParam ("playerStyle", "Style", 1, 25, 1));
    addParameter (play = boolParam ("play", "play", false));
    addParameter (record = boolParam ("record", "record", false));
    addParameter (recordBeats = intParam ("recordBeats", "recordBeats", 1, 48, 4));
    addParameter (noise = floatParam ("noise", "Noise Cut", 0.0f, 1.0f, 0.5f));
}

//==============================================================================
const juce::String GravelmoorAudioProcessor::getName() const
{
    return juce::String (JucePlugin_Name) + " v" + JucePlugin_VersionString;
}

int GravelmoorAudioProcessor::internalRateFor (double hostRate)
{
    return (hostRate == 48000.0 || hostRate == 96000.0 || hostRate == 192000.0) ? 48000 : 44100;
}

void GravelmoorAudioProcessor::prepareToPlay (double sampleRate, int)
{
    inputPeak = outputPeak = 0.0f;
    samplesSinceMeterUpdate = 0;
    meterPeriod = (int) (sampleRate * (double) 0.3f);

    const int rate = internalRateFor (sampleRate);
    internalSampleRate.store (rate, std::memory_order_relaxed);

    mainTube.curve = tube_marshall;
    boostTube.curve = tube_marshall;

    // Down and up converters start in step: the interpolator carries over
    // exactly the samples the decimator's phase says the block owes.
    down2.configure (2, true);
    up2.configure (2, false);
    down4.configure (4, true);
    up4.configure (4, false);

    // Prepare is serialised with block processing, so the cabinet can be
    // rewritten here directly; any request still pending is covered by it.
    cabinetChangePending.store (false);
    selectCabinet();

    equaliser1.init (rate);
    equaliser2.init (rate);

    inputHighPass.setup (false, 8.0f, rate);
    outputLowPass.setup (true, 12000.0f, rate);
    presenceLowPass.setup (true, 20000.0f, rate);
    presenceHighPass.setup (false, 2500.0f, rate);
    boostLowPass.setup (true, 3000.0f, rate);
    boostHighPass.setup (false, 500.0f, rate);
    tubeDcBlocker.setup (tubeDcBlockerCorner, rate);
}

void GravelmoorAudioProcessor::releaseResources() {}

// `cab` 2 to 5 name the four cabinet rows; 1 and 6 to 13 select none (the
// cabinet ignores them) and the cabinet stage then is a plain gain.
void GravelmoorAudioProcessor::selectCabinet()
{
    cabinet.select (roundedValue (cab), getInternalSampleRate());
}

void GravelmoorAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    internalSampleRate.store (internalRateFor (getSampleRate()), std::memory_order_relaxed);

    // IDs are unique, so the index names `cab` exactly; this also runs on the
    // audio thread for every meter write-back, where a lookup by ID would not belong.
    if (parameterIndex == cab->getParameterIndex() && roundedValue (cab) > 1)
        cabinetChangePending.store (true);
}

//==============================================================================
void GravelmoorAudioProcessor::updateMeters (int numSamples)
{
    if (samplesSinceMeterUpdate > meterPeriod)
    {
        const float newIn = inputPeak * 0.3f * 100.0f + levelIn->get() * 0.7f;
        if (newIn != levelIn->get())
            *levelIn = newIn;
        const float newOut = outputPeak * 0.3f * 100.0f + levelOut->get() * 0.7f;
        if (newOut != levelOut->get())
            *levelOut = newOut;
        inputPeak = outputPeak = 0.0f;
        samplesSinceMeterUpdate = 0;
    }
    else
    {
        if (inputPeak * 100.0f > levelIn->get())
            *levelIn = inputPeak * 100.0f;
        if (outputPeak * 100.0f > levelOut->get())
            *levelOut = outputPeak * 100.0f;
        samplesSinceMeterUpdate += numSamples;
    }
}

void GravelmoorAudioProcessor::applyNoiseGate (Frame frame)
{
    const double threshold = (double) noise->get() * 0.001;
    float envelope = gateEnvelope;
    float gain = gateGain;

    for (int i = 0; i < frame.length; ++i)
    {
        const float a = std::abs (frame.data[i]);
        if (a > envelope)
            envelope = (float) (0.99 * envelope + 0.01 * a);
        else
            envelope = (float) (0.9995 * envelope + 0.0005 * a);

        if (threshold > envelope)
            gain = (float) (gain * 0.999);
        else
            gain = (float) (gain * 1.1);

        gain = std::max (std::min (gain, 1.0f), 0.01f);
        frame.data[i] = gain * frame.data[i];
    }

    gateEnvelope = envelope;
    gateGain = gain;
}

int GravelmoorAudioProcessor::passOrder (bool beforeAmp, int* slots) const
{
    int count = 0;
    for (int i = 0; i < pedalCount; ++i)
    {
        const int p = roundedValue (order[i]);
        if (p < 0 || p >= pedalCount) // 6 names no slot: that position runs nothing
            continue;
        if (pedals[p].runsBeforeAmp() == beforeAmp)
            slots[count++] = p;
    }
    return count;
}

void GravelmoorAudioProcessor::runPedals (Frame* frame, bool beforeAmp)
{
    int slots[pedalCount];
    const int count = passOrder (beforeAmp, slots);
    for (int k = 0; k < count; ++k)
        pedals[slots[k]].Apply (frame);
}

void GravelmoorAudioProcessor::runAmplifierChannel (Frame frame)
{
    const bool channel1 = chanelDrive->get();
    const float c = (channel1 ? compressor1 : compressor2)->get();
    const bool fast = (channel1 ? compfast1 : compfast2)->get();
    const bool boost = (channel1 ? boost1 : boost2)->get();
    const float d = (channel1 ? preGainDetail1 : preGainDetail2)->get();
    const float v = (channel1 ? volumeClean : volumeDrive)->get();
    Nineband& equaliser = channel1 ? equaliser1 : equaliser2;
    auto* const* bands = channel1 ? cleanEQ : driveEQ;

    compressor.Apply (frame, 10.0f, fast ? 50.0f : 800.0f, (float) ((double) c * 1.2),
                      c * 20.0f + 1.0f, c * c * c * c * c * 10.0f + 1.0f, frame.sampleRate);

    if (boost)
    {
        const int n = frame.length;
        std::copy (frame.data, frame.data + n, boostWork);
        const Frame work { boostWork, n, frame.sampleRate };
        scale (work, 100.0f * d);
        boostLowPass.Apply (work);
        boostHighPass.Apply (work);
        boostTube.Apply (boostWork, n);
        scale (work, d);
        for (int i = 0; i < n; ++i)
            frame.data[i] += boostWork[i];
    }

    scale (frame, 10.0f * d);
    mainTube.Apply (frame.data, frame.length);
    // The tube curve is asymmetric (as is the boost's, whose output it
    // shapes): block the offset it adds before the equaliser passes it on.
    tubeDcBlocker.Apply (frame);

    float weights[Nineband::bandCount];
    for (int b = 0; b < Nineband::bandCount; ++b)
        weights[b] = bands[b]->get();
    equaliser.Apply (frame, weights);

    scale (frame, 5.0f * v);
}

void GravelmoorAudioProcessor::runPresence (Frame frame)
{
    const int n = frame.length;
    std::copy (frame.data, frame.data + n, presenceWork);
    const Frame work { presenceWork, n, frame.sampleRate };
    presenceLowPass.Apply (work);
    presenceHighPass.Apply (work);
    const float level = presence->get();
    for (int i = 0; i < n; ++i)
        frame.data[i] = frame.data[i] + level * presenceWork[i] * 8.0f;
}

void GravelmoorAudioProcessor::runCabinet (Frame frame)
{
    if (cabinetChangePending.exchange (false))
        selectCabinet();

    const int choice = roundedValue (cab);
    if (choice < 2 || choice - 2 >= Cabinet::rowCount || cabinet.row < 0)
        scale (frame, 0.3f);
    else
        cabinet.Apply (frame);
}

//==============================================================================
void GravelmoorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    for (int ch = numIn; ch < numOut && ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    if (n > maxBlock || n <= 0 || buffer.getNumChannels() == 0)
        return;

    float* const channel0 = buffer.getWritePointer (0);

    // A NaN or infinity would poison every filter state for good.
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (channel0[i]))
            channel0[i] = 0.0f;

    updateMeters (n);

    const int hostRate = (int) getSampleRate();
    Frame frame { channel0, n, hostRate };

    // Tuner analysis joins here once the tuner lands.

    inputPeak = peakOf (frame.data, n, inputPeak);

    if (! chanelDrive->get())
        applyNoiseGate (frame);

    inputHighPass.Apply (frame);

    if (! isSupportedHostRate (hostRate))
        return;

    // At 2x and 4x rates the chain runs at the working rate. The converters
    // keep their phase across blocks, so a block of any length gives back
    // exactly its own length, with no sample repeated or dropped.
    const int factor = rateFactorFor (hostRate);
    Resampler& downSampler = factor == 4 ? down4 : down2;
    Resampler& upSampler = factor == 4 ? up4 : up2;
    if (factor > 1)
        downSampler.Apply (&frame);

    runPedals (&frame, true);
    runAmplifierChannel (frame);
    runPresence (frame);
    outputLowPass.Apply (frame);
    runPedals (&frame, false);
    runCabinet (frame);
    scale (frame, 2.0f * volume->get());

    RhythmPlayer::Controls controls;
    controls.play = play->get();
    controls.tempo = (int) playerTempo->get();
    controls.volume = playerVolume->get();
    controls.style = roundedValue (playerStyle);
    controls.recordBeats = roundedValue (recordBeats);
    controls.record = record->get();
    const bool running = rhythm.process (frame, controls);
    if (play->get() != running)
        play->setValueNotifyingHost (running ? 1.0f : 0.0f);

    if (factor > 1)
        upSampler.Apply (&frame, n);

    buffer.setNotClear();
    outputPeak = peakOf (frame.data, n, outputPeak);
    if (frame.data != channel0)
        std::copy (frame.data, frame.data + n, channel0);
    if (numOut == 2 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, channel0, n);
}

//==============================================================================
juce::AudioProcessorEditor* GravelmoorAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void GravelmoorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (withId->paramID, (double) parameter->getValue());

    destData.reset();
    copyXmlToBinary (xml, destData);
}

void GravelmoorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Restoring rewrites filter states through prepare: keep the audio thread
    // out while that happens.
    const juce::ScopedLock lock (getCallbackLock());

    if (xml->getTagName().equalsIgnoreCase (stateTag))
    {
        for (auto* parameter : getParameters())
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            if (withId == nullptr || ! xml->hasAttribute (withId->paramID))
                continue;
            const double value = xml->getDoubleAttribute (withId->paramID, (double) parameter->getValue());
            // A non-finite value counts as missing: the parameter keeps its value.
            if (! std::isfinite (value))
                continue;
            parameter->setValue (juce::jlimit (0.0f, 1.0f, (float) value));
        }
    }

    prepareToPlay (getSampleRate(), 64);
    reset();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravelmoorAudioProcessor();
}
