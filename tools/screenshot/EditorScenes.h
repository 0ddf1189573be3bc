#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class GravelmoorAudioProcessor;

// A state of the plug-in worth showing in the documentation: how to bring a
// fresh processor there, and the picture's file name.
struct EditorScene
{
    const char* fileName;    // "editor-defaults.png"
    const char* description; // what the picture shows
    void (*setUp) (GravelmoorAudioProcessor&);
    float scale = 1.0f;      // the window's size, 1 = 1300 x 730
};

// The pictures of docs/: the window at its defaults (at 100 % and 200 %),
// with the pedal board shown, and while the looper records.
const std::vector<EditorScene>& editorScenes();

// A fresh processor brought into the scene, its editor opened and given one
// timer tick (as a real window gets within 33 ms), the window painted into
// an image of its own size. Message thread only.
juce::Image renderEditorScene (const EditorScene&);
