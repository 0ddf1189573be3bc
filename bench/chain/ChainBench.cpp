// The whole block processing, per input sample and as the share of one core
// needed to keep up in real time ("core_fraction").
#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"

#include <malloc.h>

#include <cmath>
#include <memory>

namespace
{
void enableEverything (GravelmoorAudioProcessor& p)
{
    auto set = [&] (const char* id, float plain)
    {
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID == id)
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
    };
    for (auto* id : { "PEDAL_CHORUS199", "PEDAL_REVERB299", "PEDAL_TREMOLO399", "PEDAL_Delay499",
                      "PEDAL_Compressor599", "PEDAL_drive699", "boost1", "boost2", "tuner" })
        set (id, 1.0f);
    set ("PEDAL_Delay402", 1.0f); // the longest delay
    set ("cab", 3.0f);
    set ("playerVolume", 0.5f);
    set ("play", 1.0f);
}

void BM_ProcessBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    const bool everything = state.range (2) != 0;

    auto p = std::make_unique<GravelmoorAudioProcessor>();
    p->setPlayConfigDetails (2, 2, rate, block);
    if (everything)
        enableEverything (*p);
    p->prepareToPlay (rate, block);

    // A bass-like input, copied in block by block (the copy costs well under
    // a nanosecond per sample).
    constexpr int signalLength = 1 << 16;
    std::vector<float> signal (signalLength);
    for (int i = 0; i < signalLength; ++i)
        signal[(size_t) i] = 0.3f * std::sin ((float) i * 0.0072f) + 0.05f * std::sin ((float) i * 0.031f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > signalLength)
            position = 0;
        buffer.copyFrom (0, 0, signal.data() + position, block);
        buffer.copyFrom (1, 0, signal.data() + position, block);
        position += block;
        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double samples = (double) state.iterations() * block;
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of CPU per second of audio.
    state.counters["core_fraction"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (everything ? "everything on" : "defaults");
}

// Memory of one processor: everything its construction and a prepare take
// from the heap (the object itself, its pedals' lines, its parameters).
void BM_ProcessorMemory (benchmark::State& state)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        const auto inUse = [] { const auto m = mallinfo2(); return m.uordblks + m.hblkhd; }; // heap and mmapped blocks
        const size_t before = inUse();
        auto p = std::make_unique<GravelmoorAudioProcessor>();
        p->setPlayConfigDetails (2, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        bytes = (double) (inUse() - before);
        benchmark::DoNotOptimize (p.get());
    }
    state.counters["MB"] = bytes / 1.0e6;
}
} // namespace

BENCHMARK (BM_ProcessorMemory)->Iterations (3);

BENCHMARK (BM_ProcessBlock)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 128, 512, 2048 }, { 0, 1 } })
    ->ArgNames ({ "rate", "block", "all" });
