// The offline renderer, run as a user runs it.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runRenderer (const juce::StringArray& args)
{
    juce::StringArray command { GRAVELMOOR_RENDER_EXE };
    command.addArray (args);
    juce::ChildProcess child;
    Run run;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    run.exitCode = (int) child.getExitCode();
    return run;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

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

class Renderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("gravelmoor-render-test");
        ASSERT_TRUE (dir.createDirectory());
        input = dir.getChildFile ("di.wav");
        juce::AudioBuffer<float> tone (2, 6000);
        fillTone (tone, 0, 48000.0, 0);
        fillTone (tone, 0, 48000.0, 1);
        writeWav (input, tone, 48000.0);
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File dir, input;
};
} // namespace

TEST_F (Renderer, BadInputsFailClearlyAndLeaveNothingBehind)
{
    const auto out = dir.getChildFile ("out.wav").getFullPathName();
    const auto notAudio = dir.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not audio");
    const auto lowRate = dir.getChildFile ("low.wav");
    juce::AudioBuffer<float> quiet (1, 100);
    quiet.clear();
    writeWav (lowRate, quiet, 32000.0);
    const auto badState = dir.getChildFile ("bad.state");
    badState.replaceWithText ("<SomethingElse/>");

    struct Case { juce::StringArray args; const char* message; };
    const juce::String in = input.getFullPathName();
    const Case cases[] = {
        { { dir.getChildFile ("missing.wav").getFullPathName(), out }, "input file not found" },
        { { notAudio.getFullPathName(), out }, "cannot read" },
        { { lowRate.getFullPathName(), out }, "unsupported sample rate 32000 Hz" },
        { { in, out, "--set", "volme=0.3" }, "closest: volume" },
        { { in, out, "--set", "volume=1.5" }, "outside its range 0 to 1" },
        { { in, out, "--set", "cab=2.5" }, "whole numbers" },
        { { in, out, "--set", "boost1=maybe" }, "on/off" },
        { { in, out, "--state", dir.getChildFile ("nope.state").getFullPathName() }, "cannot read state file" },
        { { in, out, "--state", badState.getFullPathName() }, "holds no Gravelmoor settings" },
        { { in, in }, "overwrite the input" },
        { { in, out, "--block", "0" }, "--block takes a whole number" },
        { { in, out, "--block", "9000" }, "--block takes a whole number" },
        { { in }, "expected INPUT and OUTPUT" },
        { { in, out, "--frobnicate" }, "unknown option" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (juce::File (out).exists());
    }
    // Only the fixtures remain: no temporary files were left.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (Renderer, ListsEveryParameter)
{
    const auto run = runRenderer ({ "--list-params" });
    EXPECT_EQ (run.exitCode, 0);
    auto lines = juce::StringArray::fromLines (run.output.trim());
    ASSERT_EQ (lines.size(), 82);
    EXPECT_TRUE (lines[1].startsWith ("PEDAL_CHORUS101"));
    EXPECT_TRUE (lines[72].startsWith ("cab ") && lines[72].contains ("1 to 13") && lines[72].trim().endsWith ("8")) << lines[72];
    EXPECT_TRUE (lines[81].startsWith ("noise"));
}

TEST_F (Renderer, MatchesTheProcessorRunDirectly)
{
    const auto stateFile = dir.getChildFile ("settings.xml");
    stateFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GravelmoorSETTINGS volume=\"0.3\" cab=\"0.25\"/>");
    const auto out = dir.getChildFile ("out.wav");
    const auto run = runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--state", stateFile.getFullPathName(),
                                    "--set", "chanelDrive=on", "--set", "boost1=1", "--block", "256" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("rendered 0.12 s")) << run.output;

    double rate = 0.0;
    const auto rendered = readWav (out, rate);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), 6000);
    EXPECT_EQ (rate, 48000.0);

    // The same settings through the processor in this process.
    auto p = makeProcessor();
    p->setPlayConfigDetails (2, 2, 48000.0, 256);
    setPlain (*p, "volume", 0.3f);
    setPlain (*p, "cab", 4.0f);
    setPlain (*p, "chanelDrive", 1.0f);
    setPlain (*p, "boost1", 1.0f);
    p->prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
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

TEST_F (Renderer, TunerPrintsOneReadingPerSecondOfInput)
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
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray readings;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.contains (" s  "))
            readings.add (line.trim());
    ASSERT_EQ (readings.size(), 3) << run.output;
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE (readings[k].startsWith (juce::String (k + 1) + ".0 s")) << readings[k];
        auto fields = juce::StringArray::fromTokens (readings[k], " ", "");
        fields.removeEmptyStrings();
        ASSERT_GE (fields.size(), 6) << readings[k];
        EXPECT_EQ (fields[2], "A") << readings[k];
        EXPECT_NEAR (fields[3].getFloatValue(), 0.0f, 2.0f) << readings[k];
        EXPECT_NEAR (fields[4].getFloatValue(), 55.0f, 0.3f) << readings[k];
    }
}
