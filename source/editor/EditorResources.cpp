#include "EditorResources.h"

#include "GravelmoorEditorData.h"

namespace EditorResources
{
    const Blob resource_UI_fond3_png { GravelmoorEditorData::UI_fond3_png, GravelmoorEditorData::UI_fond3_pngSize };
    const Blob resource_jack_png { GravelmoorEditorData::jack_png, GravelmoorEditorData::jack_pngSize };
    const Blob resource_UI_logo_black_png { GravelmoorEditorData::UI_logo_black_png, GravelmoorEditorData::UI_logo_black_pngSize };
    const Blob resource_UI_pedales_png { GravelmoorEditorData::UI_pedales_png, GravelmoorEditorData::UI_pedales_pngSize };
    const Blob resource_UI_pedale_on_png { GravelmoorEditorData::UI_pedale_on_png, GravelmoorEditorData::UI_pedale_on_pngSize };
    const Blob resource_UI_pedale_off_png { GravelmoorEditorData::UI_pedale_off_png, GravelmoorEditorData::UI_pedale_off_pngSize };
    const Blob resource_NewComponent_tsup_png { GravelmoorEditorData::NewComponent_tsup_png, GravelmoorEditorData::NewComponent_tsup_pngSize };
    const Blob resource_NewComponent_tsdown_png { GravelmoorEditorData::NewComponent_tsdown_png, GravelmoorEditorData::NewComponent_tsdown_pngSize };
    const Blob resource_keyGuiComponent_vsb_png { GravelmoorEditorData::keyGuiComponent_vsb_png, GravelmoorEditorData::keyGuiComponent_vsb_pngSize };

    juce::Image loadImage (const Blob& png)
    {
        return juce::ImageCache::getFromMemory (png.data, png.size);
    }

    juce::Typeface::Ptr sansTypeface (bool bold)
    {
        // Created once per process and kept: the faces are immutable.
        static const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (
            GravelmoorEditorData::DejaVuSans_ttf, (size_t) GravelmoorEditorData::DejaVuSans_ttfSize);
        static const juce::Typeface::Ptr boldFace = juce::Typeface::createSystemTypefaceFor (
            GravelmoorEditorData::DejaVuSansBold_ttf, (size_t) GravelmoorEditorData::DejaVuSansBold_ttfSize);
        return bold ? boldFace : regular;
    }

    juce::Font sansFont (float height, bool bold)
    {
        // The editor draws text at a handful of whole heights: keep one font
        // of each, so painting copies a reference instead of making a font.
        constexpr int cachedHeights = 48;
        const auto whole = (int) height;
        if ((float) whole != height || whole <= 0 || whole >= cachedHeights)
            return juce::Font (sansTypeface (bold)).withHeight (height);

        static std::unique_ptr<juce::Font> cache[2][cachedHeights];
        auto& font = cache[bold ? 1 : 0][whole];
        if (font == nullptr)
            font = std::make_unique<juce::Font> (juce::Font (sansTypeface (bold)).withHeight (height));
        return *font;
    }

    namespace
    {
        // The process's default look-and-feel while an editor is open: JUCE's
        // own, except that default sans-serif fonts resolve to the shipped faces
        // (JUCE looks every default font up through the default look-and-feel).
        struct ShippedFontLookAndFeel : juce::LookAndFeel_V4
        {
            juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
            {
                if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
                    return sansTypeface (font.isBold());
                return juce::LookAndFeel_V4::getTypefaceForFont (font);
            }
        };

        struct FontScope
        {
            FontScope() : previous (&juce::LookAndFeel::getDefaultLookAndFeel())
            {
                // Fonts already looked up keep their face: start afresh.
                juce::Typeface::clearTypefaceCache();
                juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            }

            ~FontScope()
            {
                // Give the process back the default it had (a host or
                // stand-alone wrapper may have set its own).
                if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
                    juce::LookAndFeel::setDefaultLookAndFeel (previous.get());
                juce::Typeface::clearTypefaceCache();
            }

            juce::WeakReference<juce::LookAndFeel> previous;
            ShippedFontLookAndFeel lookAndFeel;
        };
    }

    std::shared_ptr<void> acquireFontScope()
    {
        // Shared by every look-and-feel of every open editor; the message
        // thread is the only one that creates and destroys them.
        static std::weak_ptr<FontScope> current;
        auto scope = current.lock();
        if (scope == nullptr)
        {
            scope = std::make_shared<FontScope>();
            current = scope;
        }
        return scope;
    }

    juce::Path loadPath (const unsigned char* data, size_t size)
    {
        juce::Path p;
        p.loadPathFromData (data, size);
        return p;
    }
}
