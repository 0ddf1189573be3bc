// The painted window: the pictures tools/screenshot renders for docs/, what
// they must show, and that the committed ones are still what the code paints.

#include "EditorTestSupport.h"

#include "EditorScenes.h"

#include <cmath>
#include <stdexcept>

using namespace editortest;

namespace
{
const juce::File docsFolder = juce::File (GRAVELMOOR_SOURCE_DIR).getChildFile ("docs");

const EditorScene& scene (const char* fileName)
{
    for (const auto& s : editorScenes())
        if (juce::String (s.fileName) == fileName)
            return s;
    throw std::runtime_error ("no scene");
}

// Mean absolute difference per channel over a region, 0 to 255.
double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            sum += std::abs ((int) ca.getRed() - (int) cb.getRed()) + std::abs ((int) ca.getGreen() - (int) cb.getGreen())
                 + std::abs ((int) ca.getBlue() - (int) cb.getBlue());
        }
    return sum / (3.0 * area.getWidth() * area.getHeight());
}

double brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += d.getPixelColour (x, y).getBrightness();
    return sum / (area.getWidth() * area.getHeight());
}

const juce::Rectangle<int> pedalArea { 0, 95, 1300, 350 };
const juce::Rectangle<int> amplifierFace { 0, 450, 1300, 280 };
const juce::Rectangle<int> tempoKnob { 700, 8, 80, 80 };
} // namespace

TEST (EditorPictures, ScenesShowWhatTheyAreAbout)
{
    const auto defaults = renderEditorScene (scene ("editor-defaults.png"));
    const auto pedals = renderEditorScene (scene ("editor-pedalboard.png"));
    const auto recording = renderEditorScene (scene ("editor-recording.png"));
    for (const auto* image : { &defaults, &pedals, &recording })
    {
        EXPECT_EQ (image->getWidth(), 1300);
        EXPECT_EQ (image->getHeight(), 730);
    }

    // The strips darken the background where the pedals stand and add the
    // pedals; the face below stays the amplifier's.
    EXPECT_GT (meanDifference (defaults, pedals, pedalArea), 10.0);
    EXPECT_LT (brightness (pedals, { 0, 100, 25, 300 }), brightness (defaults, { 0, 100, 25, 300 }));
    EXPECT_LT (meanDifference (defaults, recording, pedalArea), 1.0) << "no strips while the pedal board is hidden";

    // Recording greys the tempo knob out.
    EXPECT_GT (meanDifference (defaults, recording, tempoKnob), 1.0);

    // The strips and their scroll bars end above the amplifier panel: its
    // top edge looks the same with the pedal board shown.
    EXPECT_LT (meanDifference (defaults, pedals, { 0, 435, 1300, 15 }), 1.0);

    // The record button's light: red while the take records, none at rest.
    const auto light = CommandLookAndFeel::looperLightArea (30).getCentre().toInt() + juce::Point<int> (810, 16);
    auto isRed = [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() < 80; };
    EXPECT_TRUE (isRed (recording.getPixelAt (light.x, light.y))) << recording.getPixelAt (light.x, light.y).toDisplayString (true);
    EXPECT_FALSE (isRed (defaults.getPixelAt (light.x, light.y)));
}

TEST (EditorPictures, PaintingTwiceGivesTheSamePicture)
{
    // paint rescales the pictures it keeps; a second paint must not drift.
    OpenEditor o;
    auto& e = o.open();
    e.timerCallback();
    const auto first = e.createComponentSnapshot (e.getLocalBounds());
    const auto second = e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_EQ (meanDifference (first, second, e.getLocalBounds()), 0.0);
    EXPECT_EQ (e.backgroundImage.getWidth(), 1300);
    EXPECT_EQ (e.backgroundImage.getHeight(), 730);
    EXPECT_EQ (e.jackImage.getBounds(), juce::Rectangle<int> (0, 0, 46, 48));
    EXPECT_EQ (e.logoImage.getBounds(), juce::Rectangle<int> (0, 0, 100, 45));
}

TEST (EditorPictures, CommittedPicturesMatchTheCode)
{
    // Regenerate with: build/bin/gravelmoor-screenshot docs
    for (const auto& s : editorScenes())
    {
        SCOPED_TRACE (s.fileName);
        const auto file = docsFolder.getChildFile (s.fileName);
        ASSERT_TRUE (file.existsAsFile()) << "missing " << file.getFullPathName();
        const auto committed = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (committed.isValid());
        const auto fresh = renderEditorScene (s);
        ASSERT_EQ (committed.getBounds(), fresh.getBounds());
        // Font rasterisers differ a little between machines; a moved control
        // or a changed look does not hide under this.
        EXPECT_LT (meanDifference (committed, fresh, fresh.getBounds()), 1.0)
            << "docs/" << s.fileName << " is out of date: rerun gravelmoor-screenshot docs";
    }
}
