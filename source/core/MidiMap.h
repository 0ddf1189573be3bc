#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// Which MIDI control change moves which parameter: one table per process,
// shared by every instance and kept in the user's settings folder (not in a
// project: a foot controller belongs to the player, not to the song).
//
// The audio thread reads it, and binds a controller while a window is
// learning one, through one atomic per controller number; everything else
// (loading, saving, forgetting) runs on other threads.
class MidiMap
{
public:
    static constexpr int controllerCount = 128;

    enum class Mode : std::uint8_t
    {
        follow, // a switch is on from 64 up, off below; a knob takes 0-127 over its range
        toggle  // a switch changes on each press (64 up), releases are ignored
    };

    struct Binding
    {
        int parameter = -1; // index; -1: the controller moves nothing
        Mode mode = Mode::follow;
    };

    MidiMap(); // binds nothing

    // Any thread, lock-free.
    Binding binding (int controller) const;
    // The lowest controller bound to `parameter`, or -1.
    int controllerFor (int parameter) const;

    // Binds `controller` to `parameter` alone: the controller's old binding
    // and any other controller moving `parameter` go. Lock-free (the audio
    // thread binds while learning). Marks the table as changed.
    void bind (int controller, int parameter, Mode mode);
    // Any thread: no controller moves `parameter` any more.
    void forget (int parameter);
    // Any thread: the mode of every controller bound to `parameter`.
    void setMode (int parameter, Mode mode);

    // The table a common foot controller works with out of the box: CC 80
    // to 85 the six pedals in slot order, 86 the tuner, 87 the channel, 88
    // play, 89 record, 7 the main volume.
    void setDefaults (const juce::Array<juce::AudioProcessorParameter*>& parameters);

    // Not real-time. Reads the table from `file`; a missing file gives the
    // defaults, and so does one that cannot be read (it is left as it is
    // until the user changes the table). Entries naming an unknown parameter
    // or controller are skipped. Returns false when the file was unreadable.
    bool load (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters);
    // Not real-time. Writes the table (by parameter ID) through a temporary
    // file, so a crash never leaves half a file. Returns false on failure.
    bool save (const juce::File& file, const juce::Array<juce::AudioProcessorParameter*>& parameters) const;

    // True once after the table changed (any thread): the message thread
    // saves it then.
    bool takeChanged() { return changed.exchange (false, std::memory_order_acq_rel); }

    // midi-map.xml in the user's settings folder (core/UserSettings.h).
    static juce::File defaultFile();

private:
    static constexpr std::int32_t none = -1;
    static std::int32_t pack (int parameter, Mode mode) { return (std::int32_t) (parameter << 1) | (mode == Mode::toggle ? 1 : 0); }

    std::atomic<std::int32_t> entries[controllerCount];
    std::atomic<bool> changed { false };
};

// The process's one table (created on first use).
MidiMap& sharedMidiMap();
