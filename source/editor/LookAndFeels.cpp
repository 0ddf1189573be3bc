#include "LookAndFeels.h"

#include "EditorResources.h"

namespace EditorLookDetail
{
    struct AmpKnobCache {};
    struct PedalKnobCache {};
}

AmpLookAndFeel::AmpLookAndFeel() : fonts (EditorResources::acquireFontScope()) {}
AmpLookAndFeel::~AmpLookAndFeel() = default;
void AmpLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool h, bool d) { LookAndFeel_V4::drawToggleButton (g, b, h, d); }
void AmpLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float p, float mn, float mx, juce::Slider::SliderStyle st, juce::Slider& s) { LookAndFeel_V4::drawLinearSlider (g, x, y, w, h, p, mn, mx, st, s); }
void AmpLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s) { LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }

PedalLookAndFeel::PedalLookAndFeel() : fonts (EditorResources::acquireFontScope()) {}
PedalLookAndFeel::~PedalLookAndFeel() = default;
void PedalLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool h, bool d) { LookAndFeel_V4::drawToggleButton (g, b, h, d); }
void PedalLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s) { LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }

CommandLookAndFeel::CommandLookAndFeel() : fonts (EditorResources::acquireFontScope()) {}
CommandLookAndFeel::~CommandLookAndFeel() = default;
int CommandLookAndFeel::litMeterSegments (double) { return 0; }
void CommandLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool h, bool d) { LookAndFeel_V4::drawToggleButton (g, b, h, d); }
void CommandLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float p, float mn, float mx, juce::Slider::SliderStyle st, juce::Slider& s) { LookAndFeel_V4::drawLinearSlider (g, x, y, w, h, p, mn, mx, st, s); }
void CommandLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s) { LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }

TunerLookAndFeel::TunerLookAndFeel() : fonts (EditorResources::acquireFontScope()) {}
TunerLookAndFeel::~TunerLookAndFeel() = default;
void TunerLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float p, float mn, float mx, juce::Slider::SliderStyle st, juce::Slider& s) { LookAndFeel_V4::drawLinearSlider (g, x, y, w, h, p, mn, mx, st, s); }

PreviousLookAndFeel::PreviousLookAndFeel() = default;
PreviousLookAndFeel::~PreviousLookAndFeel() = default;
void PreviousLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool h, bool d) { LookAndFeel_V4::drawToggleButton (g, b, h, d); }

NextLookAndFeel::NextLookAndFeel() = default;
NextLookAndFeel::~NextLookAndFeel() = default;
void NextLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool h, bool d) { LookAndFeel_V4::drawToggleButton (g, b, h, d); }
