// The Standalone application: JUCE's plug-in window and audio set-up, with
// settings that are written as soon as they change and when the desktop ends
// the app with SIGTERM, SIGINT or SIGHUP, not only when the window's close
// button is used. Built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
// (cmake/PluginWrappers.cmake).
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/PluginEditor.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

namespace
{
// Set by the signal handler, read by the message thread: a lock-free atomic is
// all a handler may touch.
std::atomic<int> quitSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onQuitSignal (int signalNumber)
{
    quitSignal.store (signalNumber);
}

void installQuitSignalHandlers()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
#endif
}
} // namespace

class GravelmoorStandaloneApp final : public juce::JUCEApplication,
                                      private juce::Timer,
                                      private juce::AudioProcessorListener,
                                      private juce::ChangeListener
{
public:
    GravelmoorStandaloneApp()
    {
        // The same file JUCE's own standalone app uses (~/.config/Gravelmoor.settings).
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        installQuitSignalHandlers();

        // An amplifier app exists to be played through, and an instrument
        // plugged into an interface cannot feed back: the input is live
        // unless the user mutes it (Options > Audio/MIDI Settings keeps the
        // switch, and the choice is remembered).
        auto* settings = appProperties.getUserSettings();
        if (! settings->containsKey ("shouldMuteInput"))
            settings->setValue ("shouldMuteInput", false);

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);

        auto& holder = *window->pluginHolder;
        if (auto* processor = holder.processor.get())
        {
            // The level meters move with the audio; they are displays, not
            // settings, and do not count as a change.
            for (auto* parameter : processor->getParameters())
                countsAsSetting.push_back (parameter->isAutomatable()
                                           && parameter->getCategory() == juce::AudioProcessorParameter::genericParameter);
            processor->addListener (this);
        }
        holder.deviceManager.addChangeListener (this);

        // First start: every MIDI input is listened to, so a foot controller
        // plugged in works at once (the choice in Options > Audio/MIDI
        // Settings is remembered from then on).
        if (! settings->containsKey ("audioSetup"))
            for (const auto& device : juce::MidiInput::getAvailableDevices())
                holder.deviceManager.setMidiInputDeviceEnabled (device.identifier, true);

        fitOnScreen();
        window->setVisible (true);
        startTimer (timerPeriodMs);
    }

    void shutdown() override
    {
        stopTimer();
        std::unique_ptr<juce::XmlElement> openedDevice;
        if (window != nullptr)
        {
            auto& holder = *window->pluginHolder;
            holder.deviceManager.removeChangeListener (this);
            if (auto* processor = holder.processor.get())
                processor->removeListener (this);
            holder.savePluginState();
            if (holder.deviceManager.createStateXml() == nullptr)
                openedDevice = openedDeviceXml (holder.deviceManager);
            window = nullptr; // saves the window position and the audio set-up
        }
        // The framework has just saved an empty set-up for a device the user
        // never chose: keep the one the app opened.
        if (openedDevice != nullptr)
            appProperties.getUserSettings()->setValue ("audioSetup", openedDevice.get());
        // Written whether or not anything changed: the app is going, and the
        // file may have been removed meanwhile.
        appProperties.getUserSettings()->save();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // Twice a second: a signal or a changed setting waits at most this long,
    // and an idle app wakes for it only twice a second.
    static constexpr int timerPeriodMs = 500;

    // A window taller or wider than the screen (a 1366 x 768 laptop) opens at
    // the largest size of the size menu that fits, without changing the
    // user's chosen size.
    void fitOnScreen()
    {
        auto* processor = window->pluginHolder->processor.get();
        auto* editor = processor != nullptr ? dynamic_cast<GravelmoorAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (editor == nullptr || display == nullptr)
            return;
        const auto area = display->userArea;
        const int chromeWidth = window->getWidth() - editor->getWidth();
        const int chromeHeight = window->getHeight() - editor->getHeight();
        const auto fits = [&] (float scale)
        {
            return chromeWidth + juce::roundToInt (GravelmoorAudioProcessorEditor::windowWidth * scale) <= area.getWidth()
                && chromeHeight + juce::roundToInt (GravelmoorAudioProcessorEditor::windowHeight * scale) <= area.getHeight();
        };
        if (fits (editor->getUserScale()))
            return;
        float chosen = GravelmoorAudioProcessorEditor::minScale;
        for (int percent : GravelmoorAudioProcessorEditor::sizeChoices)
            if ((float) percent / 100.0f < editor->getUserScale() && fits ((float) percent / 100.0f))
                chosen = (float) percent / 100.0f;
        editor->setUserScale (chosen, false);
        window->setTopLeftPosition (area.getPosition());
    }

    void timerCallback() override
    {
        if (quitSignal.exchange (0) != 0)
        {
            stopTimer();
            systemRequestedQuit();
            return;
        }

        if (settingsChanged.exchange (false))
            saveSettings();
    }

    void saveSettings()
    {
        if (window == nullptr)
            return;
        auto& holder = *window->pluginHolder;
        holder.savePluginState();
        holder.saveAudioDeviceState();
        // The framework saves a device only once the user has chosen one; the
        // device the app opened by itself is remembered too, so the next start
        // opens the same one.
        if (holder.deviceManager.createStateXml() == nullptr)
            if (auto setup = openedDeviceXml (holder.deviceManager))
                appProperties.getUserSettings()->setValue ("audioSetup", setup.get());
        appProperties.saveIfNeeded();
    }

    // The open device in the framework's own format for a chosen device.
    static std::unique_ptr<juce::XmlElement> openedDeviceXml (juce::AudioDeviceManager& manager)
    {
        auto* device = manager.getCurrentAudioDevice();
        if (device == nullptr)
            return nullptr;
        const auto setup = manager.getAudioDeviceSetup();
        auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        xml->setAttribute ("deviceType", manager.getCurrentAudioDeviceType());
        xml->setAttribute ("audioOutputDeviceName", setup.outputDeviceName);
        xml->setAttribute ("audioInputDeviceName", setup.inputDeviceName);
        xml->setAttribute ("audioDeviceRate", device->getCurrentSampleRate());
        if (device->getDefaultBufferSize() != device->getCurrentBufferSizeSamples())
            xml->setAttribute ("audioDeviceBufferSize", device->getCurrentBufferSizeSamples());
        return xml;
    }

    // Any thread, the audio thread included: only a flag is set here; the
    // timer writes the file on the message thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index >= 0 && (size_t) index < countsAsSetting.size() && countsAsSetting[(size_t) index])
            settingsChanged.store (true);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged || details.programChanged)
            settingsChanged.store (true);
    }

    // The audio device manager: a device, rate or buffer size was chosen.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { saveSettings(); }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::vector<bool> countsAsSetting; // written before listening, then only read
    std::atomic<bool> settingsChanged { false };
};

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new GravelmoorStandaloneApp();
}
