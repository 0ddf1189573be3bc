#pragma once

#include "core/PluginProcessor.h"
#include "../common/PrivateSettings.h"

#include <memory>

// The processor is tens of megabytes: always on the heap, as a host would.
inline std::unique_ptr<GravelmoorAudioProcessor> makeProcessor()
{
    return std::make_unique<GravelmoorAudioProcessor>();
}

inline juce::RangedAudioParameter* parameterById (juce::AudioProcessor& p, const juce::String& id)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                return ranged;
    return nullptr;
}

// Writes a parameter from its plain value, the way a host automation lane does.
inline void setPlain (juce::AudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = parameterById (p, id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainValue (juce::AudioProcessor& p, const juce::String& id)
{
    auto* parameter = parameterById (p, id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline std::unique_ptr<GravelmoorAudioProcessor> makePrepared (double rate, int inputs = 2, int outputs = 2, int block = 512)
{
    auto p = makeProcessor();
    p->setPlayConfigDetails (inputs, outputs, rate, block);
    p->prepareToPlay (rate, block);
    return p;
}

// A bass-like test tone: a few harmonics of 55 Hz with a slow swell.
inline float testTone (int64_t i, double rate, float amplitude = 0.4f)
{
    const double t = (double) i / rate;
    const double envelope = 0.6 + 0.4 * std::sin (2.0 * 3.141592653589793 * 0.7 * t);
    const double x = std::sin (2.0 * 3.141592653589793 * 55.0 * t)
                   + 0.5 * std::sin (2.0 * 3.141592653589793 * 110.0 * t + 0.3)
                   + 0.25 * std::sin (2.0 * 3.141592653589793 * 165.0 * t + 1.1);
    return (float) (amplitude * envelope * x / 1.75);
}

inline void fillTone (juce::AudioBuffer<float>& buffer, int64_t start, double rate, int channel = 0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, testTone (start + i, rate));
}

inline bool bitIdentical (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}
