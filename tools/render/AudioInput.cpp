#include "AudioInput.h"

#include "Numbers.h"

#include <algorithm>
#include <cstring>
#include <vector>

class AudioInput::WatchedStream : public juce::InputStream
{
public:
    explicit WatchedStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }

    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        endAsked = endAsked || exhausted;
        return exhausted;
    }

    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto at = source->getPosition();
        const int got = source->read (destination, bytes);
        if (bytes > 0 && got < bytes && ! shortRead)
        {
            shortRead = true;
            shortReadAt = at;
        }
        if (bytes > 0 && got <= 0)
            emptyRead = true;
        return got;
    }

    void clearMarks()
    {
        shortRead = emptyRead = endAsked = false;
        shortReadAt = -1;
    }

    // Whether the reader wanted data past the end of the file.
    bool wantedMore() const { return emptyRead || endAsked; }

    // A request the file could not fill completely, and where it started.
    bool shortRead = false;
    juce::int64 shortReadAt = -1;
    // A request at the very end of the file that got nothing.
    bool emptyRead = false;
    // The FLAC decoder asks whether the file has ended before it asks for
    // more bytes, and stops there if it has.
    bool endAsked = false;

private:
    std::unique_ptr<juce::InputStream> source;
};

namespace
{
[[noreturn]] void fail (const juce::String& message) { throw AudioInput::Failure { message }; }

// What a WAV file's header says: its format chunk (the sub-format of an
// extensible one) and where its data chunk lies.
struct WavLayout
{
    bool hasFormat = false;
    int format = 0; // 1 whole numbers, 3 floating point
    int channels = 0;
    double rate = 0.0;
    int bits = 0;
    juce::int64 dataStart = -1, dataSize = 0; // dataStart -1: no data chunk
};

// Walks a RIFF/WAVE stream's chunks from its start until both the format
// and the data chunk are found, or the chunks end.
WavLayout readWavLayout (juce::InputStream& in)
{
    WavLayout layout;
    if (in.readInt() != (int) juce::ByteOrder::littleEndianInt ("RIFF"))
        return layout;
    in.readInt();
    if (in.readInt() != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
        return layout;
    while (! in.isExhausted())
    {
        const int chunk = in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto next = in.getPosition() + size + (size & 1);
        if (chunk == (int) juce::ByteOrder::littleEndianInt ("fmt "))
        {
            layout.hasFormat = true;
            layout.format = (int) (unsigned short) in.readShort();
            layout.channels = (int) (unsigned short) in.readShort();
            layout.rate = (double) (juce::uint32) in.readInt();
            in.readInt();   // bytes per second
            in.readShort(); // block alignment
            layout.bits = in.readShort();
            if (layout.format == 0xfffe && size >= 40) // extensible: the sub-format's first two bytes
            {
                in.skipNextBytes (8);
                layout.format = (int) (unsigned short) in.readShort();
            }
        }
        else if (chunk == (int) juce::ByteOrder::littleEndianInt ("data"))
        {
            layout.dataStart = in.getPosition();
            layout.dataSize = size;
        }
        if (layout.hasFormat && layout.dataStart >= 0)
            return layout;
        if (size < 0 || ! in.setPosition (next))
            return layout;
    }
    return layout;
}

// Why the framework's readers refused a WAV file, when the reason is one a
// user can act on.
juce::String whyWavIsUnsupported (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return {};
    const auto layout = readWavLayout (in);
    if (layout.hasFormat && layout.bits > 32)
        return juce::String (layout.bits) + "-bit samples are not supported (whole-number samples of up to 32 bits "
               "and floating-point samples of 32 or 64 bits are)";
    return {};
}

// 64-bit float WAV, which the framework's WAV reader does not decode: the
// samples are read as doubles and handed on as floats (a bass DI loses
// nothing audible there).
class Float64WavReader : public juce::AudioFormatReader
{
public:
    // Null unless the stream is a 64-bit float WAV with a data chunk.
    static std::unique_ptr<Float64WavReader> open (juce::InputStream* stream)
    {
        const auto layout = readWavLayout (*stream);
        if (layout.format != 3 || layout.bits != 64 || layout.channels <= 0 || layout.rate <= 0.0 || layout.dataStart < 0)
            return nullptr;
        return std::unique_ptr<Float64WavReader> (new Float64WavReader (stream, layout));
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        const int channelCount = (int) numChannels;
        const int frameBytes = 8 * channelCount;
        constexpr int framesPerRead = 1024;
        scratch.resize ((size_t) frameBytes * framesPerRead);
        if (! input->setPosition (dataStart + startSampleInFile * frameBytes))
            return false;
        while (numSamples > 0)
        {
            const int frames = std::min (numSamples, framesPerRead);
            const int bytes = frames * frameBytes;
            const int got = input->read (scratch.data(), bytes);
            if (got < bytes)
                std::fill (scratch.begin() + std::max (0, got), scratch.begin() + bytes, 0);
            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;
                auto* target = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;
                for (int f = 0; f < frames; ++f)
                {
                    double value = 0.0;
                    if (ch < channelCount)
                    {
                        juce::uint64 bits = juce::ByteOrder::littleEndianInt64 (scratch.data() + (size_t) (f * frameBytes + 8 * ch));
                        std::memcpy (&value, &bits, sizeof (value));
                    }
                    target[f] = (float) value;
                }
            }
            startOffsetInDestBuffer += frames;
            numSamples -= frames;
        }
        return true;
    }

private:
    Float64WavReader (juce::InputStream* stream, const WavLayout& layout) : AudioFormatReader (stream, "WAV")
    {
        numChannels = (unsigned int) layout.channels;
        sampleRate = layout.rate;
        bitsPerSample = 64;
        usesFloatingPointData = true;
        dataStart = layout.dataStart;
        lengthInSamples = layout.dataSize / (8 * (juce::int64) layout.channels);
    }

    juce::int64 dataStart = -1;
    std::vector<char> scratch;
};

juce::String samplesAndSeconds (juce::int64 samples, double rate)
{
    return juce::String (samples) + " samples (" + Numbers::format ((double) samples / rate) + " s)";
}
} // namespace

AudioInput::AudioInput (const juce::File& inputFile) : file (inputFile)
{
    auto fileStream = std::make_unique<juce::FileInputStream> (file);
    if (fileStream->failedToOpen())
        fail ("cannot open " + file.getFullPathName() + ": " + fileStream->getStatus().getErrorMessage());

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    auto watched = std::make_unique<WatchedStream> (std::move (fileStream));
    stream = watched.get();
    formatReader.reset (formats.createReaderFor (std::move (watched)));
    if (formatReader == nullptr)
    {
        // Refused by the framework's readers, which then delete the stream:
        // a 64-bit float WAV is read here.
        auto rewatched = std::make_unique<WatchedStream> (std::make_unique<juce::FileInputStream> (file));
        if (auto wide = Float64WavReader::open (rewatched.get()))
        {
            stream = rewatched.release(); // owned by the reader from here
            formatReader = std::move (wide);
        }
    }
    if (formatReader == nullptr)
    {
        stream = nullptr;
        const auto why = whyWavIsUnsupported (file);
        fail ("cannot read " + file.getFullPathName() + (why.isNotEmpty() ? ": " + why : " as WAV, AIFF or FLAC audio"));
    }
    // Refused before any read: the framework's readers cannot read a frame
    // larger than their own buffer (they would loop for ever on it), and no
    // recording has more than a handful of channels.
    if (formatReader->numChannels > maximumChannels)
    {
        const int channelCount = (int) formatReader->numChannels;
        formatReader.reset();
        stream = nullptr;
        fail (file.getFullPathName() + " has " + juce::String (channelCount) + " channels; gravelmoor-render reads files of up to "
              + juce::String (maximumChannels) + " channels");
    }
    compressed = formatReader->getFormatName().containsIgnoreCase ("FLAC");
    checkComplete();
}

AudioInput::~AudioInput() = default;

juce::String AudioInput::describeMissing (juce::int64 available, bool exact) const
{
    const auto total = length();
    const double rate = sampleRate();
    const auto missing = total - available;
    if (exact)
        return file.getFullPathName() + " is truncated: its header announces " + samplesAndSeconds (total, rate)
             + " but the file holds only " + juce::String (available) + "; " + samplesAndSeconds (missing, rate)
             + " are missing";
    return file.getFullPathName() + " is truncated: its header announces " + samplesAndSeconds (total, rate)
         + " but the FLAC stream stops after about " + Numbers::format ((double) available / rate) + " s; about "
         + Numbers::format ((double) missing / rate) + " s are missing";
}

void AudioInput::checkComplete()
{
    const auto total = length();
    if (total <= 0)
        return;

    if (! compressed)
    {
        // Uncompressed data sits at a fixed offset: asking for the last frame
        // shows where the data starts and whether the file reaches its end.
        stream->clearMarks();
        juce::AudioBuffer<float> probe (channels(), 1);
        formatReader->read (&probe, 0, 1, total - 1, true, true);
        if (stream->shortRead)
        {
            const int bytesPerFrame = channels() * (int) formatReader->bitsPerSample / 8;
            const auto dataStart = stream->shortReadAt - (total - 1) * bytesPerFrame;
            const auto available = juce::jlimit<juce::int64> (0, total - 1, (stream->getTotalLength() - dataStart) / bytesPerFrame);
            fail (describeMissing (available, true));
        }
        return;
    }

    // A FLAC stream can only be checked by decoding it: the decoder looks for
    // bytes past the end of the file only when a frame is cut off (the reader
    // never asks it for more frames than the header announces). Blocks of
    // 1024 samples place the cut to within a frame or so.
    constexpr int block = 1024;
    stream->clearMarks();
    juce::AudioBuffer<float> scratch (channels(), block);
    for (juce::int64 position = 0; position < total; position += block)
    {
        const int n = (int) std::min<juce::int64> (block, total - position);
        formatReader->read (&scratch, 0, n, position, true, true);
        if (stream->wantedMore())
            fail (describeMissing (position, false));
    }
    stream->clearMarks();
}

void AudioInput::read (juce::AudioBuffer<float>& buffer, int n, juce::int64 position)
{
    formatReader->read (&buffer, 0, n, position, true, true);
    // A complete FLAC stream ends with a short request; only a look past
    // its end means data is missing. Uncompressed data is read in exact sizes.
    if (compressed ? stream->wantedMore() : stream->shortRead)
        fail (file.getFullPathName() + " changed while it was read: the data ends before sample "
              + juce::String (position + n) + " of " + juce::String (length()));
}
