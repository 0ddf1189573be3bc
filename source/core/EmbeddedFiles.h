#pragma once

// Files built into the plug-in (the factory presets and their index),
// generated from presets/ at build time by cmake/EmbedFiles.cmake.
struct EmbeddedFile
{
    const char* name; // file name, without folder
    const unsigned char* data;
    int size;
};

extern const EmbeddedFile embeddedPresetFiles[];
extern const int embeddedPresetFileCount;
