// The amplifier face: numbered dials, equaliser faders, toggle switches.
#include "Controls.h"
#include "LookTestSupport.h"

#include "editor/EditorResources.h"
#include "editor/LookAndFeels.h"

#include <gtest/gtest.h>

using namespace looktest;

namespace
{
    bool isBlackInk (juce::Colour c) { return c.getRed() < 90 && c.getGreen() < 90 && c.getBlue() < 90; }
    bool isGreenInk (juce::Colour c) { return c.getGreen() > 50 && c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 30; }

    struct DialReading
    {
        Mask black, green;
        float r;
    };

    // The number under the index mark of a large dial (400 x 400, so the
    // numbers are about 35 pixels high).
    DialReading readDial (AmpLookAndFeel& lnf, double value)
    {
        auto slider = makeSlider (lnf, { "preGainDetail1", "Drive Ch.1", juce::Slider::RotaryHorizontalVerticalDrag,
                                         400, 400, 0.0, 1.0, value });
        auto image = render (*slider);
        dump (image, "dial_" + juce::String (value));
        const float r = 0.47f * (400 - 30);
        const float cx = 200.0f, cy = 17.0f + r, F = 0.9f * r;
        // The number box at the top: 0.2 r high from cy - F + 2, at most
        // 0.2 r wide ("10"); a little margin around it.
        const juce::Rectangle<int> box ((int) (cx - 0.14f * r), (int) (cy - F + 2 - 3), (int) (0.28f * r), (int) (0.2f * r + 6));
        return { maskOf (image, box, isBlackInk), maskOf (image, box, isGreenInk), r };
    }
}

TEST (AmpDial, NumberUnderTheIndexMarkIsTheValueOnAZeroToTenScale)
{
    AmpLookAndFeel lnf;

    // Minimum: a black "0" (one counter), as narrow as a single digit.
    auto atMin = readDial (lnf, 0.0);
    EXPECT_GT (atMin.black.inkCount(), 60);
    EXPECT_EQ (atMin.black.holes(), 1);
    EXPECT_LE (atMin.black.inkBounds().getWidth(), (int) (0.15f * atMin.r));
    EXPECT_EQ (atMin.green.inkCount(), 0);

    // Middle: the dark-green "5" (no counter), nothing black there.
    auto atMid = readDial (lnf, 0.5);
    EXPECT_GT (atMid.green.inkCount(), 60);
    EXPECT_EQ (atMid.green.holes(), 0);
    EXPECT_LT (atMid.black.inkCount(), 5);

    // Maximum: "10", black, wider than one digit, the "0" giving one counter.
    auto atMax = readDial (lnf, 1.0);
    EXPECT_GT (atMax.black.inkCount(), 80);
    EXPECT_EQ (atMax.black.holes(), 1);
    EXPECT_GT (atMax.black.inkBounds().getWidth(), (int) (0.16f * atMax.r));
    EXPECT_EQ (atMax.green.inkCount(), 0);
}

TEST (AmpDial, HundredPixelDialGeometry)
{
    // r = 32.9, centre (50, 49.9); outer ring radius 31.3; the numbers 6.6
    // high just inside the face (radius 29.6).
    AmpLookAndFeel lnf;
    auto slider = makeSlider (lnf, { "compressor1", "Compressor", juce::Slider::RotaryHorizontalVerticalDrag, 100, 100, 0.0, 1.0, 0.0 });
    auto image = render (*slider);
    dump (image, "dial_100");

    auto isRing = [] (juce::Colour c) { return c.getRed() < 200 && c.getRed() > 110 && std::abs ((int) c.getRed() - (int) c.getBlue()) < 12; };
    const auto white = juce::Colours::white;

    // Left edge of the ring at x = 50 - 31.3 = 18.7, on the row of the centre.
    EXPECT_TRUE (near (image.getPixelAt (16, 50), white, 8));
    EXPECT_TRUE (isRing (image.getPixelAt (20, 50)));
    // Top edge at y = 49.9 - sqrt(31.3^2 - 4.5^2) = 18.9 on the column x = 45;
    // the ring is 1.7 pixels thick there, the face starts at 20.6.
    EXPECT_TRUE (near (image.getPixelAt (45, 16), white, 8));
    EXPECT_TRUE (isRing (image.getPixelAt (45, 19)));
    EXPECT_FALSE (isRing (image.getPixelAt (45, 22)));

    // The "0" under the index mark lies within rows 22.3 to 28.9 and about
    // 2.3 pixels either side of the centre line.
    auto digit = maskOf (image, { 44, 20, 12, 14 }, isBlackInk).inkBounds();
    ASSERT_FALSE (digit.isEmpty());
    EXPECT_GE (digit.getY() + 20, 22);
    EXPECT_LE (digit.getBottom() + 20, 30);
    EXPECT_NEAR (digit.getCentreX() + 44, 50, 1.5);

    // The index mark: black, 2 wide, rows 9 to 18 above the ring.
    EXPECT_TRUE (isBlackInk (image.getPixelAt (49, 12)));
    EXPECT_TRUE (isBlackInk (image.getPixelAt (50, 12)));
    EXPECT_TRUE (near (image.getPixelAt (53, 12), white, 8));

    // The caption, the parameter's name, along the bottom.
    auto lines = recordText (*slider);
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].text, "Compressor");
    EXPECT_GT (lines[0].bounds.getY(), 84.0f);
    EXPECT_LE (lines[0].bounds.getY(), 100.0f);
}

TEST (AmpFader, BandCaptionsReadTheBandFrequency)
{
    AmpLookAndFeel lnf;
    const char* captions[] = { "40", "80", "160", "320", "640", "1300", "2600", "5200", "10400" };
    for (auto* prefix : { "cleanEQ", "driveEQ" })
    {
        for (int band = 1; band <= 9; ++band)
        {
            const auto name = juce::String (prefix) + juce::String (band);
            auto slider = makeSlider (lnf, { name, juce::String (band), juce::Slider::LinearVertical, 40, 130, 0.0, 1.0, 0.5 });
            auto lines = recordText (*slider);
            ASSERT_EQ (lines.size(), 1u) << name;
            EXPECT_EQ (lines[0].text, captions[band - 1]) << name;
            // Below the cap's lowest place: the fader's area ends at 118
            // (JUCE keeps a 12-pixel thumb margin), the caption's line is
            // 118 to 130, its baseline within it.
            EXPECT_GE (lines[0].bounds.getY(), 124.0f) << name;
            EXPECT_LE (lines[0].bounds.getY(), 130.0f) << name;
            EXPECT_EQ (lines[0].colour, juce::Colours::black) << name;
        }
    }
}

TEST (AmpFader, CapRunsFromTheBottomMarkToTheTopMark)
{
    AmpLookAndFeel lnf;
    auto markRows = [] (const juce::Image& image)
    {
        // Column 7 holds every mark (x + 5 to x + 10) and nothing else.
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (isBlackInk (image.getPixelAt (7, y)))
                rows.push_back (y);
        return rows;
    };
    auto capLine = [] (const juce::Image& image)
    {
        // The cap's bright centre line, found down the middle column.
        int best = -1;
        float brightest = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            auto b = image.getPixelAt (20, y).getBrightness();
            if (b > brightest && ! (image.getPixelAt (20, y) == juce::Colours::white))
            {
                brightest = b;
                best = y;
            }
        }
        return best;
    };

    for (double value : { 0.0, 1.0 })
    {
        auto slider = makeSlider (lnf, { "cleanEQ3", "3", juce::Slider::LinearVertical, 40, 130, 0.0, 1.0, value });
        auto image = render (*slider, juce::Colour (0xFF4080C0));
        dump (image, "fader_" + juce::String (value));
        auto rows = markRows (image);
        ASSERT_EQ (rows.size(), 11u);
        const int target = value == 0.0 ? rows.back() : rows.front();
        EXPECT_NEAR (capLine (image), target, 1) << value;
    }

    // The middle mark alone reaches the left edge.
    auto slider = makeSlider (lnf, { "cleanEQ3", "3", juce::Slider::LinearVertical, 40, 130, 0.0, 1.0, 0.0 });
    auto image = render (*slider);
    int longMarks = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isBlackInk (image.getPixelAt (1, y)))
            ++longMarks;
    EXPECT_EQ (longMarks, 1);
}

TEST (AmpFader, CapNeverCoversTheCaption)
{
    // The caption's pixels are the same with the cap at the bottom, the
    // middle and the top of its travel: nothing of the cap or its shadow
    // reaches them.
    AmpLookAndFeel lnf;
    for (const char* name : { "cleanEQ1", "cleanEQ9", "driveEQ5" })
    {
        auto draw = [&] (double value)
        {
            auto slider = makeSlider (lnf, { name, "", juce::Slider::LinearVertical, 40, 130, 0.0, 1.0, value });
            juce::Image image;
            auto lines = recordText (*slider, &image);
            return std::make_pair (image, lines);
        };
        const auto [atMaximum, maximumLines] = draw (1.0);
        ASSERT_EQ (maximumLines.size(), 1u) << name;
        // The caption's digits: from its baseline up by their height (about
        // three quarters of the font's), down to the fader's bottom.
        const int top = (int) std::ceil (maximumLines[0].bounds.getY() - 0.8f * maximumLines[0].fontHeight);
        const juce::Rectangle<int> line (0, top, 40, 130 - top);
        const auto ink = maskOf (atMaximum, line, isBlackInk);
        EXPECT_GT (ink.inkCount(), 10) << name;
        for (double value : { 0.0, 0.5 })
        {
            const auto [image, lines] = draw (value);
            dump (image, juce::String ("fader_caption_") + name + "_" + juce::String (value));
            ASSERT_EQ (lines.size(), 1u) << name;
            EXPECT_EQ (lines[0].bounds, maximumLines[0].bounds) << name << " at " << value;
            int differing = 0;
            for (int y = line.getY(); y < line.getBottom(); ++y)
                for (int x = line.getX(); x < line.getRight(); ++x)
                    if (image.getPixelAt (x, y) != atMaximum.getPixelAt (x, y))
                        ++differing;
            EXPECT_EQ (differing, 0) << name << " at " << value;
        }
    }
}

TEST (AmpSwitch, CaptionsAndPicture)
{
    AmpLookAndFeel lnf;
    struct Case
    {
        const char* name;
        const char* text;
        const char* expected; // lines top to bottom, as drawn
    };
    const Case cases[] = {
        { "chanelDrive", "Chanel", "Ch.1|Ch.2" },
        { "compfast1", "Release", "Release|Fast|Slow" },
        { "compfast2", "Release", "Release|Fast|Slow" },
        { "boost1", "Boost", "Boost|On|Off" },
        { "boost2", "Boost", "Boost|On|Off" },
    };
    for (const auto& c : cases)
    {
        for (bool on : { false, true })
        {
            auto button = makeToggle (lnf, c.name, c.text, on, 50, 110);
            auto lines = recordText (*button);
            EXPECT_EQ (joined (lines), c.expected) << c.name;
            for (const auto& line : lines)
                EXPECT_EQ (line.colour, juce::Colours::black) << c.name;
        }
    }

    // Upper and lower captions sit above and below the switch picture
    // (rows 30 to 80 of a 50 x 110 switch), the name at the bottom.
    auto button = makeToggle (lnf, "compfast1", "Release", false, 50, 110);
    auto lines = recordText (*button);
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_GT (lines[0].bounds.getY(), 90.0f);   // "Release"
    EXPECT_LE (lines[1].bounds.getY(), 30.0f);   // "Fast"
    EXPECT_GT (lines[2].bounds.getY(), 80.0f);   // "Slow"
    EXPECT_LE (lines[2].bounds.getY(), 92.0f);
    auto channel = makeToggle (lnf, "chanelDrive", "Chanel", false, 50, 110);
    auto channelLines = recordText (*channel);
    ASSERT_EQ (channelLines.size(), 2u);
    EXPECT_LE (channelLines[0].bounds.getY(), 30.0f);
    EXPECT_GE (channelLines[1].bounds.getY(), 80.0f);

    // The picture: the lever up while on, down while off.
    auto leverRows = [&] (bool on)
    {
        auto b = makeToggle (lnf, "boost1", "Boost", on, 50, 110);
        juce::Image image (juce::Image::ARGB, 50, 110, true);
        {
            juce::Graphics g (image);
            b->paintEntireComponent (g, true);
        }
        dump (image, juce::String ("switch_") + (on ? "on" : "off"));
        // Opaque pixels of the picture in its upper and lower quarters.
        auto opaque = [] (juce::Colour px) { return px.getAlpha() > 200; };
        return std::make_pair (countPixels (image, { 0, 30, 50, 12 }, opaque),
                               countPixels (image, { 0, 68, 50, 12 }, opaque));
    };
    auto up = leverRows (true);
    auto down = leverRows (false);
    EXPECT_GT (up.first, up.second);
    EXPECT_GT (down.second, down.first);
}
