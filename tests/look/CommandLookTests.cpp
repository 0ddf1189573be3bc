// The top bar: command buttons, round knobs, level meters, the tuner meter;
// and the pedal arrow buttons.
#include "Controls.h"
#include "LookTestSupport.h"

#include "editor/LookAndFeels.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace looktest;

namespace
{
    const juce::Colour ink (0xFF1E2323);
    const juce::Colour paper (0xFFF0F5F5);
}

TEST (CommandButton, TextsByNameAndState)
{
    CommandLookAndFeel lnf;
    struct Case { const char* name; int w, h; bool on; const char* expected; };
    const Case cases[] = {
        { "tuner", 60, 30, true, "Tuner|On" },
        { "tuner", 60, 30, false, "Tuner|Off" },
        { "play", 96, 30, true, "Stop" },
        { "play", 96, 30, false, "Play" },
        { "record", 96, 30, true, "Stop" },
        { "record", 96, 30, false, "Loop" },
        { "pedalboard", 96, 50, true, "Hide|Pedalboard" },
        { "pedalboard", 96, 50, false, "Show|Pedalboard" },
    };
    for (const auto& c : cases)
    {
        auto button = makeToggle (lnf, c.name, c.name, c.on, c.w, c.h);
        juce::Image image;
        auto lines = recordText (*button, &image);
        dump (image, juce::String ("command_") + c.name + (c.on ? "_on" : "_off"));
        EXPECT_EQ (joined (lines), c.expected) << c.name << " " << c.on;
        for (const auto& line : lines)
        {
            EXPECT_EQ (line.colour, ink);
            // Inside the middle 70 % of the button.
            EXPECT_GE (line.bounds.getX(), 0.15f * (float) c.w - 1.0f) << c.name;
        }

        // An "on" button has dark bars along both sides, an "off" one not.
        const bool leftBar = near (image.getPixelAt (1, c.h / 2), ink, 8);
        const bool rightBar = near (image.getPixelAt (c.w - 2, c.h / 2), ink, 8);
        EXPECT_EQ (leftBar, c.on) << c.name;
        EXPECT_EQ (rightBar, c.on) << c.name;
        EXPECT_TRUE (near (image.getPixelAt (6, c.h / 2), paper, 2)) << c.name;
    }
}

TEST (CommandButton, HighlightWhileTheMouseIsOver)
{
    CommandLookAndFeel lnf;
    auto button = makeToggle (lnf, "play", "Play", false, 96, 30);
    juce::Image image (juce::Image::ARGB, 96, 30, true);
    juce::Graphics g (image);
    lnf.drawToggleButton (g, *button, true, false);
    EXPECT_EQ (image.getPixelAt (6, 15), juce::Colour (0xFFFAFFFF));
}

TEST (CommandKnob, ValueTextAndCaption)
{
    CommandLookAndFeel lnf;
    struct Case { const char* name; double minimum, maximum, value; bool enabled; const char* expected; };
    const Case cases[] = {
        { "playerVolume", 0.0, 1.0, 0.5, true, "50%|DrumVolume" },
        { "playerVolume", 0.0, 1.0, 0.0, true, "0%|DrumVolume" },
        { "volume", 0.0, 1.0, 1.0, true, "100%|MainOut" },
        { "playerTempo", 10.0, 300.0, 120.0, true, "120|BPM" },
        { "playerTempo", 10.0, 300.0, 97.6, false, "97|BPM" },
    };
    for (const auto& c : cases)
    {
        auto slider = makeSlider (lnf, { c.name, c.name, juce::Slider::RotaryHorizontalVerticalDrag, 80, 80, c.minimum, c.maximum, c.value });
        slider->setEnabled (c.enabled);
        juce::Image image;
        auto lines = recordText (*slider, &image);
        dump (image, juce::String ("knob_") + c.name + "_" + juce::String (c.value));
        EXPECT_EQ (joined (lines), c.expected) << c.name;
        ASSERT_EQ (lines.size(), 2u);
        // Greyed out while disabled (the tempo knob while recording); the
        // caption keeps the dark ink.
        EXPECT_EQ (lines[0].colour, c.enabled ? ink : juce::Colour (0xFF969696)) << c.name;
        EXPECT_EQ (lines[1].colour, ink);
        // Value across the middle, caption along the bottom.
        EXPECT_NEAR (lines[0].bounds.getY(), 40.0f, 8.0f);
        EXPECT_GT (lines[1].bounds.getY(), 60.0f);
    }
}

TEST (CommandKnob, ArcAndPointerFollowTheValue)
{
    CommandLookAndFeel lnf;
    // At the middle of the travel the arc has reached 12 o'clock and the
    // pointer stands at the top edge of the face pointing down.
    auto slider = makeSlider (lnf, { "volume", "Main Volume", juce::Slider::RotaryHorizontalVerticalDrag, 96, 96, 0.0, 1.0, 0.5 });
    auto image = render (*slider, juce::Colour (0xFFB4B4B4));
    dump (image, "knob_volume_half");
    // Arc radius 96/2 - 12 = 36: at 12 o'clock (48, 12) it has just ended;
    // at 9 o'clock (12, 48) it is drawn; at 3 o'clock (84, 48) it is not.
    EXPECT_TRUE (near (image.getPixelAt (12, 48), ink, 30));
    EXPECT_FALSE (near (image.getPixelAt (84, 48), ink, 60));
    // Pointer from the face's edge (y 10) to 10 pixels in, at x 46 to 50.
    EXPECT_TRUE (near (image.getPixelAt (48, 15), ink, 20));
    EXPECT_TRUE (near (image.getPixelAt (48, 25), paper, 20));
}

TEST (LevelMeter, SegmentsLitByLevel)
{
    CommandLookAndFeel lnf;
    // Segment colours from the top: red, two orange, seven green; lit
    // segments brightened by 0.4, unlit darkened by 0.4.
    const juce::Colour litColours[] = { juce::Colour (255, 72, 72), juce::Colour (255, 190, 72), juce::Colour (72, 164, 72) };
    const juce::Colour unlitColours[] = { juce::Colour (182, 0, 0), juce::Colour (182, 117, 0), juce::Colour (0, 91, 0) };
    auto kind = [] (int k) { return k == 0 ? 0 : k <= 2 ? 1 : 2; };

    struct Case { double value; int lit; };
    for (auto c : { Case { 100.0, 10 }, Case { 50.0, 9 }, Case { 1.0, 0 }, Case { 0.0, 0 }, Case { 12.0, 5 } })
    {
        EXPECT_EQ (CommandLookAndFeel::litMeterSegments (c.value), c.lit) << c.value;

        auto slider = makeSlider (lnf, { "levelIn", "In", juce::Slider::LinearVertical, 20, 96, 0.0, 100.0, c.value });
        auto image = render (*slider, juce::Colours::white);
        dump (image, "meter_" + juce::String (c.value));
        // JUCE keeps a 10-pixel margin at both ends of a 20-wide vertical
        // slider: the meter spans y 10 to 86, pitch 7, segments 4 high.
        for (int k = 0; k < 10; ++k)
        {
            const auto px = image.getPixelAt (10, 10 + 7 * k + 2);
            const bool lit = k >= 10 - c.lit;
            const auto expected = lit ? litColours[kind (k)] : unlitColours[kind (k)];
            EXPECT_TRUE (near (px, expected, 1)) << "value " << c.value << " segment " << k << " " << px.toDisplayString (false);
            // The gap between segments is left alone.
            EXPECT_EQ (image.getPixelAt (10, 10 + 7 * k + 5), juce::Colours::white);
        }
    }
}

TEST (TunerMeter, BarAndWindowByDeviation)
{
    TunerLookAndFeel lnf;
    const auto green = juce::Colour (0xFF008000);
    const auto red = juce::Colour (0xFFFF0000);
    const auto orange = juce::Colour (0xFFFFA500);

    auto draw = [&] (double deviation, const juce::String& note, juce::Image& image)
    {
        auto slider = makeSlider (lnf, { note, "TunerVM", juce::Slider::LinearHorizontal, 220, 50, -50.0, 50.0, deviation });
        auto lines = recordText (*slider, &image);
        dump (image, "tuner_" + juce::String (deviation));
        return lines;
    };

    // JUCE gives a 220 x 50 horizontal slider a 196-pixel track: half = 98,
    // the lower half from y 25, the in-tune marks at 98 +- 3.
    juce::Image image;
    auto lines = draw (0.0, "E", image);
    EXPECT_EQ (joined (lines), "E");
    EXPECT_EQ (lines[0].colour, ink);
    EXPECT_FLOAT_EQ (lines[0].fontHeight, 25.0f);
    EXPECT_EQ (image.getPixelAt (20, 40), green);
    EXPECT_EQ (image.getPixelAt (180, 40), green);
    EXPECT_EQ (image.getPixelAt (101, 40), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (95, 40), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (5, 10), juce::Colours::white);

    // +30: a red bar from the centre over 60 % of the right half (98 to 156).
    draw (30.0, "A#", image);
    EXPECT_EQ (image.getPixelAt (20, 40), paper);
    EXPECT_EQ (image.getPixelAt (120, 40), red);
    EXPECT_EQ (image.getPixelAt (155, 40), red);
    EXPECT_EQ (image.getPixelAt (157, 40), paper);
    EXPECT_EQ (image.getPixelAt (97, 40), paper);

    // -5: a short orange bar left of the centre (89 to 97).
    draw (-5.0, "G", image);
    EXPECT_EQ (image.getPixelAt (90, 40), orange);
    EXPECT_EQ (image.getPixelAt (88, 40), paper);
    EXPECT_EQ (image.getPixelAt (99, 40), paper);

    // -50: the bar stops at the left end.
    draw (-50.0, "C", image);
    EXPECT_EQ (image.getPixelAt (0, 40), red);
    EXPECT_EQ (image.getPixelAt (200, 40), juce::Colours::white);
}

TEST (TunerMeter, NoNoteShowsNoDeviation)
{
    // Before the tuner has heard a note the meter's name is empty, or the
    // "Off" the window opens with; whatever the value, nothing is green or
    // coloured: an empty scale and a muted word.
    TunerLookAndFeel lnf;
    auto coloured = [] (juce::Colour c)
    {
        return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) - std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 40;
    };
    struct Case { const char* name; double deviation; };
    for (const auto& c : { Case { "", 0.0 }, Case { "Off", 0.0 }, Case { "Off", 30.0 }, Case { "", -50.0 } })
    {
        auto slider = makeSlider (lnf, { c.name, "TunerVM", juce::Slider::LinearHorizontal, 220, 50, -50.0, 50.0, c.deviation });
        juce::Image image;
        auto lines = recordText (*slider, &image);
        dump (image, "tuner_no_note_" + juce::String (c.deviation));
        EXPECT_EQ (countPixels (image, image.getBounds(), coloured), 0) << "'" << c.name << "' " << c.deviation;
        EXPECT_EQ (image.getPixelAt (20, 40), paper);
        EXPECT_EQ (image.getPixelAt (180, 40), paper);
        EXPECT_EQ (joined (lines), "Nonote");
        for (const auto& line : lines)
            EXPECT_NE (line.colour, ink) << "muted, not the colour of a note";
    }
    EXPECT_FALSE (TunerLookAndFeel::isNote (""));
    EXPECT_FALSE (TunerLookAndFeel::isNote ("Off"));
    for (auto note : { "E", "A#", "C" })
        EXPECT_TRUE (TunerLookAndFeel::isNote (note)) << note;
}

TEST (CommandButton, RecordButtonShowsTheLooper)
{
    // The light left of the text: an amber ring (its centre left clear)
    // while counting in, a red dot while recording, a green arrow while
    // looping, nothing when idle; the text stays "Stop".
    CommandLookAndFeel lnf;
    const auto amber = juce::Colour (0xFFE08000);
    const auto red = juce::Colour (0xFFE00000);
    const auto green = juce::Colour (0xFF008000);
    struct Case { int light; juce::Colour colour, centre; };
    const Case cases[] = {
        { CommandLookAndFeel::lightOff, paper, paper },
        { CommandLookAndFeel::lightCountIn, amber, paper },
        { CommandLookAndFeel::lightRecording, red, red },
        { CommandLookAndFeel::lightLooping, green, green },
    };
    const auto area = CommandLookAndFeel::looperLightArea (30);
    for (const auto& c : cases)
    {
        auto button = makeToggle (lnf, "record", "record", true, 96, 30);
        button->getProperties().set (CommandLookAndFeel::looperStatusProperty, c.light);
        juce::Image image;
        auto lines = recordText (*button, &image);
        dump (image, "record_light_" + juce::String (c.light));
        EXPECT_EQ (joined (lines), "Stop") << c.light;
        const auto centre = area.getCentre().toInt();
        EXPECT_TRUE (near (image.getPixelAt (centre.x, centre.y), c.centre, 24)) << c.light;
        const int lit = countPixels (image, area.toNearestInt(), [&] (juce::Colour p) { return near (p, c.colour, 24); });
        if (c.light == CommandLookAndFeel::lightOff)
            EXPECT_EQ (lit, area.toNearestInt().getWidth() * area.toNearestInt().getHeight()) << "idle: plain paper";
        else
            EXPECT_GE (lit, 15) << c.light;
        // Clear of the "on" bar and of the text.
        EXPECT_GE (area.getX(), 5.0f);
        for (const auto& line : lines)
            EXPECT_GT (line.bounds.getX(), area.getRight());
    }
}

TEST (ArrowButton, PointsTheWayThePedalMoves)
{
    PreviousLookAndFeel previous;
    NextLookAndFeel next;
    // The width of the arrow's ink in its leftmost and rightmost columns.
    auto columnInk = [] (juce::LookAndFeel& lnf, const char* name)
    {
        auto button = makeToggle (lnf, name, name, false, 30, 30);
        auto image = render (*button, juce::Colours::black);
        dump (image, name);
        auto inkIn = [&] (int x)
        {
            int n = 0;
            for (int y = 0; y < 30; ++y)
                n += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
            return n;
        };
        return std::make_pair (inkIn (1), inkIn (28));
    };
    auto prev = columnInk (previous, "PREV1");
    auto nxt = columnInk (next, "NEXT1");
    EXPECT_LT (prev.first, prev.second);   // tip on the left
    EXPECT_GT (nxt.first, nxt.second);     // tip on the right
    EXPECT_GE (prev.second, 12);           // 150 x 100 fitted: 30 x 20
    EXPECT_LE (prev.second, 22);

    // Azure at half alpha over black.
    auto button = makeToggle (previous, "PREV1", "PREV1", true, 30, 30);
    auto image = render (*button, juce::Colours::black);
    EXPECT_TRUE (near (image.getPixelAt (25, 15), juce::Colour (0xFF788080), 2));
}
