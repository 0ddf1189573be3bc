#include "LoopBufferWorker.h"

#include "WakeSignal.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
constexpr int serialShift = 48;
constexpr std::uint64_t sizeMask = (std::uint64_t (1) << serialShift) - 1;
constexpr std::uint32_t serialMask = 0xffff;
} // namespace

// The one thread behind every mailbox. Mailboxes register when they are made
// and unregister when they go, on whichever thread creates or destroys the
// processor (never the audio thread); the audio thread only posts the
// wake-up, which takes no lock.
class LoopMemoryService
{
public:
    static LoopMemoryService& get()
    {
        // Never destroyed: a mailbox destroyed during static destruction
        // must still find it. It holds no thread once the last mailbox went.
        static auto* service = new LoopMemoryService;
        return *service;
    }

    void attach (LoopBufferWorker* mailbox)
    {
        const std::lock_guard<std::mutex> life (lifecycle);
        {
            const std::lock_guard<std::mutex> lock (registry);
            mailboxes.push_back (mailbox);
        }
        if (! thread.joinable())
        {
            stopping.store (false, std::memory_order_relaxed);
            thread = std::thread ([this] { run(); });
            threads.store (1, std::memory_order_relaxed);
        }
    }

    void detach (LoopBufferWorker* mailbox)
    {
        const std::lock_guard<std::mutex> life (lifecycle);
        bool last = false;
        {
            // Once out of the list the thread never touches the mailbox again.
            const std::lock_guard<std::mutex> lock (registry);
            mailboxes.erase (std::remove (mailboxes.begin(), mailboxes.end(), mailbox), mailboxes.end());
            last = mailboxes.empty();
        }
        if (last && thread.joinable())
        {
            stopping.store (true, std::memory_order_release);
            wake.post();
            thread.join();
            threads.store (0, std::memory_order_relaxed);
        }
    }

    void notify() { wake.post(); }

    int runningThreads() const { return threads.load (std::memory_order_relaxed); }

private:
    void run()
    {
        for (;;)
        {
            wake.wait();
            if (stopping.load (std::memory_order_acquire))
                return;
            const std::lock_guard<std::mutex> lock (registry);
            for (auto* mailbox : mailboxes)
                mailbox->serve();
        }
    }

    std::mutex lifecycle; // attach and detach, one at a time
    std::mutex registry;  // the list, between those and the thread
    std::vector<LoopBufferWorker*> mailboxes;
    WakeSignal wake;
    std::atomic<bool> stopping { false };
    std::atomic<int> threads { 0 };
    std::thread thread;
};

LoopBufferWorker::LoopBufferWorker()
{
    LoopMemoryService::get().attach (this);
}

LoopBufferWorker::~LoopBufferWorker()
{
    LoopMemoryService::get().detach (this);
    freeRetired();
    destroy (delivered.exchange (nullptr));
}

int LoopBufferWorker::runningThreads()
{
    return LoopMemoryService::get().runningThreads();
}

std::uint32_t LoopBufferWorker::request (std::size_t samples)
{
    nextSerial = (nextSerial + 1) & serialMask;
    if (nextSerial == 0)
        nextSerial = 1;
    pending.store ((std::uint64_t (nextSerial) << serialShift) | (std::uint64_t (samples) & sizeMask),
                   std::memory_order_release);
    LoopMemoryService::get().notify();
    return nextSerial;
}

LoopBuffer* LoopBufferWorker::takeDelivery()
{
    if (delivered.load (std::memory_order_relaxed) == nullptr)
        return nullptr;
    return delivered.exchange (nullptr, std::memory_order_acq_rel);
}

void LoopBufferWorker::retire (LoopBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    const int head = retireHead.load (std::memory_order_relaxed);
    const int next = (head + 1) % retireCapacity;
    // The worker empties the ring before every delivery, and only delivered
    // buffers come back, so it cannot be full; should it be, keeping the
    // memory is still better than freeing it here.
    if (next == retireTail.load (std::memory_order_acquire))
        return;
    retired[head] = buffer;
    retireHead.store (next, std::memory_order_release);
    LoopMemoryService::get().notify();
}

void LoopBufferWorker::holdDeliveries (bool hold)
{
    held.store (hold, std::memory_order_release);
    if (! hold)
        LoopMemoryService::get().notify();
}

bool LoopBufferWorker::waitForDelivery (int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        const auto wanted = std::uint32_t (pending.load (std::memory_order_acquire) >> serialShift);
        if (wanted == served.load (std::memory_order_acquire))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

void LoopBufferWorker::serve()
{
    freeRetired();

    const std::uint64_t latest = pending.load (std::memory_order_acquire);
    const auto serial = std::uint32_t (latest >> serialShift);
    if (serial == 0 || serial == served.load (std::memory_order_relaxed) || held.load (std::memory_order_acquire))
        return;

    auto* buffer = new (std::nothrow) LoopBuffer;
    if (buffer != nullptr)
    {
        buffer->length = std::size_t (latest & sizeMask);
        buffer->serial = serial;
        buffer->samples = new (std::nothrow) float[buffer->length == 0 ? 1 : buffer->length]();
        if (buffer->samples == nullptr)
        {
            // Out of memory: that take records nothing.
            delete buffer;
            buffer = nullptr;
        }
    }
    // A delivery the audio thread never picked up was abandoned.
    destroy (delivered.exchange (buffer, std::memory_order_acq_rel));
    served.store (serial, std::memory_order_release);
}

void LoopBufferWorker::freeRetired()
{
    int tail = retireTail.load (std::memory_order_relaxed);
    while (tail != retireHead.load (std::memory_order_acquire))
    {
        destroy (retired[tail]);
        retired[tail] = nullptr;
        tail = (tail + 1) % retireCapacity;
        retireTail.store (tail, std::memory_order_release);
    }
}

void LoopBufferWorker::destroy (LoopBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    delete[] buffer->samples;
    delete buffer;
}
