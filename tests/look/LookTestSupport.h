#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace looktest
{
    // A component painted (with its children) into a fresh image over a
    // background colour, as the window would show it.
    juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::white);

    // Channel distance between two colours (the largest of |dr|, |dg|, |db|).
    int colourDistance (juce::Colour a, juce::Colour b);

    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return colourDistance (a, b) <= tolerance;
    }

    // Number of pixels in the rectangle for which the predicate holds.
    template <typename Predicate>
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (predicate (image.getPixelAt (x, y)))
                    ++n;
        return n;
    }

    inline bool isDark (juce::Colour c) { return c.getBrightness() < 0.35f; }

    // A binary picture (true = ink) and the number of enclosed holes in it:
    // background regions that do not touch the border.
    struct Mask
    {
        int width = 0, height = 0;
        std::vector<char> ink;
        bool at (int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[(size_t) (y * width + x)]; }
        int holes() const;
        int inkCount() const;
        juce::Rectangle<int> inkBounds() const;
    };

    template <typename Predicate>
    Mask maskOf (const juce::Image& image, juce::Rectangle<int> area, Predicate&& isInk)
    {
        Mask m;
        area = area.getIntersection (image.getBounds());
        m.width = area.getWidth();
        m.height = area.getHeight();
        m.ink.resize ((size_t) (m.width * m.height));
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                m.ink[(size_t) (y * m.width + x)] = isInk (image.getPixelAt (area.getX() + x, area.getY() + y)) ? 1 : 0;
        return m;
    }

    // Text drawn while painting, one entry per line of glyphs (whitespace is
    // not drawn, so "Ch. 1" reads "Ch.1"), with where and in what it was drawn.
    struct TextLine
    {
        juce::String text;
        juce::Rectangle<float> bounds; // of the glyph origins, in component pixels
        juce::Colour colour;
        float fontHeight = 0;
        bool bold = false;
    };

    // Paints the component with its children into an image through a context
    // that also records every glyph drawn.
    std::vector<TextLine> recordText (juce::Component& component, juce::Image* rendered = nullptr);

    // All recorded lines joined with '|' ("Tuner|On").
    juce::String joined (const std::vector<TextLine>& lines);

    // Writes the image as PNG when GRAVELMOOR_LOOK_DUMP names a folder, so the
    // pictures the probes look at can be inspected by eye.
    void dump (const juce::Image& image, const juce::String& name);
}
