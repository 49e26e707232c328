// Stands in for the Windows simulator: it shows the settings file it was started with and
// copies it to started.marker, through a temporary name, so that a test never reads half.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main() {
    std::ifstream In("ks51.ini", std::ios::binary);
    const std::string Settings{std::istreambuf_iterator<char>(In),
                               std::istreambuf_iterator<char>()};
    std::cout << "ks51.exe started in " << std::filesystem::current_path().string()
              << " with ks51.ini:\n"
              << Settings << std::flush;
    std::ofstream("started.marker.part", std::ios::binary) << Settings;
    std::error_code Error;
    std::filesystem::rename("started.marker.part", "started.marker", Error);
    return Error ? 1 : 0;
}
