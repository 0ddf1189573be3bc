#include "BlockSettings.h"

#include <cmath>

void BlockSettings::attach (const juce::Array<juce::AudioProcessorParameter*>& all)
{
    parameters.clear();
    for (auto* parameter : all)
        parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    plainValues.assign (parameters.size(), 0.0f);
    lastFinite = std::make_unique<std::atomic<float>[]> (parameters.size());
    sentNonFinite = std::make_unique<std::atomic<bool>[]> (parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        jassert (parameters[i] != nullptr);
        lastFinite[i].store (parameters[i]->getDefaultValue(), std::memory_order_relaxed);
        sentNonFinite[i].store (false, std::memory_order_relaxed);
    }
    refresh();
}

void BlockSettings::refresh()
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* parameter = parameters[i];
        float value = parameter->getValue();
        if (std::isfinite (value) && ! sentNonFinite[i].load (std::memory_order_relaxed))
            lastFinite[i].store (value, std::memory_order_relaxed);
        else
            value = lastFinite[i].load (std::memory_order_relaxed);
        plainValues[i] = parameter->convertFrom0to1 (value);
    }
}

float BlockSettings::savedValue (int index) const
{
    const auto i = (size_t) index;
    const float value = parameters[i]->getValue();
    return std::isfinite (value) && ! sentNonFinite[i].load (std::memory_order_relaxed)
               ? value
               : lastFinite[i].load (std::memory_order_relaxed);
}

void BlockSettings::noteHostValue (int index, float value)
{
    if (index >= 0 && (size_t) index < parameters.size())
        sentNonFinite[(size_t) index].store (! std::isfinite (value), std::memory_order_relaxed);
}
