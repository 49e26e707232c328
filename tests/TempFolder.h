// A fresh temporary folder that is the current folder for the life of the object, since the
// launcher works only with paths relative to the current folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() : FPrevious(std::filesystem::current_path()) {
        std::string Template = (std::filesystem::temp_directory_path() / "ks51-XXXXXX").string();
        if (::mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FPath = Template;
        std::filesystem::current_path(FPath);
    }
    ~TempFolder() {
        std::filesystem::current_path(FPrevious);
        std::error_code Ignored;
        std::filesystem::remove_all(FPath, Ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPrevious;
    std::filesystem::path FPath;
};

inline void WriteFile(const std::filesystem::path& Path, const std::string& Content) {
    if (Path.has_parent_path()) std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Content;
}

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// A stand-in simulator: it leaves a marker holding the settings it was started with.
inline void WriteStandInSimulator(const std::string& Marker = "started.marker") {
    WriteFile("ks51.exe", "#!/bin/sh\ncat ks51.ini > " + Marker + ".part && mv " + Marker +
                              ".part " + Marker + "\n");
    ::chmod("ks51.exe", 0755);
}

// The simulator runs detached, so its marker appears a moment after the launch returns.
inline bool WaitForFile(const std::filesystem::path& Path) {
    for (int I = 0; I < 500 && !std::filesystem::exists(Path); ++I)
        ::usleep(10000);
    return std::filesystem::exists(Path);
}

// The settings file the launcher writes for the given lines 1 to 6; lines 7 to 12 are fixed.
inline std::string SettingsFor(const std::string& Route, const std::string& Vehicle,
                               const std::string& Width, const std::string& Height,
                               const std::string& Bpp, bool FullScreen) {
    return "SceneryFile scenery/" + Route + "\r\nHumanCtrlVehicle " + Vehicle + "\r\nwidth " +
           Width + "\r\nheight " + Height + "\r\nbpp " + Bpp + "\r\nfullscreen " +
           (FullScreen ? "yes" : "no") +
           "\r\nFreeFly no 1590 3 -3000\r\nWireFrame no\r\nDebugMode no\r\nSoundEnabled yes\r\n"
           "PhysicsLog no \r\nDebugLog no   \r\n";
}
