#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

// Every parameter's value for one block, read once at the start of the block.
//
// Hosts pass through whatever their automation holds, NaN and infinities
// included. A non-finite host value is taken as the last finite one the
// parameter had (its default before any), so no stage ever sees NaN from a
// parameter, and one bad automation point cannot leave a filter or an
// envelope stuck. Reading every value once also means every stage of a block
// works with the same settings.
class BlockSettings
{
public:
    // Takes the processor's parameters, in index order. Not real-time: call at
    // construction.
    void attach (const juce::Array<juce::AudioProcessorParameter*>& parameters);

    // Reads every parameter (audio thread; allocates nothing). A parameter's
    // stored plain value is read directly (one atomic load); only one that
    // changed since the last block is checked and converted further, so a
    // block costs the same few instructions per parameter however short it is.
    void refresh();

    float plain (const juce::AudioProcessorParameter* p) const { return plainValues[(size_t) p->getParameterIndex()]; }
    bool on (const juce::AudioProcessorParameter* p) const { return plain (p) >= 0.5f; }
    int whole (const juce::AudioProcessorParameter* p) const { return juce::roundToInt (plain (p)); }

    // The host value to save for parameter `index` (any thread): the value
    // last sent to it when the parameter still holds what that value gave,
    // else its current value; the last finite one when those are not finite.
    //
    // A parameter stores its plain value and derives the host value from it,
    // which does not give back exactly what was sent (0.5 on a 0.001-to-1
    // range reads back 0.5000000596): saving that, a project saved and
    // reopened again and again would creep. Saving what was sent keeps every
    // save-and-restore cycle byte for byte the same.
    float savedValue (int index) const;

    // Called with every value a host or editor sends (any thread). The
    // framework clamps or rounds some non-finite values into the range before
    // they are stored (an infinity becomes an end of the range, a NaN sent to a
    // whole-number parameter its lowest step), so they are caught here, where
    // the value is still as sent: until a finite value arrives, the parameter
    // keeps its last finite value.
    void noteHostValue (int index, float value);

private:
    enum class Kind : unsigned char { floating, whole, onOff, other };

    std::vector<juce::RangedAudioParameter*> parameters;
    // The indices of the parameters of each kind, in index order.
    std::array<std::vector<unsigned short>, 4> ofKind;
    std::vector<float> plainValues;
    std::vector<float> lastRead;       // the stored plain value at the last refresh
    std::vector<unsigned char> wasFlagged; // sentNonFinite at the last refresh
    int wasFlaggedCount = 0;               // how many of those are set
    std::atomic<int> flaggedCount { 0 };   // how many of sentNonFinite are set
    std::vector<unsigned short> changed;   // refresh's list of what changed
    // Host values (0 to 1); written by the audio thread, read when saving.
    std::unique_ptr<std::atomic<float>[]> lastFinite;
    std::unique_ptr<std::atomic<bool>[]> sentNonFinite;
    // The last finite value sent through a notification, and what the
    // parameter read back right after it.
    std::unique_ptr<std::atomic<float>[]> sentValue, valueAfterSend;
};
