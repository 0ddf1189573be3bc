#include "PluginProcessor.h"

#include "core/DrumBanks.h"
#include "core/FactoryPresets.h"
#include "core/MidiMap.h"
#include "core/SavedState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
inline float peakOf (const float* x, int n, float peak)
{
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// Not audio: a NaN, an infinity, or a value no real signal reaches. Such a
// sample is taken as silence before any stage sees it. Returns whether there
// was one.
inline bool silenceNonAudio (float* x, int n, float limit)
{
    bool found = false;
    for (int i = 0; i < n; ++i)
        if (! (std::abs (x[i]) <= limit))
        {
            x[i] = 0.0f;
            found = true;
        }
    return found;
}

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
    params.create (*this, pedals);
    settings.attach (getParameters());
    writeBack.afterDelivery = [this] { afterWriteBackDelivery(); };
    // The programs a MIDI program change selects, read here once: the audio
    // thread only copies their values.
    for (int program = 0; program < FactoryPresets::count(); ++program)
        programValues.push_back (valuesOfProgram (program));
    // Every new instance reads the table, so a controller learned in another
    // process (the Standalone, another host) works here from now on.
    sharedMidiMap().load (MidiMap::defaultFile(), getParameters());
    // The banks are decoded once per process, here on the host's thread.
    rhythm.setSamples (sharedDrumSamples());
    addListener (this);
    ++instanceCount;
    // Last: deliveries may start at once, on the message thread.
    writeBack.attach (getParameters());
}

GravelmoorAudioProcessor::~GravelmoorAudioProcessor()
{
    writeBack.detach();
    saveMidiMapIfChanged();
    removeListener (this);
    --instanceCount;
}

// One bass signal in; it comes out on one channel or, for a stereo track, on
// both. Layouts with more channels would carry dry audio on the rest.
bool GravelmoorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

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
    inputPeak = outputPeak = playerInputPeak = 0.0f;
    samplesSinceMeterUpdate = 0;
    samplesSinceStateCheck = 0;
    meterPeriod = (int) (sampleRate * (double) 0.3f);
    publishedMeterPeriod.store (meterPeriod, std::memory_order_relaxed);

    const int rate = internalRateFor (sampleRate);
    internalSampleRate.store (rate, std::memory_order_relaxed);

    // Down and up converters start in step: the interpolator carries over
    // exactly the samples the decimator's phase says the block owes.
    down2.configure (2, true);
    up2.configure (2, false);
    down4.configure (4, true);
    up4.configure (4, false);

    // Hosts take a latency set while preparing as part of the set-up.
    latencyChangePending.store (false);
    updateLatency();

    // Prepare is serialised with block processing, so the cabinet can be
    // rewritten here directly; any request still pending is covered by it.
    cabinetChangePending.store (false);
    selectCabinet();

    amplifier.prepare (rate);
    presence.prepare (rate);
    inputHighPass.setup (false, 8.0f, rate);
    outputLowPass.setup (true, 12000.0f, rate);

    // An open window shows the cabinet, style and beat count just prepared.
    // Prepare may run on any thread; the message is delivered on the message
    // thread and never waited for.
    prepared.sendChangeMessage();
}

void GravelmoorAudioProcessor::releaseResources() {}

// `cab` 2 to 5 name the four cabinet rows; 1 and 6 to 13 select none (the
// cabinet ignores them) and the cabinet stage then is a plain gain.
void GravelmoorAudioProcessor::selectCabinet()
{
    cabinet.select (cabinetChoice(), getInternalSampleRate());
    publishedCabinetRow.store (cabinet.row, std::memory_order_relaxed);
}

int GravelmoorAudioProcessor::cabinetChoice() const
{
    // Any thread: the last finite value the host gave `cab`.
    return juce::roundToInt (params.cab->convertFrom0to1 (settings.savedValue (params.cab->getParameterIndex())));
}

void GravelmoorAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    settings.noteHostValue (parameterIndex, newValue);
    internalSampleRate.store (internalRateFor (getSampleRate()), std::memory_order_relaxed);

    // IDs are unique, so the index names `cab` exactly; hosts may call this on
    // the audio thread, where a lookup by ID would not belong.
    if (parameterIndex == params.cab->getParameterIndex() && cabinetChoice() > 1)
        cabinetChangePending.store (true);
    // The host hears of a new latency from the message thread only (its
    // listeners are not real-time safe): see afterWriteBackDelivery.
    if (parameterIndex == params.quality->getParameterIndex())
        latencyChangePending.store (true);
}

void GravelmoorAudioProcessor::updateLatency()
{
    const std::lock_guard<std::mutex> guard (latencyWriters);
    setLatencySamples (qualityLatency());
}

int GravelmoorAudioProcessor::qualityLatency() const
{
    const double hostRate = getSampleRate();
    if (! params.quality->get() || ! isSupportedHostRate ((int) hostRate))
        return 0;
    return juce::roundToInt (Amplifier::highQualityDelay * hostRate / (double) internalRateFor (hostRate));
}

//==============================================================================
void GravelmoorAudioProcessor::writeBackValue (juce::AudioProcessorParameter& parameter, float normalised)
{
    writeBack.publish (parameter, normalised);
    // What the processor's own listener would do, at once: the next piece
    // (and a new cabinet) must not wait for the delivery.
    audioProcessorParameterChanged (this, parameter.getParameterIndex(), normalised);
}

void GravelmoorAudioProcessor::writeBackPlain (juce::AudioParameterFloat& parameter, float plain)
{
    // As the parameter's own assignment does: the value as the range keeps
    // it, and only when that differs from what it holds. (Compared unkept, a
    // value the range rounds down, as x / 100 * 100 often is, would be
    // written back again at every block.)
    const float normalised = parameter.convertTo0to1 (plain);
    if (parameter.get() != parameter.convertFrom0to1 (normalised))
        writeBackValue (parameter, normalised);
}

void GravelmoorAudioProcessor::updateMeters (int numSamples)
{
    auto& levelIn = *params.levelIn;
    auto& levelOut = *params.levelOut;
    const float in = settings.plain (&levelIn);
    const float out = settings.plain (&levelOut);
    if (samplesSinceMeterUpdate > meterPeriod)
    {
        // A meter that has fallen to nothing reads exactly 0 and stays there:
        // falling on through the tiniest floats, and through the range's
        // rounding there, it would change at every period for ever, and
        // silence would keep the host and the window busy.
        const auto fallen = [] (float v) { return v < 1.0e-4f ? 0.0f : v; };
        const float newIn = fallen (inputPeak * 0.3f * 100.0f + in * 0.7f);
        if (newIn != in)
            writeBackPlain (levelIn, newIn);
        const float newOut = fallen (outputPeak * 0.3f * 100.0f + out * 0.7f);
        if (newOut != out)
            writeBackPlain (levelOut, newOut);
        inputPeak = outputPeak = 0.0f;
        samplesSinceMeterUpdate = 0;
    }
    else
    {
        if (inputPeak * 100.0f > in)
            writeBackPlain (levelIn, inputPeak * 100.0f);
        if (outputPeak * 100.0f > out)
            writeBackPlain (levelOut, outputPeak * 100.0f);
        samplesSinceMeterUpdate += numSamples;
    }
}

int GravelmoorAudioProcessor::passOrder (bool beforeAmp, int* slots) const
{
    int count = 0;
    for (int i = 0; i < pedalCount; ++i)
    {
        const int p = settings.whole (params.order[i]);
        if (p < 0 || p >= pedalCount) // 6 names no slot: that position runs nothing
            continue;
        if (settings.on (pedals[p].isBefore) == beforeAmp)
            slots[count++] = p;
    }
    return count;
}

void GravelmoorAudioProcessor::runPedals (Frame* frame, bool beforeAmp)
{
    int slots[pedalCount];
    const int count = passOrder (beforeAmp, slots);
    for (int k = 0; k < count; ++k)
    {
        Pedal& pedal = pedals[slots[k]];
        float knobs[Pedal::maxKnobs] = {};
        for (int j = 0; j < pedal.knobCount; ++j)
            knobs[j] = settings.plain (pedal.knobs[j]);
        pedal.Apply (frame, settings.on (pedal.onOff), knobs, settings.on (params.quality));
    }
}

Amplifier::Controls GravelmoorAudioProcessor::channelControls() const
{
    const bool channel1 = settings.on (params.chanelDrive);
    Amplifier::Controls c;
    c.channel = channel1 ? 1 : 2;
    c.compressor = settings.plain (channel1 ? params.compressor1 : params.compressor2);
    c.fastRelease = settings.on (channel1 ? params.compfast1 : params.compfast2);
    c.boost = settings.on (channel1 ? params.boost1 : params.boost2);
    c.drive = settings.plain (channel1 ? params.preGainDetail1 : params.preGainDetail2);
    c.volume = settings.plain (channel1 ? params.volumeClean : params.volumeDrive);
    for (int b = 0; b < Nineband::bandCount; ++b)
        c.bands[b] = settings.plain ((channel1 ? params.cleanEQ : params.driveEQ)[b]);
    c.highQuality = settings.on (params.quality);
    return c;
}

void GravelmoorAudioProcessor::runCabinet (Frame frame)
{
    // Hosts re-send automation values that have not changed; only a new
    // cabinet restarts the filter (with zeroed state), so a repeated value
    // never clicks.
    if (cabinetChangePending.exchange (false) && cabinetChoice() - 2 != cabinet.row)
        selectCabinet();

    const int choice = settings.whole (params.cab);
    if (choice < 2 || choice - 2 >= Cabinet::rowCount || cabinet.row < 0)
        scale (frame, 0.3f);
    else
        cabinet.Apply (frame);
}

void GravelmoorAudioProcessor::runTuner (Frame frame)
{
    if (! settings.on (params.tuner))
        return; // off: history, spectrum and results stay as they are
    // Only the feed: the analysis runs on the thread that reads the tuner.
    tuner.Apply (frame.data, frame.length, frame.sampleRate);
}

GravelmoorAudioProcessor::TunerReading GravelmoorAudioProcessor::getTunerReading()
{
    if (const std::unique_lock<std::mutex> lock (tunerReaders, std::try_to_lock); lock.owns_lock())
        if (tuner.analyse() > 0)
        {
            tunerFrequency.store (tuner.frequency, std::memory_order_release);
            tunerDeviation.store (tuner.deviation, std::memory_order_release);
            tunerNote.store (tuner.noteIndex, std::memory_order_release);
        }
    return { Tuner::noteName (tunerNote.load (std::memory_order_acquire)),
             tunerDeviation.load (std::memory_order_acquire),
             tunerFrequency.load (std::memory_order_acquire) };
}

RhythmPlayer::HostTime GravelmoorAudioProcessor::readHostTime() const
{
    RhythmPlayer::HostTime host;
    auto* head = getPlayHead();
    if (head == nullptr)
        return host;
    const auto position = head->getPosition();
    if (! position.hasValue())
        return host;
    if (const auto bpm = position->getBpm())
    {
        host.tempoKnown = std::isfinite (*bpm);
        host.bpm = *bpm;
    }
    host.transportKnown = true;
    host.playing = position->getIsPlaying();
    if (const auto ppq = position->getPpqPosition())
    {
        host.positionKnown = std::isfinite (*ppq);
        host.ppq = *ppq;
    }
    if (const auto bar = position->getPpqPositionOfLastBarStart())
    {
        host.barKnown = std::isfinite (*bar);
        host.barStart = *bar;
    }
    if (const auto signature = position->getTimeSignature())
    {
        host.numerator = signature->numerator;
        host.denominator = signature->denominator;
    }
    return host;
}

RhythmPlayer::HostTime GravelmoorAudioProcessor::advanced (RhythmPlayer::HostTime host, int offset, double hostRate)
{
    if (offset > 0 && host.tempoKnown && host.positionKnown && host.playing && hostRate > 0.0)
        host.ppq += (double) offset / hostRate * host.bpm / 60.0;
    return host;
}

void GravelmoorAudioProcessor::runPlayer (Frame frame, const RhythmPlayer::HostTime& host)
{
    // Offline (a bounce, the renderer) a recording waits for its memory
    // instead of racing the worker that prepares it.
    rhythm.setNonRealtime (isNonRealtime());
    RhythmPlayer::Controls controls;
    controls.play = settings.on (params.play);
    // Whole beats per minute from the knob; the host's tempo as it is.
    controls.tempo = (double) (int) settings.plain (params.playerTempo);
    controls.followHost = settings.on (params.playerSync);
    controls.host = host;
    controls.volume = settings.plain (params.playerVolume);
    controls.style = settings.whole (params.playerStyle);
    controls.recordBeats = settings.whole (params.recordBeats);
    controls.record = settings.on (params.record);
    const bool running = rhythm.process (frame, controls);
    followedTempo.store ((float) rhythm.getFollowedTempo(), std::memory_order_relaxed);
    looperStatus.store (static_cast<int> (looperStatusOf (rhythm.getLooper())), std::memory_order_relaxed);
    if (controls.play != running)
        writeBackValue (*params.play, running ? 1.0f : 0.0f);
}

GravelmoorAudioProcessor::LooperStatus GravelmoorAudioProcessor::looperStatusOf (const Looper& looper)
{
    if (! looper.hasTake())
        return LooperStatus::idle;
    if (looper.isRecording())
        return LooperStatus::recording;
    if (looper.isPlayingBack())
        return LooperStatus::looping;
    // The four clicked beats, and the moment before the first of them.
    if (looper.isClicking() || looper.beatCounter() <= 4)
        return LooperStatus::countIn;
    return LooperStatus::idle;
}

void GravelmoorAudioProcessor::recoverStages()
{
    if (! gate.isFinite())
        gate.reset();
    for (RCfilt* f : { &inputHighPass, &presence.lowPass, &presence.highPass, &outputLowPass })
        if (! f->isFinite())
            f->reset();
    // A converter pair keeps its phase and its carried samples in step: a
    // pair is reset together, never one side alone.
    for (auto [down, up] : { std::pair { &down2, &up2 }, std::pair { &down4, &up4 } })
        if (! down->isFinite() || ! up->isFinite())
        {
            down->reset();
            up->reset();
        }
    if (! amplifier.isFinite())
        amplifier.recover();
    if (! cabinet.isFinite())
        cabinet.reset();
    for (Pedal& pedal : pedals)
        if (pedal.effects != nullptr && ! pedal.effects->isFinite())
            pedal.effects->recover();
}

//==============================================================================
void GravelmoorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int total = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    for (int ch = numIn; ch < numOut && ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, total);

    if (total <= 0 || buffer.getNumChannels() == 0)
        return;

    // The play head is only asked while the player may follow it.
    RhythmPlayer::HostTime host;
    if (settings.savedValue (params.playerSync->getParameterIndex()) >= 0.5f)
        host = readHostTime();

    // A MIDI event that changes a parameter takes effect from its own sample:
    // the block is processed up to it, the change is made, and the rest of
    // the block follows. The chain gives for any partition of the stream the
    // output of one block, so only the change itself shows. Events come in
    // time order; a position outside the block counts as its nearest end.
    int start = 0;
    for (const auto event : midi)
    {
        if (! handlesMidi (event.data, event.numBytes))
            continue;
        const int at = juce::jlimit (0, total, event.samplePosition);
        if (at > start)
        {
            processSpan (buffer, start, at - start, numOut, host);
            start = at;
        }
        applyMidi (event.data, event.numBytes);
    }
    if (start < total)
        processSpan (buffer, start, total - start, numOut, host);
    buffer.setNotClear();
}

void GravelmoorAudioProcessor::processSpan (juce::AudioBuffer<float>& buffer, int start, int length, int numOut,
                                            const RhythmPlayer::HostTime& host)
{
    // Every stage is sized for blocks of up to maxBlock samples; a longer
    // span (an offline bounce may send one) runs as consecutive pieces, which
    // gives exactly the output of the host cutting it so.
    for (int offset = 0; offset < length; offset += maxBlock)
    {
        const int n = std::min (maxBlock, length - offset);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start + offset, n);
        processPiece (piece, numOut, advanced (host, start + offset, getSampleRate()));
    }
}

//==============================================================================
bool GravelmoorAudioProcessor::handlesMidi (const juce::uint8* data, int size) const
{
    if (data == nullptr || size < 2 || data[1] >= 0x80)
        return false; // running status, system messages' data, truncated events
    switch (data[0] & 0xf0)
    {
        case 0xb0:
            return size >= 3 && data[2] < 0x80
                && (learnTarget.load (std::memory_order_relaxed) >= 0 || sharedMidiMap().binding (data[1]).parameter >= 0);
        case 0xc0:
            return data[1] < FactoryPresets::count();
        default:
            return false; // notes, system exclusive and the rest: not ours
    }
}

void GravelmoorAudioProcessor::applyMidi (const juce::uint8* data, int size)
{
    if (! handlesMidi (data, size))
        return;
    if ((data[0] & 0xf0) == 0xc0)
    {
        applyProgram (data[1]);
        return;
    }

    const int controller = data[1], value = data[2];
    auto& map = sharedMidiMap();
    // Learning: the first controller that arrives is bound to the control
    // the window asked for, and moves it at once.
    if (int target = learnTarget.load (std::memory_order_relaxed);
        target >= 0 && learnTarget.compare_exchange_strong (target, -1))
    {
        map.bind (controller, target, map.binding (map.controllerFor (target)).mode);
        learnedController.store (controller, std::memory_order_relaxed);
    }

    const auto binding = map.binding (controller);
    auto* parameter = getParameters()[binding.parameter];
    if (parameter == nullptr)
        return;
    float normalised;
    if (parameter->isBoolean())
    {
        const bool press = value >= 64;
        if (binding.mode == MidiMap::Mode::toggle)
        {
            if (! press)
                return; // the pedal coming back up
            normalised = parameter->getValue() >= 0.5f ? 0.0f : 1.0f;
        }
        else
            normalised = press ? 1.0f : 0.0f;
    }
    else
        normalised = (float) value / 127.0f;
    if (parameter->getValue() != normalised)
        writeBackValue (*parameter, normalised);
}

void GravelmoorAudioProcessor::applyProgram (int index)
{
    const auto& values = programValues[(size_t) index];
    const auto& all = getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (! std::isnan (values[(size_t) i]) && all[i]->getValue() != values[(size_t) i])
            writeBackValue (*all[i], values[(size_t) i]);
    currentProgram.store (index);
    programChangedByMidi.store (true, std::memory_order_release);
}

void GravelmoorAudioProcessor::learnMidiController (int parameterIndex)
{
    learnedController.store (-1, std::memory_order_relaxed);
    learnTarget.store (parameterIndex, std::memory_order_relaxed);
}

void GravelmoorAudioProcessor::forgetMidiController (int parameterIndex)
{
    int learning = parameterIndex; // compare_exchange overwrites its first argument
    learnTarget.compare_exchange_strong (learning, -1);
    sharedMidiMap().forget (parameterIndex);
}

void GravelmoorAudioProcessor::saveMidiMapIfChanged()
{
    if (sharedMidiMap().takeChanged())
        sharedMidiMap().save (MidiMap::defaultFile(), getParameters());
}

void GravelmoorAudioProcessor::afterWriteBackDelivery()
{
    // A change of quality moves the chain's delay by the oversampler's.
    if (latencyChangePending.exchange (false, std::memory_order_acq_rel))
        updateLatency();
    saveMidiMapIfChanged();
    if (programChangedByMidi.exchange (false, std::memory_order_acq_rel))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void GravelmoorAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int numOut,
                                             const RhythmPlayer::HostTime& host)
{
    const int n = buffer.getNumSamples();
    settings.refresh();
    float* const channel0 = buffer.getWritePointer (0);
    silenceNonAudio (channel0, n, inputLimit);

    updateMeters (n);

    const int hostRate = (int) getSampleRate();
    Frame frame { channel0, n, hostRate };

    runTuner (frame);

    inputPeak = peakOf (frame.data, n, inputPeak);
    if (! settings.on (params.chanelDrive))
        gate.Apply (frame, settings.plain (params.noise));
    inputHighPass.Apply (frame);

    if (! isSupportedHostRate (hostRate))
        return;

    // At 2x and 4x rates the chain runs at the working rate. The converters
    // keep their phase across blocks, so a block of any length gives back
    // exactly its own length, with no sample repeated or dropped.
    const int factor = rateFactorFor (hostRate);
    if (factor > 1)
        (factor == 4 ? down4 : down2).Apply (&frame);

    runPedals (&frame, true);
    amplifier.Apply (frame, channelControls());
    presence.Apply (frame, settings.plain (params.presence));
    outputLowPass.Apply (frame);
    runPedals (&frame, false);
    runCabinet (frame);
    scale (frame, 2.0f * settings.plain (params.volume));
    if (isNonRealtime())
        playerInputPeak = peakOf (frame.data, frame.length, playerInputPeak);
    runPlayer (frame, host);

    if (factor > 1)
        (factor == 4 ? up4 : up2).Apply (&frame, n);

    // A stage that went bad in this block is cleared at its end; what it
    // gave meanwhile never reaches the host.
    const bool wentBad = silenceNonAudio (frame.data, n, std::numeric_limits<float>::max());
    outputPeak = peakOf (frame.data, n, outputPeak);
    if (frame.data != channel0)
        std::copy (frame.data, frame.data + n, channel0);
    if (numOut == 2 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, channel0, n);

    // With the input limited and every setting finite no state should ever
    // go bad; the states are looked at all the same, at once when the output
    // shows a stage went bad and otherwise every 256 samples, so short blocks
    // do not pay for the look more often than long ones. A stage whose bad
    // state some later stage hides (a clip turns NaN into its limit) is
    // cleared within 256 samples or the block.
    samplesSinceStateCheck += n;
    if (wentBad || samplesSinceStateCheck >= stateCheckInterval)
    {
        recoverStages();
        samplesSinceStateCheck = 0;
    }
}

//==============================================================================
// createEditor lives with the window (source/editor/PluginEditor.cpp): the
// processor's own code never includes or calls its window.

void GravelmoorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::vector<std::pair<juce::String, double>> values;
    const auto& all = getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]))
            values.emplace_back (withId->paramID, (double) settings.savedValue (i));
    destData = SavedState::write (values);
}

void GravelmoorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    const auto document = SavedState::parseBytes (data, (size_t) sizeInBytes);
    if (! document)
        return;

    if (juce::String (document->tag).equalsIgnoreCase (stateTag))
        applyValues (valuesOf (*document));

    // Restoring rewrites filter states through prepare: keep the audio thread
    // out while that happens.
    const juce::ScopedLock lock (getCallbackLock());
    prepareToPlay (getSampleRate(), 64);
    reset();
}

std::vector<float> GravelmoorAudioProcessor::valuesOf (const SavedState::Document& document)
{
    const auto& all = getParameters();
    std::vector<float> values ((size_t) all.size(), std::numeric_limits<float>::quiet_NaN());
    for (auto* parameter : all)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        if (withId == nullptr)
            continue;
        auto& value = values[(size_t) parameter->getParameterIndex()];
        const std::string id = withId->paramID.toStdString();
        bool named = false;
        for (const auto& [name, text] : document.attributes)
        {
            if (name != id)
                continue;
            named = true;
            // Anything but a plain number from 0 to 1 (empty, text, NaN,
            // an infinity, out of range) keeps the parameter as it was.
            if (const auto read = SavedState::readValue (text))
                value = (float) *read;
            break;
        }
        // A state from before a later parameter existed sounds as it did then.
        if (! named && parameter->getParameterIndex() >= ParameterSet::originalCount)
            value = parameter->getDefaultValue();
    }
    return values;
}

void GravelmoorAudioProcessor::applyValues (const std::vector<float>& values)
{
    // Through the notifying setter: the host's copies of the values (an LV2
    // host's controls, a VST3 controller) and the window follow the restore,
    // and every trace of an earlier non-finite value from the host is gone.
    const auto& all = getParameters();
    for (int i = 0; i < all.size() && i < (int) values.size(); ++i)
        if (! std::isnan (values[(size_t) i]))
            all[i]->setValueNotifyingHost (values[(size_t) i]);
}

std::vector<float> GravelmoorAudioProcessor::valuesOfProgram (int index)
{
    if (index == 0)
    {
        std::vector<float> defaults;
        for (auto* parameter : getParameters())
            defaults.push_back (parameter->getDefaultValue());
        return defaults;
    }
    const auto bytes = FactoryPresets::state (index);
    auto document = SavedState::parseBytes (bytes.getData(), bytes.getSize());
    if (! document)
        document = SavedState::parseText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (document && juce::String (document->tag).equalsIgnoreCase (stateTag))
        return valuesOf (*document);
    return std::vector<float> ((size_t) getParameters().size(), std::numeric_limits<float>::quiet_NaN());
}

int GravelmoorAudioProcessor::getNumPrograms()
{
    return FactoryPresets::count();
}

const juce::String GravelmoorAudioProcessor::getProgramName (int index)
{
    return FactoryPresets::name (index);
}

void GravelmoorAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= (int) programValues.size())
        return;
    currentProgram.store (index);
    applyValues (programValues[(size_t) index]);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravelmoorAudioProcessor();
}
