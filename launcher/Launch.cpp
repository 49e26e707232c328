#include "Launch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
// shellapi.h needs the declarations of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <cerrno>
#include <clocale>
#include <cwctype>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;
#endif

namespace Launch {

namespace {

const char* const CannotStart = "Cannot start ks51.exe: ";

std::string Line(const std::string& Key, const std::string& Value) {
    return Key + " " + Value + "\r\n";
}

// A byte below 32 (a line break, say) in a route name would inject lines into the settings
// file; both platforms leave such names out.
bool HasControlCharacter(const std::string& Name) {
    return std::any_of(Name.begin(), Name.end(),
                       [](char C) { return static_cast<unsigned char>(C) < 32; });
}

std::string TrimTrailingBlanks(std::string Text) {
    while (!Text.empty() && Text.back() == ' ')
        Text.pop_back();
    return Text;
}

} // namespace

std::string MessageForErrno(int Code) {
    switch (Code) {
    case ENOENT:
    case ENOTDIR: return "File not found";
    case ENAMETOOLONG:
    case EINVAL: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return "File access denied";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Disk full";
    default: return "I/O error " + std::to_string(Code);
    }
}

std::string MessageForWindowsError(unsigned long Code) {
    switch (Code) {
    case 2:
    case 3: return "File not found";
    case 123: return "Invalid filename";
    case 4: return "Too many open files";
    case 5:
    case 32: return "File access denied";
    case 112:
    case 39: return "Disk full";
    default: return "I/O error " + std::to_string(Code);
    }
}

std::string MessageBoxText(const std::string& Message) {
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
    return Message;
}

std::string SettingsText(TQueryParserComp& Parser, const TChoices& Choices) {
    const std::string Route = Choices.Route.value_or("scene.scn");
    const std::string Vehicle =
        Choices.Vehicle ? TrimTrailingBlanks(*Choices.Vehicle) : std::string("KS51-424");
    std::string Text = Line("SceneryFile", "scenery/" + Route);
    Text += Line("HumanCtrlVehicle", Vehicle);
    Text += Line("width", Parser.NextWord());
    Parser.NextWord(); // the "*" between width and height
    Text += Line("height", Parser.NextWord());
    Text += Line("bpp", Parser.NextWord());
    Text += Line("fullscreen", Choices.FullScreen ? "yes" : "no");
    Text += "FreeFly no 1590 3 -3000\r\n"
            "WireFrame no\r\n"
            "DebugMode no\r\n"
            "SoundEnabled yes\r\n"
            "PhysicsLog no \r\n"
            "DebugLog no   \r\n";
    return Text;
}

void Confirm(TComponent* Owner, const TChoices& Choices, void* Window) {
    // Owned by Owner, as every confirm action's parser is; it lives until Owner is destroyed.
    auto* Parser = new TQueryParserComp(Owner);
    Parser->SetTextToParse(Choices.ScreenMode.value_or("640 * 480 16"));
    Parser->Reset();
    WriteFileAtomically(SettingsFile, SettingsText(*Parser, Choices));
    DeleteVehicleFile();
    StartSimulator(Window);
}

void DeleteVehicleFile() {
    std::error_code Ignored;
    if (std::filesystem::is_regular_file(VehicleFile, Ignored)) {
        std::filesystem::remove(VehicleFile, Ignored);
    }
}

#ifdef _WIN32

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

void WriteFileAtomically(const std::filesystem::path& Path, const std::string& Content) {
    const std::string Target = Path.string();
    const std::string Temporary = Target + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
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

std::vector<std::string> ListRoutes(const std::filesystem::path& Folder) {
    std::vector<std::string> Names;
    WIN32_FIND_DATAA Found;
    const std::string Pattern = Folder.string() + "\\*.scn";
    HANDLE Search = FindFirstFileA(Pattern.c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE) return Names;
    do {
        const std::string Name = Found.cFileName;
        if (!HasControlCharacter(Name)) Names.push_back(Name);
    } while (FindNextFileA(Search, &Found));
    FindClose(Search);
    return Names;
}

#else

namespace {

[[noreturn]] void FailPosix(int Code, const std::string& Temporary) {
    ::unlink(Temporary.c_str());
    throw EInOutError(Code, MessageForErrno(Code));
}

bool WriteAll(int File, const std::string& Content) {
    std::size_t Done = 0;
    while (Done < Content.size()) {
        const ssize_t N = ::write(File, Content.data() + Done, Content.size() - Done);
        if (N < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Done += static_cast<std::size_t>(N);
    }
    return true;
}

} // namespace

void WriteFileAtomically(const std::filesystem::path& Path, const std::string& Content) {
    const std::string Target = Path.string();
    const std::string Temporary = Target + "." + std::to_string(::getpid()) + ".tmp";
    // A leftover of a launcher that died with this process id would make O_EXCL fail.
    ::unlink(Temporary.c_str());
    const int File = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (File < 0) FailPosix(errno, Temporary);
    // The replacement keeps the permissions the user gave the old file.
    struct stat Old {};
    if (::stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) {
        ::fchmod(File, Old.st_mode & 07777);
    }
    const bool Ok = WriteAll(File, Content) && ::fsync(File) == 0;
    const int WriteError = errno;
    const bool Closed = ::close(File) == 0;
    if (!Ok) FailPosix(WriteError, Temporary);
    if (!Closed) FailPosix(errno, Temporary);
    if (::rename(Temporary.c_str(), Target.c_str()) != 0) FailPosix(errno, Temporary);
}

void StartSimulator(void* /*Window*/) {
    const std::string Program = std::string("./") + SimulatorProgram;
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    // Its own session: the simulator outlives the launcher and ignores its terminal's signals.
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    char* Argv[] = {const_cast<char*>(SimulatorProgram), nullptr};
    pid_t Child = 0;
    const int Error = posix_spawn(&Child, Program.c_str(), nullptr, &Attributes, Argv, environ);
    posix_spawnattr_destroy(&Attributes);
    if (Error != 0) throw ESimulatorStart(CannotStart + std::string(std::strerror(Error)));
}

namespace {

bool EndsWithScnIgnoringCase(const std::string& Name) {
    static const char Suffix[] = ".scn";
    const std::size_t N = sizeof Suffix - 1;
    if (Name.size() < N) return false;
    for (std::size_t I = 0; I < N; ++I) {
        char C = Name[Name.size() - N + I];
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
        if (C != Suffix[I]) return false;
    }
    return true;
}

// UTF-8 to UTF-16 code units; a byte that does not decode stands for itself in the lone
// surrogate range, so every name still has a fixed place.
std::u16string Utf16Units(const std::string& Bytes) {
    std::u16string Units;
    std::size_t I = 0;
    while (I < Bytes.size()) {
        const auto B = static_cast<unsigned char>(Bytes[I]);
        int Length = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
        char32_t Code = Length == 1 ? B : Length == 2 ? B & 0x1F : Length == 3 ? B & 0x0F : B & 7;
        bool Valid = Length > 0 && I + static_cast<std::size_t>(Length) <= Bytes.size();
        for (int K = 1; Valid && K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Bytes[I + static_cast<std::size_t>(K)]);
            Valid = (Next >> 6) == 2;
            Code = (Code << 6) | (Next & 0x3F);
        }
        static const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        Valid =
            Valid && Code >= Least[Length] && Code <= 0x10FFFF && (Code < 0xD800 || Code > 0xDFFF);
        if (!Valid) {
            Units.push_back(static_cast<char16_t>(0xDC00 + B));
            ++I;
            continue;
        }
        if (Code >= 0x10000) {
            Code -= 0x10000;
            Units.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
            Units.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
        } else {
            Units.push_back(static_cast<char16_t>(Code));
        }
        I += static_cast<std::size_t>(Length);
    }
    return Units;
}

// Simple one-to-one upper-casing from a fixed locale, so the order never depends on the
// user's locale settings.
char16_t UpperUnit(char16_t Unit) {
    static const locale_t Fixed = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (Unit >= 0xD800 && Unit <= 0xDFFF) return Unit;
    if (Fixed == static_cast<locale_t>(0)) return Unit >= 'a' && Unit <= 'z' ? Unit - 32 : Unit;
    const wint_t Upper = towupper_l(static_cast<wint_t>(Unit), Fixed);
    return Upper <= 0xFFFF ? static_cast<char16_t>(Upper) : Unit;
}

} // namespace

bool NtfsLess(const std::string& A, const std::string& B) {
    const std::u16string UA = Utf16Units(A);
    const std::u16string UB = Utf16Units(B);
    const std::size_t N = std::min(UA.size(), UB.size());
    for (std::size_t I = 0; I < N; ++I) {
        const char16_t X = UpperUnit(UA[I]);
        const char16_t Y = UpperUnit(UB[I]);
        if (X != Y) return X < Y;
    }
    if (UA.size() != UB.size()) return UA.size() < UB.size();
    return A < B; // names equal but for case: a fixed order all the same
}

std::vector<std::string> ListRoutes(const std::filesystem::path& Folder) {
    std::vector<std::string> Names;
    std::error_code Error;
    for (std::filesystem::directory_iterator It(Folder, Error), End; !Error && It != End;
         It.increment(Error)) {
        std::string Name = It->path().filename().string();
        if (!EndsWithScnIgnoringCase(Name)) continue;
        if (HasControlCharacter(Name)) continue;
        Names.push_back(std::move(Name));
    }
    std::sort(Names.begin(), Names.end(), NtfsLess);
    return Names;
}

#endif

} // namespace Launch
