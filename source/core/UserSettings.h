#pragma once

#include <juce_core/juce_core.h>

// The folder of the user's own settings for this plug-in, shared by every
// instance, every host and the Standalone, and never part of a project:
// $XDG_CONFIG_HOME/Gravelmoor (~/.config/Gravelmoor when unset) on Linux,
// ~/Library/Application Support/Gravelmoor on macOS. Not created here.
juce::File userSettingsFolder();
