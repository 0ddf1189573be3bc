// gravelmoor-render: runs the Gravelmoor processor over an audio file the way
// a host would, for re-amping a recorded DI track from the command line.
//
// Results (--tuner readings, --list-params, --list-presets) go to stdout so
// they can be piped; progress, notes and the summary go to stderr.
#include "AudioInput.h"
#include "Numbers.h"
#include "ParameterText.h"
#include "Settings.h"
#include "core/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{
const char* const usage =
    "usage: gravelmoor-render INPUT OUTPUT [--preset NAME | --state FILE] [--set ID=VALUE ...]\n"
    "                         [--tail SECONDS] [--block N] [--tuner]\n"
    "       gravelmoor-render --list-params\n"
    "       gravelmoor-render --list-presets\n"
    "\n"
    "Runs Gravelmoor over INPUT (WAV, AIFF or FLAC) at the file's own rate and writes\n"
    "OUTPUT at the same rate in the format its extension names: .wav (32-bit float),\n"
    ".flac or .aif/.aiff (24-bit); mono and stereo inputs keep their channel count,\n"
    "inputs with more channels give a mono file of the first channel.\n"
    "  --preset NAME    start from a built-in preset (--list-presets shows them)\n"
    "  --state FILE     start from settings saved by the plug-in (its state bytes or\n"
    "                   the XML document, values 0 to 1)\n"
    "  --set ID=VALUE   a parameter in its own range; switches take on/off or 1/0;\n"
    "                   cab, playerStyle and the ORDER positions also take entry names\n"
    "  --tail SECONDS   extra output after the input ends, 0 to 600 (default: until\n"
    "                   the output has stayed below -90 dBFS for 0.5 s, or for longer\n"
    "                   than a running delay's echo spacing; at most 20 s)\n"
    "  --block N        block size in samples, 1 to 8192 (default 512)\n"
    "  --tuner          switch the tuner on and print, once per second of input, the\n"
    "                   time, the detected note, its deviation (-50 to +50) and frequency\n"
    "  --list-params    print every parameter with its range, default and entries\n"
    "  --list-presets   print the built-in presets\n";

struct Failure
{
    juce::String message;
};

struct Interrupted
{
    int signal;
};

[[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

// Set by the first SIGINT; the render loop checks it after every block, so the
// temporary file is removed by the normal unwinding and an older output file
// stays as it was. A second SIGINT, or a SIGTERM, ends the process at once,
// even in the middle of a read that does not come back: the handler removes
// the temporary file itself (unlink and _exit are safe in a handler), so the
// output is never left half-written.
volatile std::sig_atomic_t interruptSignal = 0;
char temporaryPath[4096] = {}; // the file being written, once there is one

extern "C" void onInterrupt (int signal)
{
    if (interruptSignal != 0 || signal == SIGTERM)
    {
        if (temporaryPath[0] != '\0')
            unlink (temporaryPath);
        static const char byTerm[] = "gravelmoor-render: interrupted by SIGTERM; the output file was left as it was\n";
        static const char byInt[] = "gravelmoor-render: interrupted by SIGINT; the output file was left as it was\n";
        const bool term = signal == SIGTERM;
        [[maybe_unused]] const auto written = write (STDERR_FILENO, term ? byTerm : byInt, term ? sizeof (byTerm) - 1 : sizeof (byInt) - 1);
        _exit (128 + signal);
    }
    interruptSignal = signal;
}

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // file writes carry on; the loop stops at the next block
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

void stopIfInterrupted()
{
    if (interruptSignal != 0)
        throw Interrupted { (int) interruptSignal };
}

constexpr double maximumTail = 600.0;
constexpr double autoTailLimit = 20.0;
constexpr double quietDuration = 0.5;
const float quietLevel = juce::Decibels::decibelsToGain (-90.0f);

struct Options
{
    juce::String input, output, stateFile, preset;
    juce::StringArray settings;
    int block = 512;
    std::optional<double> tail; // seconds; none: until the output is quiet
    bool listParams = false;
    bool listPresets = false;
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
        else if (a == "--list-presets")
            options.listPresets = true;
        else if (a == "--state")
            options.stateFile = next();
        else if (a == "--preset")
            options.preset = next();
        else if (a == "--set")
            options.settings.add (next());
        else if (a == "--tuner")
            options.tuner = true;
        else if (a == "--block")
        {
            const auto text = next();
            const auto value = Numbers::parseWhole (text);
            if (! value || *value < 1 || *value > GravelmoorAudioProcessor::maxBlock)
                fail ("--block takes a whole number from 1 to 8192, got \"" + text + "\"");
            options.block = (int) *value;
        }
        else if (a == "--tail")
        {
            const auto text = next();
            const auto value = Numbers::parseDecimal (text);
            if (! value || *value < 0.0 || *value > maximumTail)
                fail ("--tail takes seconds from 0 to 600, got \"" + text + "\"");
            options.tail = *value;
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
    if (options.listParams || options.listPresets)
        return options;
    if (positional.size() != 2)
        fail ("expected INPUT and OUTPUT");
    if (options.preset.isNotEmpty() && options.stateFile.isNotEmpty())
        fail ("--preset and --state both give the whole state: use one, then --set for changes");
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

void applySetting (GravelmoorAudioProcessor& processor, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    if (! assignment.contains ("=") || id.isEmpty() || text.isEmpty())
        fail ("--set expects ID=VALUE, got \"" + assignment + "\"");

    auto* parameter = ParameterText::find (processor, id);
    if (parameter == nullptr)
        fail ("unknown parameter \"" + id + "\"; closest: " + ParameterText::closestIds (processor, id)
              + " (--list-params lists all)");
    const float plain = ParameterText::plainValueFor (processor, parameter, text);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    // A value between a parameter's steps takes the nearest step: say so.
    const float taken = parameter->convertFrom0to1 (parameter->getValue());
    if (std::abs (taken - plain) > 1.0e-4f * std::max (1.0f, std::abs (plain)))
        std::fprintf (stderr, "note: %s %s -> %s (the parameter's nearest step)\n", id.toRawUTF8(),
                      Numbers::format (plain).toRawUTF8(), Numbers::format (taken).toRawUTF8());
    // The drums keep whole beats per minute: the fraction is dropped.
    else if (parameter == processor.params.playerTempo && taken != std::floor (taken))
        std::fprintf (stderr, "note: %s %s -> %s (the player keeps whole beats per minute)\n", id.toRawUTF8(),
                      Numbers::format (plain).toRawUTF8(), Numbers::format (std::floor (taken)).toRawUTF8());
}

bool isSupportedRate (double rate)
{
    for (double r : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        if (rate == r)
            return true;
    return false;
}

bool isOn (juce::AudioParameterBool* p) { return p->get(); }

// The longest echo spacing of a delay pedal that runs (on, and in the chain),
// in seconds: the automatic tail must not take the gap between two echoes for
// the end.
double longestRunningDelay (GravelmoorAudioProcessor& processor)
{
    double longest = 0.0;
    int slots[GravelmoorAudioProcessor::pedalCount];
    for (const bool beforeAmp : { true, false })
    {
        const int count = processor.passOrder (beforeAmp, slots);
        for (int k = 0; k < count; ++k)
        {
            const Pedal& pedal = processor.getPedal (slots[k]);
            if (pedal.type == DELAY && pedal.isOn() && pedal.knobs[1] != nullptr)
                longest = std::max (longest, (double) pedal.knobs[1]->get() * 2.0);
        }
    }
    return longest;
}

// The writer the output file's extension asks for: WAV keeps 32-bit float
// (peaks above full scale survive), FLAC and AIFF are written as 24-bit
// integers, so anything above full scale clips there. Any other extension is
// refused rather than given a WAV under a name that says otherwise.
struct OutputFormat
{
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 32;
    bool clipsAboveFullScale = false;
};

OutputFormat outputFormatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    OutputFormat result;
    if (extension == ".wav")
        result.format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".flac")
        result.format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".aif" || extension == ".aiff")
        result.format = std::make_unique<juce::AiffAudioFormat>();
    else
        fail ("cannot write \"" + file.getFileName() + "\": the output's extension chooses its format, and "
              "gravelmoor-render writes .wav (32-bit float), .flac and .aif/.aiff (24-bit)");
    if (extension != ".wav")
    {
        result.bits = 24;
        result.clipsAboveFullScale = true;
    }
    return result;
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
    const auto output = outputFormatFor (outputFile);

    catchInterrupts();

    AudioInput input (inputFile);
    const double rate = input.sampleRate();
    const int fileChannels = input.channels();
    const auto length = input.length();
    if (! isSupportedRate (rate))
        fail ("unsupported sample rate " + juce::String (rate, 0)
              + " Hz; Gravelmoor runs at 44100, 48000, 88200, 96000, 176400 or 192000 Hz");
    if (fileChannels < 1)
        fail ("input has no audio channels");
    if (length < 1)
        fail ("input holds no audio samples: " + inputFile.getFullPathName());

    // The plug-in takes mono or stereo and processes the first channel; with
    // more channels the others would only be passed through dry, so the
    // render takes the first channel alone and writes a mono file.
    const int channels = fileChannels <= 2 ? fileChannels : 1;
    if (fileChannels > 2)
        std::fprintf (stderr, "input has %d channels: Gravelmoor processes the first one; writing a mono file\n",
                      fileChannels);

    auto processor = std::make_unique<GravelmoorAudioProcessor>();
    processor->setPlayConfigDetails (channels, channels, rate, options.block);
    if (options.preset.isNotEmpty())
        Settings::applyPreset (*processor, options.preset);
    if (options.stateFile.isNotEmpty())
        Settings::applyStateFile (*processor, cwd.getChildFile (options.stateFile));
    for (const auto& s : options.settings)
        applySetting (*processor, s);
    if (options.tuner)
        applySetting (*processor, "tuner=on");
    // Offline: a recording waits for its loop memory as a host's bounce would.
    processor->setNonRealtime (true);

    juce::TemporaryFile temporary (outputFile);
    const auto temporaryName = temporary.getFile().getFullPathName().toStdString();
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            fail ("cannot write to " + outputFile.getParentDirectory().getFullPathName());
        if (temporaryName.size() < sizeof (temporaryPath))
            std::memcpy (temporaryPath, temporaryName.c_str(), temporaryName.size() + 1);
        writer.reset (output.format->createWriterFor (stream.get(), rate, (unsigned int) channels, output.bits, {}, 0));
        if (writer == nullptr)
            fail ("cannot create a " + output.format->getFormatName() + " writer for " + outputFile.getFullPathName());
        stream.release(); // the writer owns it now
    }

    processor->prepareToPlay (rate, options.block);

    const auto started = std::chrono::steady_clock::now();
    const auto fixedTail = options.tail ? (juce::int64) std::llround (*options.tail * rate) : 0;
    const auto autoTailMax = (juce::int64) std::llround (autoTailLimit * rate);
    auto quietNeeded = (juce::int64) std::llround (quietDuration * rate);
    const auto knownTotal = length + fixedTail;
    const bool showProgress = knownTotal > (juce::int64) (rate * 5.0);
    // On a terminal one line is rewritten; in a log, a line every quarter.
    const bool terminal = isatty (fileno (stderr)) != 0;
    const int progressStep = terminal ? 10 : 25;
    int lastStep = -1;
    juce::int64 nextTunerReport = (juce::int64) rate;
    juce::int64 quietRun = 0; // output samples in a row below the quiet level
    bool drumsRan = false;    // the drums or the looper sounded at some point
    float outputPeak = 0.0f;
    juce::AudioBuffer<float> buffer (channels, options.block);
    juce::MidiBuffer midi;

    // Returns how many samples of the block to keep: all of them, or, in an
    // automatic tail, up to the sample where the output has been quiet long
    // enough (and then sets tailDone, which a block of one sample needs).
    bool tailDone = false;
    auto processAndWrite = [&] (int n, bool inTail) -> int
    {
        {
            const juce::ScopedLock lock (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
        int keep = n;
        for (int i = 0; i < n; ++i)
        {
            float peak = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
            quietRun = peak < quietLevel ? quietRun + 1 : 0;
            outputPeak = std::max (outputPeak, peak);
            if (inTail && ! options.tail && quietRun >= quietNeeded)
            {
                keep = i + 1;
                tailDone = true;
                break;
            }
        }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, keep))
            fail ("write error on " + temporary.getFile().getFullPathName() + " (disk full?)");
        return keep;
    };

    // Quick renders stay quiet: progress starts once a render has taken a second.
    bool progressShown = false;
    auto showProgressAt = [&] (juce::int64 done)
    {
        if (! showProgress || std::chrono::steady_clock::now() - started < std::chrono::seconds (1))
            return;
        progressShown = true;
        const int percent = (int) (100 * std::min (done, knownTotal) / knownTotal);
        if (percent / progressStep != lastStep)
        {
            std::fprintf (stderr, terminal ? "\rrendering %3d%%" : "rendering %3d%%\n", percent);
            std::fflush (stderr);
            lastStep = percent / progressStep;
        }
    };

    for (juce::int64 position = 0; position < length;)
    {
        stopIfInterrupted();
        showProgressAt (position);
        // With the tuner on, a block ends on each second of input, so every
        // reading is taken at the same sample whatever the block length.
        juce::int64 blockEnd = std::min<juce::int64> (position + options.block, length);
        if (options.tuner)
            blockEnd = std::min (blockEnd, nextTunerReport);
        const int n = (int) (blockEnd - position);
        buffer.setSize (channels, n, false, false, true);
        input.read (buffer, n, position);
        processAndWrite (n, false);
        drumsRan = drumsRan || isOn (processor->params.play) || isOn (processor->params.record);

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
        position += n;
    }

    // The tail: silence in, so delay and reverb ring out. A running groove or
    // loop never goes quiet, so the automatic tail leaves them out. With a
    // delay running, the output must stay quiet for longer than the spacing
    // of its echoes: each echo the feedback keeps above the quiet level
    // starts the count again, so the tail ends after the last one.
    quietNeeded = std::max (quietNeeded, (juce::int64) std::llround ((longestRunningDelay (*processor) + 0.1) * rate));
    juce::int64 tail = 0;
    const bool drumsRunning = isOn (processor->params.play) || isOn (processor->params.record);
    drumsRan = drumsRan || drumsRunning;
    juce::int64 tailLimit = options.tail ? fixedTail : (drumsRunning ? 0 : autoTailMax);
    if (! options.tail && quietRun >= quietNeeded)
        tailLimit = 0;
    if (! options.tail && drumsRunning)
        std::fprintf (stderr, "the rhythm player is running: no automatic tail (give --tail SECONDS for one)\n");
    while (tail < tailLimit)
    {
        stopIfInterrupted();
        showProgressAt (length + tail);
        const int n = (int) std::min<juce::int64> (options.block, tailLimit - tail);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        tail += processAndWrite (n, true);
        if (tailDone)
            break;
    }
    showProgressAt (length + tail);
    if (progressShown && terminal)
        std::fprintf (stderr, "\n");

    processor->releaseResources();
    // The WAV writer reports a failed final write through flush; the FLAC
    // and AIFF writers have no flush and finish when they are destroyed.
    if (! output.clipsAboveFullScale && ! writer->flush())
        fail ("write error on " + temporary.getFile().getFullPathName());
    writer.reset();
    if (temporary.getFile().getSize() == 0)
        fail ("write error on " + temporary.getFile().getFullPathName());
    stopIfInterrupted();
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot move the rendered file into place at " + outputFile.getFullPathName());
    temporaryPath[0] = '\0';

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double duration = (double) length / rate;
    const double tailSeconds = (double) tail / rate;
    const float peakDb = juce::Decibels::gainToDecibels (outputPeak, -200.0f);
    std::fprintf (stderr, "rendered %.2f s of audio + %.2f s tail (%d ch, %.0f Hz) in %.2f s, %.1fx real time, "
                  "peak %+.1f dBFS -> %s\n",
                  duration, tailSeconds, channels, rate, seconds, seconds > 0.0 ? (duration + tailSeconds) / seconds : 0.0,
                  (double) peakDb, outputFile.getFullPathName().toRawUTF8());

    // The float file keeps peaks above full scale, but a DAW or an audio
    // interface would clip them (and a FLAC or AIFF file clips them itself).
    // The main volume is the last gain of the amplifier chain; the drums, the
    // click and the loop are mixed after it, at playerVolume. The hint names
    // the one that takes the peak over, or none when neither alone does.
    if (outputPeak > 1.0f)
    {
        const auto where = output.clipsAboveFullScale ? "the file clips it" : "a DAW or an audio interface would clip it";
        const float chainPeak = processor->playerInputPeak;
        const float playerVolume = processor->params.playerVolume->get();
        const bool playerMixed = drumsRan && playerVolume > 0.0f;
        if (! playerMixed || chainPeak * 1.0001f >= outputPeak)
        {
            const float volume = processor->params.volume->get();
            const float suggested = volume * juce::Decibels::decibelsToGain (-1.0f - peakDb);
            std::fprintf (stderr, "note: the output peaks %.1f dB above full scale, and %s; --set volume=%.2f brings "
                          "the peak to about -1 dBFS\n", (double) peakDb, where, (double) suggested);
        }
        else if (chainPeak <= 1.0f)
            std::fprintf (stderr, "note: the output peaks %.1f dB above full scale, and %s; the drums, click or loop, "
                          "mixed after volume, take it over: lower playerVolume (now %.2f)\n",
                          (double) peakDb, where, (double) playerVolume);
        else
            std::fprintf (stderr, "note: the output peaks %.1f dB above full scale, and %s; both the amplifier "
                          "(volume) and the drums or loop (playerVolume) are over it\n", (double) peakDb, where);
    }
    return 0;
}

void listPresets()
{
    for (const auto& preset : Settings::presets())
        std::printf ("%-16s %s\n", preset.name.toRawUTF8(), preset.description.toRawUTF8());
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String message;
    try
    {
        const auto options = parseArguments (args);
        if (options.listParams)
        {
            auto processor = std::make_unique<GravelmoorAudioProcessor>();
            std::fputs (ParameterText::listing (*processor).toRawUTF8(), stdout);
            return 0;
        }
        if (options.listPresets)
        {
            listPresets();
            return 0;
        }
        return render (options);
    }
    catch (const Interrupted& interrupted)
    {
        std::fprintf (stderr, "gravelmoor-render: interrupted by %s; the output file was left as it was\n",
                      interrupted.signal == SIGINT ? "SIGINT" : "SIGTERM");
        temporaryPath[0] = '\0';
        return 128 + interrupted.signal;
    }
    catch (const Failure& failure) { message = failure.message; }
    catch (const ParameterText::Failure& failure) { message = failure.message; }
    catch (const Settings::Failure& failure) { message = failure.message; }
    catch (const AudioInput::Failure& failure) { message = failure.message; }

    std::fprintf (stderr, "gravelmoor-render: %s\n", message.toRawUTF8());
    if (args.isEmpty())
        std::fprintf (stderr, "%s", usage);
    return 1;
}
