#pragma once

// Tests never read or write the user's own settings (the MIDI map, the
// window size): before main, the program's settings folder becomes a fresh
// folder of its own, removed at exit. Include in one source file of a test
// program.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace testsettings
{
struct PrivateSettingsFolder
{
    PrivateSettingsFolder()
    {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path (error);
        folder = (error ? std::filesystem::path ("/tmp") : base)
               / ("gravelmoor-test-settings-" + std::to_string ((long) getpid()));
        std::filesystem::create_directories (folder, error);
        setenv ("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~PrivateSettingsFolder()
    {
        std::error_code error;
        std::filesystem::remove_all (folder, error);
    }
    std::filesystem::path folder;
};

inline const PrivateSettingsFolder privateSettingsFolder;
} // namespace testsettings
