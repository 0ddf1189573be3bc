#include "BlockSettings.h"

#include <cmath>
#include <limits>

void BlockSettings::attach (const juce::Array<juce::AudioProcessorParameter*>& all)
{
    parameters.clear();
    kinds.clear();
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        parameters.push_back (ranged);
        kinds.push_back (dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr ? Kind::floating
                         : dynamic_cast<juce::AudioParameterInt*> (ranged) != nullptr ? Kind::whole
                         : dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr ? Kind::onOff
                                                                                        : Kind::other);
    }
    plainValues.assign (parameters.size(), 0.0f);
    // NaN never equals itself: the first refresh reads every parameter.
    lastRead.assign (parameters.size(), std::numeric_limits<float>::quiet_NaN());
    wasFlagged.assign (parameters.size(), 1);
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

float BlockSettings::storedPlain (size_t i) const
{
    switch (kinds[i])
    {
        case Kind::floating: return static_cast<const juce::AudioParameterFloat*> (parameters[i])->get();
        case Kind::whole:    return (float) static_cast<const juce::AudioParameterInt*> (parameters[i])->get();
        case Kind::onOff:    return static_cast<const juce::AudioParameterBool*> (parameters[i])->get() ? 1.0f : 0.0f;
        case Kind::other:    break;
    }
    return parameters[i]->convertFrom0to1 (parameters[i]->getValue());
}

void BlockSettings::refresh()
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const float stored = storedPlain (i);
        const bool flagged = sentNonFinite[i].load (std::memory_order_relaxed);
        // Unchanged since the last block (NaN never compares equal, so a
        // parameter holding one is looked at every time).
        if (stored == lastRead[i] && ! flagged && wasFlagged[i] == 0)
            continue;
        lastRead[i] = stored;
        wasFlagged[i] = flagged ? 1 : 0;

        const auto* parameter = parameters[i];
        float value = parameter->getValue();
        if (std::isfinite (value) && ! flagged)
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
