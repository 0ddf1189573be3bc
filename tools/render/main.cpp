// gravelmoor-render: runs the Gravelmoor processor over an audio file the way
// a host would, for re-amping a recorded DI track from the command line.
#include "core/PluginProcessor.h"
#include "core/SavedState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
const char* const usage =
    "usage: gravelmoor-render INPUT OUTPUT [--state FILE] [--set ID=VALUE ...] [--block N] [--tuner]\n"
    "       gravelmoor-render --list-params\n"
    "\n"
    "Runs Gravelmoor over INPUT (WAV, AIFF or FLAC) at the file's own rate and writes\n"
    "OUTPUT as a 32-bit float WAV with the same rate and channel count.\n"
    "  --state FILE     settings saved by the plug-in (its state bytes or the XML document)\n"
    "  --set ID=VALUE   a parameter in its own range; switches take on/off or 1/0\n"
    "  --block N        block size in samples, 1 to 8192 (default 512)\n"
    "  --tuner          switch the tuner on and print, once per second of input, the\n"
    "                   time, the detected note, its deviation (-50 to +50) and frequency\n"
    "  --list-params    print every parameter with its range and default\n";

struct Failure
{
    juce::String message;
};

[[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

juce::String kindOf (const juce::RangedAudioParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr)
        return "int";
    return "float";
}

juce::String formatNumber (float v)
{
    return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String rangeOf (const juce::RangedAudioParameter* p)
{
    if (kindOf (p) == "bool")
        return "off/on";
    const auto& r = p->getNormalisableRange();
    return formatNumber (r.start) + " to " + formatNumber (r.end);
}

juce::String defaultOf (const juce::RangedAudioParameter* p)
{
    const float plain = p->convertFrom0to1 (p->getDefaultValue());
    if (kindOf (p) == "bool")
        return plain >= 0.5f ? "on" : "off";
    return formatNumber (plain);
}

juce::Array<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessor& processor)
{
    juce::Array<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.add (ranged);
    return result;
}

void listParameters (juce::AudioProcessor& processor)
{
    std::printf ("%-24s %-20s %-6s %-14s %s\n", "ID", "NAME", "KIND", "RANGE", "DEFAULT");
    for (auto* p : parametersOf (processor))
        std::printf ("%-24s %-20s %-6s %-14s %s\n", p->paramID.toRawUTF8(), p->getName (64).toRawUTF8(),
                     kindOf (p).toRawUTF8(), rangeOf (p).toRawUTF8(), defaultOf (p).toRawUTF8());
}

int editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    const int n = x.length(), m = y.length();
    std::vector<int> previous ((size_t) m + 1), current ((size_t) m + 1);
    for (int j = 0; j <= m; ++j)
        previous[(size_t) j] = j;
    for (int i = 1; i <= n; ++i)
    {
        current[0] = i;
        for (int j = 1; j <= m; ++j)
            current[(size_t) j] = std::min ({ previous[(size_t) j] + 1, current[(size_t) j - 1] + 1,
                                              previous[(size_t) j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1) });
        std::swap (previous, current);
    }
    return previous[(size_t) m];
}

juce::String closestIds (juce::AudioProcessor& processor, const juce::String& id)
{
    std::vector<std::pair<int, juce::String>> scored;
    for (auto* p : parametersOf (processor))
        scored.emplace_back (editDistance (id, p->paramID), p->paramID);
    std::sort (scored.begin(), scored.end());
    juce::StringArray best;
    for (size_t i = 0; i < scored.size() && i < 3; ++i)
        best.add (scored[i].second);
    return best.joinIntoString (", ");
}

// Applies one --set ID=VALUE, as plain value in the parameter's own range.
void applySetting (juce::AudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    if (! assignment.contains ("=") || id.isEmpty() || text.isEmpty())
        fail ("--set expects ID=VALUE, got \"" + assignment + "\"");

    juce::RangedAudioParameter* parameter = nullptr;
    for (auto* p : parametersOf (processor))
        if (p->paramID == id)
            parameter = p;
    if (parameter == nullptr)
        fail ("unknown parameter \"" + id + "\"; closest: " + closestIds (processor, id)
              + " (--list-params lists all)");

    float plain = 0.0f;
    if (kindOf (parameter) == "bool")
    {
        const auto t = text.toLowerCase();
        if (t == "on" || t == "1" || t == "true")
            plain = 1.0f;
        else if (t == "off" || t == "0" || t == "false")
            plain = 0.0f;
        else
            fail ("parameter " + id + " is a switch: use on/off or 1/0, got \"" + text + "\"");
    }
    else
    {
        const auto t = text.toStdString();
        char* end = nullptr;
        const double value = std::strtod (t.c_str(), &end);
        if (end == t.c_str() || *end != '\0' || ! std::isfinite (value))
            fail ("parameter " + id + " needs a number, got \"" + text + "\"");
        const auto& range = parameter->getNormalisableRange();
        if (value < range.start || value > range.end)
            fail ("value " + text + " for " + id + " is outside its range " + rangeOf (parameter));
        if (kindOf (parameter) == "int" && value != std::floor (value))
            fail ("parameter " + id + " takes whole numbers, got \"" + text + "\"");
        plain = (float) value;
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void applyStateFile (GravelmoorAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.getSize() == 0)
        fail ("cannot read state file " + file.getFullPathName());
    if (bytes.getSize() > SavedState::maximumSize)
        fail ("state file " + file.getFullPathName() + " is too large to be Gravelmoor settings");

    // Either the plug-in's own state bytes, or the XML document inside them;
    // both go through the plug-in's own strict reader.
    auto document = SavedState::parseBytes (bytes.getData(), bytes.getSize());
    const bool plainText = ! document.has_value();
    if (plainText)
        document = SavedState::parseText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (! document || ! juce::String (document->tag).equalsIgnoreCase (GravelmoorAudioProcessor::stateTag))
        fail ("state file " + file.getFullPathName() + " holds no Gravelmoor settings");

    if (plainText)
    {
        juce::MemoryBlock wrapped;
        juce::MemoryOutputStream out (wrapped, false);
        out.writeInt ((int) SavedState::magic);
        out.writeInt ((int) bytes.getSize());
        out.write (bytes.getData(), bytes.getSize());
        out.writeByte (0);
        out.flush();
        bytes = wrapped;
    }
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
}

bool isSupportedRate (double rate)
{
    for (double r : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        if (rate == r)
            return true;
    return false;
}

struct Options
{
    juce::String input, output, stateFile;
    juce::StringArray settings;
    int block = 512;
    bool listParams = false;
    bool tuner = false;
};

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto next = [&]() -> juce::String {
            if (i + 1 >= args.size())
                fail (a + " needs a value");
            return args[++i];
        };
        if (a == "--list-params")
            options.listParams = true;
        else if (a == "--state")
            options.stateFile = next();
        else if (a == "--set")
            options.settings.add (next());
        else if (a == "--tuner")
            options.tuner = true;
        else if (a == "--block")
        {
            const auto text = next();
            if (! text.containsOnly ("0123456789") || text.isEmpty() || text.getIntValue() < 1 || text.getIntValue() > 8192)
                fail ("--block takes a whole number from 1 to 8192, got \"" + text + "\"");
            options.block = text.getIntValue();
        }
        else if (a == "-h" || a == "--help")
        {
            std::cout << usage;
            std::exit (0);
        }
        else if (a.startsWith ("--"))
            fail ("unknown option " + a);
        else
            positional.add (a);
    }
    if (options.listParams)
        return options;
    if (positional.size() != 2)
        fail ("expected INPUT and OUTPUT");
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

int render (const Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inputFile = cwd.getChildFile (options.input);
    const auto outputFile = cwd.getChildFile (options.output);

    if (! inputFile.existsAsFile())
        fail ("input file not found: " + inputFile.getFullPathName());
    if (inputFile == outputFile || (outputFile.exists() && inputFile.getLinkedTarget() == outputFile.getLinkedTarget()))
        fail ("output would overwrite the input file " + inputFile.getFullPathName());
    if (outputFile.isDirectory())
        fail ("output is a directory: " + outputFile.getFullPathName());
    if (! outputFile.getParentDirectory().isDirectory())
        fail ("output folder does not exist: " + outputFile.getParentDirectory().getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    if (reader == nullptr)
        fail ("cannot read " + inputFile.getFullPathName() + " as WAV, AIFF or FLAC audio");

    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;
    if (! isSupportedRate (rate))
        fail ("unsupported sample rate " + juce::String (rate, 0)
              + " Hz; Gravelmoor runs at 44100, 48000, 88200, 96000, 176400 or 192000 Hz");
    if (channels < 1)
        fail ("input has no audio channels");
    if (channels > 2)
        fail ("input has " + juce::String (channels) + " channels; Gravelmoor takes a mono or stereo bass track");

    auto processor = std::make_unique<GravelmoorAudioProcessor>();
    processor->setPlayConfigDetails (channels, channels, rate, options.block);
    if (options.stateFile.isNotEmpty())
        applyStateFile (*processor, cwd.getChildFile (options.stateFile));
    for (const auto& s : options.settings)
        applySetting (*processor, s);
    if (options.tuner)
        applySetting (*processor, "tuner=on");
    // Offline: a recording waits for its loop memory as a host's bounce would.
    processor->setNonRealtime (true);

    juce::TemporaryFile temporary (outputFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            fail ("cannot write to " + outputFile.getParentDirectory().getFullPathName());
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));
        if (writer == nullptr)
            fail ("cannot create a WAV writer for " + outputFile.getFullPathName());
        stream.release(); // the writer owns it now
    }

    processor->prepareToPlay (rate, options.block);

    const auto started = std::chrono::steady_clock::now();
    const bool showProgress = length > (juce::int64) (rate * 5.0);
    // On a terminal one line is rewritten; in a log, a line every quarter.
    const bool terminal = isatty (fileno (stderr)) != 0;
    const int progressStep = terminal ? 10 : 25;
    int lastPercent = -1;
    juce::int64 nextTunerReport = (juce::int64) rate;
    juce::AudioBuffer<float> buffer (channels, options.block);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < length; position += options.block)
    {
        const int n = (int) std::min<juce::int64> (options.block, length - position);
        buffer.setSize (channels, n, false, false, true);
        if (! reader->read (&buffer, 0, n, position, true, true))
            fail ("read error in " + inputFile.getFullPathName() + " at sample " + juce::String (position));
        {
            const juce::ScopedLock lock (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            fail ("write error on " + temporary.getFile().getFullPathName() + " (disk full?)");

        // One reading per second of input: what the tuner shows at that moment.
        while (options.tuner && position + n >= nextTunerReport)
        {
            const auto reading = processor->getTunerReading();
            if (*reading.note == '\0')
                std::printf ("%7.1f s  no note yet\n", (double) nextTunerReport / rate);
            else
                std::printf ("%7.1f s  %-2s  %+6.1f  %8.2f Hz\n", (double) nextTunerReport / rate, reading.note,
                             (double) reading.deviation, (double) reading.frequency);
            std::fflush (stdout);
            nextTunerReport += (juce::int64) rate;
        }

        if (showProgress)
        {
            const int percent = (int) (100 * (position + n) / length);
            if (percent / progressStep != lastPercent / progressStep)
            {
                std::fprintf (stderr, terminal ? "\rrendering %3d%%" : "rendering %3d%%\n", percent);
                std::fflush (stderr);
                lastPercent = percent;
            }
        }
    }
    if (showProgress && terminal)
        std::fprintf (stderr, "\n");

    processor->releaseResources();
    if (! writer->flush())
        fail ("write error on " + temporary.getFile().getFullPathName());
    writer.reset();
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot move the rendered file into place at " + outputFile.getFullPathName());

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double duration = (double) length / rate;
    std::fprintf (stderr, "rendered %.2f s of audio (%d ch, %.0f Hz) in %.2f s, %.1fx real time -> %s\n",
                  duration, channels, rate, seconds, seconds > 0.0 ? duration / seconds : 0.0,
                  outputFile.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseArguments (args);
        if (options.listParams)
        {
            auto processor = std::make_unique<GravelmoorAudioProcessor>();
            listParameters (*processor);
            return 0;
        }
        return render (options);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "gravelmoor-render: %s\n", failure.message.toRawUTF8());
        if (args.isEmpty())
            std::fprintf (stderr, "%s", usage);
        return 1;
    }
}
