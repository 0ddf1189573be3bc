#pragma once

// What the test process holds right now, read from /proc: its threads and
// the files mapped into it. The load/unload tests use these to show that
// nothing of the plug-in outlives its library.

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

namespace processprobe
{
// The threads of this process.
inline int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir (tasks);
    }
    return count;
}

// How many times the threads of this process named `name` have gone to
// sleep by themselves (each one is a wake-up later): their voluntary
// context switches, summed.
inline long voluntarySwitchesOf (const std::string& name)
{
    long total = 0;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = std::string ("/proc/self/task/") + entry->d_name;
            std::string comm;
            std::getline (std::ifstream (task + "/comm"), comm);
            if (comm != name)
                continue;
            std::ifstream status (task + "/status");
            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    total += std::stol (line.substr (line.find (':') + 1));
        }
        closedir (tasks);
    }
    return total;
}

// The paths of the mapped files whose path contains `part`, each once.
inline std::vector<std::string> mappedFiles (const std::string& part)
{
    std::vector<std::string> paths;
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        const auto slash = line.find ('/');
        if (slash == std::string::npos || line.find (part, slash) == std::string::npos)
            continue;
        const auto path = line.substr (slash);
        bool seen = false;
        for (const auto& p : paths)
            seen = seen || p == path;
        if (! seen)
            paths.push_back (path);
    }
    return paths;
}
} // namespace processprobe
