#include "LookAndFeels.h"

#include "EditorPaths.h"
#include "EditorResources.h"
#include "PedalComponents.h"

#include <cmath>
#include <limits>
#include <vector>

using juce::AffineTransform;
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Justification;
using juce::Path;
using juce::Rectangle;

namespace
{
    const Colour black { 0xFF000000 };
    const Colour ink { 0xFF1E2323 };        // text and pointers of the top bar
    const Colour paper { 0xFFF0F5F5 };      // faces of the top-bar controls
    const Colour antiqueWhite { 0xFFFAEBD7 };

    float physicalScale (Graphics& g)
    {
        return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    }

    // Draws `scaled` (a picture at its design size) at (x, y); where a
    // physical pixel is smaller than a design pixel (a larger window, a HiDPI
    // screen) the full-size `source` is drawn into the same place instead, so
    // the picture stays sharp. At 100 % it is the design-size copy, as ever.
    void drawPicture (Graphics& g, const Image& source, const Image& scaled, int x, int y)
    {
        if (g.getInternalContext().getPhysicalPixelScaleFactor() > 1.001f && source.isValid())
        {
            const Graphics::ScopedSaveState state (g);
            g.setImageResamplingQuality (Graphics::highResamplingQuality);
            g.drawImage (source, Rectangle<float> ((float) x, (float) y, (float) scaled.getWidth(), (float) scaled.getHeight()));
        }
        else
            g.drawImageAt (scaled, x, y);
    }

    Image scaledCopy (const Image& source, int width, int height, Graphics::ResamplingQuality quality)
    {
        if (source.isNull() || width <= 0 || height <= 0)
            return {};
        return source.rescaled (width, height, quality);
    }

    // The parts of a control that never move, rendered once for one size and
    // display scale, so a repaint only blits them.
    struct Layer
    {
        Image image;
        Rectangle<int> area;
        float scale = 1.0f;

        template <typename DrawFn>
        void render (Rectangle<int> newArea, float newScale, DrawFn&& draw)
        {
            area = newArea;
            scale = newScale;
            image = Image (Image::ARGB,
                           juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale)),
                           true);
            Graphics lg (image);
            lg.addTransform (AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                 .scaled (scale));
            draw (lg);
        }

        void draw (Graphics& g) const
        {
            // Images are drawn with the current colour's opacity.
            g.setColour (black);
            if (scale == 1.0f)
                g.drawImageAt (image, area.getX(), area.getY());
            else
                g.drawImageTransformed (image, AffineTransform::scale (1.0f / scale)
                                                   .translated ((float) area.getX(), (float) area.getY()));
        }
    };

    // A drop shadow rendered once: the blurred shape (without its offset), to
    // be blitted, or rotated with the shape it belongs to.
    struct ShadowSprite
    {
        Image image;  // black, the shadow's alpha
        juce::Point<int> origin;

        void renderForPath (const juce::DropShadow& shadow, const Path& path)
        {
            auto unshifted = shadow;
            unshifted.offset = {};
            auto area = path.getBounds().getSmallestIntegerContainer().expanded (shadow.radius + 1);
            image = Image (Image::ARGB, area.getWidth(), area.getHeight(), true);
            Graphics sg (image);
            sg.setOrigin (-area.getPosition());
            unshifted.drawForPath (sg, path);
            origin = area.getPosition();
        }

        void renderForRectangle (const juce::DropShadow& shadow, Rectangle<int> rect)
        {
            auto unshifted = shadow;
            unshifted.offset = {};
            auto area = rect.expanded (shadow.radius + 1);
            image = Image (Image::ARGB, area.getWidth(), area.getHeight(), true);
            Graphics sg (image);
            sg.setOrigin (-area.getPosition());
            unshifted.drawForRectangle (sg, rect);
            origin = area.getPosition();
        }

        // Draws the shadow of the shape moved by (dx, dy), then rotated by
        // angle about (cx, cy), plus the shadow's own offset.
        void draw (Graphics& g, juce::Point<int> offset, float dx = 0, float dy = 0,
                   float angle = 0, float cx = 0, float cy = 0) const
        {
            g.setColour (black);
            auto t = AffineTransform::translation ((float) origin.x + dx, (float) origin.y + dy)
                         .rotated (angle, cx, cy)
                         .translated ((float) offset.x, (float) offset.y);
            g.drawImageTransformed (image, t);
        }
    };

    // Small per-geometry caches: an editor draws its knobs in one or two sizes.
    template <typename Entry, typename Key, typename Make>
    Entry& findOrMake (std::vector<Entry>& entries, const Key& key, Make&& make)
    {
        for (auto& e : entries)
            if (e.key == key)
                return e;
        if (entries.size() >= 8)
            entries.clear();
        entries.emplace_back();
        entries.back().key = key;
        make (entries.back());
        return entries.back();
    }

    // What the prepared parts of a knob depend on: its area, its travel and
    // the display scale.
    struct GeometryKey
    {
        int x = 0, y = 0, w = 0, h = 0;
        float start = 0.0f, end = 0.0f;
        float scale = 1.0f;
        bool operator== (const GeometryKey& o) const
        {
            return x == o.x && y == o.y && w == o.w && h == o.h && start == o.start && end == o.end
                && scale == o.scale;
        }
    };

    // The transform that puts a path's bounds exactly onto a box (each axis
    // scaled on its own).
    AffineTransform placeInBox (const Path& p, Rectangle<float> box)
    {
        return p.getTransformToScaleToFit (box, false);
    }

    // The same, keeping the path's proportions and centring it in the box.
    AffineTransform placeInBoxKeepingProportions (const Path& p, Rectangle<float> box)
    {
        return p.getTransformToScaleToFit (box, true, Justification::centred);
    }

    juce::ColourGradient radial (Colour inner, float x1, float y1, Colour outer, float x2, float y2)
    {
        return juce::ColourGradient (inner, x1, y1, outer, x2, y2, true);
    }
}

namespace EditorLookDetail
{
    struct AmpCache
    {
        struct Entry
        {
            GeometryKey key;
            float cx = 0, cy = 0;
            Layer base;       // ring with its shadow, dial face
            Layer cap;        // cap with its shadow, cap centre
            Path numbers[11]; // in place at the top of the dial, not yet turned
            Path ribs;        // twenty spokes, not yet turned
            juce::ColourGradient ribFill;
        };

        Path circle;
        Path digits[11];
        std::vector<Entry> entries;

        // The equaliser fader's cap shadow (the cap has one size).
        ShadowSprite capShadow;
        juce::Point<int> capShadowOffset;
    };

    struct PedalCache
    {
        struct Entry
        {
            GeometryKey key;
            float cx = 0, cy = 0;
            Layer base;         // scale marks, body with its shadow
            Layer cap;
            Path skirt;         // in place, not yet turned
            ShadowSprite skirtShadow;
            juce::Point<int> skirtShadowOffset;
            juce::ColourGradient skirtFill;
            Rectangle<float> pointer; // pointing at 12 o'clock
        };

        Path circle;
        Path skirt;
        std::vector<Entry> entries;
    };
}

namespace
{
    Path shapeFrom (const unsigned char* data, size_t size)
    {
        return EditorResources::loadPath (data, size);
    }

    void drawTextIn (Graphics& g, const juce::String& text, int x, int y, int w, int h,
                     Justification justification, int maxLines, float minimumHorizontalScale = 0.0f)
    {
        g.drawFittedText (text, x, y, w, h, justification, maxLines, minimumHorizontalScale);
    }
}

//==============================================================================
AmpLookAndFeel::AmpLookAndFeel()
    : fonts (EditorResources::acquireFontScope()),
      cache (std::make_unique<EditorLookDetail::AmpCache>())
{
    switchUp = EditorResources::loadImage (EditorResources::resource_NewComponent_tsup_png);
    switchDown = EditorResources::loadImage (EditorResources::resource_NewComponent_tsdown_png);

    // The fader cap is drawn at 30 % of its pixel size; scale it once here.
    auto cap = EditorResources::loadImage (EditorResources::resource_keyGuiComponent_vsb_png);
    faderCapSource = cap;
    faderCap = scaledCopy (cap, (int) ((float) cap.getWidth() * 0.3f), (int) ((float) cap.getHeight() * 0.3f),
                           Graphics::mediumResamplingQuality);

    auto& c = *cache;
    c.circle = shapeFrom (pathCircle, sizeof (pathCircle));
    const unsigned char* digitData[] = { zero, one, two, three, four, five, six, seven, eight, nine, ten };
    const size_t digitSizes[] = { sizeof (zero), sizeof (one), sizeof (two), sizeof (three), sizeof (four),
                                  sizeof (five), sizeof (six), sizeof (seven), sizeof (eight), sizeof (nine),
                                  sizeof (ten) };
    for (int k = 0; k < 11; ++k)
        c.digits[k] = shapeFrom (digitData[k], digitSizes[k]);
}

AmpLookAndFeel::~AmpLookAndFeel() = default;

void AmpLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider& slider)
{
    auto& parts = *cache;
    const float r = 0.47f * (float) (height - 30);
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + 17.0f + r;
    const float span = rotaryEndAngle - rotaryStartAngle;
    const float step = span / 10.0f;
    const float R = 0.95f * r;   // outer ring
    const float F = 0.9f * r;    // dial face
    const float K = 0.6f * F;    // cap
    const float I = 0.8f * K;    // cap centre

    const GeometryKey key { x, y, width, height, rotaryStartAngle, rotaryEndAngle, physicalScale (g) };
    auto& e = findOrMake (parts.entries, key, [&] (EditorLookDetail::AmpCache::Entry& n)
    {
        n.cx = cx;
        n.cy = cy;
        const Rectangle<int> area (x, y, width, height);
        const auto& circle = parts.circle;

        auto disc = [&] (float radius)
        {
            Path p (circle);
            p.applyTransform (placeInBox (circle, { cx - radius, cy - radius, 2 * radius, 2 * radius }));
            return p;
        };

        n.base.render (area, key.scale, [&] (Graphics& lg)
        {
            const auto ring = disc (R);
            const int ro = (int) std::floor (0.12f * R);
            juce::DropShadow (black, 4, { ro, ro }).drawForPath (lg, ring);
            lg.setGradientFill (radial (Colour (0xFF8C8C8C), cx - 0.7f * R, cy - 0.7f * R, Colour (0xFFA1A39D), cx, cy));
            lg.fillPath (ring);

            lg.setGradientFill (radial (Colour (0xFFFFFFFF), cx - 0.7f * F, cy - 0.7f * F, Colour (0xFFB5B8B0), cx, cy));
            lg.fillPath (disc (F));
        });

        n.cap.render (area, key.scale, [&] (Graphics& lg)
        {
            const auto cap = disc (K);
            const int co = (int) std::floor (0.27f * K);
            juce::DropShadow (black, 4, { co, co }).drawForPath (lg, cap);
            lg.setGradientFill (radial (Colour (0xFFFAFEF6), cx - 0.7f * K, cy - 0.7f * K, Colour (0xFFC8C8C8), cx, cy));
            lg.fillPath (cap);

            lg.setGradientFill (radial (Colour (0xFF323C28), cx - 0.5f * I, cy - 0.5f * I, Colour (0xFFA1A39D), cx + 10, cy + 10));
            lg.fillPath (disc (I));
        });

        for (int k = 0; k < 11; ++k)
        {
            const float s = k == 10 ? 1.0f : 0.7f;
            const float bw = 0.2f * r * s, bh = 0.2f * r;
            n.numbers[k] = parts.digits[k];
            n.numbers[k].applyTransform (placeInBox (parts.digits[k], { cx - bw / 2, cy - F + 2, bw, bh }));
        }

        // Eleven bars through the centre, the whole path turned by 18 degrees
        // after each one: twenty spokes (the last bar lies on the first).
        const auto turn = AffineTransform::rotation (juce::degreesToRadians (18.0f), cx, cy);
        for (int k = 0; k < 11; ++k)
        {
            n.ribs.addRectangle (cx - 1, cy - I, 2, 2 * I);
            n.ribs.applyTransform (turn);
        }
        n.ribFill = radial (Colour (0xFF323232), cx, cy, Colour (0xFF9B9B9B), cx + I, cy);
    });

    // Index mark, fixed at 12 o'clock.
    g.setColour (black);
    g.fillRect (Rectangle<float> (cx - 0.01f * (float) width, (float) y + 9, 0.02f * (float) width, 10));

    // Caption: the parameter's name.
    g.setFont (EditorResources::sansFont (14.0f));
    drawTextIn (g, slider.getComponentID(), 0, height - 16, width, 16, Justification::centred, 1);

    e.base.draw (g);

    // The printed numbers turn with the value; the one under the index mark
    // is the value on a 0 to 10 scale.
    for (int k = 0; k < 11; ++k)
    {
        g.setColour (k == 5 ? Colour (0xFF006400) : black);
        g.fillPath (e.numbers[k], AffineTransform::rotation (sliderPos * span - (float) k * step, e.cx, e.cy));
    }

    e.cap.draw (g);

    g.setGradientFill (e.ribFill);
    g.fillPath (e.ribs, AffineTransform::rotation (sliderPos * span, e.cx, e.cy));
}

void AmpLookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                       float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int capW = faderCap.getWidth(), capH = faderCap.getHeight();
    const int L = height - capH;

    // Band caption: the band number in the name gives the band's frequency.
    static const char* const digitsToFind[] = { "2", "3", "4", "5", "6", "7", "8", "9" };
    static const char* const bandCaptions[] = { "80", "160", "320", "640", "1300", "2600", "5200", "10400" };
    const char* caption = "40";
    const auto& name = slider.getName();
    for (int i = 0; i < 8; ++i)
    {
        if (name.contains (digitsToFind[i]))
        {
            caption = bandCaptions[i];
            break;
        }
    }
    // Scale: eleven marks, the middle one longer.
    for (int k = 0; k <= 10; ++k)
    {
        const int row = (int) std::floor ((float) y + (float) capH / 2.0f + (float) k * (float) L / 10.0f);
        const int left = k == 5 ? x : x + 5;
        g.fillRect (left, row, x + 10 - left, 1);
    }

    // Slot.
    g.fillRoundedRectangle ((float) (int) std::floor ((float) x + (float) width / 2.0f - 0.05f * (float) width),
                            (float) y + (float) capH / 2.0f,
                            (float) (int) std::floor (0.1f * (float) width), (float) L,
                            0.1f * (float) width);

    // Cap, its centre on the scale from the bottom mark (minimum) to the top
    // mark (maximum).
    const double range = slider.getMaximum() - slider.getMinimum();
    const double v = slider.getValue();
    const int capX = (int) std::floor ((float) x + (float) width / 2.0f - (float) capW / 2.0f);
    const int capY = (int) std::floor ((double) y + L - (range > 0 ? (double) L * v / range : 0.0));
    auto& parts = *cache;
    if (parts.capShadow.image.isNull())
    {
        const int so = (int) std::floor (0.2f * (float) capW);
        parts.capShadowOffset = { so, so };
        parts.capShadow.renderForRectangle (juce::DropShadow (black, 4, {}), { 0, 0, capW, capH });
    }
    // The caption's line lies under the cap's lowest place (the bottom of
    // the fader's area); the cap's shadow stops above it, so at the minimum
    // neither the cap nor its shadow covers the caption.
    const int captionTop = y + height;
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 0, slider.getWidth(), captionTop);
        g.setColour (black);
        parts.capShadow.draw (g, parts.capShadowOffset, (float) capX, (float) capY);
        drawPicture (g, faderCapSource, faderCap, capX, capY);
    }

    g.setColour (black);
    g.setFont (EditorResources::sansFont (12.0f));
    const int margin = slider.getHeight() - captionTop;
    drawTextIn (g, caption, 0, captionTop, width, margin >= 10 ? margin : capH / 2, Justification::centred, 1);
}

void AmpLookAndFeel::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    g.setFont (EditorResources::sansFont (16.0f));
    g.setColour (black);

    if (button.getName().contains ("chanelDrive"))
    {
        drawTextIn (g, "Ch. 1", 0, 0, w, 30, Justification::centred, 1);
        drawTextIn (g, "Ch. 2", 0, h - 30, w, 30, Justification::centred, 1);
    }
    else
    {
        drawTextIn (g, button.getButtonText(), 0, h - 20, w, 20, Justification::centred, 1);
        const bool release = button.getName().contains ("compfast");
        g.setFont (EditorResources::sansFont (12.0f));
        drawTextIn (g, release ? "Fast" : "On", 0, 20, w, 10, Justification::centredBottom, 1);
        drawTextIn (g, release ? "Slow" : "Off", 0, h - 30, w, 10, Justification::centredTop, 1);
    }

    // The switch picture, scaled once per button size.
    const int pw = w, ph = h - 60;
    if (pw > 0 && ph > 0)
    {
        if (switchUpScaled.getWidth() != pw || switchUpScaled.getHeight() != ph)
        {
            switchUpScaled = scaledCopy (switchUp, pw, ph, Graphics::mediumResamplingQuality);
            switchDownScaled = scaledCopy (switchDown, pw, ph, Graphics::mediumResamplingQuality);
        }
        g.setColour (black);
        const bool up = button.getToggleState();
        drawPicture (g, up ? switchUp : switchDown, up ? switchUpScaled : switchDownScaled, 0, 30);
    }
}

//==============================================================================
PedalLookAndFeel::PedalLookAndFeel()
    : fonts (EditorResources::acquireFontScope()),
      cache (std::make_unique<EditorLookDetail::PedalCache>())
{
    switchOn = EditorResources::loadImage (EditorResources::resource_UI_pedale_on_png);
    switchOff = EditorResources::loadImage (EditorResources::resource_UI_pedale_off_png);
    cache->circle = shapeFrom (pathCirclePedal, sizeof (pathCirclePedal));
    cache->skirt = shapeFrom (pathDataPedal, sizeof (pathDataPedal));
}

PedalLookAndFeel::~PedalLookAndFeel() = default;

void PedalLookAndFeel::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Only the foot switch: the "On/Off" text is not drawn.
    const auto box = button.getLocalBounds();
    const auto& source = switchOn;
    if (source.isNull() || box.isEmpty())
        return;

    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (source.getBounds().toDouble(), box.toDouble());
    const int pw = juce::jmax (1, juce::roundToInt (placed.getWidth()));
    const int ph = juce::jmax (1, juce::roundToInt (placed.getHeight()));
    if (switchOnScaled.getWidth() != pw || switchOnScaled.getHeight() != ph)
    {
        switchOnScaled = scaledCopy (switchOn, pw, ph, Graphics::mediumResamplingQuality);
        switchOffScaled = scaledCopy (switchOff, pw, ph, Graphics::mediumResamplingQuality);
    }
    g.setColour (black);
    const bool on = button.getToggleState();
    drawPicture (g, on ? switchOn : switchOff, on ? switchOnScaled : switchOffScaled,
                 box.getX() + (box.getWidth() - pw) / 2, box.getY() + (box.getHeight() - ph) / 2);
}

void PedalLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int w, int h,
                                         float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    auto& parts = *cache;
    const float fx = (float) x, fy = (float) y, fw = (float) w, fh = (float) h;
    const float cx = fx + fw / 2.0f, cy = fy + fh / 2.0f;
    const float span = rotaryEndAngle - rotaryStartAngle;
    const float theta = rotaryStartAngle + sliderPos * span;

    auto centredBox = [&] (float bw, float bh) { return Rectangle<float> (cx - bw / 2, cy - bh / 2, bw, bh); };

    const GeometryKey key { x, y, w, h, rotaryStartAngle, rotaryEndAngle, physicalScale (g) };
    auto& e = findOrMake (parts.entries, key, [&] (EditorLookDetail::PedalCache::Entry& n)
    {
        n.cx = cx;
        n.cy = cy;
        const Rectangle<int> area (x, y, w, h);

        n.base.render (area, key.scale, [&] (Graphics& lg)
        {
            // Scale: eleven marks from the start to the end of the travel.
            lg.setColour (antiqueWhite);
            const Rectangle<float> mark (cx - 0.0135f * fw / 2, fy + 0.23f * fh - 0.063f * fw, 0.0135f * fw, 0.0315f * fw);
            for (int k = 0; k <= 10; ++k)
            {
                Path p;
                p.addRectangle (mark);
                lg.fillPath (p, AffineTransform::rotation (rotaryStartAngle + (float) k * span / 10.0f, cx, cy));
            }

            Path body (parts.circle);
            body.applyTransform (placeInBoxKeepingProportions (parts.circle, centredBox (0.54f * fw, 0.54f * fh)));
            const int bo = (int) std::floor (0.0108f * fw);
            juce::DropShadow (black, 4, { bo, bo }).drawForPath (lg, body);
            lg.setGradientFill (radial (Colour (0xFFFFFFFF), fx + 0.322f * fw, fy + 0.322f * fh,
                                        Colour (0xFF4E564E), fx + 0.552f * fw, fy + 0.552f * fh));
            lg.fillPath (body);
        });

        n.cap.render (area, key.scale, [&] (Graphics& lg)
        {
            Path cap (parts.circle);
            cap.applyTransform (placeInBoxKeepingProportions (parts.circle, centredBox (0.315f * fw, 0.315f * fh)));
            lg.setGradientFill (radial (Colour (0xFF646464), fx + 0.4795f * fw, fy + 0.4795f * fh,
                                        Colour (0xFF848A84), fx + 0.685f * fw, fy + 0.685f * fh));
            lg.fillPath (cap);
        });

        n.skirt = parts.skirt;
        n.skirt.applyTransform (placeInBoxKeepingProportions (parts.skirt, centredBox (0.45f * fw, 0.45f * fh)));
        const int so = (int) std::floor (0.0315f * fw);
        n.skirtShadowOffset = { so, so };
        n.skirtShadow.renderForPath (juce::DropShadow (black, 4, {}), n.skirt);
        n.skirtFill = radial (Colour (0xFF323232), fx + 0.385f * fw, fy + 0.385f * fh,
                              Colour (0xFF1A1E1A), fx + 0.495f * fw, fy + 0.495f * fh);
        n.pointer = { cx - 0.0315f * fw / 2, fy + 0.275f * fh + 0.0315f * fw, 0.0315f * fw, 0.135f * fw };
    });

    // Caption: the knob's name, in the colour that reads on its pedal's body.
    if (auto* view = slider.findParentComponentOfClass<PedalComponent>())
        g.setColour (view->captionColour());
    else
        g.setColour (findColour (juce::ToggleButton::textColourId));
    knobCaption (slider.getComponentID(), w, h).draw (g);

    e.base.draw (g);

    // The fluted skirt turns with the value; its shadow turns with it and
    // keeps its offset.
    g.setColour (black);
    e.skirtShadow.draw (g, e.skirtShadowOffset, 0, 0, theta, e.cx, e.cy);
    g.setGradientFill (e.skirtFill);
    g.fillPath (e.skirt, AffineTransform::rotation (theta, e.cx, e.cy));

    e.cap.draw (g);

    g.setColour (antiqueWhite);
    Path pointer;
    pointer.addRectangle (e.pointer);
    g.fillPath (pointer, AffineTransform::rotation (theta, e.cx, e.cy));
}

juce::GlyphArrangement PedalLookAndFeel::knobCaption (const juce::String& text, int w, int h)
{
    constexpr float oneLine = 14.0f, twoLines = 12.0f;
    constexpr float narrowest = 0.7f; // the fitting's own limit
    juce::GlyphArrangement caption;
    const auto name = text.trim();
    const auto font = EditorResources::sansFont (oneLine);
    const int space = name.indexOfChar (' ');
    if (space < 0 || font.getStringWidthFloat (name) * narrowest < (float) w)
    {
        caption.addFittedText (font, name, 0.0f, (float) (h - 16), (float) w, 16.0f, Justification::centred, 1);
        return caption;
    }

    // Two lines, broken at the space that leaves the longer line shortest.
    const auto small = EditorResources::sansFont (twoLines);
    int breakAt = space;
    float longest = std::numeric_limits<float>::max();
    for (int i = space; i >= 0; i = name.indexOfChar (i + 1, ' '))
    {
        const float longer = juce::jmax (small.getStringWidthFloat (name.substring (0, i)),
                                         small.getStringWidthFloat (name.substring (i + 1)));
        if (longer < longest)
        {
            longest = longer;
            breakAt = i;
        }
    }
    const float top = (float) h - 2.0f * twoLines;
    caption.addFittedText (small, name.substring (0, breakAt).trim(), 0.0f, top, (float) w, twoLines,
                           Justification::centred, 1);
    caption.addFittedText (small, name.substring (breakAt + 1).trim(), 0.0f, top + twoLines, (float) w, twoLines,
                           Justification::centred, 1);
    return caption;
}

void PedalLookAndFeel::drawScrollbar (Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                      bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    g.setColour (bar.findColour (juce::ScrollBar::trackColourId));
    g.fillRect (bar.getLocalBounds());
    LookAndFeel_V4::drawScrollbar (g, bar, x, y, width, height, vertical, thumbStart, thumbSize, isMouseOver, isMouseDown);
}

//==============================================================================
CommandLookAndFeel::CommandLookAndFeel() : fonts (EditorResources::acquireFontScope()) {}
CommandLookAndFeel::~CommandLookAndFeel() = default;

void CommandLookAndFeel::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    const auto& name = button.getName();

    // The two small switches, dark while on: "Sync" beside the tempo knob
    // (the player follows the host, so the greyed tempo knob has a reason)
    // and "High" beside the cabinet choice (the shapers run at four times
    // the rate).
    if (const char* label = name == "playerSync" ? "Sync" : name == "quality" ? "High" : nullptr)
    {
        g.setColour (on ? ink : (highlighted ? Colour (0xFFFAFFFF) : paper));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 3.0f);
        g.setColour (on ? paper : ink);
        g.setFont (EditorResources::sansFont (11.0f));
        drawTextIn (g, label, 0, 0, w, h, Justification::centred, 1);
        return;
    }

    g.setColour (highlighted ? Colour (0xFFFAFFFF) : paper);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 3.0f);

    g.setColour (ink);
    if (on)
    {
        // An "on" command shows dark bars at both sides.
        g.drawLine (2.0f, 0.0f, 2.0f, (float) h, 4.0f);
        g.drawLine ((float) w - 2.0f, 0.0f, (float) w - 2.0f, (float) h, 4.0f);
    }

    // The runs of spaces make the narrow box break the text into two lines.
    const char* text;
    if (name.contains ("tuner"))
        text = on ? "Tuner   On" : "Tuner   Off";
    else if (name.contains ("play"))
        text = on ? "Stop" : "Play";
    else if (name.contains ("record"))
        text = on ? "Stop" : "Loop";
    else
        text = on ? "Hide    Pedalboard" : "Show    Pedalboard";

    drawTextIn (g, text, (int) std::floor (0.15f * (float) w), 0, (int) std::floor (0.7f * (float) w), h,
                Justification::centred, 2);

    if (name.contains ("record"))
    {
        const auto light = looperLightArea (h);
        switch ((int) button.getProperties()[looperStatusProperty])
        {
            case lightCountIn:
                g.setColour (Colour (0xFFE08000));
                g.drawEllipse (light.reduced (1.0f), 2.0f);
                break;
            case lightRecording:
                g.setColour (Colour (0xFFE00000));
                g.fillEllipse (light);
                break;
            case lightLooping:
            {
                Path arrow;
                arrow.addTriangle (light.getX() + 1.0f, light.getY(), light.getRight(), light.getCentreY(),
                                   light.getX() + 1.0f, light.getBottom());
                g.setColour (Colour (0xFF008000));
                g.fillPath (arrow);
                break;
            }
            default:
                break;
        }
    }
}

Rectangle<float> CommandLookAndFeel::looperLightArea (int h)
{
    // Between the "on" bar at the left edge and the text.
    return { 9.0f, (float) h / 2.0f - 5.0f, 10.0f, 10.0f };
}

void CommandLookAndFeel::drawRotarySlider (Graphics& g, int x, int y, int w, int h,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    const float span = rotaryEndAngle - rotaryStartAngle;
    const float mx = (float) w / 2.0f, my = (float) h / 2.0f;

    g.setColour (paper);
    g.fillEllipse ((float) x + 10, (float) y + 10, (float) w - 20, (float) h - 20);

    // Greyed out while disabled (the tempo knob while the looper records).
    const Colour colour = slider.isEnabled() ? ink : Colour (0xFF969696);
    g.setColour (colour);

    // Pointer: drawn at 9 o'clock from the edge towards the centre, then
    // turned to the value's angle.
    const int half = h / 2;
    Path pointer;
    pointer.addRectangle (10.0f, (float) (half - 2), 10.0f, 4.0f);
    g.fillPath (pointer, AffineTransform::rotation (rotaryStartAngle + juce::MathConstants<float>::halfPi
                                                        + sliderPos * span, mx, my));

    Path arc;
    const float ar = (float) w / 2.0f - 12.0f;
    arc.addCentredArc (mx, my, ar, ar, 0.0f, rotaryStartAngle, rotaryStartAngle + sliderPos * span, true);
    g.strokePath (arc, juce::PathStrokeType (4.0f));

    // The integer part of the tempo, or of the percentage; the slider's own
    // value is used rather than its float position, so that a tempo of 120
    // does not read "119" through rounding.
    const auto& name = slider.getName();
    const double range = slider.getMaximum() - slider.getMinimum();
    const double proportion = range > 0.0 ? (slider.getValue() - slider.getMinimum()) / range : (double) sliderPos;
    constexpr double tolerance = 1.0e-9;
    juce::String value;
    if (name == "playerTempo")
        value = juce::String ((int) std::floor (slider.getValue() + tolerance));
    else
        value = juce::String ((int) std::floor (100.0 * proportion + tolerance)) + "%";
    drawTextIn (g, value, 0, half - 10, w, 20, Justification::centred, 1);

    g.setColour (ink);
    const char* caption = name.contains ("playerVolume") ? "Drum Volume"
                        : name.contains ("playerTempo")  ? "BPM"
                                                         : "Main Out";
    drawTextIn (g, caption, 0, h - 20, w, 20, Justification::centred, 1);
}

int CommandLookAndFeel::litMeterSegments (double v)
{
    // Steps of 3 dB below full scale: 0 at full scale, -1 down to -3 dB ...
    if (! (v > 0.0))
        return 0;
    const int n = (int) (6.66666 * std::log10 (v / 100.0));
    int lit = 0;
    for (int k = 0; k < 10; ++k)
        if (n >= -(k + 1))
            ++lit;
    return lit;
}

void CommandLookAndFeel::drawLinearSlider (Graphics& g, int, int y, int w, int h,
                                           float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    static const Colour segmentColours[10] = {
        Colour (0xFFFF0000), Colour (0xFFFFA500), Colour (0xFFFFA500), Colour (0xFF008000), Colour (0xFF008000),
        Colour (0xFF008000), Colour (0xFF008000), Colour (0xFF008000), Colour (0xFF008000), Colour (0xFF008000)
    };

    // The lit segments are the bottom ones: segment k (from the top) lights
    // when the level is within 3 (k + 1) dB of full scale.
    const int lit = litMeterSegments (slider.getValue());
    const int pitch = (int) std::floor (0.1 * h);
    const int segment = (int) std::floor (0.7 * pitch);
    for (int k = 0; k < 10; ++k)
    {
        const bool isLit = k >= 10 - lit;
        g.setColour (isLit ? segmentColours[k].brighter (0.4f) : segmentColours[k].darker (0.4f));
        g.fillRect (0, y + k * pitch, w, segment);
    }
}

//==============================================================================
TunerLookAndFeel::TunerLookAndFeel() : fonts (EditorResources::acquireFontScope()) {}
TunerLookAndFeel::~TunerLookAndFeel() = default;

void TunerLookAndFeel::drawLinearSlider (Graphics& g, int, int, int w, int h,
                                         float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int half = w / 2, hh = h / 2;
    const Colour green (0xFF008000);

    if (! isNote (slider.getName()))
    {
        // Nothing heard yet: an empty scale with its in-tune window, and a
        // muted word instead of a note, so nothing reads as "in tune".
        const Colour muted (0xFF969696);
        g.setColour (paper);
        g.fillRect (0, hh, w, hh);
        const int m = (int) (0.02 * w);
        g.setColour (muted);
        g.fillRect (half + m, hh, 1, hh);
        g.fillRect (half - m, hh, 1, hh);
        g.setFont (EditorResources::sansFont (18.0f));
        drawTextIn (g, noNoteText, 0, 0, w, hh, Justification::centred, 1);
        return;
    }

    const double d = slider.getValue() / 50.0;
    const double a = std::abs (d);

    g.setColour (a < 0.05 ? green : paper);
    g.fillRect (0, hh, w, hh);

    // The deviation bar grows from the centre towards the sharp or flat side.
    const int p = juce::jlimit (-half, half, (int) ((double) w * d * 0.5));
    g.setColour (a < 0.05 ? green : a < 0.2 ? Colour (0xFFFFA500) : Colour (0xFFFF0000));
    if (p >= 0)
        g.fillRect (half, hh, p, hh);
    else
        g.fillRect (half + p, hh, -p, hh);

    // The in-tune window.
    const int m = (int) (0.02 * w);
    g.setColour (black);
    g.fillRect (half + m, hh, 1, hh);
    g.fillRect (half - m, hh, 1, hh);

    // The note name, which the editor keeps in the slider's name.
    g.setColour (ink);
    g.setFont (EditorResources::sansFont (25.0f));
    drawTextIn (g, slider.getName(), 0, 0, w, hh, Justification::centred, 1);
}

bool TunerLookAndFeel::isNote (const juce::String& name)
{
    return name.isNotEmpty() && name != "Off";
}

//==============================================================================
namespace
{
    Path arrowTriangle()
    {
        Path p;
        p.addTriangle (0.0f, 50.0f, 150.0f, 100.0f, 150.0f, 0.0f);
        return p;
    }

    void fillArrow (Graphics& g, const Path& arrow, const juce::Button& button)
    {
        // The toggle state plays no part.
        g.setColour (Colour (0x80F0FFFF));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (button.getLocalBounds().toFloat(), true,
                                                          Justification::centred));
    }
}

PreviousLookAndFeel::PreviousLookAndFeel() : arrow (arrowTriangle()) {}
PreviousLookAndFeel::~PreviousLookAndFeel() = default;

void PreviousLookAndFeel::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool, bool)
{
    fillArrow (g, arrow, button);
}

NextLookAndFeel::NextLookAndFeel() : arrow (arrowTriangle())
{
    arrow.applyTransform (AffineTransform::rotation (juce::MathConstants<float>::pi));
}

NextLookAndFeel::~NextLookAndFeel() = default;

void NextLookAndFeel::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool, bool)
{
    fillArrow (g, arrow, button);
}
