#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Pedal;

// One drawn pedal: the coloured body with its shading picture and the
// pedal's name. Its knobs, switch and arrow buttons are child components that
// the editor adds.
class PedalComponent : public juce::Component
{
public:
    PedalComponent();
    ~PedalComponent() override;

    // The slot whose type and name this view shows (not owned; may be null).
    void setPedal (Pedal* slot);
    Pedal* getPedal() const noexcept { return pedal; }

    void paint (juce::Graphics&) override;

    // The embedded pedal-body picture.
    const void* bodyPngData = nullptr;
    int bodyPngSize = 0;
    // The body picture scaled to the current size (made on the first paint
    // after a size change).
    juce::Image bodyImage;
    Pedal* pedal = nullptr;
    // The colour of the pedal's name, set from the pedal's type when painting.
    juce::Colour textColour { 0x00000000 };

    // The body colour of a pedal type 0 to 6; false for any other type.
    static bool bodyColourForType (int type, juce::Colour& colour);

    // The colour of the knob captions, which stand on the bare body: white
    // on a dark body, dark ink on a light one (the grey compressor, the
    // goldenrod tremolo), whichever stands out more. The name keeps its
    // white, as every body darkens the band it stands on.
    juce::Colour captionColour() const;
    static juce::Colour captionColourOn (juce::Colour body);

private:
    juce::Image bodyShadow;
    int scaledWidth = -1, scaledHeight = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalComponent)
};

// A vertical caption of a pedal strip; the text is the component ID
// ("G U I T A R"), one letter per line.
class titleComponent : public juce::Component
{
public:
    titleComponent();
    ~titleComponent() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (titleComponent)
};

// The content of the left pedal strip (pedals before the amplifier).
class PedalBoardComponent : public juce::Component
{
public:
    PedalBoardComponent();
    ~PedalBoardComponent() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalBoardComponent)
};

// The content of the right pedal strip (the amplifier's effects loop).
class PedalLoopComponent : public juce::Component
{
public:
    PedalLoopComponent();
    ~PedalLoopComponent() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalLoopComponent)
};
