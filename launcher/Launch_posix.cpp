// The POSIX half of Launch: the settings file, the simulator start and the route list on
// Linux, where players run the Windows simulator under Wine.
#include "Launch.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace Launch {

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

namespace {

// The file a settings path stands for: a symbolic link is followed, so that the player's
// link (to a profile kept elsewhere, say) stays a link and its target is replaced.
std::string ResolvedTarget(const std::filesystem::path& Path) {
    std::error_code Error;
    if (!std::filesystem::is_symlink(Path, Error)) return Path.string();
    const std::filesystem::path Target = std::filesystem::canonical(Path, Error);
    if (Error) throw EInOutError(Error.value(), MessageForErrno(Error.value()));
    return Target.string();
}

// A file the player made read-only is not replaced, as Windows refuses to replace it. Root
// may write anything, so the permission bits are read as well as asked about.
int ReadOnlyError(const std::string& Target, const struct stat& Old) {
    if ((Old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::access(Target.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) return errno;
    return 0;
}

} // namespace

void WriteFileAtomically(const std::string& Path, const std::string& Content) {
    const std::string Target = ResolvedTarget(Path);
    struct stat Old {};
    const bool Exists = ::stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode);
    if (Exists) {
        if (const int Error = ReadOnlyError(Target, Old))
            throw EInOutError(Error, MessageForErrno(Error));
    }
    // Beside the file replaced, so that the rename stays within one file system.
    const std::string Temporary = Target + "." + std::to_string(::getpid()) + ".tmp";
    // A leftover of a launcher that died with this process id would make O_EXCL fail.
    ::unlink(Temporary.c_str());
    const int File = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (File < 0) FailPosix(errno, Temporary);
    // The replacement keeps the permissions the user gave the old file.
    if (Exists) ::fchmod(File, Old.st_mode & 07777);
    const bool Ok = WriteAll(File, Content) && ::fsync(File) == 0;
    const int WriteError = errno;
    const bool Closed = ::close(File) == 0;
    if (!Ok) FailPosix(WriteError, Temporary);
    if (!Closed) FailPosix(errno, Temporary);
    if (::rename(Temporary.c_str(), Target.c_str()) != 0) FailPosix(errno, Temporary);
}

namespace {

// A Windows program begins with the "MZ" of its DOS header.
bool IsWindowsProgram(const char* Path) {
    char Magic[2] = {};
    const int File = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (File < 0) return false;
    const bool Windows = ::read(File, Magic, 2) == 2 && Magic[0] == 'M' && Magic[1] == 'Z';
    ::close(File);
    return Windows;
}

} // namespace

void StartSimulator(void* /*Window*/) {
    // Players run the Windows simulator under Wine; a native stand-in starts as it is.
    const bool UnderWine = IsWindowsProgram(SimulatorProgram);
    const std::string Native = std::string("./") + SimulatorProgram;
    char Wine[] = "wine";
    char Simulator[] = "ks51.exe";
    char* NativeArgv[] = {Simulator, nullptr};
    char* WineArgv[] = {Wine, Simulator, nullptr};
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    // Its own session: the simulator outlives the launcher and ignores its terminal's signals.
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    pid_t Child = 0;
    const int Error =
        UnderWine ? posix_spawnp(&Child, Wine, nullptr, &Attributes, WineArgv, environ)
                  : posix_spawn(&Child, Native.c_str(), nullptr, &Attributes, NativeArgv, environ);
    posix_spawnattr_destroy(&Attributes);
    if (Error == 0) return;
    throw ESimulatorStart(CannotStart + (UnderWine && Error == ENOENT
                                             ? std::string(WineMissing)
                                             : std::string(std::strerror(Error))));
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

void DeleteVehicleFile() {
    std::error_code Ignored;
    if (std::filesystem::is_regular_file(VehicleFile, Ignored)) {
        std::filesystem::remove(VehicleFile, Ignored);
    }
}

std::vector<std::string> ListRoutes(const std::string& Folder) {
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

} // namespace Launch
