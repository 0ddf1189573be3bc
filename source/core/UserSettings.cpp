#include "UserSettings.h"

#include <cstdlib>

juce::File userSettingsFolder()
{
#if JUCE_MAC
    const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Application Support");
#else
    // The XDG base directory rule: $XDG_CONFIG_HOME when it names an
    // absolute path, else ~/.config (the framework looks at neither).
    const char* configHome = std::getenv ("XDG_CONFIG_HOME");
    const auto settings = configHome != nullptr && juce::File::isAbsolutePath (configHome)
                            ? juce::File (configHome)
                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
#endif
    return settings.getChildFile (JucePlugin_Name);
}
