// Stands in for the Windows simulator: it shows the settings file it was started with and
// copies it to started.marker, through a temporary name, so that a test never reads half.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

// The settings file is closed before the marker appears: a test that sees the marker goes on
// to delete or replace the settings file, which Windows refuses while it is still open here.
static std::string ReadSettings() {
    std::ifstream In("ks51.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

int main() {
    const std::string Settings = ReadSettings();
    std::cout << "ks51.exe started in " << std::filesystem::current_path().string()
              << " with ks51.ini:\n"
              << Settings << std::flush;
    std::ofstream("started.marker.part", std::ios::binary) << Settings;
    std::error_code Error;
    std::filesystem::rename("started.marker.part", "started.marker", Error);
    return Error ? 1 : 0;
}
