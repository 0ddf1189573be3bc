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
    sentValue = std::make_unique<std::atomic<float>[]> (parameters.size());
    valueAfterSend = std::make_unique<std::atomic<float>[]> (parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        jassert (parameters[i] != nullptr);
        lastFinite[i].store (parameters[i]->getDefaultValue(), std::memory_order_relaxed);
        sentNonFinite[i].store (false, std::memory_order_relaxed);
        // Nothing sent yet: a value no parameter reads back, so the current
        // value is what is saved.
        sentValue[i].store (0.0f, std::memory_order_relaxed);
        valueAfterSend[i].store (-1.0f, std::memory_order_relaxed);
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
    if (! std::isfinite (value) || sentNonFinite[i].load (std::memory_order_relaxed))
        return lastFinite[i].load (std::memory_order_relaxed);
    return value == valueAfterSend[i].load (std::memory_order_acquire) ? sentValue[i].load (std::memory_order_relaxed)
                                                                        : value;
}

void BlockSettings::noteHostValue (int index, float value)
{
    if (index < 0 || (size_t) index >= parameters.size())
        return;
    const auto i = (size_t) index;
    const bool finite = std::isfinite (value);
    sentNonFinite[i].store (! finite, std::memory_order_relaxed);
    if (finite && value >= 0.0f && value <= 1.0f)
    {
        sentValue[i].store (value, std::memory_order_relaxed);
        valueAfterSend[i].store (parameters[i]->getValue(), std::memory_order_release);
    }
}
