#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The look of the editor's controls. One instance of each lives in the editor
// and is shared by every control that uses it. Each keeps the pictures and
// vector shapes it draws, loaded and scaled once, so painting only places them.

namespace EditorLookDetail
{
    struct AmpCache;   // the amplifier parts prepared once per size
    struct PedalCache; // the pedal knob parts prepared once per size
}

// Amplifier face: numbered dials read against a fixed index mark, equaliser
// faders with band captions and a pictured cap, pictured toggle switches.
class AmpLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AmpLookAndFeel();
    ~AmpLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    std::shared_ptr<void> fonts; // keeps the shipped fonts in use
    juce::Image switchUp, switchDown, faderCap, faderCapSource;
    // The switch pictures scaled to the last button size drawn.
    juce::Image switchUpScaled, switchDownScaled;
    std::unique_ptr<EditorLookDetail::AmpCache> cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpLookAndFeel)
};

// Pedal knobs (dark fluted knobs with a light scale and pointer) and the
// pictured foot switches.
class PedalLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PedalLookAndFeel();
    ~PedalLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    // The pedal strips' scroll bars: the track is shaded in its track colour
    // like the strip above it, so the bar reads as part of the strip.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    // A knob's caption in a knob of width x height: one 14-pixel line at the
    // bottom when the name fits (narrowed to 70 % at most); a longer name
    // takes two 12-pixel lines, broken at the space nearest its middle,
    // rather than shrinking to fit one.
    static juce::GlyphArrangement knobCaption (const juce::String& text, int width, int height);

private:
    std::shared_ptr<void> fonts; // keeps the shipped fonts in use
    juce::Image switchOn, switchOff;
    juce::Image switchOnScaled, switchOffScaled;
    std::unique_ptr<EditorLookDetail::PedalCache> cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalLookAndFeel)
};

// Top-bar controls: main volume, drum volume, tempo, the two level meters and
// the four command buttons ("pedalboard", "tuner", "play", "record").
class CommandLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CommandLookAndFeel();
    ~CommandLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    // The number of lit segments of a level meter showing v (0 to 100).
    static int litMeterSegments (double v);

    // The looper's state, which the editor keeps in the record button's
    // properties under this name; the button shows it as a small light
    // beside its text: an amber ring while it counts in, a red dot while it
    // records, a green arrow while it loops, nothing when idle.
    static constexpr const char* looperStatusProperty = "looperStatus";
    enum LooperLight { lightOff = 0, lightCountIn, lightRecording, lightLooping };
    // The light's place in a button of height h.
    static juce::Rectangle<float> looperLightArea (int h);

private:
    std::shared_ptr<void> fonts; // keeps the shipped fonts in use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandLookAndFeel)
};

// The tuner meter: note name above, deviation bar below.
class TunerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TunerLookAndFeel();
    ~TunerLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    // Whether the meter's name (where the editor keeps the note) is a note:
    // before the tuner has heard one it is empty, or the "Off" the window
    // opens with. Without a note the meter shows no deviation at all.
    static bool isNote (const juce::String& name);
    static constexpr const char* noNoteText = "No note";

private:
    std::shared_ptr<void> fonts; // keeps the shipped fonts in use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerLookAndFeel)
};

// The arrow that moves a pedal one place towards the start of the chain.
class PreviousLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PreviousLookAndFeel();
    ~PreviousLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Path arrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviousLookAndFeel)
};

// The arrow that moves a pedal one place towards the end of the chain.
class NextLookAndFeel : public juce::LookAndFeel_V4
{
public:
    NextLookAndFeel();
    ~NextLookAndFeel() override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Path arrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NextLookAndFeel)
};
