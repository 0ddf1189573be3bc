// The window's life next to a running processor: opened and closed while
// blocks are processed on another thread, and the processor prepared from
// other threads (or from the message thread itself) while it is open.

#include "EditorTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

using namespace editortest;

//==============================================================================
// Live heap objects of the whole process. A window that leaves anything behind
// when it closes shows up as growth from one opening to the next. Sanitizer
// builds keep their own allocator (and LeakSanitizer checks at exit).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define GRAVELMOOR_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define GRAVELMOOR_COUNT_ALLOCATIONS 0
 #endif
#endif
#ifndef GRAVELMOOR_COUNT_ALLOCATIONS
 #define GRAVELMOOR_COUNT_ALLOCATIONS 1
#endif

#if GRAVELMOOR_COUNT_ALLOCATIONS
namespace
{
std::atomic<long long> liveAllocations { 0 };

void* countedAlloc (std::size_t n)
{
    void* p = std::malloc (n == 0 ? 1 : n);
    if (p != nullptr)
        liveAllocations.fetch_add (1, std::memory_order_relaxed);
    return p;
}

void countedFree (void* p) noexcept
{
    if (p == nullptr)
        return;
    liveAllocations.fetch_sub (1, std::memory_order_relaxed);
    std::free (p);
}
} // namespace

void* operator new (std::size_t n)
{
    if (void* p = countedAlloc (n))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t n)
{
    if (void* p = countedAlloc (n))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc (n); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc (n); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { countedFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { countedFree (p); }
#endif

namespace
{
// Plays a bass tone block by block on its own thread, as a host's audio
// thread does, with the host's callback lock held around each block, and
// automates a knob from time to time.
class AudioThread
{
public:
    explicit AudioThread (GravelmoorAudioProcessor& processor) : p (processor)
    {
        p.setPlayConfigDetails (2, 2, rate, block);
        p.prepareToPlay (rate, block);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };

    // Holds the thread between blocks (and waits until it is held), so that
    // what it posts to the message thread stops arriving: a count of live
    // objects then sees what the windows left, not messages in flight, of
    // which a loaded machine has more.
    void pause()
    {
        paused = true;
        while (running && ! held)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    void resume() { paused = false; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double phase = 0.0;
        auto* knob = p.params.presence;
        while (running)
        {
            if (paused)
            {
                held = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                continue;
            }
            held = false;
            for (int i = 0; i < block; ++i)
            {
                const float v = (float) (0.4 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 55.0 / rate;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            {
                const juce::ScopedLock lock (p.getCallbackLock());
                p.processBlock (buffer, midi);
            }
            const int n = ++blocks;
            if (n % 16 == 0)
                knob->setValueNotifyingHost ((float) ((n / 16) % 10) / 10.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }

    static constexpr double rate = 48000.0;
    static constexpr int block = 256;
    GravelmoorAudioProcessor& p;
    std::atomic<bool> running { true }, paused { false }, held { false };
    std::thread thread;
};

// Opens the window as a host does (on the desktop when there is a display),
// lets it run for a few timer periods, and closes it.
void openRunClose (GravelmoorAudioProcessor& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<GravelmoorAudioProcessorEditor*> (editor.get()), nullptr);
    if (haveDisplay())
    {
        editor->setOpaque (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }
    pumpFor (3 * GravelmoorAudioProcessorEditor::timerPeriodMs);
    p.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (p.getActiveEditor(), nullptr);
}
} // namespace

TEST (EditorLifecycle, OpenAndCloseTwentyTimesWhileProcessing)
{
    auto p = std::make_unique<GravelmoorAudioProcessor>();
    setPlain (*p, "tuner", 1.0f);
    setPlain (*p, "pedalboard", 1.0f);
    AudioThread audio (*p);
    // The tuner finds the note first: a window that shows "No note" and a
    // later one that shows the note draw different text, and the glyphs of
    // the later one would count as left behind.
    EXPECT_TRUE (pumpUntil ([&] { return std::strlen (p->getTunerReading().note) > 0; }, 30000));

    // The first openings fill the framework's caches (fonts, decoded
    // pictures, laid-out text, the window system's resources). How many
    // openings that takes depends on the fonts the machine has: they open in
    // rounds of five until two rounds in a row leave fewer than five objects
    // behind, that is, until not even one object per window stays (one such
    // round alone can be luck on a loaded machine, with a cache still
    // filling). A leak never gets there, and then shows in the count below
    // all the same.
#if GRAVELMOOR_COUNT_ALLOCATIONS
    const auto settledCount = [&]
    {
        audio.pause();
        pumpFor (50);
        pumpUntilIdle();
        const long long count = liveAllocations.load();
        audio.resume();
        return count;
    };
    long long settled = settledCount();
    int warmUpOpenings = 0, quietRounds = 0;
    for (int round = 0; round < 12; ++round)
    {
        for (int i = 0; i < 5; ++i)
            openRunClose (*p);
        warmUpOpenings += 5;
        const long long now = settledCount();
        const long long roundGrowth = now - settled;
        settled = now;
        quietRounds = round > 0 && roundGrowth < 5 ? quietRounds + 1 : 0;
        if (quietRounds == 2)
            break;
    }
    RecordProperty ("warmUpOpenings", warmUpOpenings);
#else
    for (int i = 0; i < 3; ++i)
        openRunClose (*p);
#endif

    for (int i = 0; i < 20; ++i)
        openRunClose (*p);
#if GRAVELMOOR_COUNT_ALLOCATIONS
    const long long afterTwenty = settledCount();
#endif

#if GRAVELMOOR_COUNT_ALLOCATIONS
    // One window is thousands of objects. Fewer than 20 left over means not
    // even one object per window stayed behind (the framework's own
    // bookkeeping may keep the odd one).
    const long long growth = afterTwenty - settled;
    RecordProperty ("liveObjectGrowth", (int) growth);
    EXPECT_LT (growth, 20) << "objects left behind by 20 windows";
#endif
    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);
}

TEST (EditorLifecycle, JuceLeakDetectorReportsNothing)
{
    // The openings above in a process of their own, so that what JUCE's leak
    // detector (on in debug builds) reports when the process ends is seen.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { self.getFullPathName(),
                                                  "--gtest_filter=EditorLifecycle.OpenAndCloseTwentyTimesWhileProcessing" },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("Leaked objects detected")) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

//==============================================================================
namespace
{
struct ComboCounter : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};

juce::String shown (juce::ComboBox& box)
{
    return box.getText().isEmpty() ? box.getTextWhenNothingSelected() : box.getText();
}
} // namespace

TEST (EditorPrepare, FromAnotherThreadTheRefreshRunsOnTheMessageThread)
{
    OpenEditor o;
    auto& p = *o.processor;
    auto& e = o.open();
    pumpUntilIdle();
    auto* cab = controlOf<juce::ComboBox> (e, p, "cab");
    auto* style = controlOf<juce::ComboBox> (e, p, "playerStyle");
    auto* beats = controlOf<juce::ComboBox> (e, p, "recordBeats");
    ComboCounter counter;
    for (auto* box : { cab, style, beats })
        box->addListener (&counter);

    // Automation moves the values; the boxes do not follow it ...
    setPlain (p, "cab", 3.0f);
    setPlain (p, "playerStyle", 9.0f);
    setPlain (p, "recordBeats", 12.0f);
    pumpFor (timerTicksMs);
    EXPECT_EQ (shown (*cab), "none");
    EXPECT_EQ (shown (*style), "Rock loop 1");
    EXPECT_EQ (shown (*beats), "4 = 1 bar");

    // ... a prepare does, but on the message thread: while that thread waits
    // here, nothing has touched the boxes.
    std::thread host ([&] { p.prepareToPlay (48000.0, 512); });
    host.join();
    EXPECT_EQ (shown (*cab), "none");
    EXPECT_EQ (shown (*style), "Rock loop 1");

    pumpUntilIdle();
    EXPECT_EQ (cab->getSelectedId(), 3);
    EXPECT_EQ (shown (*cab), "4x10");
    EXPECT_EQ (shown (*style), "9");
    EXPECT_EQ (shown (*beats), "12");
    EXPECT_EQ (counter.changes, 0) << "the refresh sends no change notifications";
    EXPECT_EQ (juce::roundToInt (plain (p, "cab")), 3);
    EXPECT_EQ (juce::roundToInt (plain (p, "playerStyle")), 9);
    EXPECT_EQ (juce::roundToInt (plain (p, "recordBeats")), 12);

    for (auto* box : { cab, style, beats })
        box->removeListener (&counter);
}

TEST (EditorPrepare, StateRestoredOnTheMessageThreadWhileAudioRuns)
{
    // A host restoring a state on the message thread: the restore holds the
    // callback lock and prepares, the audio thread waits on that lock. The
    // refresh must neither wait for anything nor be skipped.
    auto source = std::make_unique<GravelmoorAudioProcessor>();
    setPlain (*source, "cab", 5.0f);
    setPlain (*source, "playerStyle", 11.0f);
    setPlain (*source, "recordBeats", 48.0f);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    OpenEditor o;
    auto& p = *o.processor;
    AudioThread audio (p);
    auto& e = o.open();
    pumpFor (timerTicksMs);

    p.setStateInformation (state.getData(), (int) state.getSize());
    pumpUntilIdle();
    EXPECT_EQ (shown (*controlOf<juce::ComboBox> (e, p, "cab")), "8x10");
    EXPECT_EQ (shown (*controlOf<juce::ComboBox> (e, p, "playerStyle")), "11");
    EXPECT_EQ (shown (*controlOf<juce::ComboBox> (e, p, "recordBeats")), "48 = 12 bars");

    // The same restore from a host thread while the message loop runs.
    setPlain (*source, "cab", 2.0f);
    source->getStateInformation (state);
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        p.setStateInformation (state.getData(), (int) state.getSize());
        done = true;
    });
    while (! done)
        pumpFor (5);
    host.join();
    pumpUntilIdle();
    EXPECT_EQ (shown (*controlOf<juce::ComboBox> (e, p, "cab")), "1x15 warm");
    audio.stop();
}

TEST (EditorPrepare, WindowClosedBeforeTheRefreshArrives)
{
    OpenEditor o;
    auto& p = *o.processor;
    for (int round = 0; round < 50; ++round)
    {
        o.open();
        // Prepare and close race each other; whatever wins, the posted
        // refresh finds no window and does nothing.
        std::thread host ([&] { p.prepareToPlay (round % 2 == 0 ? 44100.0 : 48000.0, 256); });
        if (round % 3 == 0)
            juce::Thread::sleep (1);
        o.close();
        host.join();
        pumpUntilIdle();
        EXPECT_EQ (p.getActiveEditor(), nullptr);
    }
}
