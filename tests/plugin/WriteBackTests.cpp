// What the audio thread sets itself (meters, `play`) reaches the parameter's
// listeners, the host's wrapper and the window, on the message thread, with
// the value the parameter holds when it is delivered.

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <map>
#include <thread>

#include "TestHelpers.h"

namespace juce
{
// The framework's step of the Linux message loop: runs whatever is pending,
// false when nothing was (its modal loops are switched off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop until `done` holds or `ms` have passed.
template <typename Condition>
void pumpUntil (Condition done, int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

struct Recorder : juce::AudioProcessorListener
{
    std::map<int, float> last;
    int calls = 0, offMessageThread = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++calls;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
        last[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST (WriteBack, AudioThreadValuesReachListenersOnTheMessageThread)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double rate = 48000.0;
    const int block = 256;
    auto p = makePrepared (rate, 2, 2, block);
    Recorder recorder;
    p->addListener (&recorder);

    // A second of the tone on an audio thread while the message loop runs.
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int64_t start = 0; start < (int64_t) rate; start += block)
        {
            fillTone (buffer, start, rate);
            p->processBlock (buffer, midi);
        }
        done = true;
    });
    pumpUntil ([&] { return done.load(); }, 60000);
    audio.join();
    // Deliveries come at the timer's pace (a loaded machine may delay it).
    pumpUntil ([&] { return p->writeBack.pending() == 0; }, 10000);

    EXPECT_EQ (p->writeBack.pending(), 0);
    EXPECT_GT (recorder.calls, 0);
    EXPECT_EQ (recorder.offMessageThread, 0) << "listeners are told on the message thread only";
    for (auto* meter : { p->params.levelIn, p->params.levelOut })
    {
        const int index = meter->getParameterIndex();
        ASSERT_EQ (recorder.last.count (index), 1u) << meter->paramID;
        EXPECT_GT (meter->get(), 0.0f) << meter->paramID;
        EXPECT_EQ (recorder.last[index], static_cast<juce::AudioProcessorParameter*> (meter)->getValue())
            << meter->paramID << ": the last value delivered is the one it holds";
    }
    p->removeListener (&recorder);
}

TEST (WriteBack, DeliveryTellsTheValueHeldThenAndEachChangeOnce)
{
    auto p = makePrepared (48000.0);
    Recorder recorder;
    p->addListener (&recorder);
    auto& play = *p->params.play;

    p->writeBackValue (play, 1.0f); // the player started on its own
    EXPECT_TRUE (play.get()) << "readers of the parameter see it at once";
    EXPECT_EQ (recorder.calls, 0) << "nothing is told on the audio thread";
    play.setValueNotifyingHost (0.0f); // the host stops it before the delivery
    recorder = {};
    p->writeBack.deliver();
    ASSERT_EQ (recorder.calls, 1);
    EXPECT_EQ (recorder.last[play.getParameterIndex()], 0.0f) << "the host's later value, not the older one";
    p->writeBack.deliver();
    EXPECT_EQ (recorder.calls, 1) << "a change is delivered once";
    p->removeListener (&recorder);
}
// Silence brings the meters to rest: after the note has died away the audio
// thread publishes nothing more, so an idle instance gives the delivery
// timer nothing to do (and it rests).
TEST (WriteBack, SilencePublishesNothingOnceTheMetersHaveFallen)
{
    const double rate = 48000.0;
    const int block = 512;
    auto p = makePrepared (rate, 2, 2, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int64_t start = 0; start < (int64_t) rate; start += block)
    {
        fillTone (buffer, start, rate);
        p->processBlock (buffer, midi);
    }
    const auto silence = [&] (int seconds)
    {
        for (int64_t start = 0; start < (int64_t) rate * seconds; start += block)
        {
            buffer.clear();
            p->processBlock (buffer, midi);
        }
    };
    // The meters fall by a factor each period and may take a while to reach
    // the value where they stop changing.
    silence (60);
    p->writeBack.deliver();
    ASSERT_EQ (p->writeBack.pending(), 0);
    silence (10);
    EXPECT_EQ (p->writeBack.pending(), 0) << "ten more seconds of silence published something";
    for (auto* meter : { p->params.levelIn, p->params.levelOut })
        EXPECT_LT (meter->get(), 1.0e-3f) << meter->paramID;
}
} // namespace
