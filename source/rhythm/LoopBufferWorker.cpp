#include "LoopBufferWorker.h"

#include <chrono>
#include <new>

namespace
{
constexpr int serialShift = 48;
constexpr std::uint64_t sizeMask = (std::uint64_t (1) << serialShift) - 1;
constexpr std::uint32_t serialMask = 0xffff;
}

LoopBufferWorker::LoopBufferWorker()
    : thread ([this] { run(); })
{
}

LoopBufferWorker::~LoopBufferWorker()
{
    stopping.store (true, std::memory_order_release);
    thread.join();
    freeRetired();
    destroy (delivered.exchange (nullptr));
}

std::uint32_t LoopBufferWorker::request (std::size_t samples)
{
    nextSerial = (nextSerial + 1) & serialMask;
    if (nextSerial == 0)
        nextSerial = 1;
    pending.store ((std::uint64_t (nextSerial) << serialShift) | (std::uint64_t (samples) & sizeMask),
                   std::memory_order_release);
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

void LoopBufferWorker::run()
{
    while (! stopping.load (std::memory_order_acquire))
    {
        freeRetired();

        const std::uint64_t latest = pending.load (std::memory_order_acquire);
        const auto serial = std::uint32_t (latest >> serialShift);
        if (serial != 0 && serial != served.load (std::memory_order_relaxed)
            && ! held.load (std::memory_order_acquire))
        {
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
            continue;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (pollPeriodMs));
    }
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
