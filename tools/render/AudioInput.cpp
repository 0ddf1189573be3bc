#include "AudioInput.h"

#include "Numbers.h"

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

// A WAV file's format chunk, read directly: why the framework's reader
// refused it, when the reason is one a user can act on.
juce::String whyWavIsUnsupported (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen() || in.readInt() != (int) juce::ByteOrder::littleEndianInt ("RIFF"))
        return {};
    in.readInt();
    if (in.readInt() != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
        return {};
    while (! in.isExhausted())
    {
        const int chunk = in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto next = in.getPosition() + size + (size & 1);
        if (chunk == (int) juce::ByteOrder::littleEndianInt ("fmt "))
        {
            auto format = (int) (unsigned short) in.readShort();
            in.readShort(); // channels
            in.readInt();   // rate
            in.readInt();   // bytes per second
            in.readShort(); // block alignment
            const int bits = in.readShort();
            if (format == 0xfffe && size >= 40) // extensible: the sub-format's first two bytes
            {
                in.skipNextBytes (8);
                format = (int) (unsigned short) in.readShort();
            }
            if (format == 3 && bits == 64)
                return "64-bit float WAV is not supported; convert it to 32-bit float first "
                       "(for example: sox IN.wav -e floating-point -b 32 OUT.wav)";
            if (bits > 32)
                return juce::String (bits) + "-bit samples are not supported (at most 32 bits per sample)";
            return {};
        }
        if (size < 0 || ! in.setPosition (next))
            return {};
    }
    return {};
}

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
