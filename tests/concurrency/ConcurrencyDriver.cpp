// gravelmoor_concurrency_driver: one processor driven from four threads at
// once, the way a host, its plug-in wrapper and the editor drive it:
//
//   audio      block processing under the processor's callback lock, as the
//              plug-in wrappers call it, with block lengths from 1 to 8,192;
//   automation parameter writes: the plain setter, the setter followed by the
//              listener notification (as the wrappers pass host automation
//              on), and the notifying setter inside a gesture (as the editor);
//   state      state saves and restores (of the saves it just made and of
//              other valid settings), as hosts do while audio runs;
//   readers    the meters, the tuner's reading (frequency, deviation, note)
//              and every parameter, as the editor's timer polls them.
//
// It runs one phase per host rate (plain, 2x and 4x), so the rate reduction
// runs too. Built with ThreadSanitizer by scripts/check-sanitizers.sh, where
// any report fails the run; the driver itself fails when a block comes out
// non-finite, a thread makes no progress, or a parameter leaves 0..1.
//
//   gravelmoor_concurrency_driver [--seconds S] [--seed N]
//   (S defaults to CONCURRENCY_SECONDS, else 6; spread over the phases)
#include "core/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define GRAVELMOOR_TSAN 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define GRAVELMOOR_TSAN 1
#endif

#ifdef GRAVELMOOR_TSAN
// The first report ends the run with a failing exit code, whoever starts it.
extern "C" const char* __tsan_default_options();
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1:exitcode=66"; }
#endif

namespace
{
using Clock = std::chrono::steady_clock;

struct Counters
{
    std::atomic<long> blocks { 0 }, samples { 0 }, nonFiniteBlocks { 0 };
    std::atomic<long> writes { 0 }, saves { 0 }, restores { 0 }, reads { 0 };
};

struct Options
{
    double seconds = 6.0;
    unsigned seed = 1;
};

Options parseOptions (int argc, char** argv)
{
    Options o;
    if (const char* env = std::getenv ("CONCURRENCY_SECONDS"))
        o.seconds = std::atof (env);
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp (argv[i], "--seconds") == 0 && hasValue)
            o.seconds = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--seed") == 0 && hasValue)
            o.seed = (unsigned) std::atoi (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds S] [--seed N]\n", argv[0]);
            std::exit (2);
        }
    }
    if (! (o.seconds > 0.0))
        o.seconds = 6.0;
    return o;
}

// The audio thread: the host's callback, processing under the callback lock
// as the wrappers do, with a new block length every block.
void audioThread (GravelmoorAudioProcessor& p, double rate, unsigned seed, const std::atomic<bool>& stop, Counters& c)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> lengthOf (1, GravelmoorAudioProcessor::maxBlock);
    const int lengths[] = { 64, 128, 256, 441, 512, 1024 };
    juce::AudioBuffer<float> buffer (2, GravelmoorAudioProcessor::maxBlock);
    juce::MidiBuffer midi;
    int64_t t = 0;

    while (! stop.load())
    {
        // Mostly host-like lengths, now and then anything up to the maximum.
        const int n = random() % 8 == 0 ? lengthOf (random) : lengths[random() % 6];
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i, ++t)
        {
            const double s = (double) t / rate;
            const float x = (float) (0.4 * std::sin (2.0 * 3.141592653589793 * 55.0 * s)
                                     + 0.1 * std::sin (2.0 * 3.141592653589793 * 165.0 * s));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        {
            const juce::ScopedLock lock (p.getCallbackLock());
            if (! p.isSuspended())
                p.processBlock (buffer, midi);
        }

        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
        if (! finite)
            ++c.nonFiniteBlocks;
        ++c.blocks;
        c.samples += n;
        // A device callback returns to the driver between blocks.
        std::this_thread::yield();
    }
}

// Host automation and the editor's control callbacks.
void automationThread (GravelmoorAudioProcessor& p, unsigned seed, const std::atomic<bool>& stop, Counters& c)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& parameters = p.getParameters();

    while (! stop.load())
    {
        auto* parameter = parameters[(int) (random() % (unsigned) parameters.size())];
        const float value = unit (random);
        switch (random() % 3)
        {
            case 0: // host automation read straight from the wrapper
                parameter->setValue (value);
                break;
            case 1: // host automation the wrapper passes on to the listeners
                parameter->setValue (value);
                parameter->sendValueChangedMessageToListeners (value);
                break;
            default: // the editor: a gesture around the notifying setter
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (value);
                parameter->endChangeGesture();
                break;
        }
        ++c.writes;
    }
}

// The host's own thread: saves the state (for a project save or an undo
// point) and restores saved ones (loading a preset or undoing).
void stateThread (GravelmoorAudioProcessor& p, const std::vector<juce::MemoryBlock>& presets, unsigned seed,
                  const std::atomic<bool>& stop, Counters& c)
{
    std::mt19937 random (seed);
    juce::MemoryBlock saved;
    while (! stop.load())
    {
        saved.reset();
        p.getStateInformation (saved);
        ++c.saves;

        const auto& bytes = random() % 2 == 0 ? saved : presets[random() % presets.size()];
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        ++c.restores;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// The message thread's timers: the write-back delivery of what the audio
// thread set, then meters, tuner and every parameter, without a lock.
void readerThread (GravelmoorAudioProcessor& p, const std::atomic<bool>& stop, Counters& c)
{
    float sink = 0.0f;
    while (! stop.load())
    {
        p.writeBack.deliver();
        sink += p.params.levelIn->get() + p.params.levelOut->get();
        sink += p.tunerFrequency.load() + p.tunerDeviation.load();

        // ---- TUNER NOTE ----------------------------------------------------
        // The editor shows the note name beside the deviation; the name
        // comes from a constant table, so a torn read could only show up as
        // a race on the index here.
        const auto reading = p.getTunerReading();
        sink += (float) std::strlen (reading.note) + reading.deviation + reading.frequency;
        // ----------------------------------------------------------------------

        for (auto* parameter : p.getParameters())
        {
            sink += parameter->getValue();
            sink += (float) parameter->getCurrentValueAsText().length();
        }
        ++c.reads;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    if (sink == -1.0f)
        std::puts ("");
}

// Valid settings a user might load: random values everywhere, pedals on.
std::vector<juce::MemoryBlock> makePresets (unsigned seed)
{
    std::vector<juce::MemoryBlock> presets;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int k = 0; k < 4; ++k)
    {
        auto source = std::make_unique<GravelmoorAudioProcessor>();
        for (auto* parameter : source->getParameters())
            parameter->setValue (unit (random));
        for (int s = 0; s < GravelmoorAudioProcessor::pedalCount; ++s)
            static_cast<juce::AudioProcessorParameter*> (source->getPedal (s).onOff)->setValue (1.0f);
        presets.emplace_back();
        source->getStateInformation (presets.back());
    }
    return presets;
}

bool parametersInRange (GravelmoorAudioProcessor& p)
{
    bool ok = true;
    for (auto* parameter : p.getParameters())
    {
        const float v = parameter->getValue();
        if (! (std::isfinite (v) && v >= 0.0f && v <= 1.0f))
        {
            std::fprintf (stderr, "parameter %s holds %g\n", parameter->getName (64).toRawUTF8(), (double) v);
            ok = false;
        }
    }
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    const Options options = parseOptions (argc, argv);
    const double rates[] = { 48000.0, 96000.0, 44100.0, 192000.0 };
    const double phaseSeconds = options.seconds / (double) std::size (rates);

    auto p = std::make_unique<GravelmoorAudioProcessor>();
    const auto presets = makePresets (options.seed);
    Counters total;
    bool failed = false;

    for (double rate : rates)
    {
        // The host prepares while nothing else runs.
        p->setPlayConfigDetails (2, 2, rate, 512);
        p->prepareToPlay (rate, 512);

        Counters c;
        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;
        threads.emplace_back ([&] { audioThread (*p, rate, options.seed, stop, c); });
        threads.emplace_back ([&] { automationThread (*p, options.seed + 1, stop, c); });
        threads.emplace_back ([&] { stateThread (*p, presets, options.seed + 2, stop, c); });
        threads.emplace_back ([&] { readerThread (*p, stop, c); });

        std::this_thread::sleep_for (std::chrono::duration<double> (phaseSeconds));
        stop.store (true);

        // A thread stuck in a lock or a restore that never returns would
        // hang the join: give them a generous minute, then fail loudly.
        std::atomic<bool> joined { false };
        std::thread watchdog ([&] {
            const auto deadline = Clock::now() + std::chrono::seconds (60);
            while (! joined.load() && Clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            if (! joined.load())
            {
                std::fprintf (stderr, "gravelmoor_concurrency_driver: a thread did not stop within 60 s at %.0f Hz\n", rate);
                std::_Exit (3);
            }
        });
        for (auto& t : threads)
            t.join();
        joined.store (true);
        watchdog.join();

        std::printf ("%6.0f Hz: %ld blocks (%ld samples), %ld parameter writes, %ld saves, %ld restores, %ld reader passes\n",
                     rate, c.blocks.load(), c.samples.load(), c.writes.load(), c.saves.load(), c.restores.load(),
                     c.reads.load());
        if (c.blocks == 0 || c.writes == 0 || c.restores == 0 || c.reads == 0)
        {
            std::fprintf (stderr, "a thread made no progress at %.0f Hz\n", rate);
            failed = true;
        }
        if (c.nonFiniteBlocks > 0)
        {
            std::fprintf (stderr, "%ld blocks came out non-finite at %.0f Hz\n", c.nonFiniteBlocks.load(), rate);
            failed = true;
        }
        for (auto counter : { &Counters::blocks, &Counters::samples, &Counters::writes, &Counters::saves,
                               &Counters::restores, &Counters::reads })
            (total.*counter) += (c.*counter).load();
    }

    if (! parametersInRange (*p))
        failed = true;

    std::printf ("concurrency driver: %ld blocks, %ld parameter writes, %ld saves, %ld restores, %ld reader passes: %s\n",
                 total.blocks.load(), total.writes.load(), total.saves.load(), total.restores.load(),
                 total.reads.load(), failed ? "FAILED" : "ok");
    return failed ? 1 : 0;
}
