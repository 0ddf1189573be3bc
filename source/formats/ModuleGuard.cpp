// Compiled into the LV2 and VST3 libraries only: the last line of defence
// for a host that unloads the plug-in's library.
//
// The framework's GUI layer (its message manager, its timer thread) is shut
// down by the last GUI initialiser of this copy of the library: the format
// wrappers hold one per processing instance and per window. Should one of
// them not have been released when the host unloads the library, the timer
// thread would wake into unmapped code. This guard's destructor runs when
// the library is unloaded (and when the process ends); if no instance of the
// plug-in is alive by then and the GUI layer of this copy is still up, it
// shuts it down, joining the threads it runs.

#include <juce_events/juce_events.h>

#include "core/PluginProcessor.h"

namespace
{
struct ModuleGuard
{
    ModuleGuard()
    {
        // The framework destroys at shutdown what it keeps in a list built on
        // first use. Using the list here builds it now, so it is destroyed
        // after this guard and is still there when the guard needs it.
        struct Probe : juce::DeletedAtShutdown {};
        delete new Probe;
    }

    ~ModuleGuard()
    {
        if (GravelmoorAudioProcessor::liveInstances() == 0
            && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::shutdownJuce_GUI();
    }
};

const ModuleGuard guard;
} // namespace
