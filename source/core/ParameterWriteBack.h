#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

// Parameter values the audio thread sets itself (the meters, `play` when the
// player starts or stops on its own, MIDI control) reach the host and the
// window without the audio thread taking a lock.
//
// The framework's notifying setter walks listener lists under mutexes. So the
// audio thread only stores the value in the parameter (one atomic store: the
// processor and anyone reading the parameter see it at once) and raises the
// parameter's flag; the message thread later tells the listeners (the host's
// wrapper, the window's controls) the parameter's value as it is then. A
// value the host set meanwhile is therefore never overwritten by an older one.
//
// One process-wide timer on the message thread delivers for every instance;
// an instance leaves it before it is destroyed, and a delivery in progress
// finishes before the instance goes.
class ParameterWriteBack
{
public:
    ParameterWriteBack() = default;
    ~ParameterWriteBack();

    // Not real-time: takes the processor's parameters and starts deliveries
    // (when the process has a message thread to run them).
    void attach (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    // Not real-time: stops deliveries to this instance; waits for one in
    // progress. Called before the parameters go.
    void detach();

    // Audio thread, lock-free: stores `normalised` in the parameter and marks
    // it for delivery.
    void publish (juce::AudioProcessorParameter& parameter, float normalised);

    // Message thread: tells the listeners of every marked parameter its
    // current value; true when one was marked. (The timer calls it; a window
    // may call it too, so what it shows is never a timer tick behind.)
    bool deliver();

    // Runs on the message thread at every delivery (marked parameters or
    // not): the processor's other message-thread chores hang here.
    std::function<void()> afterDelivery;

    // Parameters marked and not yet delivered (any thread; for tests).
    int pending() const;

    static constexpr int deliveriesPerSecond = 20;
    // After a second with nothing to deliver in any instance (silence, no
    // MIDI, the transport still) the timer rests at this rate; the first
    // delivery with something in it brings it back to full rate.
    static constexpr int restingDeliveriesPerSecond = 5;

private:
    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<std::atomic<bool>[]> marked;
    std::atomic<bool> anyMarked { false };
    bool attached = false;
};
