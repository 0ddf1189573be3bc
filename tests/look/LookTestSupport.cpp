/*
 * Helpers that paint a component off-screen and inspect the result. render and recordText draw
 * into an image at least 1 x 1; recordText also paints through RecordingContext, which forwards
 * every call to a software renderer while noting each glyph's character, image position, colour
 * and font, then groups the glyphs into lines. Mask methods analyse a per-pixel ink grid: how much
 * ink, where it lies and how many enclosed counters it has. dump writes an image as a PNG only
 * when an environment variable names a folder.
 */
#include "LookTestSupport.h"

#include <map>

namespace looktest
{
    // Size is clamped to at least 1 x 1 so a zero-size component still yields a valid image; the
    // background is filled first and the component paints over it, with true ignoring the
    // component's own alpha.
    juce::Image render (juce::Component& component, juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                           juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, true);
        return image;
    }

    // Largest single-channel difference, alpha ignored: (10, 20, 30) against (14, 10, 30) gives
    // 10.
    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()));
    }

    // Sums the ink values, so it counts ink cells as long as each one holds 0 or 1.
    int Mask::inkCount() const
    {
        int n = 0;
        for (auto v : ink)
            n += v;
        return n;
    }

    juce::Rectangle<int> Mask::inkBounds() const
    {
        // Starts from an inverted box; if no cell has ink, x1 stays -1 and an empty rectangle
        // comes back.
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at (x, y))
                {
                    x0 = juce::jmin (x0, x);
                    y0 = juce::jmin (y0, y);
                    x1 = juce::jmax (x1, x);
                    y1 = juce::jmax (y1, y);
                }
        // Ink only at (3, 5) and (6, 2) gives x 3, y 2, width 4, height 4.
        return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    // Background regions are found with an explicit stack rather than recursion; because they join
    // only through edges, ink touching only at a corner still closes a counter. A 3 x 3 mask whose
    // outer ring is ink has one hole, the centre.
    int Mask::holes() const
    {
        // Flood the background 4-connected; regions that never reach the
        // border are holes.
        std::vector<int> label ((size_t) (width * height), 0);
        int holes = 0, next = 0;
        std::vector<int> stack;
        for (int start = 0; start < width * height; ++start)
        {
            // Ink cells and background already labelled are skipped, so each region is flooded
            // once, from its first cell in row-major order.
            if (ink[(size_t) start] || label[(size_t) start] != 0)
                continue;
            ++next;
            bool touchesBorder = false;
            stack.assign (1, start);
            // Labelled when pushed, not when popped, so no cell goes onto the stack twice.
            label[(size_t) start] = next;
            while (! stack.empty())
            {
                const int i = stack.back();
                stack.pop_back();
                // The index is row-major: index 23 in a width of 10 is x 3, y 2.
                const int x = i % width, y = i / width;
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                    touchesBorder = true;
                const int nx[] = { x - 1, x + 1, x, x };
                const int ny[] = { y, y, y - 1, y + 1 };
                for (int k = 0; k < 4; ++k)
                {
                    // Neighbours outside the image are skipped; reaching the edge is caught by
                    // touchesBorder instead.
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width || ny[k] >= height)
                        continue;
                    const int j = ny[k] * width + nx[k];
                    if (! ink[(size_t) j] && label[(size_t) j] == 0)
                    {
                        label[(size_t) j] = next;
                        stack.push_back (j);
                    }
                }
            }
            if (! touchesBorder)
                ++holes;
        }
        return holes;
    }

    namespace
    {
        // Glyph numbers back to characters, per typeface.
        juce::juce_wchar characterOf (const juce::Typeface::Ptr& typeface, int glyph)
        {
            // Kept for the whole process, keyed by raw typeface pointer, and built once per
            // typeface on first use.
            static std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> maps;
            if (typeface == nullptr)
                return '?';
            auto& m = maps[typeface.get()];
            if (m.empty())
            {
                // Each code point from 0x21 up to 0x24F that shapes to a single glyph is mapped;
                // when several share a glyph the lowest wins, and any glyph not found reads as
                // '?'.
                for (juce::juce_wchar c = 0x21; c < 0x250; ++c)
                {
                    juce::Array<int> glyphs;
                    juce::Array<float> offsets;
                    typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
                    if (glyphs.size() == 1 && m.count (glyphs[0]) == 0)
                        m[glyphs[0]] = c;
                }
            }
            auto it = m.find (glyph);
            return it == m.end() ? (juce::juce_wchar) '?' : it->second;
        }

        struct RecordedGlyph
        {
            juce::juce_wchar character;
            juce::Point<float> origin;
            juce::Colour colour;
            float fontHeight;
            bool bold;
        };

        // Paints through the software renderer and notes each glyph.
        class RecordingContext : public juce::LowLevelGraphicsContext
        {
        public:
            explicit RecordingContext (const juce::Image& image) : inner (image) {}

            std::vector<RecordedGlyph> glyphs;

            bool isVectorDevice() const override { return false; }
            void setOrigin (juce::Point<int> o) override
            {
                // The translation is put in front of the current transform, as with addTransform,
                // so later coordinates are moved by it before the outer transform applies.
                state.transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (state.transform);
                inner.setOrigin (o);
            }
            void addTransform (const juce::AffineTransform& t) override
            {
                state.transform = t.followedBy (state.transform);
                inner.addTransform (t);
            }
            float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
            bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
            bool clipToRectangleList (const juce::RectangleList<int>& r) override { return inner.clipToRectangleList (r); }
            void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
            void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
            void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { inner.clipToImageAlpha (i, t); }
            bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects (r); }
            juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
            bool isClipEmpty() const override { return inner.isClipEmpty(); }
            // Its own state is saved and restored in step with the renderer's, so transform and
            // colour stay right after nested drawing.
            void saveState() override { stack.push_back (state); inner.saveState(); }
            void restoreState() override
            {
                if (! stack.empty())
                {
                    state = stack.back();
                    stack.pop_back();
                }
                inner.restoreState();
            }
            // A transparency layer also pushes the state, and endTransparencyLayer pops it, just
            // as saveState and restoreState do.
            void beginTransparencyLayer (float o) override { stack.push_back (state); inner.beginTransparencyLayer (o); }
            void endTransparencyLayer() override
            {
                if (! stack.empty())
                {
                    state = stack.back();
                    stack.pop_back();
                }
                inner.endTransparencyLayer();
            }
            void setFill (const juce::FillType& f) override
            {
                // Gradient and image fills are noted as transparent black, so text drawn with them
                // gets a colour none of the checks expect.
                state.colour = f.isColour() ? f.colour : juce::Colours::transparentBlack;
                inner.setFill (f);
            }
            // Replaces the noted colour's alpha with the opacity rather than multiplying it in.
            void setOpacity (float o) override { state.colour = state.colour.withAlpha (o); inner.setOpacity (o); }
            void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }
            void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner.fillRect (r, replace); }
            void fillRect (const juce::Rectangle<float>& r) override { inner.fillRect (r); }
            void fillRectList (const juce::RectangleList<float>& r) override { inner.fillRectList (r); }
            void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.fillPath (p, t); }
            void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { inner.drawImage (i, t); }
            void drawLine (const juce::Line<float>& l) override { inner.drawLine (l); }
            void setFont (const juce::Font& f) override { inner.setFont (f); }
            const juce::Font& getFont() override { return inner.getFont(); }
            void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
            {
                const auto& font = inner.getFont();
                // The glyph's own translation, mapped through the accumulated transform, gives its
                // origin in image pixels.
                auto origin = juce::Point<float> (t.getTranslationX(), t.getTranslationY()).transformedBy (state.transform);
                glyphs.push_back ({ characterOf (font.getTypefacePtr(), glyphNumber), origin, state.colour,
                                    font.getHeight(), font.isBold() || font.getTypefaceStyle().containsIgnoreCase ("bold") });
                inner.drawGlyph (glyphNumber, t);
            }

        private:
            struct State
            {
                juce::AffineTransform transform;
                // Starts black, as JUCE's Graphics does before any colour is set.
                juce::Colour colour { juce::Colours::black };
            };

            juce::LowLevelGraphicsSoftwareRenderer inner;
            State state;
            std::vector<State> stack;
        };
    }

    // Unlike render, the background is always white; the painted image goes to rendered only when
    // that pointer is not null.
    std::vector<TextLine> recordText (juce::Component& component, juce::Image* rendered)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                           juce::jmax (1, component.getHeight()), true);
        image.clear (image.getBounds(), juce::Colours::white);
        RecordingContext context (image);
        {
            // The Graphics is closed in its own scope, so all painting is done before the glyph
            // list and the image are read.
            juce::Graphics g (context);
            component.paintEntireComponent (g, true);
        }
        if (rendered != nullptr)
            *rendered = image;

        // A new line starts where the baseline changes or the pen goes back.
        std::vector<TextLine> lines;
        juce::Point<float> last;
        for (const auto& glyph : context.glyphs)
        {
            // A glyph joins the current line only if its baseline is within half a pixel, it lies
            // right of the last glyph and its colour is the same; "Tuner" over "On" gives two
            // lines, read back as "Tuner|On".
            const bool sameLine = ! lines.empty()
                                  && std::abs (glyph.origin.y - last.y) < 0.5f
                                  && glyph.origin.x > last.x
                                  && glyph.colour == lines.back().colour;
            if (! sameLine)
            {
                lines.push_back ({});
                lines.back().colour = glyph.colour;
                lines.back().fontHeight = glyph.fontHeight;
                lines.back().bold = glyph.bold;
                lines.back().bounds = { glyph.origin, glyph.origin };
            }
            lines.back().text += juce::String::charToString (glyph.character);
            // Bounds are the union of glyph origins, not of glyph outlines, so their x is the
            // first glyph's origin and the width stops at the last glyph's origin.
            lines.back().bounds = lines.back().bounds.getUnion ({ glyph.origin, glyph.origin });
            last = glyph.origin;
        }
        return lines;
    }

    juce::String joined (const std::vector<TextLine>& lines)
    {
        juce::StringArray parts;
        for (const auto& line : lines)
            parts.add (line.text);
        // Lines are joined with "|" and no spaces, matching the strings the tests expect.
        return parts.joinIntoString ("|");
    }

    void dump (const juce::Image& image, const juce::String& name)
    {
        // Does nothing unless the environment variable names a folder.
        auto folder = juce::SystemStats::getEnvironmentVariable ("GRAVELMOOR_LOOK_DUMP", {});
        if (folder.isEmpty())
            return;
        juce::File dir (folder);
        dir.createDirectory();
        auto file = dir.getChildFile (name + ".png");
        // Deleted first because a JUCE FileOutputStream appends to an existing file, which would
        // leave a stale image's bytes in the new PNG.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
