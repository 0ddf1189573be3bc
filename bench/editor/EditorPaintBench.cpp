// Painting the editor window: a full paint (at 100 % and 200 %), and the
// repaints of one 33 ms timer tick (the two level meters and the tuner
// meter), at the defaults and with the pedal board shown. Run under an X display (xvfb-run).
//
// GRAVELMOOR_PAINT_DUMP=folder also writes the painted window of each case
// as PNG there, to look at.

#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Heap allocations made while a paint is being timed, reported per paint:
// painting should only place what was prepared once.
namespace
{
    thread_local bool countingAllocations = false;
    std::atomic<long> allocations { 0 };

    struct CountAllocations
    {
        CountAllocations() { countingAllocations = true; }
        ~CountAllocations() { countingAllocations = false; }
    };
}

// The replaced operator new takes its memory from malloc and the replaced
// operator delete gives it back with free, a matched pair; GCC cannot see the
// pairing across the replacement and warns where the two meet inline.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new (std::size_t size)
{
    if (countingAllocations)
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
    void setPlain (juce::AudioProcessor& p, const juce::String& id, float plain)
    {
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID == id)
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
    }

    // A processor with its editor open, as a host shows it: one timer tick
    // has run and the window has been painted once (the first paint scales
    // the background picture, which later paints reuse).
    struct OpenWindow
    {
        explicit OpenWindow (bool pedalBoardShown, float scale = 1.0f)
        {
            processor = std::make_unique<GravelmoorAudioProcessor>();
            processor->setPlayConfigDetails (2, 2, 48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
            if (pedalBoardShown)
            {
                setPlain (*processor, "pedalboard", 1.0f);
                setPlain (*processor, "tuner", 1.0f);
            }
            editor.reset (dynamic_cast<GravelmoorAudioProcessorEditor*> (processor->createEditor()));
            editor->setUserScale (scale, false);
            editor->timerCallback();
            // The strips follow the "pedalboard" switch on the tick; made
            // visible here as well so the case measures what it names.
            if (pedalBoardShown)
                for (auto* child : editor->getChildren())
                    if (dynamic_cast<juce::Viewport*> (child) != nullptr)
                        child->setVisible (true);
            window = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            paintAll();
        }

        ~OpenWindow()
        {
            editor.reset();
            processor.reset();
        }

        void paintAll()
        {
            juce::Graphics g (window);
            editor->paintEntireComponent (g, true);
        }

        // What the window repaints after a tick moved the meters: the
        // editor and whatever lies over the dirty areas, clipped to them.
        void paintRegions (const juce::RectangleList<int>& dirty)
        {
            juce::Graphics g (window);
            g.reduceClipRegion (dirty);
            editor->paintEntireComponent (g, true);
        }

        void dump (const juce::String& name)
        {
            auto folder = juce::SystemStats::getEnvironmentVariable ("GRAVELMOOR_PAINT_DUMP", {});
            if (folder.isEmpty())
                return;
            juce::File dir (folder);
            dir.createDirectory();
            auto file = dir.getChildFile (name + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (window, out);
        }

        std::unique_ptr<GravelmoorAudioProcessor> processor;
        std::unique_ptr<GravelmoorAudioProcessorEditor> editor;
        juce::Image window;
    };

    void fullPaint (benchmark::State& state, bool pedalBoardShown, float scale)
    {
        OpenWindow w (pedalBoardShown, scale);
        w.dump (juce::String (pedalBoardShown ? "window-pedalboard-" : "window-defaults-") + juce::String (juce::roundToInt (scale * 100)));
        const long before = allocations.load();
        for (auto _ : state)
        {
            CountAllocations counting;
            w.paintAll();
            benchmark::DoNotOptimize (w.window.getPixelAt (650, 365));
        }
        state.counters["allocations"] = benchmark::Counter ((double) (allocations.load() - before),
                                                            benchmark::Counter::kAvgIterations);
    }

    void timerTick (benchmark::State& state, bool pedalBoardShown)
    {
        OpenWindow w (pedalBoardShown);
        // The areas a tick repaints while audio runs: both level meters and
        // the tuner meter (shown while the tuner is on).
        juce::RectangleList<int> dirty;
        dirty.add (GravelmoorAudioProcessorEditor::controlBounds ("levelIn"));
        dirty.add (GravelmoorAudioProcessorEditor::controlBounds ("levelOut"));
        if (pedalBoardShown)
            dirty.add ({ 270, 23, 220, 50 });

        float level = 10.0f;
        const long before = allocations.load();
        for (auto _ : state)
        {
            CountAllocations counting;
            // The meters move every tick while audio runs.
            level = level > 90.0f ? 10.0f : level + 7.0f;
            setPlain (*w.processor, "levelIn", level);
            setPlain (*w.processor, "levelOut", 100.0f - level);
            w.editor->timerCallback();
            w.paintRegions (dirty);
            benchmark::DoNotOptimize (w.window.getPixelAt (30, 40));
        }
        state.counters["allocations"] = benchmark::Counter ((double) (allocations.load() - before),
                                                            benchmark::Counter::kAvgIterations);
    }

    // The first paint after the window opens scales the 2600 x 1460
    // background picture down to the window: once per window.
    void firstPaint (benchmark::State& state)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            auto processor = std::make_unique<GravelmoorAudioProcessor>();
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            juce::Image window (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            state.ResumeTiming();
            {
                juce::Graphics g (window);
                editor->paintEntireComponent (g, true);
            }
            state.PauseTiming();
            editor.reset();
            processor.reset();
            state.ResumeTiming();
        }
    }
}

BENCHMARK_CAPTURE (fullPaint, defaults, false, 1.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (fullPaint, pedalBoardShown, true, 1.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (fullPaint, defaults200, false, 2.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (fullPaint, pedalBoardShown200, true, 2.0f)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (timerTick, defaults, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (timerTick, pedalBoardShown, true)->Unit (benchmark::kMillisecond);
BENCHMARK (firstPaint)->Unit (benchmark::kMillisecond)->Iterations (5);

int main (int argc, char** argv)
{
    // The editor needs JUCE's message manager and desktop.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
