#include "EditorScenes.h"

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
constexpr double sceneRate = 48000.0;
constexpr int sceneBlock = 512;

void set (GravelmoorAudioProcessor& p, const juce::String& id, float plain)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
            {
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
                return;
            }
    jassertfalse; // no such parameter
}

// A low E (41.2 Hz, the open string of a four-string bass) with a few
// harmonics, played for `seconds` on a prepared processor (its phase starts
// at 0 on every call): the meters and the tuner have something to show.
void keepPlayingLowE (GravelmoorAudioProcessor& p, double seconds)
{
    juce::AudioBuffer<float> buffer (2, sceneBlock);
    juce::MidiBuffer midi;
    const double w = 2.0 * juce::MathConstants<double>::pi * 41.2 / sceneRate;
    int64_t n = 0;
    for (int b = 0; b < (int) (seconds * sceneRate) / sceneBlock; ++b)
    {
        for (int i = 0; i < sceneBlock; ++i, ++n)
        {
            const double t = (double) n;
            const float v = (float) (0.35 * std::sin (w * t) + 0.12 * std::sin (2.0 * w * t + 0.4)
                                     + 0.05 * std::sin (3.0 * w * t + 1.1));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        p.processBlock (buffer, midi);
    }
}

// The same, on a processor prepared here first.
void playLowE (GravelmoorAudioProcessor& p, double seconds)
{
    p.setPlayConfigDetails (2, 2, sceneRate, sceneBlock);
    p.prepareToPlay (sceneRate, sceneBlock);
    keepPlayingLowE (p, seconds);
}

void defaults (GravelmoorAudioProcessor&) {}

void pedalBoardShown (GravelmoorAudioProcessor& p)
{
    set (p, "pedalboard", 1.0f);
    set (p, "PEDAL_CHORUS199", 1.0f);
    set (p, "PEDAL_drive699", 1.0f);
    set (p, "PEDAL_Delay499", 1.0f);
    set (p, "tuner", 1.0f);
    set (p, "cab", 3.0f);
    playLowE (p, 2.0);
}

void recording (GravelmoorAudioProcessor& p)
{
    set (p, "playerVolume", 0.7f);
    set (p, "playerTempo", 96.0f);
    set (p, "playerStyle", 5.0f);
    set (p, "recordBeats", 8.0f);
    set (p, "playerSync", 1.0f);   // no host here: the player keeps its own tempo
    set (p, "cab", 2.0f);
    set (p, "chanelDrive", 1.0f);
    playLowE (p, 0.5);
    set (p, "play", 1.0f);
    set (p, "record", 1.0f);
    // Past the four counted-in beats (2.5 s at 96 BPM) into the take. As an
    // offline render, the take waits for its memory rather than missing it.
    p.setNonRealtime (true);
    keepPlayingLowE (p, 3.0);
}
} // namespace

const std::vector<EditorScene>& editorScenes()
{
    static const std::vector<EditorScene> scenes {
        { "editor-defaults.png", "the window as it opens on a new instance", defaults },
        { "editor-pedalboard.png", "the pedal board shown, three pedals on, the tuner reading a low E", pedalBoardShown },
        { "editor-recording.png", "the player running and the looper recording: tempo and beat count locked, following a host when there is one", recording },
        { "editor-200.png", "the window at 200 %, as on a HiDPI screen: the pedal board shown, the tuner reading a low E", pedalBoardShown, 2.0f },
    };
    return scenes;
}

juce::Image renderEditorScene (const EditorScene& scene)
{
    auto processor = std::make_unique<GravelmoorAudioProcessor>();
    scene.setUp (*processor);
    juce::Image image;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        if (auto* ours = dynamic_cast<GravelmoorAudioProcessorEditor*> (editor.get()))
        {
            ours->setUserScale (scene.scale, false); // a picture, not the user's choice
            ours->timerCallback();
        }
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        processor->editorBeingDeleted (editor.get());
    }
    return image;
}
