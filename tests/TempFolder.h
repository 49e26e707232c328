// A fresh temporary folder that is the current folder for the life of the object, since the
// launcher works only with paths relative to the current folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

class TempFolder {
public:
    TempFolder() : FPrevious(std::filesystem::current_path()) {
        std::random_device Seed;
        std::mt19937_64 Random(Seed());
        // create_directory reports false for a name that is taken, so no two tests share one.
        for (int Try = 0; FPath.empty() && Try < 100; ++Try) {
            const auto Candidate =
                std::filesystem::temp_directory_path() / ("ks51-" + std::to_string(Random()));
            if (std::filesystem::create_directory(Candidate)) FPath = Candidate;
        }
        if (FPath.empty()) throw std::runtime_error("no temporary folder could be made");
        std::filesystem::current_path(FPath);
    }
    ~TempFolder() {
        std::filesystem::current_path(FPrevious);
        std::error_code Ignored;
        // A Windows simulator may still hold a file open for a moment after it wrote it.
        for (int Try = 0; Try < 50 && std::filesystem::remove_all(FPath, Ignored) ==
                                          static_cast<std::uintmax_t>(-1);
             ++Try)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

// "" when the file cannot be read.
inline std::string ReadFile(const std::filesystem::path& Path) {
#ifdef _WIN32
    // A file just renamed into place (the stand-in's marker) is still held for a moment by
    // the rename's own handle, which has delete access: an open that does not share deletion,
    // as std::ifstream's does not, is refused then, and the test read "" from a complete file.
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) return {};
    std::string Content;
    char Buffer[4096];
    DWORD Read = 0;
    while (::ReadFile(File, Buffer, sizeof Buffer, &Read, nullptr) && Read > 0)
        Content.append(Buffer, Read);
    CloseHandle(File);
    return Content;
#else
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
#endif
}

// A stand-in simulator: it leaves started.marker holding the settings it was started with.
// On Windows it is the stand-in program built beside the tests; elsewhere a shell script.
inline void WriteStandInSimulator() {
#ifdef _WIN32
    std::filesystem::copy_file(KS51_STANDIN, "ks51.exe");
#else
    WriteFile("ks51.exe", "#!/bin/sh\ncat ks51.ini > started.marker.part && "
                          "mv started.marker.part started.marker\n");
    ::chmod("ks51.exe", 0755);
#endif
}

// The simulator runs detached, so its marker appears a moment after the launch returns.
// Under Wine a new process takes longer to start than a shell script does natively.
inline bool WaitForFile(const std::filesystem::path& Path) {
    for (int I = 0; I < 1500 && !std::filesystem::exists(Path); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
