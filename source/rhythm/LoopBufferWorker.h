#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The looper's recording memory, obtained and freed by a worker thread so the
// audio thread never allocates or frees.
struct LoopBuffer
{
    float* samples = nullptr;   // zero-filled
    std::size_t length = 0;     // in samples
    std::uint32_t serial = 0;   // the request it answers
};

// One instance's mailbox with the loop-memory thread, which allocates loop
// buffers on request and frees the ones handed back. The audio thread talks
// to it only through atomics and a lock-free wake-up: request() publishes a
// size, takeDelivery() picks up a finished buffer, retire() hands one back.
// None of these three block, lock, allocate or free.
//
// One thread serves every mailbox of the process. It sleeps until a mailbox
// wakes it, so an idle process never sees it; it starts with the first
// mailbox and is joined when the last one goes, so it never outlives the
// plug-in's library. A request is answered within the time it takes to zero
// the memory, far inside the four count-in beats.
class LoopBufferWorker
{
public:
    LoopBufferWorker();
    ~LoopBufferWorker();

    LoopBufferWorker (const LoopBufferWorker&) = delete;
    LoopBufferWorker& operator= (const LoopBufferWorker&) = delete;

    // Audio thread. Asks for a zeroed buffer of `samples` floats; returns the
    // serial its delivery will carry (never 0). A newer request replaces an
    // older one that has not been served.
    std::uint32_t request (std::size_t samples);

    // Audio thread. A delivered buffer, now owned by the caller, or nullptr.
    // The caller checks its serial: an unwanted one goes back through retire().
    LoopBuffer* takeDelivery();

    // Audio thread. Hands a buffer back to be freed on the worker.
    void retire (LoopBuffer* buffer);

    // Not for the audio thread: waits until the latest request has been
    // delivered (or there is none). For offline rendering and tests.
    bool waitForDelivery (int timeoutMs) const;

    // Holds back deliveries while on, as a slow machine would: lets tests show
    // what happens when a buffer is not ready in time.
    void holdDeliveries (bool hold);

    // Threads the loop-memory service runs in this process (0 or 1).
    static int runningThreads();

private:
    friend class LoopMemoryService;
    static constexpr int retireCapacity = 16;

    // On the service thread: frees what was handed back and answers the
    // latest request.
    void serve();
    void freeRetired();
    static void destroy (LoopBuffer* buffer);

    // Latest request: serial in the top 16 bits, sample count below.
    std::atomic<std::uint64_t> pending { 0 };
    std::atomic<std::uint32_t> served { 0 };
    std::atomic<LoopBuffer*> delivered { nullptr };
    std::uint32_t nextSerial = 0;   // audio thread only

    // Single-producer (audio thread), single-consumer (worker) ring.
    LoopBuffer* retired[retireCapacity] = {};
    std::atomic<int> retireHead { 0 }, retireTail { 0 };

    std::atomic<bool> held { false };
};
