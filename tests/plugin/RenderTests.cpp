// The offline renderer, run as a user runs it.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "core/SavedState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The test process's own environment, handed to posix_spawn so that each renderer runs with the
// same variables as the tests.
extern char** environ;

namespace
{
// What one renderer run left behind. exitCode stays -1 when the pipes cannot be made or the spawn
// fails, a value no test expects, so those failures show up as a wrong exit code.
struct Run
{
    int exitCode = -1;
    // Kept apart because the tests hold the renderer to a split: errors, notes and progress go to
    // stderr, while stdout carries only what was asked for, such as the parameter list, the preset
    // list or tuner readings.
    juce::String out, err; // stdout and stderr, kept apart
};

// Runs the renderer with stdout and stderr on their own pipes. With a signal
// given, sends it once the renderer reports its first progress line.
Run runRenderer (const juce::StringArray& args, int signalOnProgress = 0)
{
    // argv[0] is the renderer's path, fixed at build time; the caller's arguments follow in order.
    std::vector<std::string> argStrings { GRAVELMOOR_RENDER_EXE };
    for (const auto& a : args)
        argStrings.push_back (a.toStdString());
    // argv points into argStrings, so argStrings must outlive the spawn; the trailing nullptr ends
    // the list, as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    int outPipe[2], errPipe[2];
    Run run;
    // Both pipes are needed before spawning; without them the Run is returned as it is, with
    // exitCode -1.
    if (pipe (outPipe) != 0 || pipe (errPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // In the child, each pipe's write end replaces fd 1 and fd 2, and both read ends are closed,
    // so the child holds only the ends it writes to.
    posix_spawn_file_actions_adddup2 (&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose (&actions, outPipe[0]);
    posix_spawn_file_actions_addclose (&actions, errPipe[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // The parent must drop its own write ends at once. If it kept them, read would never see end
    // of file when the child exits, and the loop would wait for the poll timeout instead.
    close (outPipe[1]);
    close (errPipe[1]);
    if (spawned != 0)
    {
        close (outPipe[0]);
        close (errPipe[0]);
        return run;
    }

    std::string out, err;
    bool signalled = false;
    // Both pipes are read in the same loop, so the child never blocks on a full stderr pipe while
    // the parent waits on stdout, or the other way round. `open` counts the pipes still being
    // read.
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    int open = 2;
    while (open > 0)
    {
        // A minute with nothing on either pipe, or a poll error, ends reading; waitpid below still
        // waits for the child to exit.
        if (poll (fds, 2, 60000) <= 0)
            break;
        for (int k = 0; k < 2; ++k)
        {
            // A closed pipe has its fd set to -1, which poll ignores. POLLHUP is accepted along
            // with POLLIN, so the final read returns 0 and the pipe gets closed.
            if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char chunk[4096];
            // A return of 0 is end of file, meaning the child closed that stream; a negative
            // return is an error. Either one retires the pipe.
            const auto got = read (fds[k].fd, chunk, sizeof (chunk));
            if (got <= 0)
            {
                close (fds[k].fd);
                fds[k].fd = -1;
                --open;
                continue;
            }
            (k == 0 ? out : err).append (chunk, (size_t) got);
        }
        // Checked after each round of reads against all of stderr so far, so the word is found
        // even when it arrives split across two chunks. The signal goes out at most once, used by
        // the SIGTERM and SIGINT cases.
        if (signalOnProgress != 0 && ! signalled && err.find ("rendering") != std::string::npos)
        {
            kill (pid, signalOnProgress);
            signalled = true;
        }
    }
    // Only pipes still open when the timeout broke the loop are left to close here.
    for (auto& fd : fds)
        if (fd.fd >= 0)
            close (fd.fd);
    int status = 0;
    waitpid (pid, &status, 0);
    // A normal exit keeps its status. A death by signal becomes 1000 plus the signal number, so
    // SIGKILL gives 1009. That keeps a renderer that caught SIGTERM and exited with 143 (128 + 15)
    // apart from one that was simply killed by it.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 1000 + WTERMSIG (status);
    // Decoded with an explicit length, since the text gathered from the pipe has no terminating
    // zero.
    run.out = juce::String::fromUTF8 (out.data(), (int) out.size());
    run.err = juce::String::fromUTF8 (err.data(), (int) err.size());
    return run;
}

// Writes a buffer through any framework format. The file is deleted first because the framework's
// file output stream writes after whatever a file already holds.
void writeAudio (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer, double rate,
                 int bits)
{
    file.deleteFile();
    // The writer takes ownership of the released stream. A failed ASSERT here returns from this
    // helper only, and the calling test goes on.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        file.createOutputStream().release(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// 32 bits per sample, the most the framework's WAV writer takes.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    juce::WavAudioFormat wav;
    writeAudio (file, wav, buffer, rate, 32);
}

// Reads a whole WAV file and reports its rate through `rate`. An unreadable file gives an empty
// buffer with no channels, so later size and sameness checks fail instead of crashing.
juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> buffer;
    if (reader == nullptr)
        return buffer;
    rate = reader->sampleRate;
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// For callers that need the samples but not the rate.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    double rate = 0.0;
    return readWav (file, rate);
}

// True only when channel count, length and every sample's bits all match, so renders are compared
// exactly and never within a tolerance.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (! bitIdentical (a.getReadPointer (ch), b.getReadPointer (ch), a.getNumSamples()))
            return false;
    return true;
}

// Largest absolute sample over all channels in the half-open range from `from` up to `to`; a `to`
// of -1 means the end of the buffer, and an empty range gives 0.
float peakOf (const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
{
    if (to < 0)
        to = b.getNumSamples();
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            peak = std::max (peak, std::abs (b.getSample (ch, i)));
    return peak;
}

// Cuts the last bytes off a file, as an interrupted copy or download does.
void truncateBy (const juce::File& file, juce::int64 bytes)
{
    // The cut must be no larger than the file: the size arithmetic is unsigned.
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    data.setSize (data.getSize() - (size_t) bytes);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

// A short plucked-bass-like burst: the test tone under a decaying envelope.
juce::AudioBuffer<float> pluck (double rate, int samples, int soundingSamples)
{
    // Mono. After soundingSamples comes silence; the envelope falls to e^-3, about 0.05, by the
    // end of the sounding part.
    juce::AudioBuffer<float> b (1, samples);
    b.clear();
    for (int i = 0; i < soundingSamples; ++i)
        b.setSample (0, i, testTone (i, rate, 0.5f) * (float) std::exp (-3.0 * i / soundingSamples));
    return b;
}

// The committed preset files, taken from the source tree rather than the build tree.
const juce::File presetDir = juce::File (GRAVELMOOR_SOURCE_DIR).getChildFile ("presets");

// A WAV file written byte by byte, for headers the framework's writer would
// not make: `channels` channels of `bits`-bit float, `frames` frames of zeros.
// A float WAV written byte by byte, of any sample size (the framework writes
// none above 32 bits); the samples are `values`, or silence.
void writeRawFloatWav (const juce::File& file, int channels, int bits, int frames,
                       const juce::AudioBuffer<float>* values = nullptr)
{
    // Built in memory and written in one go. frameBytes is channels times bits over 8, so 1441
    // channels of 32 bits gives 5764 bytes and one 128-bit channel gives 16.
    juce::MemoryOutputStream out;
    const int frameBytes = channels * bits / 8;
    out.write ("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 bytes of "WAVE", the fmt chunk and
    // the data chunk header, plus the samples.
    out.writeInt (36 + frameBytes * frames);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    // The rate is always 48 kHz, with the byte rate and block align derived from it and
    // frameBytes.
    out.writeInt (48000);
    out.writeInt (48000 * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (frameBytes * frames);
    if (values == nullptr)
        out.writeRepeatedByte (0, (size_t) (frameBytes * frames));
    else
        for (int f = 0; f < frames; ++f)
            for (int ch = 0; ch < channels; ++ch)
            {
                // 64-bit samples are written as doubles; every other size as 32-bit floats, which
                // only matches the header when bits is 32. Callers pass values only for 32 and 64.
                if (bits == 64)
                    out.writeDouble ((double) values->getSample (ch, f));
                else
                    out.writeFloat (values->getSample (ch, f));
            }
    file.replaceWithData (out.getData(), out.getDataSize());
}

// Each test gets a fresh temporary folder holding di.wav: 6000 stereo samples of the test tone at
// 48 kHz, 0.125 s.
class Renderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary name is made into a folder, and every file a test writes goes in it.
        dir = juce::File::createTempFile ("gravelmoor-render-test");
        ASSERT_TRUE (dir.createDirectory());
        input = dir.getChildFile ("di.wav");
        juce::AudioBuffer<float> tone (2, 6000);
        fillTone (tone, 0, 48000.0, 0);
        fillTone (tone, 0, 48000.0, 1);
        writeWav (input, tone, 48000.0);
    }
    void TearDown() override { dir.deleteRecursively(); }

    // Sorted case-sensitively, so two listings of the same files always come out in the same order
    // and compare equal.
    juce::StringArray filesInDir() const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File dir, input;
};
} // namespace

// Every case must exit with its code, give its message on stderr, print nothing on stdout, and
// leave the folder exactly as it was: no half-written output or stray files, and any earlier
// out.wav unchanged.
TEST_F (Renderer, ErrorsFailClearlyAndLeaveOnlyWhatWasThere)
{
    const auto out = dir.getChildFile ("out.wav");
    const auto path = [this] (const char* name) { return dir.getChildFile (name).getFullPathName(); };

    // A text file with an audio name, and a valid WAV at a rate the renderer refuses.
    dir.getChildFile ("notes.wav").replaceWithText ("not audio");
    juce::AudioBuffer<float> quiet (1, 100);
    quiet.clear();
    writeWav (dir.getChildFile ("low.wav"), quiet, 32000.0);

    // Recordings cut short: the header announces more than the file holds.
    juce::AudioBuffer<float> second (1, 48000);
    fillTone (second, 0, 48000.0);
    writeWav (dir.getChildFile ("cut.wav"), second, 48000.0);
    // 4000 bytes are 1000 mono 32-bit samples; 1000 / 48000 is 0.0208 s, reported as 0.021 s.
    truncateBy (dir.getChildFile ("cut.wav"), 1000 * 4);
    juce::AudioBuffer<float> stereo (2, 10000);
    fillTone (stereo, 0, 44100.0, 0);
    fillTone (stereo, 0, 44100.0, 1);
    juce::AiffAudioFormat aiff;
    writeAudio (dir.getChildFile ("cut.aiff"), aiff, stereo, 44100.0, 16);
    // 2000 bytes are 500 stereo frames of 16 bits; 500 / 44100 is 0.0113 s, reported as 0.011 s.
    truncateBy (dir.getChildFile ("cut.aiff"), 500 * 2 * 2);
    juce::AudioBuffer<float> noisy (1, 3 * 48000);
    juce::Random random (7);
    for (int i = 0; i < noisy.getNumSamples(); ++i)
        noisy.setSample (0, i, testTone (i, 48000.0) + 0.2f * (random.nextFloat() - 0.5f));
    juce::FlacAudioFormat flac;
    writeAudio (dir.getChildFile ("cut.flac"), flac, noisy, 48000.0, 16);
    // Two fifths of the FLAC file's bytes are cut off, so the stream stops well before the length
    // its header gives.
    truncateBy (dir.getChildFile ("cut.flac"), dir.getChildFile ("cut.flac").getSize() * 2 / 5);

    // A frame larger than the framework's readers can take (they would loop
    // for ever), and samples of a size nothing reads.
    writeRawFloatWav (dir.getChildFile ("wide.wav"), 1441, 32, 1);
    // 4800 frames of one 128-bit channel.
    writeRawFloatWav (dir.getChildFile ("huge.wav"), 1, 128, 4800);

    // State files that must each be refused: the wrong element, an unquoted attribute, a whole
    // number where 0 to 1 is needed, a word, a name in the wrong case, and a comment before the
    // element.
    dir.getChildFile ("other.xml").replaceWithText ("<SomethingElse/>");
    dir.getChildFile ("broken.xml").replaceWithText ("<GravelmoorSETTINGS volume=0.3/>");
    dir.getChildFile ("plain.xml").replaceWithText ("<GravelmoorSETTINGS volume=\"0.5\" cab=\"3\"/>");
    dir.getChildFile ("words.xml").replaceWithText ("<GravelmoorSETTINGS volume=\"loud\"/>");
    dir.getChildFile ("case.xml").replaceWithText ("<GravelmoorSETTINGS Volume=\"0.5\"/>");
    dir.getChildFile ("commented.xml").replaceWithText ("<!-- mine --><GravelmoorSETTINGS volume=\"0.5\"/>");
    // Taken after every fixture is written; each case expects exactly this listing, plus out.wav
    // when it put an earlier output there.
    const auto fixtures = filesInDir();

    const juce::String in = input.getFullPathName(), o = out.getFullPathName();
    const juce::String previous = "an earlier render";
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
        bool earlierOutput; // out.wav exists before the run and must stay as it was
        // 0 sends no signal; any other value is sent once the renderer reports that it is
        // rendering.
        int signal;
    };
    // The two interrupt cases expect the shell's convention of 128 plus the signal: 143 for
    // SIGTERM and 130 for SIGINT.
    const Case cases[] = {
        // Input files.
        { { path ("missing.wav"), o }, 1, "input file not found", false, 0 },
        { { path ("notes.wav"), o }, 1, "cannot read", false, 0 },
        { { path ("low.wav"), o }, 1, "unsupported sample rate 32000 Hz", false, 0 },
        { { path ("cut.wav"), o }, 1, "1000 samples (0.021 s) are missing", true, 0 },
        { { path ("cut.aiff"), o }, 1, "500 samples (0.011 s) are missing", false, 0 },
        { { path ("cut.flac"), o }, 1, "FLAC stream stops after about", true, 0 },
        { { path ("wide.wav"), o }, 1, "has 1441 channels; gravelmoor-render reads files of up to 64 channels", false, 0 },
        { { path ("huge.wav"), o }, 1, "128-bit samples are not supported", false, 0 },
        { { in, in }, 1, "overwrite the input", false, 0 },
        { { in, path ("out.mp3") }, 1, "cannot write \"out.mp3\"", false, 0 },
        { { in, path ("no-such-folder/out.wav") }, 1, "output folder does not exist", false, 0 },
        // Settings on the command line.
        { { in, o, "--set", "volme=0.3" }, 1, "closest: volume", false, 0 },
        { { in, o, "--set", "volume=1.5" }, 1, "outside its range 0 to 1", true, 0 },
        { { in, o, "--set", "volume=0x1p-1" }, 1, "needs a number", false, 0 },
        { { in, o, "--set", "volume=1e999" }, 1, "needs a number", false, 0 },
        { { in, o, "--set", "volume=0.5dB" }, 1, "needs a number", false, 0 },
        { { in, o, "--set", "cab=2.5" }, 1, "whole numbers", false, 0 },
        { { in, o, "--set", "cab=1x15" }, 1, "matches several entries of cab: \"1x15 warm\", \"1x15 growl\"", false, 0 },
        { { in, o, "--set", "cab=2x12" }, 1, "cab has no entry \"2x12\"; its entries are \"none\"", false, 0 },
        { { in, o, "--set", "playerStyle=Polka" }, 1, "playerStyle has no entry \"Polka\"", false, 0 },
        { { in, o, "--set", "boost1=maybe" }, 1, "on/off", false, 0 },
        { { in, o, "--set", "volume" }, 1, "--set expects ID=VALUE", false, 0 },
        // Whole states.
        { { in, o, "--state", path ("nope.xml") }, 1, "cannot read state file", false, 0 },
        { { in, o, "--state", path ("other.xml") }, 1, "its element is <SomethingElse>", false, 0 },
        { { in, o, "--state", path ("broken.xml") }, 1, "does not parse as Gravelmoor settings", true, 0 },
        { { in, o, "--state", path ("commented.xml") }, 1, "does not parse as Gravelmoor settings", false, 0 },
        { { in, o, "--state", path ("plain.xml") }, 1, "attribute cab=\"3\" is not a value from 0 to 1", true, 0 },
        { { in, o, "--state", path ("words.xml") }, 1, "attribute volume=\"loud\"", false, 0 },
        { { in, o, "--state", path ("case.xml") }, 1, "unknown parameter \"Volume\"; closest: volume", false, 0 },
        { { in, o, "--preset", "jazz-fusion" }, 1, "no preset named \"jazz-fusion\"", false, 0 },
        { { in, o, "--preset", "doom", "--state", path ("plain.xml") }, 1, "use one", false, 0 },
        // Numbers of options, read strictly.
        { { in, o, "--block", "0" }, 1, "--block takes a whole number", false, 0 },
        { { in, o, "--block", "9000" }, 1, "--block takes a whole number", false, 0 },
        { { in, o, "--block", "4294967808" }, 1, "--block takes a whole number", false, 0 },
        { { in, o, "--block", "512abc" }, 1, "--block takes a whole number", false, 0 },
        { { in, o, "--block", "-1" }, 1, "--block takes a whole number", false, 0 },
        { { in, o, "--tail", "-1" }, 1, "--tail takes seconds", false, 0 },
        { { in, o, "--tail", "1e9" }, 1, "--tail takes seconds", false, 0 },
        { { in, o, "--tail", "two" }, 1, "--tail takes seconds", false, 0 },
        { { in, o, "--tail" }, 1, "--tail needs a value", false, 0 },
        { { in }, 1, "expected INPUT and OUTPUT", false, 0 },
        { { in, o, "--frobnicate" }, 1, "unknown option", false, 0 },
        // Stopped while rendering (a long tail in small blocks keeps it busy
        // well past the second after which it reports progress).
        { { in, o, "--tail", "600", "--block", "16" }, 128 + SIGTERM, "interrupted by SIGTERM", true, SIGTERM },
        { { in, o, "--tail", "600", "--block", "16" }, 128 + SIGINT, "interrupted by SIGINT", false, SIGINT },
    };
    // Cases run in turn against the same folder, so each one must clean up after itself for the
    // next to start from the fixtures.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto expected = fixtures;
        if (c.earlierOutput)
        {
            // The earlier output is plain text, so any change the failed run made to it shows up
            // in the string comparison below.
            out.replaceWithText (previous);
            expected.add ("out.wav");
            expected.sort (false);
        }
        const auto run = runRenderer (c.args, c.signal);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << run.out;
        EXPECT_EQ (filesInDir(), expected);
        if (c.earlierOutput)
        {
            EXPECT_EQ (out.loadFileAsString(), previous);
        }
        // Removed whether or not the case made it, so the next case's expected listing holds.
        out.deleteFile();
    }
}

// The parameter list goes to stdout with nothing on stderr. Parameter lines start at the margin
// with the ID first; a choice parameter's entries follow, indented.
TEST_F (Renderer, ListsEveryParameterWithTheEntriesOfChoices)
{
    const auto run = runRenderer ({ "--list-params" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.err.isEmpty()) << run.err;
    const auto lines = juce::StringArray::fromLines (run.out.trimEnd());

    // Parameter lines start at the margin; entries are indented below theirs.
    juce::StringArray ids;
    std::map<juce::String, juce::StringArray> entries;
    for (const auto& line : lines)
    {
        if (! line.startsWith (" "))
            ids.add (line.upToFirstOccurrenceOf (" ", false, false));
        else
            entries[ids[ids.size() - 1]].add (line.trim());
    }
    // 84 parameters in host order, with the last three checked by name.
    ASSERT_EQ (ids.size(), 84);
    EXPECT_EQ (ids[1], "PEDAL_CHORUS101");
    EXPECT_EQ (ids[81], "noise");
    EXPECT_EQ (ids[82], "playerSync");
    EXPECT_EQ (ids[83], "quality");

    for (const auto& line : lines)
    {
        if (line.startsWith ("cab "))
        {
            // The cab line gives its whole-number range 1 to 13 and ends with the default, 8.
            EXPECT_TRUE (line.contains ("1 to 13") && line.trim().endsWith ("8")) << line;
        }
    }

    // Each entry is its number padded to four columns and then its quoted name; 6 to 13 share one
    // line because they act as 1.
    const juce::StringArray cabinets { "1   \"none\"", "2   \"1x15 warm\"", "3   \"4x10 bright\"", "4   \"1x15 growl\"",
                                       "5   \"8x10 deep\"", "6 to 13: no cabinet, as 1 (8 is the default)" };
    ASSERT_EQ (entries["cab"].size(), cabinets.size()) << entries["cab"].joinIntoString ("\n");
    for (int i = 0; i < cabinets.size(); ++i)
        EXPECT_TRUE (entries["cab"][i].startsWith (cabinets[i])) << entries["cab"][i];

    // Every style has a name, the two the editor leaves out included.
    ASSERT_EQ (entries["playerStyle"].size(), 25);
    EXPECT_TRUE (entries["playerStyle"][0].startsWith ("1   \"Rock loop 1\"")) << entries["playerStyle"][0];
    EXPECT_TRUE (entries["playerStyle"][8].startsWith ("9   \"Funk groove 1\"")) << entries["playerStyle"][8];
    EXPECT_TRUE (entries["playerStyle"][10].startsWith ("11  \"Jazz groove 1\"")) << entries["playerStyle"][10];
    EXPECT_TRUE (entries["playerStyle"][24].contains ("\"Bossa Groove 1\"") && entries["playerStyle"][24].contains ("4 bars"));

    // A chain position names the pedal that runs there, or none.
    for (const auto* id : { "PEDAL_CHORUSORDER1", "PEDAL_driveORDER6" })
    {
        ASSERT_EQ (entries[id].size(), 7) << id;
        EXPECT_TRUE (entries[id][0].startsWith ("0   \"Vibrato/Chorus\"")) << entries[id][0];
        EXPECT_TRUE (entries[id][5].startsWith ("5   \"Tone Drive\"")) << entries[id][5];
        EXPECT_TRUE (entries[id][6].startsWith ("6   \"empty\"")) << entries[id][6];
    }
    // Only choice parameters have entries: cab, playerStyle and the six chain positions, eight in
    // all.
    EXPECT_EQ (entries.size(), 8u); // cab, playerStyle and the six positions only
}

// For each case, the name and the number render bit for bit alike, and a third value must sound
// different, which shows that the name picked that entry and was not ignored.
TEST_F (Renderer, SetTakesEntryNamesAsWellAsNumbers)
{
    struct Case
    {
        juce::StringArray byName, byNumber, other; // other: a different value, which must sound different
    };
    const Case cases[] = {
        { { "cab=4x10 bright" }, { "cab=3" }, { "cab=2" } },
        { { "cab=8X10" }, { "cab=5" }, { "cab=4" } }, // any letter case, a unique beginning
        { { "playerStyle=funk loop 2", "play=on", "playerVolume=0.8" },
          { "playerStyle=6", "play=on", "playerVolume=0.8" },
          { "playerStyle=5", "play=on", "playerVolume=0.8" } },
        { { "PEDAL_CHORUSORDER1=Tone Drive", "PEDAL_drive699=on" },
          { "PEDAL_CHORUSORDER1=5", "PEDAL_drive699=on" },
          { "PEDAL_CHORUSORDER1=0", "PEDAL_drive699=on" } }, // the drive runs once, not twice
    };
    // With a tail of 0 the output is as long as the input; each setting gets its own --set.
    auto render = [this] (const juce::StringArray& settings, const char* name)
    {
        juce::StringArray args { input.getFullPathName(), dir.getChildFile (name).getFullPathName(), "--tail", "0" };
        for (const auto& s : settings)
            args.addArray ({ "--set", s });
        const auto run = runRenderer (args);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return readWav (dir.getChildFile (name));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.byName.joinIntoString (" "));
        const auto named = render (c.byName, "named.wav");
        EXPECT_TRUE (sameAudio (named, render (c.byNumber, "number.wav")));
        EXPECT_FALSE (sameAudio (named, render (c.other, "other.wav")));
    }
}

// A saved state, --set on top of it and a fixed block size together must give exactly what the
// processor gives in this process.
TEST_F (Renderer, MatchesTheProcessorRunDirectly)
{
    const auto stateFile = dir.getChildFile ("settings.xml");
    // cab="0.25" is a host value; over the range 1 to 13 it is 1 + 0.25 x 12 = 4, which is why the
    // direct run sets cab to 4.
    stateFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GravelmoorSETTINGS volume=\"0.3\" cab=\"0.25\"/>");
    const auto out = dir.getChildFile ("out.wav");
    const auto run = runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--state", stateFile.getFullPathName(),
                                    "--set", "chanelDrive=on", "--set", "boost1=1", "--block", "256", "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // 6000 samples at 48 kHz are 0.125 s, printed as 0.12 s.
    EXPECT_TRUE (run.err.contains ("rendered 0.12 s")) << run.err;
    EXPECT_TRUE (run.out.isEmpty()) << run.out;

    double rate = 0.0;
    const auto rendered = readWav (out, rate);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), 6000);
    EXPECT_EQ (rate, 48000.0);

    // The same settings through the processor in this process.
    auto p = makeProcessor();
    // Set before prepareToPlay, at the renderer's rate and its --block of 256.
    p->setPlayConfigDetails (2, 2, 48000.0, 256);
    setPlain (*p, "volume", 0.3f);
    setPlain (*p, "cab", 4.0f);
    setPlain (*p, "chanelDrive", 1.0f);
    setPlain (*p, "boost1", 1.0f);
    p->prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    // 6000 samples in blocks of 256 are 23 full blocks and one of 112 (6000 - 23 x 256). Each
    // block is compared with the render at the same offset.
    for (int start = 0; start < 6000; start += 256)
    {
        const int n = std::min (256, 6000 - start);
        juce::AudioBuffer<float> block (2, n);
        fillTone (block, start, 48000.0, 0);
        fillTone (block, start, 48000.0, 1);
        p->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (bitIdentical (block.getReadPointer (ch), rendered.getReadPointer (ch, start), n)) << start;
    }
}

// Cases give the tail's length by --tail, by the 20 s cap, or by the player that keeps it off; the
// automatic length is checked by its rule.
TEST_F (Renderer, TailLetsEchoesRingOutAndStopsOnceQuiet)
{
    const double rate = 48000.0;
    // The burst sounds for 12000 samples and is then silent until 24000.
    const int length = 24000; // a 0.25 s pluck in 0.5 s
    const auto burst = dir.getChildFile ("burst.wav");
    writeWav (burst, pluck (rate, length, 12000), rate);
    const auto out = dir.getChildFile ("out.wav");
    // 24000 samples at 48 kHz: the automatic tail ends after 0.5 s below -90 dBFS.
    const int quiet = 24000; // 0.5 s below -90 dBFS ends the automatic tail
    const float quietLevel = juce::Decibels::decibelsToGain (-90.0f);
    const juce::StringArray delay { "--set", "PEDAL_Delay499=on", "--set", "PEDAL_Delay402=0.2", "--set",
                                    "PEDAL_Delay403=0.5", "--set", "chanelDrive=on" };

    struct Case
    {
        juce::StringArray args;
        int expectedLength; // -1: automatic, checked by its rule
        const char* note;   // on stderr
    };
    auto plus = [&delay] (const juce::StringArray& more)
    {
        auto args = delay;
        args.addArray (more);
        return args;
    };
    const Case cases[] = {
        { delay, -1, "s tail" },
        { plus ({ "--tail", "1.5" }), length + 72000, "+ 1.50 s tail" },
        { plus ({ "--tail", "0" }), length, "+ 0.00 s tail" },
        // Echoes that never die away: the automatic tail stops at 20 s.
        { plus ({ "--set", "PEDAL_Delay403=1" }), length + 20 * 48000, "+ 20.00 s tail" },
        // A running groove never goes quiet: no automatic tail.
        { plus ({ "--set", "play=on", "--set", "playerVolume=0.5" }), length,
          "the rhythm player is running: no automatic tail" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::StringArray args { burst.getFullPathName(), out.getFullPathName() };
        args.addArray (c.args);
        const auto run = runRenderer (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.contains (c.note)) << run.err;
        const auto rendered = readWav (out);
        if (c.expectedLength >= 0)
        {
            EXPECT_EQ (rendered.getNumSamples(), c.expectedLength);
            continue;
        }
        // Echoes after the input, then exactly 0.5 s below -90 dBFS at the end,
        // preceded by the last sample above it.
        const int n = rendered.getNumSamples();
        // The automatic tail must hold echoes above -40 dBFS after the input, then exactly the
        // quiet stretch: the last 0.5 s below -90 dBFS, the sample before it at or above, and all
        // of it short of the cap.
        ASSERT_GT (n, length + quiet);
        EXPECT_GT (peakOf (rendered, length, n - quiet), juce::Decibels::decibelsToGain (-40.0f));
        EXPECT_LT (peakOf (rendered, n - quiet, n), quietLevel);
        EXPECT_GE (peakOf (rendered, n - quiet - 1, n - quiet), quietLevel);
        EXPECT_LT (n, length + 20 * 48000);
    }

    // An input that already ends in silence, with nothing ringing: no tail.
    juce::AudioBuffer<float> padded (1, 72000);
    // 12000 sounding samples and 60000 of silence (1.25 s), already longer than the quiet stretch,
    // so the output keeps the input's 72000 samples and gets no tail.
    padded.clear();
    padded.copyFrom (0, 0, pluck (rate, 12000, 12000), 0, 0, 12000);
    writeWav (burst, padded, rate);
    const auto run = runRenderer ({ burst.getFullPathName(), out.getFullPathName(), "--set", "chanelDrive=on" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (readWav (out).getNumSamples(), 72000);
}

// Channels 1 to 3 carry noise, so any mixing of them into the render would make it differ from the
// render of channel 0 alone.
TEST_F (Renderer, MoreThanTwoChannelsGiveAMonoRenderOfTheFirst)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> four (4, 8000), first (1, 8000);
    fillTone (four, 0, rate, 0);
    juce::Random random (3);
    for (int ch = 1; ch < 4; ++ch)
        for (int i = 0; i < 8000; ++i)
            four.setSample (ch, i, random.nextFloat() - 0.5f);
    first.copyFrom (0, 0, four, 0, 0, 8000);
    writeWav (dir.getChildFile ("four.wav"), four, rate);
    writeWav (dir.getChildFile ("first.wav"), first, rate);

    const auto runFour = runRenderer ({ dir.getChildFile ("four.wav").getFullPathName(),
                                        dir.getChildFile ("four-out.wav").getFullPathName(), "--set", "cab=3" });
    ASSERT_EQ (runFour.exitCode, 0) << runFour.err;
    EXPECT_TRUE (runFour.err.contains ("input has 4 channels: Gravelmoor processes the first one; writing a mono file"))
        << runFour.err;
    const auto runFirst = runRenderer ({ dir.getChildFile ("first.wav").getFullPathName(),
                                         dir.getChildFile ("first-out.wav").getFullPathName(), "--set", "cab=3" });
    ASSERT_EQ (runFirst.exitCode, 0) << runFirst.err;

    const auto fromFour = readWav (dir.getChildFile ("four-out.wav"));
    EXPECT_EQ (fromFour.getNumChannels(), 1);
    EXPECT_TRUE (sameAudio (fromFour, readWav (dir.getChildFile ("first-out.wav"))));
}

// Each format at its bit depth must render all 30000 samples, with sound in the last 1000 above
// -30 dBFS, so no tail of the input is taken for missing samples.
TEST_F (Renderer, ReadsEveryFormatItAcceptsToTheLastSample)
{
    // The checks for cut-off files must not take a whole file for a cut one.
    juce::AudioBuffer<float> bass (1, 30000);
    juce::Random random (11);
    for (int i = 0; i < bass.getNumSamples(); ++i)
        bass.setSample (0, i, testTone (i, 44100.0) + 0.1f * (random.nextFloat() - 0.5f));
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int bits;
    };
    const Case cases[] = { { "in24.wav", &wav, 24 }, { "in16.aiff", &aiff, 16 }, { "in24.flac", &flac, 24 }, { "in16.flac", &flac, 16 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeAudio (dir.getChildFile (c.name), *c.format, bass, 44100.0, c.bits);
        const auto run = runRenderer ({ dir.getChildFile (c.name).getFullPathName(),
                                        dir.getChildFile ("out.wav").getFullPathName(), "--tail", "0" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto rendered = readWav (dir.getChildFile ("out.wav"));
        EXPECT_EQ (rendered.getNumSamples(), 30000);
        EXPECT_GT (peakOf (rendered, 29000, 30000), juce::Decibels::decibelsToGain (-30.0f)); // sound to the end
    }

    // 64-bit float WAV, which the framework does not decode: the same samples
    // as 32-bit float render the same, to the last sample.
    writeRawFloatWav (dir.getChildFile ("in64.wav"), 1, 64, 30000, &bass);
    writeRawFloatWav (dir.getChildFile ("in32.wav"), 1, 32, 30000, &bass);
    for (const char* name : { "in64.wav", "in32.wav" })
    {
        const auto run = runRenderer ({ dir.getChildFile (name).getFullPathName(),
                                        dir.getChildFile (juce::String ("out-") + name).getFullPathName(), "--tail", "0" });
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.err;
    }
    const auto wide = readWav (dir.getChildFile ("out-in64.wav"));
    EXPECT_EQ (wide.getNumSamples(), 30000);
    EXPECT_TRUE (sameAudio (wide, readWav (dir.getChildFile ("out-in32.wav"))));

    // ... and one cut short is noticed like any other.
    truncateBy (dir.getChildFile ("in64.wav"), 100 * 8);
    const auto cut = runRenderer ({ dir.getChildFile ("in64.wav").getFullPathName(), dir.getChildFile ("out.wav").getFullPathName() });
    EXPECT_EQ (cut.exitCode, 1);
    EXPECT_TRUE (cut.err.contains ("100 samples")) << cut.err;
}

// 3 s at 44.1 kHz give three readings, one each second. Fields split on spaces: the time, "s", the
// note name, the cents off, then the frequency in Hz.
TEST_F (Renderer, TunerPrintsOneReadingPerSecondOfInputOnStdout)
{
    // Three seconds of a plucked-like A1 (55 Hz with harmonics) at 44.1 kHz.
    const double rate = 44100.0;
    juce::AudioBuffer<float> bass (1, (int) (3 * rate));
    for (int i = 0; i < bass.getNumSamples(); ++i)
    {
        const double t = i / rate;
        bass.setSample (0, i, (float) (0.4 * std::sin (2 * M_PI * 55.0 * t) + 0.15 * std::sin (2 * M_PI * 110.0 * t)));
    }
    const auto file = dir.getChildFile ("a1.wav");
    writeWav (file, bass, rate);

    const auto run = runRenderer ({ file.getFullPathName(), dir.getChildFile ("out.wav").getFullPathName(), "--tuner" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("rendered 3.00 s")) << run.err;
    const auto readings = juce::StringArray::fromLines (run.out.trimEnd());
    ASSERT_EQ (readings.size(), 3) << run.out;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE (readings[k].trim().startsWith (juce::String (k + 1) + ".0 s")) << readings[k];
        auto fields = juce::StringArray::fromTokens (readings[k], " ", "");
        fields.removeEmptyStrings();
        ASSERT_GE (fields.size(), 6) << readings[k];
        EXPECT_EQ (fields[2], "A") << readings[k];
        EXPECT_NEAR (fields[3].getFloatValue(), 0.0f, 2.0f) << readings[k];
        EXPECT_NEAR (fields[4].getFloatValue(), 55.0f, 0.3f) << readings[k];
    }
}

// 41.2 Hz for 2 s, then 61.74 Hz. The first run, in blocks of 512, sets the reference: four
// readings, with the later ones read as B. Every other block length must print that text exactly.
TEST_F (Renderer, TunerReadingsAreTheSameAtEveryBlockLength)
{
    juce::AudioBuffer<float> bass (1, 4 * 48000);
    for (int i = 0; i < bass.getNumSamples(); ++i)
        bass.setSample (0, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (i < 96000 ? 41.2 : 61.74) * i / 48000.0)));
    writeWav (dir.getChildFile ("strings.wav"), bass, 48000.0);
    juce::String reference;
    for (const char* block : { "512", "1", "32", "511", "4096" })
    {
        SCOPED_TRACE (block);
        const auto run = runRenderer ({ dir.getChildFile ("strings.wav").getFullPathName(), dir.getChildFile ("out.wav").getFullPathName(),
                                        "--tuner", "--tail", "0", "--block", block });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        if (reference.isEmpty())
        {
            reference = run.out;
            EXPECT_EQ (juce::StringArray::fromLines (reference.trim()).size(), 4) << reference;
            EXPECT_TRUE (reference.contains (" B ")) << reference;
        }
        else
            EXPECT_EQ (run.out, reference);
    }
}

// At least eight preset files. Each parses, has the processor's state tag, and lists every
// parameter in host order with a value that survives a restore.
TEST (Presets, FilesAreCompleteStatesOfEveryParameter)
{
    const auto files = presetDir.findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_GE (files.size(), 8);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        const auto text = file.loadFileAsString().toStdString();
        const auto document = SavedState::parseText (text.data(), text.size());
        ASSERT_TRUE (document.has_value());
        EXPECT_EQ (document->tag, GravelmoorAudioProcessor::stateTag);

        // Every parameter, in order, with a host value; restoring and saving
        // again gives the same values back (whole numbers land on their steps).
        auto p = makePrepared (48000.0);
        const auto& parameters = p->getParameters();
        ASSERT_EQ ((int) document->attributes.size(), parameters.size());
        // The text is wrapped as this test passes it to setStateInformation: SavedState::magic,
        // the byte length, the text and a closing zero byte.
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream wrapped (bytes, false);
        wrapped.writeInt ((int) SavedState::magic);
        wrapped.writeInt ((int) text.size());
        wrapped.write (text.data(), text.size());
        wrapped.writeByte (0);
        wrapped.flush();
        p->setStateInformation (bytes.getData(), (int) bytes.getSize());
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto& [name, value] = document->attributes[(size_t) i];
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
            ASSERT_NE (withId, nullptr);
            EXPECT_EQ (juce::String (name), withId->paramID);
            const auto host = SavedState::readValue (value);
            ASSERT_TRUE (host.has_value()) << name << "=" << value;
            // After the restore each parameter holds its file value within 1e-6; a whole-numbered
            // parameter must land on a step that gives the same host value back.
            EXPECT_NEAR (parameters[i]->getValue(), *host, 1e-6) << name;
        }
    }
}

// listed is left unsorted, so the renderer itself must print the presets in the case-sensitive
// order of the file names.
TEST_F (Renderer, EveryPresetLoadsByNameAndSoundsSane)
{
    // --list-presets names exactly the committed files, each with a description.
    const auto list = runRenderer ({ "--list-presets" });
    ASSERT_EQ (list.exitCode, 0) << list.err;
    juce::StringArray listed;
    for (const auto& line : juce::StringArray::fromLines (list.out.trimEnd()))
    {
        listed.add (line.upToFirstOccurrenceOf (" ", false, false));
        // Everything after the first space is the description, and it must run past 20 characters.
        EXPECT_GT (line.fromFirstOccurrenceOf (" ", false, false).trim().length(), 20) << line;
    }
    juce::StringArray files;
    for (const auto& f : presetDir.findChildFiles (juce::File::findFiles, false, "*.xml"))
        files.add (f.getFileNameWithoutExtension());
    files.sort (false);
    EXPECT_EQ (listed, files);

    // Four seconds of bass at a DI level (peaks near -8 dBFS): a few plucks.
    const double rate = 48000.0;
    juce::AudioBuffer<float> riff (1, 4 * 48000);
    riff.clear();
    // Six plucks, one every 28000 samples; the last ends at 168000, inside the 192000-sample file.
    for (int k = 0; k < 6; ++k)
        riff.addFrom (0, k * 28000, pluck (rate, 28000, 26000), 0, 0, 28000);
    const auto in = dir.getChildFile ("riff.wav");
    writeWav (in, riff, rate);

    for (const auto& name : files)
    {
        SCOPED_TRACE (name);
        const auto byName = dir.getChildFile ("by-name.wav"), byFile = dir.getChildFile ("by-file.wav");
        // A preset by name and its file through --state must render bit for bit alike.
        const auto run = runRenderer ({ in.getFullPathName(), byName.getFullPathName(), "--preset", name });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto runFile = runRenderer ({ in.getFullPathName(), byFile.getFullPathName(), "--state",
                                            presetDir.getChildFile (name + ".xml").getFullPathName() });
        ASSERT_EQ (runFile.exitCode, 0) << runFile.err;
        const auto rendered = readWav (byName);
        EXPECT_TRUE (sameAudio (rendered, readWav (byFile)));

        // Sane means every sample finite, RMS above -35 dBFS, and a peak between -18 and 0 dBFS.
        double sum = 0.0;
        bool finite = true;
        for (int i = 0; i < rendered.getNumSamples(); ++i)
        {
            const float y = rendered.getSample (0, i);
            finite = finite && std::isfinite (y);
            sum += (double) y * y;
        }
        EXPECT_TRUE (finite);
        const float peak = juce::Decibels::gainToDecibels (peakOf (rendered));
        const float rms = juce::Decibels::gainToDecibels ((float) std::sqrt (sum / rendered.getNumSamples()));
        EXPECT_GT (rms, -35.0f);
        EXPECT_GT (peak, -18.0f);
        EXPECT_LT (peak, 0.0f);
    }
}

// A long delay's echoes are part of the automatic tail: the gap between two
// echoes is not taken for the end.
TEST_F (Renderer, TheAutomaticTailKeepsTheEchoesOfALongDelay)
{
    // A 24000-sample input whose pluck sounds for 12000 samples.
    const double rate = 48000.0;
    const int length = 24000;
    const auto burst = dir.getChildFile ("burst.wav");
    writeWav (burst, pluck (rate, length, 12000), rate);
    const auto out = dir.getChildFile ("out.wav");
    // A 2 s delay, one echo at half the level.
    const auto run = runRenderer ({ burst.getFullPathName(), out.getFullPathName(), "--set", "PEDAL_Delay499=on", "--set",
                                    "PEDAL_Delay402=1", "--set", "PEDAL_Delay403=0.002", "--set", "PEDAL_Delay401=0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto rendered = readWav (out);
    // The echo is expected 2 s in, at sample 96000. It must reach a quarter of the input's peak,
    // and the whole render must stay under 20 s.
    const int echo = 2 * 48000;
    ASSERT_GT (rendered.getNumSamples(), echo + 12000) << "the tail stopped before the echo";
    EXPECT_GT (peakOf (rendered, echo - 100, echo + 12000), 0.25f * peakOf (rendered, 0, 12000));
    EXPECT_LT (rendered.getNumSamples(), 20 * 48000);
}

// Smaller promises of the command line, one run: preset names ignore case
// like cabinet names, and blocks of one sample end the automatic tail.
TEST_F (Renderer, SaysWhenAValueIsNotTakenAsWritten)
{
    // Only a value the renderer changes gets a note: a tempo of 100.5 becomes 100. Whole tempos,
    // fractional volumes and whole cab numbers print no "note:" line.
    struct Case
    {
        const char* setting;
        const char* note; // nullptr: nothing to say
    };
    const Case cases[] = {
        { "playerTempo=100.5", "note: playerTempo 100.5 -> 100 (the player keeps whole beats per minute)" },
        { "playerTempo=100", nullptr },
        { "volume=0.37", nullptr },
        { "cab=3", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const auto run = runRenderer ({ input.getFullPathName(), dir.getChildFile ("out.wav").getFullPathName(),
                                        "--tail", "0", "--set", c.setting });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        if (c.note != nullptr)
            EXPECT_TRUE (run.err.contains (c.note)) << run.err;
        else
            EXPECT_FALSE (run.err.contains ("note:")) << run.err;
    }
}

// One-sample blocks and a preset name in another case. The render must end well before the input
// plus 10 s.
TEST_F (Renderer, BlocksOfOneSampleStopTheTailAndPresetNamesIgnoreCase)
{
    const auto out = dir.getChildFile ("out.wav");
    const auto run = runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--block", "1", "--preset", "Doom" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The automatic tail ends at every block length, long before its 20 s limit.
    EXPECT_LT (readWav (out).getNumSamples(), 6000 + 10 * 48000);
}

// The output's extension chooses its format.
TEST_F (Renderer, WritesTheFormatTheOutputsExtensionNames)
{
    // With no tail, each output holds the input's 6000 samples. FLAC and AIFF are written at 24
    // bits and WAV at 32.
    for (const auto* name : { "out.flac", "out.aiff", "out.wav" })
    {
        SCOPED_TRACE (name);
        const auto out = dir.getChildFile (name);
        const auto run = runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--tail", "0" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), out.hasFileExtension ("flac") ? "FLAC file"
                                             : out.hasFileExtension ("aiff") ? "AIFF file" : "WAV file");
        EXPECT_EQ ((int) reader->bitsPerSample, out.hasFileExtension ("wav") ? 32 : 24);
        EXPECT_EQ (reader->lengthInSamples, 6000);
    }
}

// The overload note names the control that takes the peak over full scale:
// `volume` for the amplifier, `playerVolume` for the drums (mixed after it),
// neither when both are over.
TEST_F (Renderer, TheOverloadNoteNamesTheControlThatOverloads)
{
    // 0.3 times the test tone for 4 s, so that the drums alone can carry the peak over full scale
    // when the amplifier is nearly off.
    juce::AudioBuffer<float> soft (1, 4 * 48000);
    for (int i = 0; i < soft.getNumSamples(); ++i)
        soft.setSample (0, i, 0.3f * testTone (i, 48000.0));
    const auto in = dir.getChildFile ("soft.wav");
    writeWav (in, soft, 48000.0);
    const auto out = dir.getChildFile ("out.wav");
    struct Case
    {
        const char* name;
        juce::StringArray settings;
        const char* note; // nullptr: no overload
    };
    const Case cases[] = {
        { "the amplifier", { "--set", "volume=1", "--set", "volumeDrive=1", "--set", "preGainDetail2=1" }, "--set volume=" },
        { "the drums", { "--set", "volume=0.02", "--set", "play=on", "--set", "playerVolume=1" }, "lower playerVolume" },
        { "both", { "--set", "volume=1", "--set", "volumeDrive=1", "--set", "preGainDetail2=1", "--set", "play=on",
                    "--set", "playerVolume=1" }, "both the amplifier" },
        { "neither", { "--set", "volume=0.02" }, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { in.getFullPathName(), out.getFullPathName(), "--tail", "0" };
        args.addArray (c.settings);
        const auto run = runRenderer (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        if (c.note == nullptr)
            EXPECT_FALSE (run.err.contains ("above full scale")) << run.err;
        else
            EXPECT_TRUE (run.err.contains (c.note)) << run.err;
    }
}

// A SIGTERM ends the renderer at once, even while a read does not come back
// (an input that never delivers), and leaves no file behind.
TEST_F (Renderer, SigtermEndsAReadThatDoesNotComeBack)
{
    // A FIFO with no writer: the renderer blocks on opening or reading it and never gets data.
    const auto fifo = dir.getChildFile ("stuck.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto before = filesInDir();
    std::string exe = GRAVELMOOR_RENDER_EXE, inPath = fifo.getFullPathName().toStdString(),
                outPath = dir.getChildFile ("out.wav").getFullPathName().toStdString();
    char* argv[] = { exe.data(), inPath.data(), outPath.data(), nullptr };
    pid_t pid = 0;
    // Spawned without pipes, so anything the renderer prints goes to the test's own output.
    ASSERT_EQ (posix_spawn (&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    // Half a second for the renderer to reach the read that never returns.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    kill (pid, SIGTERM);
    int status = 0;
    bool ended = false;
    // 200 checks 50 ms apart give it 10 s to exit after SIGTERM.
    for (int waited = 0; waited < 200 && ! ended; ++waited)
    {
        ended = waitpid (pid, &status, WNOHANG) == pid;
        if (! ended)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    if (! ended)
    {
        // SIGKILL leaves no stray process behind; the status then shows the kill, and the
        // exit-code check fails.
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
    }
    EXPECT_TRUE (ended) << "still running 10 s after SIGTERM";
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 128 + SIGTERM);
    // The FIFO was already in the listing, so any out.wav or other file left behind shows up here.
    EXPECT_EQ (filesInDir(), before);
}
