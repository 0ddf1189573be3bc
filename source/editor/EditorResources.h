#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pictures and fonts compiled into the plug-in, and the vector shapes of
// the dials and pedal knobs.
namespace EditorResources
{
    // One embedded file.
    struct Blob
    {
        const void* data;
        int size;
    };

    // The pictures, by their role in the window.
    extern const Blob resource_UI_fond3_png;             // window background, 1943 x 1093
    extern const Blob resource_jack_png;                 // input jack, 58 x 60
    extern const Blob resource_UI_logo_black_png;        // logo, 626 x 279
    extern const Blob resource_UI_pedales_png;           // pedal body shading, 300 x 560
    extern const Blob resource_UI_pedale_on_png;         // foot switch on, 75 x 100
    extern const Blob resource_UI_pedale_off_png;        // foot switch off, 75 x 100
    extern const Blob resource_NewComponent_tsup_png;    // toggle switch up, 52 x 52
    extern const Blob resource_NewComponent_tsdown_png;  // toggle switch down, 52 x 52
    extern const Blob resource_keyGuiComponent_vsb_png;  // fader cap, 57 x 102

    // Decodes an embedded picture through JUCE's image cache (decoded once
    // per process).
    juce::Image loadImage (const Blob& png);

    // The shipped sans-serif faces (DejaVu Sans and DejaVu Sans Bold).
    juce::Typeface::Ptr sansTypeface (bool bold);
    // A font of the shipped faces at the given height.
    juce::Font sansFont (float height, bool bold = false);

    // While at least one FontScope exists, every default sans-serif font of
    // the process (plain and bold) is drawn with the shipped faces, so the
    // window looks the same on every machine. Each look-and-feel holds one.
    std::shared_ptr<void> acquireFontScope();

    // A vector shape of resources/EditorPaths.h loaded into a path.
    juce::Path loadPath (const unsigned char* data, size_t size);
}
