// gravelmoor-screenshot OUTDIR: renders the editor window in each documented
// scene and writes the pictures as PNG into OUTDIR (docs/ in the checkout).

#include "EditorScenes.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: gravelmoor-screenshot OUTDIR\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    for (const auto& scene : editorScenes())
    {
        const auto image = renderEditorScene (scene);
        const auto file = folder.getChildFile (scene.fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("%s: %s\n", file.getFullPathName().toRawUTF8(), scene.description);
    }
    return 0;
}
