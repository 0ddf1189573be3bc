#include "BlockSettings.h"

#include <cmath>
#include <limits>

void BlockSettings::attach (const juce::Array<juce::AudioProcessorParameter*>& all)
{
    parameters.clear();
    for (auto& indices : ofKind)
        indices.clear();
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const Kind kind = dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr ? Kind::floating
                        : dynamic_cast<juce::AudioParameterInt*> (ranged) != nullptr  ? Kind::whole
                        : dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr ? Kind::onOff
                                                                                       : Kind::other;
        ofKind[(size_t) kind].push_back ((unsigned short) parameters.size());
        parameters.push_back (ranged);
    }
    jassert (parameters.size() <= 65536);
    plainValues.assign (parameters.size(), 0.0f);
    // NaN never equals itself: the first refresh reads every parameter.
    lastRead.assign (parameters.size(), std::numeric_limits<float>::quiet_NaN());
    wasFlagged.assign (parameters.size(), 1);
    wasFlaggedCount = (int) parameters.size();
    flaggedCount.store (0, std::memory_order_relaxed);
    changed.assign (parameters.size(), 0);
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
    // The parameters of each kind in a loop of their own, with no call and no
    // switch in it, so the usual block (nothing changed) costs a few loads
    // and compares per parameter; what changed is converted afterwards. Local
    // pointers: the stores could alias the vectors' own members as far as the
    // compiler knows.
    juce::RangedAudioParameter* const* all = parameters.data();
    float* last = lastRead.data();
    unsigned char* was = wasFlagged.data();
    unsigned short* found = changed.data();
    size_t changedCount = 0;
    // While no parameter is or was flagged non-finite (the usual case), the
    // scan compares the stored values alone.
    const bool anyFlagged = flaggedCount.load (std::memory_order_relaxed) != 0 || wasFlaggedCount != 0;
    auto scan = [&] (const std::vector<unsigned short>& indices, auto read)
    {
        if (! anyFlagged)
        {
            for (const unsigned short i : indices)
            {
                const float stored = read (all[i]);
                // The plain value the parameter holds, read without
                // converting: NaN when a host sent one and the framework
                // stored it as such, and NaN never compares equal, so such a
                // parameter is looked at every time.
                if (stored == last[i])
                    continue;
                last[i] = stored;
                found[changedCount++] = i;
            }
            return;
        }
        for (const unsigned short i : indices)
        {
            const float stored = read (all[i]);
            const unsigned char flagged = sentNonFinite[i].load (std::memory_order_relaxed) ? 1 : 0;
            if (stored == last[i] && (flagged | was[i]) == 0)
                continue;
            last[i] = stored;
            wasFlaggedCount += flagged - was[i];
            was[i] = flagged;
            found[changedCount++] = i;
        }
    };
    scan (ofKind[(size_t) Kind::floating], [] (const juce::RangedAudioParameter* p)
          { return static_cast<const juce::AudioParameterFloat*> (p)->get(); });
    scan (ofKind[(size_t) Kind::whole], [] (const juce::RangedAudioParameter* p)
          { return (float) static_cast<const juce::AudioParameterInt*> (p)->get(); });
    scan (ofKind[(size_t) Kind::onOff], [] (const juce::RangedAudioParameter* p)
          { return static_cast<const juce::AudioParameterBool*> (p)->get() ? 1.0f : 0.0f; });
    scan (ofKind[(size_t) Kind::other], [] (const juce::RangedAudioParameter* p)
          { return p->convertFrom0to1 (p->getValue()); });

    float* plain = plainValues.data();
    for (size_t k = 0; k < changedCount; ++k)
    {
        const size_t i = found[k];
        const auto* parameter = all[i];
        float value = parameter->getValue();
        // was[i] is this block's flag now: the scan has just recorded it.
        if (std::isfinite (value) && was[i] == 0)
            lastFinite[i].store (value, std::memory_order_relaxed);
        else
            value = lastFinite[i].load (std::memory_order_relaxed);
        plain[i] = parameter->convertFrom0to1 (value);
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
    if (sentNonFinite[i].exchange (! finite, std::memory_order_relaxed) != ! finite)
        flaggedCount.fetch_add (finite ? -1 : 1, std::memory_order_relaxed);
    if (finite && value >= 0.0f && value <= 1.0f)
    {
        sentValue[i].store (value, std::memory_order_relaxed);
        valueAfterSend[i].store (parameters[i]->getValue(), std::memory_order_release);
    }
}
