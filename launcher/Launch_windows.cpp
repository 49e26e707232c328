// The Windows half of Launch: the Win32 file services and the shell. Plain Win32 calls, no
// std::filesystem: it alone would make the program five times larger.
#include "Launch.h"

// shellapi.h needs the declarations of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace Launch {

namespace {

[[noreturn]] void FailWindows(unsigned long Code, const std::string& Temporary) {
    DeleteFileA(Temporary.c_str());
    throw EInOutError(static_cast<int>(Code), MessageForWindowsError(Code));
}

std::string ShellErrorText(INT_PTR Code) {
    switch (Code) {
    case 0:
    case SE_ERR_OOM: return "Out of memory";
    case SE_ERR_FNF: return "The file was not found";
    case SE_ERR_PNF: return "The path was not found";
    case SE_ERR_ACCESSDENIED: return "Access is denied";
    case ERROR_BAD_FORMAT: return "The file is not a valid program";
    case SE_ERR_SHARE: return "A sharing violation occurred";
    case SE_ERR_NOASSOC: return "No program is associated with the file";
    default: return "Shell error " + std::to_string(static_cast<long long>(Code));
    }
}

} // namespace

void WriteFileAtomically(const std::string& Path, const std::string& Content) {
    const std::string& Target = Path;
    const std::string Temporary = Target + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    // Windows refuses to replace a read-only file; asking first gives the same answer under
    // Wine, which would replace it, and leaves no temporary file to clean up.
    const DWORD Attributes = GetFileAttributesA(Target.c_str());
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw EInOutError(ERROR_ACCESS_DENIED, MessageForWindowsError(ERROR_ACCESS_DENIED));
    }
    HANDLE File = CreateFileA(Temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) FailWindows(GetLastError(), Temporary);
    DWORD Written = 0;
    const bool Ok =
        WriteFile(File, Content.data(), static_cast<DWORD>(Content.size()), &Written, nullptr) &&
        Written == Content.size() && FlushFileBuffers(File);
    const DWORD WriteError = Ok ? 0 : GetLastError();
    const bool Closed = CloseHandle(File);
    if (!Ok) FailWindows(WriteError, Temporary);
    if (!Closed) FailWindows(GetLastError(), Temporary);
    if (!MoveFileExA(Temporary.c_str(), Target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        FailWindows(GetLastError(), Temporary);
    }
}

void StartSimulator(void* Window) {
    const INT_PTR Result = reinterpret_cast<INT_PTR>(ShellExecuteA(
        static_cast<HWND>(Window), nullptr, SimulatorProgram, nullptr, nullptr, SW_SHOWNORMAL));
    if (Result <= 32) throw ESimulatorStart(CannotStart + ShellErrorText(Result));
}

void DeleteVehicleFile() {
    const DWORD Attributes = GetFileAttributesA(VehicleFile);
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteFileA(VehicleFile);
}

std::vector<std::string> ListRoutes(const std::string& Folder) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA Found;
    const std::string Pattern = Folder + "\\*.scn";
    HANDLE Search = FindFirstFileA(Pattern.c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE) return Names;
    do {
        const std::string Name = Found.cFileName;
        if (!HasControlCharacter(Name)) Names.push_back(Name);
    } while (FindNextFileA(Search, &Found));
    FindClose(Search);
    return Names;
}

} // namespace Launch
