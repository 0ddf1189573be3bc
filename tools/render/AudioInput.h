#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The input file, opened so that missing data is noticed. The framework's
// readers fill whatever the file cannot deliver with zeros and report
// success; a render of a cut-off recording would then end in made-up
// silence. Every byte request therefore goes through a stream that records
// when the file gave less than was asked for.
class AudioInput
{
public:
    struct Failure
    {
        juce::String message;
    };

    // Files with more channels are refused before anything is read.
    static constexpr int maximumChannels = 64;

    // Opens WAV, AIFF or FLAC and checks that the file holds every sample its
    // header announces. Throws Failure.
    explicit AudioInput (const juce::File& file);
    ~AudioInput();

    juce::AudioFormatReader& reader() { return *formatReader; }
    double sampleRate() const { return formatReader->sampleRate; }
    int channels() const { return (int) formatReader->numChannels; }
    juce::int64 length() const { return formatReader->lengthInSamples; }

    // Reads samples [position, position + n) of the first buffer.getNumChannels()
    // channels into the buffer. Throws Failure when the file no longer
    // delivers them (for example, it was cut while the render ran).
    void read (juce::AudioBuffer<float>& buffer, int n, juce::int64 position);

private:
    class WatchedStream;

    void checkComplete();
    juce::String describeMissing (juce::int64 available, bool exact) const;

    juce::File file;
    WatchedStream* stream = nullptr; // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> formatReader;
    bool compressed = false;
};
