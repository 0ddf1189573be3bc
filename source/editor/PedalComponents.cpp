#include "PedalComponents.h"

#include "EditorResources.h"
#include "pedals/Pedal.h"

#include <cmath>

//==============================================================================
PedalComponent::PedalComponent()
    : bodyPngData (EditorResources::resource_UI_pedales_png.data),
      bodyPngSize (EditorResources::resource_UI_pedales_png.size)
{
}

PedalComponent::~PedalComponent() = default;

void PedalComponent::setPedal (Pedal* slot)
{
    pedal = slot;
    repaint();
}

bool PedalComponent::bodyColourForType (int type, juce::Colour& colour)
{
    static const juce::Colour bodyColours[] = {
        juce::Colour (0xFF0000FF), // blue
        juce::Colour (0xFF800080), // purple
        juce::Colour (0xFFB8860B), // dark goldenrod
        juce::Colour (0xFF006400), // dark green
        juce::Colour (0xFFA9A9A9), // dark grey
        juce::Colour (0xFF8B0000), // dark red
        juce::Colour (0xFF000000), // black
    };
    if (type < 0 || type > 6)
        return false;
    colour = bodyColours[type];
    return true;
}

namespace
{
    // Relative luminance as the contrast guidelines for text define it.
    double relativeLuminance (juce::Colour c)
    {
        auto linear = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    }

    double contrast (juce::Colour a, juce::Colour b)
    {
        const double la = relativeLuminance (a), lb = relativeLuminance (b);
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    }

    const juce::Colour lightCaption { 0xFFFFFFFF };
    const juce::Colour darkCaption { 0xFF1E2323 }; // the top bar's ink
}

juce::Colour PedalComponent::captionColourOn (juce::Colour body)
{
    return contrast (lightCaption, body) >= contrast (darkCaption, body) ? lightCaption : darkCaption;
}

juce::Colour PedalComponent::captionColour() const
{
    juce::Colour body;
    if (pedal != nullptr && bodyColourForType (pedal->type, body))
        return captionColourOn (body);
    return lightCaption;
}

void PedalComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // The body picture scaled to this view, and its shadow, made once per size.
    if (w != scaledWidth || h != scaledHeight)
    {
        scaledWidth = w;
        scaledHeight = h;
        bodyImage = {};
        bodyShadow = {};
        auto source = juce::ImageCache::getFromMemory (bodyPngData, bodyPngSize);
        if (source.isValid() && w > 0 && h > 40)
        {
            bodyImage = source.rescaled (w, h - 40, juce::Graphics::mediumResamplingQuality);

            // The shadow as drawForImage would draw it, offset (2, 42) from
            // the view's origin, i.e. (2, 2) from the picture at (0, 40).
            bodyShadow = juce::Image (juce::Image::ARGB, w + 8, h + 8, true);
            juce::Graphics sg (bodyShadow);
            juce::DropShadow (juce::Colours::black, 2, { 2, 42 }).drawForImage (sg, bodyImage);
        }
    }

    g.setColour (juce::Colours::black);
    if (bodyShadow.isValid())
        g.drawImageAt (bodyShadow, 0, 0);

    // A pedal of a known type gets its body colour and a white name; any
    // other keeps the current colour and an invisible name.
    juce::Colour body;
    if (pedal != nullptr && bodyColourForType (pedal->type, body))
    {
        g.setColour (body);
        textColour = juce::Colour (0xFFFFFFFF);
    }

    g.fillRoundedRectangle (3.0f, 48.0f, (float) (w - 5), (float) (h - 49), 10.0f);

    // The picture's transparent parts let the body colour show.
    g.setOpacity (1.0f);
    if (bodyImage.isValid())
    {
        // Finer pixels than the design's (a larger window, a HiDPI screen):
        // the picture as generated, resampled once to them, stays sharp.
        if (g.getInternalContext().getPhysicalPixelScaleFactor() > 1.001f)
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (juce::ImageCache::getFromMemory (bodyPngData, bodyPngSize),
                         juce::Rectangle<float> (0.0f, 40.0f, (float) bodyImage.getWidth(), (float) bodyImage.getHeight()));
        }
        else
            g.drawImageAt (bodyImage, 0, 40);
    }

    if (pedal != nullptr)
    {
        g.setColour (textColour);
        g.setFont (EditorResources::sansFont (20.0f));
        g.drawFittedText (pedal->displayName, 0, 210, w, 40, juce::Justification::centred, 1);
    }
}

//==============================================================================
titleComponent::titleComponent() = default;
titleComponent::~titleComponent() = default;

void titleComponent::paint (juce::Graphics& g)
{
    // The caption's letters are spaced, so the 25-pixel box puts each on its
    // own line and the caption reads top to bottom.
    g.setColour (juce::Colour (0xB2FFFFFF));
    g.setFont (EditorResources::sansFont (20.0f, true));
    g.drawFittedText (getComponentID(), 0, 0, 25, 350, juce::Justification::centred, 20, 1.0f);
}

//==============================================================================
PedalBoardComponent::PedalBoardComponent() = default;
PedalBoardComponent::~PedalBoardComponent() = default;

void PedalBoardComponent::paint (juce::Graphics& g)
{
    // Darkens the background picture behind the pedals.
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

PedalLoopComponent::PedalLoopComponent() = default;
PedalLoopComponent::~PedalLoopComponent() = default;

void PedalLoopComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}
