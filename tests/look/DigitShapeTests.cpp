// The vector shapes of the dials: each digit must read as itself.
#include "LookTestSupport.h"

#include "EditorPaths.h"
#include "editor/EditorResources.h"

#include <gtest/gtest.h>

using namespace looktest;

namespace
{
    // Stretches the path to fill the whole image, since proportions are not kept, paints it black
    // on white and marks every pixel under half brightness as ink; a 70 x 100 image gives a
    // 7000-cell mask.
    Mask rasterise (const juce::Path& shape, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.fillPath (shape, shape.getTransformToScaleToFit (image.getBounds().toFloat(), false));
        }
        return maskOf (image, image.getBounds(), [] (juce::Colour c) { return c.getBrightness() < 0.5f; });
    }

    // One embedded shape with the number of enclosed background regions its raster must show.
    struct Shape
    {
        const char* name;
        const unsigned char* data;
        size_t size;
        int holes;
    };

    // Counters expected per digit: two for eight; one each for zero, four, six and nine; none for
    // the rest.
    const Shape digits[] = {
        { "zero", zero, sizeof (zero), 1 },   { "one", one, sizeof (one), 0 },
        { "two", two, sizeof (two), 0 },      { "three", three, sizeof (three), 0 },
        { "four", four, sizeof (four), 1 },   { "five", five, sizeof (five), 0 },
        { "six", six, sizeof (six), 1 },      { "seven", seven, sizeof (seven), 0 },
        { "eight", eight, sizeof (eight), 2 }, { "nine", nine, sizeof (nine), 1 },
    };
}

TEST (DigitShapes, CountersOfEachDigit)
{
    for (const auto& d : digits)
    {
        // The size passed with each blob comes from sizeof on the array itself, so the whole table
        // is read.
        auto path = EditorResources::loadPath (d.data, d.size);
        auto mask = rasterise (path, 70, 100);
        EXPECT_EQ (mask.holes(), d.holes) << d.name;
        // At least 400 of the 7000 cells must be ink, so an empty or broken path cannot pass on
        // its hole count alone.
        EXPECT_GT (mask.inkCount(), 400) << d.name;
    }
    // The ten shape is rasterised square rather than 70 x 100.
    auto tenMask = rasterise (EditorResources::loadPath (ten, sizeof (ten)), 100, 100);
    EXPECT_EQ (tenMask.holes(), 1);
}

TEST (DigitShapes, EveryDigitDiffersFromEveryOther)
{
    std::vector<Mask> masks;
    for (const auto& d : digits)
        masks.push_back (rasterise (EditorResources::loadPath (d.data, d.size), 70, 100));
    for (size_t a = 0; a < masks.size(); ++a)
        for (size_t b = a + 1; b < masks.size(); ++b)
        {
            int differing = 0;
            for (size_t i = 0; i < masks[a].ink.size(); ++i)
                differing += masks[a].ink[i] != masks[b].ink[i] ? 1 : 0;
            // More than 500 of the 7000 cells, about 7 %, must differ between any two digits, so
            // no pair of digits comes out nearly the same.
            EXPECT_GT (differing, 500) << digits[a].name << " vs " << digits[b].name;
        }
}

TEST (DigitShapes, SharedBoxAndBaseline)
{
    // All ten digits have the same bounds, so the dial's number boxes keep
    // their relative size and baseline; "10" and the circles have theirs.
    for (const auto& d : digits)
    {
        // Bounds are in the path's own units, before any scaling to an image.
        auto b = EditorResources::loadPath (d.data, d.size).getBounds();
        EXPECT_NEAR (b.getX(), 75.0f, 1.0f) << d.name;
        EXPECT_NEAR (b.getRight(), 925.0f, 1.0f) << d.name;
        EXPECT_NEAR (b.getY(), 10.0f, 1.0f) << d.name;
        EXPECT_NEAR (b.getBottom(), 990.0f, 1.0f) << d.name;
    }
    auto tenBounds = EditorResources::loadPath (ten, sizeof (ten)).getBounds();
    EXPECT_NEAR (tenBounds.getWidth(), 9800.0f, 100.0f);
    EXPECT_NEAR (tenBounds.getHeight(), 9760.0f, 100.0f);

    for (auto* circle : { pathCircle, pathCirclePedal })
    {
        auto c = EditorResources::loadPath (circle, sizeof (pathCircle));
        EXPECT_NEAR (c.getBounds().getCentreX(), 100.0f, 0.5f);
        EXPECT_NEAR (c.getBounds().getCentreY(), 150.0f, 0.5f);
        EXPECT_NEAR (c.getBounds().getWidth(), 100.0f, 0.5f);
    }
    // The pedal shape's bounds are checked against its expected width and height in path units.
    auto skirt = EditorResources::loadPath (pathDataPedal, sizeof (pathDataPedal)).getBounds();
    EXPECT_NEAR (skirt.getWidth(), 78.0f, 2.0f);
    EXPECT_NEAR (skirt.getHeight(), 77.0f, 2.0f);
}
