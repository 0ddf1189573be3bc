#include "ParameterWriteBack.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
// Joining, leaving and delivering hold this, never the audio thread: an
// instance that leaves waits for a delivery to it to finish. Recursive, so a
// listener that destroys an instance during a delivery cannot deadlock.
std::recursive_mutex& registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The one timer of the process that delivers for every instance. It is
// deleted with the framework's other shutdown objects, after the message
// thread has stopped, so no timer of the library outlives it.
class DeliveryTimer final : private juce::Timer,
                            private juce::DeletedAtShutdown
{
public:
    static void join (ParameterWriteBack& member)
    {
        const std::lock_guard<std::recursive_mutex> guard (registryLock());
        // No message thread (a command-line tool, a test): nothing delivers,
        // readers see the parameters' values directly.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;
        if (instance == nullptr)
            instance = new DeliveryTimer();
        instance->members.push_back (&member);
        if (! instance->isTimerRunning())
        {
            instance->quietDeliveries = 0;
            instance->startTimerHz (ParameterWriteBack::deliveriesPerSecond);
        }
    }

    static void leave (ParameterWriteBack& member)
    {
        const std::lock_guard<std::recursive_mutex> guard (registryLock());
        if (instance == nullptr)
            return;
        auto& members = instance->members;
        members.erase (std::remove (members.begin(), members.end(), &member), members.end());
        if (members.empty())
            instance->stopTimer(); // an idle process does not wake for nothing
    }

    ~DeliveryTimer() override
    {
        const std::lock_guard<std::recursive_mutex> guard (registryLock());
        stopTimer();
        instance = nullptr;
    }

private:
    void timerCallback() override
    {
        const std::lock_guard<std::recursive_mutex> guard (registryLock());
        bool delivered = false;
        // By index: a listener may make an instance leave meanwhile.
        for (size_t i = 0; i < members.size(); ++i)
            delivered = members[i]->deliver() || delivered;

        if (members.empty())
            return;
        if (delivered)
        {
            quietDeliveries = 0;
            if (getTimerInterval() != 1000 / ParameterWriteBack::deliveriesPerSecond)
                startTimerHz (ParameterWriteBack::deliveriesPerSecond);
        }
        else if (++quietDeliveries >= ParameterWriteBack::deliveriesPerSecond
                 && getTimerInterval() != 1000 / ParameterWriteBack::restingDeliveriesPerSecond)
        {
            startTimerHz (ParameterWriteBack::restingDeliveriesPerSecond);
        }
    }

    int quietDeliveries = 0;

    std::vector<ParameterWriteBack*> members;
    static inline DeliveryTimer* instance = nullptr;
};
} // namespace

ParameterWriteBack::~ParameterWriteBack()
{
    detach();
}

void ParameterWriteBack::attach (const juce::Array<juce::AudioProcessorParameter*>& all)
{
    detach();
    parameters = all;
    marked = std::make_unique<std::atomic<bool>[]> ((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        marked[(size_t) i].store (false, std::memory_order_relaxed);
    anyMarked.store (false, std::memory_order_relaxed);
    DeliveryTimer::join (*this);
    attached = true;
}

void ParameterWriteBack::detach()
{
    if (attached)
        DeliveryTimer::leave (*this);
    attached = false;
}

void ParameterWriteBack::publish (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
    const int index = parameter.getParameterIndex();
    if (index >= 0 && index < parameters.size())
    {
        marked[(size_t) index].store (true, std::memory_order_release);
        anyMarked.store (true, std::memory_order_release);
    }
}

bool ParameterWriteBack::deliver()
{
    const bool any = anyMarked.exchange (false, std::memory_order_acq_rel);
    if (any)
        for (int i = 0; i < parameters.size(); ++i)
            if (marked[(size_t) i].exchange (false, std::memory_order_acq_rel))
                parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
    if (afterDelivery)
        afterDelivery();
    return any;
}

int ParameterWriteBack::pending() const
{
    int count = 0;
    for (int i = 0; i < parameters.size(); ++i)
        count += marked[(size_t) i].load (std::memory_order_acquire) ? 1 : 0;
    return count;
}
