/*
 * Decodes the four embedded FLAC sounds once per process into float vectors and hands out pointers
 * to them. decodedDrums holds a function-local static DecodedDrums whose constructor decodes each
 * bank to its expected length and only then points the DrumSamples fields at the vectors;
 * sharedDrumSamples and drumSamplesComplete both go through it, so whichever is called first pays
 * for the decoding.
 */
#include "DrumBanks.h"

#include "GravelmoorDrumData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace
{
// Decodes one mono FLAC sound of `length` samples into `out`; on any mismatch
// `out` stays silent and the result is false.
bool decodeFlac (const char* data, int size, int length, std::vector<float>& out)
{
    // Filled with silence first, so every failure below leaves `length` zeros and the pointers
    // taken later still address a full-length bank.
    out.assign (static_cast<size_t> (length), 0.0f);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (data, static_cast<size_t> (size), false), true));
    if (reader == nullptr || reader->numChannels != 1 || reader->lengthInSamples != length)
        return false;
    float* channels[] = { out.data() };
    if (reader->read (channels, 1, 0, length))
        return true;
    // A failed read may have written part of `out`, so it is cleared again to keep the silent
    // result.
    std::fill (out.begin(), out.end(), 0.0f);
    return false;
}

struct DecodedDrums
{
    std::vector<float> low, mid, high, bip;
    DrumSamples samples;
    bool complete = false;

    DecodedDrums()
    {
        using namespace GravelmoorDrumData;
        const bool lowOk = decodeFlac (low_flac, low_flacSize, DrumSamples::bankLength, low);
        const bool midOk = decodeFlac (mid_flac, mid_flacSize, DrumSamples::bankLength, mid);
        const bool highOk = decodeFlac (high_flac, high_flacSize, DrumSamples::bankLength, high);
        const bool bipOk = decodeFlac (bip_flac, bip_flacSize, DrumSamples::bipLength, bip);
        complete = lowOk && midOk && highOk && bipOk;
        // Taken after every decode, since assign may reallocate; the vectors are never resized
        // afterwards, so these pointers stay valid for the process.
        samples.low = low.data();
        samples.mid = mid.data();
        samples.high = high.data();
        samples.bip = bip.data();
    }
};

const DecodedDrums& decodedDrums()
{
    // Initialised once per process, on the first call, safely across threads.
    static const DecodedDrums drums;
    return drums;
}
} // namespace

const DrumSamples& sharedDrumSamples()
{
    return decodedDrums().samples;
}

bool drumSamplesComplete()
{
    return decodedDrums().complete;
}
