#pragma once

// Shared helpers of the editor tests: a processor with its window open, the
// message loop run by hand, parameters by ID.

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "../common/PrivateSettings.h"

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
// JUCE's own step of the Linux message loop (juce_linux_Messaging.cpp): runs
// whatever is pending and returns false when nothing was. The framework keeps
// its modal loops switched off, so the tests drive the loop through this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editortest
{
// Runs the message loop for `ms` milliseconds (timers, async updates, posted
// calls, repaints).
inline void pumpFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs the message loop until nothing is pending.
inline void pumpUntilIdle()
{
    for (int guard = 0; guard < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++guard)
    {
    }
}

// Runs the message loop until `done` holds, for at most `maxMs` (a loaded
// machine may delay the editor's timer well past its period). Returns
// whether `done` came to hold.
template <typename Condition>
bool pumpUntil (Condition done, int maxMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + maxMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// A few periods of the editor's timer: long enough for something that does
// not happen to have had its chance.
constexpr int timerTicksMs = 4 * GravelmoorAudioProcessorEditor::timerPeriodMs;

inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

inline juce::RangedAudioParameter* parameter (juce::AudioProcessor& p, const juce::String& id)
{
    for (auto* raw : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (raw))
            if (ranged->paramID == id)
                return ranged;
    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

// Writes a plain value the way a host's automation does.
inline void setPlain (juce::AudioProcessor& p, const juce::String& id, float plain)
{
    auto* ranged = parameter (p, id);
    ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
}

inline float plain (juce::AudioProcessor& p, const juce::String& id)
{
    auto* ranged = parameter (p, id);
    return ranged->convertFrom0to1 (ranged->getValue());
}

inline std::vector<float> allValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* raw : p.getParameters())
        values.push_back (raw->getValue());
    return values;
}

inline juce::String idAt (juce::AudioProcessor& p, int index)
{
    return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index])->paramID;
}

// Counts what the host would see: parameter changes and change gestures.
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& processor) : p (processor) { p.addListener (this); }
    ~HostRecorder() override { p.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const juce::ScopedLock lock (guard);
        changed.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    std::vector<int> changedIndices()
    {
        const juce::ScopedLock lock (guard);
        return changed;
    }
    void clear()
    {
        const juce::ScopedLock lock (guard);
        changed.clear();
        gestureBegins = gestureEnds = 0;
    }

    juce::AudioProcessor& p;
    juce::CriticalSection guard;
    std::vector<int> changed;
    std::atomic<int> gestureBegins { 0 }, gestureEnds { 0 };
};

// A processor and its open window, the way a host holds them: the processor
// outlives the editor, which the host deletes when the window closes.
struct OpenEditor
{
    OpenEditor() : processor (std::make_unique<GravelmoorAudioProcessor>()) {}

    GravelmoorAudioProcessorEditor& open()
    {
        close();
        editor.reset (processor->createEditorIfNeeded());
        auto* ours = dynamic_cast<GravelmoorAudioProcessorEditor*> (editor.get());
        EXPECT_NE (ours, nullptr) << "createEditor must return the plug-in's own window";
        return *ours;
    }

    // As a host's wrapper closes the window: the processor is told first, so
    // it never hands out a window that is being destroyed.
    void close()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    GravelmoorAudioProcessorEditor& window() { return *dynamic_cast<GravelmoorAudioProcessorEditor*> (editor.get()); }

    ~OpenEditor()
    {
        close();
        pumpUntilIdle(); // drop anything still posted for the window
    }

    std::unique_ptr<GravelmoorAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

template <typename ComponentType>
ComponentType* controlOf (GravelmoorAudioProcessorEditor& e, juce::AudioProcessor& p, const juce::String& id)
{
    const auto& parameters = p.getParameters();
    for (int i = 0; i < parameters.size() && i < e.parameterControls.size(); ++i)
        if (idAt (p, i) == id)
            return dynamic_cast<ComponentType*> (e.parameterControls[i]);
    return nullptr;
}
} // namespace editortest
