/*
 * Builds a slider or toggle button placed at the origin with a given size, state and
 * look-and-feel, so tests can paint it with no window or parent. Each maker returns an owned
 * control holding a pointer to the caller's look-and-feel, not a copy.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Controls set up the way the editor sets up its own, for drawing tests.
namespace looktest
{
    // One slider's setup; when a braced initialiser leaves out the range and value, they default
    // to 0 to 1 at 0.
    struct SliderSpec
    {
        juce::String name;        // the parameter ID
        juce::String componentId; // the parameter's name (the caption)
        juce::Slider::SliderStyle style;
        int width, height;
        double minimum = 0.0, maximum = 1.0, value = 0.0;
    };

    inline std::unique_ptr<juce::Slider> makeSlider (juce::LookAndFeel& lookAndFeel, const SliderSpec& s)
    {
        auto slider = std::make_unique<juce::Slider> (s.name);
        slider->setSliderStyle (s.style);
        // With no text box the slider has no child label, so any text in a painted image comes
        // from the look-and-feel alone.
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range is set before the value because JUCE clamps the value to the current range:
        // with the default 0 to 10, a tempo of 120 would become 10.
        slider->setRange (s.minimum, s.maximum);
        slider->setComponentID (s.componentId);
        slider->setValue (s.value, juce::dontSendNotification);
        slider->setLookAndFeel (&lookAndFeel);
        slider->setBounds (0, 0, s.width, s.height);
        return slider;
    }

    inline std::unique_ptr<juce::ToggleButton> makeToggle (juce::LookAndFeel& lookAndFeel, const juce::String& name,
                                                           const juce::String& text, bool on, int width, int height)
    {
        auto button = std::make_unique<juce::ToggleButton> (name);
        button->setButtonText (text);
        button->setToggleState (on, juce::dontSendNotification);
        button->setLookAndFeel (&lookAndFeel);
        button->setBounds (0, 0, width, height);
        return button;
    }
}
