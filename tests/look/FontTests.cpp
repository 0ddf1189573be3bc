// The window draws its text with the fonts shipped in the plug-in, so it
// looks the same on every machine, and gives the process its fonts back when
// the last window closes.
#include "editor/EditorResources.h"
#include "editor/LookAndFeels.h"

#include <gtest/gtest.h>

TEST (ShippedFonts, DefaultFontsUseTheShippedFacesWhileALookExists)
{
    auto& before = juce::LookAndFeel::getDefaultLookAndFeel();
    {
        auto amp = std::make_unique<AmpLookAndFeel>();
        auto command = std::make_unique<CommandLookAndFeel>();

        // Plain and bold default fonts, as controls with JUCE's own look
        // (combo boxes, links) and the window's version text make them.
        juce::Font plain (14.0f);
        juce::Font bold (16.0f, juce::Font::bold);
        EXPECT_EQ (plain.getTypefacePtr(), EditorResources::sansTypeface (false));
        EXPECT_EQ (bold.getTypefacePtr(), EditorResources::sansTypeface (true));
        EXPECT_EQ (EditorResources::sansTypeface (false)->getName(), "DejaVu Sans");
        EXPECT_TRUE (EditorResources::sansTypeface (true)->getStyle().containsIgnoreCase ("Bold"));

        // One look going away keeps the fonts while another remains.
        amp.reset();
        EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), EditorResources::sansTypeface (false));
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &before);
}

TEST (ShippedFonts, EveryEmbeddedPictureDecodesAtItsSize)
{
    struct Case { const EditorResources::Blob* blob; int w, h; };
    const Case cases[] = {
        { &EditorResources::resource_UI_fond3_png, 2600, 1460 }, // twice the window: sharp at 200 %
        { &EditorResources::resource_jack_png, 58, 60 },
        { &EditorResources::resource_UI_logo_black_png, 626, 279 },
        { &EditorResources::resource_UI_pedales_png, 300, 560 },
        { &EditorResources::resource_UI_pedale_on_png, 75, 100 },
        { &EditorResources::resource_UI_pedale_off_png, 75, 100 },
        { &EditorResources::resource_NewComponent_tsup_png, 52, 52 },
        { &EditorResources::resource_NewComponent_tsdown_png, 52, 52 },
        { &EditorResources::resource_keyGuiComponent_vsb_png, 57, 102 },
    };
    for (const auto& c : cases)
    {
        auto image = EditorResources::loadImage (*c.blob);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.w);
        EXPECT_EQ (image.getHeight(), c.h);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}
