// gravelmoor_state_fuzzer: libFuzzer target on the saved-state restore.
//
// Each input is handed to setStateInformation, as a host does with the bytes
// from a project file or a shared preset, followed by one processed block and
// a state save. Besides what the sanitizers and libFuzzer catch themselves
// (memory errors, undefined behaviour, hangs through -timeout, stack
// overflow), the target aborts when the restore leaves a parameter outside
// 0..1 or non-finite, when the block after it is not finite, or when the
// state it saves does not restore to itself.
//
// One processor serves every input: building one costs about 20 ms under
// AddressSanitizer, ten times everything else an input does. Before each
// input every parameter returns to its default and prepare runs, so every
// restore starts from the same settings; the DSP state left by earlier inputs
// is what a host's long-running instance carries anyway.
//
// Run by scripts/check-sanitizers.sh; by hand, from the build directory:
//   tests/fuzz/gravelmoor_state_fuzzer -dict=../tests/fuzz/state.dict WORK ../tests/fuzz/corpus
//   tests/fuzz/gravelmoor_state_fuzzer FILE...        (each file once)
#include "core/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer check failed: %s\n", what);
    std::abort();
}

juce::MemoryBlock save (GravelmoorAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void checkParameters (GravelmoorAudioProcessor& p, const char* when)
{
    for (auto* parameter : p.getParameters())
    {
        const float v = parameter->getValue();
        if (! (std::isfinite (v) && v >= 0.0f && v <= 1.0f))
        {
            std::fprintf (stderr, "state fuzzer check failed: %s: parameter %s holds %g\n", when,
                          parameter->getName (64).toRawUTF8(), (double) v);
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    static auto* const p = [] {
        auto* processor = new GravelmoorAudioProcessor();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        return processor;
    }();
    for (auto* parameter : p->getParameters())
        parameter->setValue (parameter->getDefaultValue());
    p->prepareToPlay (rate, blockSize);

    p->setStateInformation (data, (int) size);
    checkParameters (*p, "after the restore");

    // One block of a bass-like tone through whatever the state switched on.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blockSize; ++i)
    {
        const float x = 0.4f * (float) std::sin (2.0 * 3.141592653589793 * 55.0 * i / rate);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }
    {
        const juce::ScopedLock lock (p->getCallbackLock());
        p->processBlock (buffer, midi);
    }
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                fail ("the block after the restore is not finite");

    // What the processor saves, it restores to the same settings.
    const auto saved = save (*p);
    p->setStateInformation (saved.getData(), (int) saved.getSize());
    checkParameters (*p, "after restoring its own save");
    if (save (*p) != saved)
        fail ("restoring a saved state and saving again gives other bytes");
    return 0;
}
