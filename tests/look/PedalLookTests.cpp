// The pedal area: pedal knobs and foot switches, pedal bodies, strip
// captions and strip backgrounds.
#include "Controls.h"
#include "LookTestSupport.h"

#include "editor/LookAndFeels.h"
#include "editor/PedalComponents.h"
#include "pedals/Pedal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace looktest;

TEST (PedalKnob, SixtyByEightyGeometry)
{
    // Centred at (30, 40): body 32.4 across, skirt about 27, cap 18.9.
    PedalLookAndFeel lnf;
    auto slider = makeSlider (lnf, { "PEDAL_Delay1", "Mix", juce::Slider::RotaryHorizontalVerticalDrag, 60, 80, 0.0, 1.0, 0.5 });
    auto image = render (*slider, juce::Colour (0xFF2060A0));
    dump (image, "pedal_knob");

    const auto background = juce::Colour (0xFF2060A0);
    auto isBackground = [&] (int x, int y) { return near (image.getPixelAt (x, y), background, 6); };
    auto isGrey = [&] (int x, int y)
    {
        auto c = image.getPixelAt (x, y);
        return std::abs ((int) c.getRed() - (int) c.getBlue()) < 16 && std::abs ((int) c.getGreen() - (int) c.getBlue()) < 16;
    };
    auto level = [&] (int x, int y) { return (int) image.getPixelAt (x, y).getGreen(); };

    // Along the centre row, leftwards (the shadows fall to the lower right).
    EXPECT_TRUE (isBackground (7, 40));                     // r = 22.5: outside
    EXPECT_LT (level (11, 40), (int) background.getGreen()); // r = 18.5: the body's shadow
    EXPECT_TRUE (isGrey (15, 40));                          // r = 14.5: the body
    EXPECT_GT (level (15, 40), 70);
    EXPECT_TRUE (isGrey (19, 40));                          // r = 10.5: the skirt
    EXPECT_LT (level (19, 40), 60);
    EXPECT_TRUE (isGrey (25, 40));                          // r = 4.5: the cap
    EXPECT_GT (level (25, 40), 85);
    EXPECT_LT (level (25, 40), 150);
    // Above, symmetric: body edge at 40 - 16.2 = 23.8.
    EXPECT_TRUE (isBackground (26, 18));
    EXPECT_TRUE (isGrey (27, 26));

    // At the middle of its travel the pointer stands at 12 o'clock, from
    // 8 to 16 pixels above the centre.
    auto antiqueWhite = juce::Colour (0xFFFAEBD7);
    int pointerPixels = 0;
    for (int y = 24; y <= 32; ++y)
        if (colourDistance (image.getPixelAt (29, y), antiqueWhite) < 70 || colourDistance (image.getPixelAt (30, y), antiqueWhite) < 70)
            ++pointerPixels;
    EXPECT_GE (pointerPixels, 6);

    // Scale marks about 25 from the centre, at the start of the travel
    // (216 degrees clockwise from 12 o'clock) and at the end (144 degrees).
    // (Drawn without a caption, which would reach the probe at the bottom.)
    auto uncaptioned = makeSlider (lnf, { "PEDAL_Delay1", "", juce::Slider::RotaryHorizontalVerticalDrag, 60, 80, 0.0, 1.0, 0.5 });
    auto marks = render (*uncaptioned, background);
    auto markNear = [&] (float degrees)
    {
        // The marks are under a pixel wide: look for their light colour
        // (much redder than the blue background) around the expected spot.
        const float a = juce::degreesToRadians (degrees);
        const float mx = 30.0f + 24.5f * std::sin (a), my = 40.0f - 24.5f * std::cos (a);
        int lit = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (marks.getPixelAt ((int) mx + dx, (int) my + dy).getRed() > 80)
                    ++lit;
        return lit > 0;
    };
    EXPECT_TRUE (markNear (216.0f));
    EXPECT_TRUE (markNear (144.0f));
    EXPECT_TRUE (markNear (0.0f));
    EXPECT_FALSE (markNear (180.0f)); // the gap at the bottom of the travel

    // The caption, the knob's name, in white at the bottom.
    auto lines = recordText (*slider);
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].text, "Mix");
    EXPECT_EQ (lines[0].colour, juce::Colours::white);
    EXPECT_GT (lines[0].bounds.getY(), 64.0f);
}

TEST (PedalKnob, PointerFollowsTheValue)
{
    PedalLookAndFeel lnf;
    auto antiqueWhite = juce::Colour (0xFFFAEBD7);
    // The pointer's middle, 12 pixels from the centre, at the value's angle:
    // minimum 216 degrees, middle 0, maximum 144.
    struct Case { double value; float degrees; };
    for (auto c : { Case { 0.0, 216.0f }, Case { 0.5, 0.0f }, Case { 1.0, 144.0f } })
    {
        auto slider = makeSlider (lnf, { "PEDAL_Delay1", "Mix", juce::Slider::RotaryHorizontalVerticalDrag, 60, 80, 0.0, 1.0, c.value });
        auto image = render (*slider);
        auto pointerAt = [&] (float degrees)
        {
            const float a = juce::degreesToRadians (degrees);
            const float px = 30.0f + 12.0f * std::sin (a), py = 40.0f - 12.0f * std::cos (a);
            int hits = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (colourDistance (image.getPixelAt ((int) std::floor (px) + dx, (int) std::floor (py) + dy), antiqueWhite) < 80)
                        ++hits;
            return hits;
        };
        EXPECT_GT (pointerAt (c.degrees), 0) << c.value;
        EXPECT_EQ (pointerAt (c.degrees + 90.0f), 0) << c.value;
    }
}

TEST (PedalSwitch, DrawsOnlyItsPicture)
{
    PedalLookAndFeel lnf;
    auto redLed = [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 110 && c.getBlue() < 110; };
    for (bool on : { false, true })
    {
        auto button = makeToggle (lnf, "PEDAL_Delay_On", "On/Off", on, 50, 50);
        juce::Image image;
        auto lines = recordText (*button, &image);
        dump (image, juce::String ("footswitch_") + (on ? "on" : "off"));
        EXPECT_TRUE (lines.empty());
        // 75 x 100 fitted into 50 x 50: 37.5 x 50, centred; the sides stay clear.
        EXPECT_EQ (image.getPixelAt (2, 25), juce::Colours::white);
        EXPECT_EQ (image.getPixelAt (47, 25), juce::Colours::white);
        // The LED is lit only while on.
        EXPECT_EQ (countPixels (image, image.getBounds(), redLed) > 3, on);
    }
}

TEST (PedalBody, ColourOfEachTypeAndWhiteName)
{
    struct Case { int type; juce::uint32 colour; };
    const Case cases[] = {
        { 0, 0xFF0000FF }, { 1, 0xFF800080 }, { 2, 0xFFB8860B }, { 3, 0xFF006400 },
        { 4, 0xFFA9A9A9 }, { 5, 0xFF8B0000 }, { 6, 0xFF000000 },
    };
    for (const auto& c : cases)
    {
        Pedal pedal;
        pedal.init (c.type);
        PedalComponent view;
        view.setPedal (&pedal);
        view.setBounds (0, 0, 150, 320);
        juce::Image image;
        auto lines = recordText (view, &image);
        dump (image, "pedal_body_" + juce::String (c.type));

        // The body colour shows through the picture's clear face: of the
        // seven body colours, the one nearest the face is the pedal's own.
        const auto face = image.getPixelAt (75, 150);
        const Case* nearest = nullptr;
        for (const auto& other : cases)
            if (nearest == nullptr || colourDistance (face, juce::Colour (other.colour)) < colourDistance (face, juce::Colour (nearest->colour)))
                nearest = &other;
        EXPECT_EQ (nearest->type, c.type) << "type " << c.type << " face " << face.toDisplayString (true);

        // The name in white, plain 20, in the band y 210 to 250.
        ASSERT_EQ (lines.size(), 1u) << c.type;
        EXPECT_EQ (lines[0].text, pedal.displayName.removeCharacters (" "));
        EXPECT_EQ (lines[0].colour, juce::Colours::white);
        EXPECT_FLOAT_EQ (lines[0].fontHeight, 20.0f);
        EXPECT_FALSE (lines[0].bold);
        EXPECT_GT (lines[0].bounds.getY(), 210.0f);
        EXPECT_LT (lines[0].bounds.getY(), 250.0f);
    }
}

TEST (PedalBody, UnknownTypeKeepsItsNameInvisible)
{
    Pedal pedal;
    pedal.init (-1);
    pedal.displayName = "Nameless";
    PedalComponent view;
    view.setPedal (&pedal);
    view.setBounds (0, 0, 120, 320);
    juce::Image image;
    auto lines = recordText (view, &image);
    for (const auto& line : lines)
        EXPECT_EQ (line.colour.getAlpha(), 0);
    // The body is still drawn, in the shadow's black.
    EXPECT_LT (image.getPixelAt (60, 150).getBrightness(), 0.5f);
}

TEST (PedalBody, BodyAndShadowPlacement)
{
    Pedal pedal;
    pedal.init (0);
    PedalComponent view;
    view.setPedal (&pedal);
    view.setBounds (0, 0, 150, 320);
    auto image = render (view, juce::Colours::white);
    // Above the picture (y < 40) the view is empty: the arrow buttons go there.
    EXPECT_EQ (countPixels (image, { 0, 0, 150, 38 }, [] (juce::Colour c) { return c != juce::Colours::white; }), 0);
    // The body fills (3, 48) to (148, 319) and shows blue low on the pedal.
    const auto low = image.getPixelAt (75, 290);
    EXPECT_GT ((int) low.getBlue(), (int) low.getRed() + 60);

    // Resized (a pedal with more knobs), the body and its picture follow.
    view.setBounds (0, 0, 180, 320);
    auto wider = render (view, juce::Colours::white);
    const auto right = wider.getPixelAt (170, 150);
    EXPECT_GT ((int) right.getBlue(), (int) right.getRed() + 60);
    EXPECT_EQ (wider.getPixelAt (179, 20), juce::Colours::white);
}

TEST (StripCaption, OneLetterPerLineTopToBottom)
{
    for (auto caption : { "G U I T A R", "A M P L I F I E R", "S E N D", "R E T U R N" })
    {
        titleComponent title;
        title.setComponentID (caption);
        title.setBounds (0, 0, 25, 350);
        auto lines = recordText (title);
        const auto letters = juce::String (caption).removeCharacters (" ");
        ASSERT_EQ ((int) lines.size(), letters.length()) << caption;
        float lastY = -1.0f;
        for (int i = 0; i < letters.length(); ++i)
        {
            EXPECT_EQ (lines[(size_t) i].text, letters.substring (i, i + 1)) << caption;
            EXPECT_GT (lines[(size_t) i].bounds.getY(), lastY) << caption;
            lastY = lines[(size_t) i].bounds.getY();
            EXPECT_EQ (lines[(size_t) i].colour, juce::Colour (0xB2FFFFFF));
            EXPECT_TRUE (lines[(size_t) i].bold);
        }
    }
}

TEST (PedalStrips, DarkenTheBackgroundByHalf)
{
    PedalBoardComponent board;
    PedalLoopComponent loop;
    for (juce::Component* strip : { (juce::Component*) &board, (juce::Component*) &loop })
    {
        strip->setBounds (0, 0, 1500, 350);
        auto image = render (*strip, juce::Colour (0xFFC86420));
        EXPECT_TRUE (near (image.getPixelAt (700, 175), juce::Colour (0xFF643210), 2));
        // Corner size 2: the very corner pixel is only partly covered.
        EXPECT_NE (image.getPixelAt (0, 0), image.getPixelAt (700, 175));
    }
}

namespace
{
    // Relative luminance and contrast ratio as the guidelines for readable
    // text define them.
    double relativeLuminance (juce::Colour c)
    {
        auto linear = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    }

    double contrastRatio (double a, double b)
    {
        return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
    }

    double meanLuminance (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += relativeLuminance (image.getPixelAt (x, y));
        return sum / (double) (area.getWidth() * area.getHeight());
    }
}

TEST (PedalKnob, CaptionsKeepAReadableSize)
{
    // Names that fit stay one 14-pixel line; longer ones take two 12-pixel
    // lines under the knob's body instead of shrinking into one.
    PedalLookAndFeel lnf;
    struct Case { const char* name; const char* lines; float fontHeight; };
    const Case cases[] = {
        { "Mix", "Mix", 14.0f },
        { "RoomSize", "RoomSize", 14.0f },
        { "Reflection Factor", "Reflection|Factor", 12.0f },
        { "Early/Late Mix", "Early/LateMix", 14.0f }, // fits, narrowed
        { "Dry Wet Balance", "DryWet|Balance", 12.0f },
    };
    for (const auto& c : cases)
    {
        auto slider = makeSlider (lnf, { "PEDAL_test", c.name, juce::Slider::RotaryHorizontalVerticalDrag, 60, 80, 0.0, 1.0, 0.5 });
        auto lines = recordText (*slider);
        EXPECT_EQ (joined (lines), c.lines) << c.name;
        for (const auto& line : lines)
            EXPECT_FLOAT_EQ (line.fontHeight, c.fontHeight) << c.name;
    }

    // Every knob of every pedal: lines at least 11 pixels high (a glyph's
    // box is its font's height), inside the knob and below its body (which
    // ends 16 pixels under the centre at y 40).
    for (int type = 0; type <= 6; ++type)
    {
        Pedal pedal;
        pedal.init (type);
        for (int k = 0; k < pedal.knobCount; ++k)
        {
            auto caption = PedalLookAndFeel::knobCaption (pedal.knobNames[k], 60, 80);
            ASSERT_GT (caption.getNumGlyphs(), 0) << pedal.knobNames[k];
            for (int i = 0; i < caption.getNumGlyphs(); ++i)
            {
                const auto& glyph = caption.getGlyph (i);
                if (glyph.isWhitespace())
                    continue;
                const auto box = glyph.getBounds();
                EXPECT_GE (box.getHeight(), 11.0f) << pedal.knobNames[k];
                EXPECT_GE (box.getX(), -0.5f) << pedal.knobNames[k];
                EXPECT_LE (box.getRight(), 60.5f) << pedal.knobNames[k];
                EXPECT_GE (box.getY(), 56.0f) << pedal.knobNames[k];
                EXPECT_LE (box.getBottom(), 80.5f) << pedal.knobNames[k];
            }
        }
    }
}

TEST (PedalBody, CaptionsAndNameStandOutFromTheBody)
{
    // Measured on the painted body, texture and shading included: the knob
    // captions against the bare face where the knobs stand, the name
    // against its band (contrast ratio 4.5 at least, the guideline for
    // normal text).
    const juce::Rectangle<int> face { 15, 60, 120, 145 };
    const juce::Rectangle<int> band { 15, 218, 120, 26 };
    for (int type = 0; type <= 6; ++type)
    {
        Pedal pedal;
        pedal.init (type);
        pedal.displayName = {}; // the bare band
        PedalComponent view;
        view.setPedal (&pedal);
        view.setBounds (0, 0, 150, 320);
        auto image = render (view);
        dump (image, "pedal_bare_" + juce::String (type));

        const double captionContrast = contrastRatio (relativeLuminance (view.captionColour()), meanLuminance (image, face));
        EXPECT_GE (captionContrast, 4.5) << "type " << type;
        const double nameContrast = contrastRatio (relativeLuminance (juce::Colours::white), meanLuminance (image, band));
        EXPECT_GE (nameContrast, 4.5) << "type " << type;
    }

    // A knob on a pedal takes its caption colour from the pedal: dark on the
    // light-grey compressor body, white on the black one.
    PedalLookAndFeel lnf;
    for (int type : { 4, 6 })
    {
        Pedal pedal;
        pedal.init (type);
        PedalComponent view;
        view.setPedal (&pedal);
        view.setBounds (0, 0, 150, 320);
        auto knob = makeSlider (lnf, { "PEDAL_test", "Gain", juce::Slider::RotaryHorizontalVerticalDrag, 60, 80, 0.0, 1.0, 0.5 });
        knob->setTopLeftPosition (10, 50);
        view.addAndMakeVisible (*knob);
        auto lines = recordText (view);
        bool found = false;
        for (const auto& line : lines)
            if (line.text == "Gain")
            {
                found = true;
                EXPECT_EQ (line.colour, view.captionColour()) << "type " << type;
            }
        EXPECT_TRUE (found) << "type " << type;
        EXPECT_EQ (view.captionColour() == juce::Colours::white, type == 6);
        view.removeChildComponent (knob.get());
    }
}
