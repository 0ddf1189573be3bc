// What idle instances cost the process: the threads they keep and how often
// those threads wake while nothing plays. Each benchmark creates N prepared
// instances, lets them sit for a second and counts the context switches of
// every thread of the process (/proc/self/task/*/status) in that second:
// each voluntary switch is a thread going to sleep, so one wake-up.
#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct TaskCounts
{
    int threads = 0;
    long long switches = 0;
};

TaskCounts taskCounts()
{
    TaskCounts counts;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            ++counts.threads;
            std::ifstream status (std::string ("/proc/self/task/") + entry->d_name + "/status");
            std::string key;
            long long value = 0;
            while (status >> key)
                // A thread that sleeps and wakes gives up the processor
                // voluntarily; preemption by other processes does not count.
                if (key == "voluntary_ctxt_switches:" && status >> value)
                    counts.switches += value;
        }
        closedir (tasks);
    }
    return counts;
}

void IdleInstances (benchmark::State& state)
{
    const int instances = (int) state.range (0);
    const TaskCounts before = taskCounts();
    std::vector<std::unique_ptr<GravelmoorAudioProcessor>> processors;
    for (int i = 0; i < instances; ++i)
    {
        processors.push_back (std::make_unique<GravelmoorAudioProcessor>());
        processors.back()->setPlayConfigDetails (2, 2, 48000.0, 256);
        processors.back()->prepareToPlay (48000.0, 256);
    }

    double wakeups = 0.0;
    int threads = 0;
    for (auto _ : state)
    {
        const TaskCounts start = taskCounts();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (1));
        const TaskCounts end = taskCounts();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        // This thread's own sleep is one wake-up of the measurement itself.
        wakeups = (double) (end.switches - start.switches - 1) / seconds;
        threads = end.threads - before.threads;
    }
    state.counters["threads"] = threads;
    state.counters["threads_per_instance"] = (double) threads / instances;
    state.counters["wakeups_per_s"] = wakeups;
}
BENCHMARK (IdleInstances)->Arg (1)->Arg (16)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
