// The launcher's work, without any window: turning the user's choices into the simulator's
// settings file, removing the stale vehicle file, starting the simulator, and listing the
// routes. The window only collects choices and shows what this reports.
#pragma once

#include "sqlscriptsplit/QueryParserComp.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Launch {

// Everything here is relative to the current folder, the simulator's own.
inline const char* const SettingsFile = "ks51.ini";
inline const char* const VehicleFile = "dynamic/pkp/ks51/ks51.ini";
inline const char* const SimulatorProgram = "ks51.exe";
inline const char* const SceneryFolder = "scenery";

// The entries of the screen-mode and vehicle lists, in the order the window shows them.
inline const std::vector<std::string> ScreenModes = {"640 * 480 16 bpp",  "800 * 600 16 bpp",
                                                     "1024 * 768 16 bpp", "640 * 480 32 bpp",
                                                     "800 * 600 32 bpp",  "1024 * 768 32 bpp"};
inline const std::vector<std::string> Vehicles = {"KS51-424", "ET22-1095", "EN57-1095 ",
                                                  "ED72-005"};

// The start of every message about a simulator that could not be started.
inline const char* const CannotStart = "Cannot start ks51.exe: ";
// What follows CannotStart when a Windows simulator is to run on Linux and Wine is missing.
inline const char* const WineMissing = "Wine is not installed";

// A failure to create, write or replace the settings file; the message names the cause.
class EInOutError : public Exception {
public:
    EInOutError(int Code, const std::string& Message) : Exception(Message), FErrorCode(Code) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// The simulator could not be started; the settings file was already written.
class ESimulatorStart : public Exception {
public:
    using Exception::Exception;
};

std::string MessageForErrno(int Code);
std::string MessageForWindowsError(unsigned long Code);

// The text a message box shows for an error: a full stop is appended when the message's
// last character sorts after ".".
std::string MessageBoxText(const std::string& Message);

// Runs one of the window's actions. An action's error ends the action, not the program: what
// the window's message box shows for it, or nothing when the action succeeded.
std::optional<std::string> FailureOf(const std::function<void()>& Action);

// The entries chosen in the window, as bytes; nullopt where the list has no selection.
struct TChoices {
    std::optional<std::string> ScreenMode;
    std::optional<std::string> Route;
    std::optional<std::string> Vehicle;
    bool FullScreen = true;
};

// Replaces the file whole or not at all: a temporary file beside it is written, flushed to
// disk and renamed over it. A read-only file is not replaced ("File access denied"), and a
// symbolic link is written through: the file it points to is replaced. Throws EInOutError;
// on failure the old file is untouched and the temporary file is gone.
void WriteFileAtomically(const std::string& Path, const std::string& Content);

// Deletes the vehicle file when it is a file (a folder of that name stays). A failure is
// not reported: a stale vehicle file only means the simulator reads old vehicle settings.
void DeleteVehicleFile();

// Starts the simulator detached from the launcher. Window is the launcher window's native
// handle (the parent of any message the shell shows on Windows). On Linux a Windows
// simulator (a program starting with "MZ") is started as "wine ks51.exe". Throws
// ESimulatorStart.
void StartSimulator(void* Window);

// The confirm action: reads the screen mode's words with a parser owned by Owner, writes the
// settings file (twelve lines, CR LF each), deletes the vehicle file and starts the
// simulator, in that order; stops at the first failure, which it throws.
void Confirm(TComponent* Owner, const TChoices& Choices, void* Window);

// The names of the entries of Folder matching "*.scn" (folders too), as bytes. Names with a
// control character are left out, since they would inject lines into the settings file. On
// Windows the file system's order is kept; elsewhere they are sorted as NTFS lists them.
std::vector<std::string> ListRoutes(const std::string& Folder);

// A byte below 32 (a line break, say) in a route name would inject lines into the settings
// file; both platforms leave such names out.
bool HasControlCharacter(const std::string& Name);

#ifndef _WIN32
// NTFS order: each UTF-16 code unit upper-cased, then compared as numbers. Windows lists
// in this order itself; elsewhere ListRoutes sorts with it.
bool NtfsLess(const std::string& A, const std::string& B);
#endif

} // namespace Launch
