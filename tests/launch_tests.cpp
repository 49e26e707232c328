#include "Launch.h"
#include "TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <sys/stat.h>
#endif

namespace {

using Launch::TChoices;

std::string DefaultSettings() {
    return SettingsFor("scene.scn", "KS51-424", "640", "480", "16", true);
}

struct SettingsRow {
    const char* Name;
    TChoices Choices;
    std::string Expected;
};

void PrintTo(const SettingsRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const SettingsRow SettingsRows[] = {
    {"NothingSelected", {}, DefaultSettings()},
    {"LargestModeFullScreen",
     {"1024 * 768 32 bpp", "scene.scn", std::nullopt, true},
     SettingsFor("scene.scn", "KS51-424", "1024", "768", "32", true)},
    {"Window",
     {"800 * 600 16 bpp", "trasa.scn", "ET22-1095", false},
     SettingsFor("trasa.scn", "ET22-1095", "800", "600", "16", false)},
    {"VehicleTrailingBlankTrimmed",
     {std::nullopt, std::nullopt, "EN57-1095 ", true},
     SettingsFor("scene.scn", "EN57-1095", "640", "480", "16", true)},
    {"RouteBytesKeptExactly",
     {std::nullopt,
      "\xb3\xf3\xbf"
      "ko.scn",
      std::nullopt, true},
     SettingsFor("\xb3\xf3\xbf"
                 "ko.scn",
                 "KS51-424", "640", "480", "16", true)},
    {"MissingWordsGiveEmptyValues",
     {"640", std::nullopt, std::nullopt, true},
     SettingsFor("scene.scn", "KS51-424", "640", "", "", true)},
};

class SettingsTable : public ::testing::TestWithParam<SettingsRow> {};

TEST_P(SettingsTable, ConfirmWritesExactBytes) {
    TempFolder Folder;
    WriteStandInSimulator();
    TComponent Owner(nullptr);
    Launch::Confirm(&Owner, GetParam().Choices, nullptr);
    EXPECT_EQ(ReadFile("ks51.ini"), GetParam().Expected);
    EXPECT_EQ(Owner.ComponentCount(), 1); // the action's parser, owned by the window
    ASSERT_TRUE(WaitForFile("started.marker"));
    EXPECT_EQ(ReadFile("started.marker"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsTable, ::testing::ValuesIn(SettingsRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Confirm, ReplacesExistingFileWhole) {
    TempFolder Folder;
    WriteStandInSimulator();
    WriteFile("ks51.ini", std::string(5000, 'x'));
#ifndef _WIN32
    ::chmod("ks51.ini", 0640);
#endif
    TComponent Owner(nullptr);
    Launch::Confirm(&Owner, {}, nullptr);
    EXPECT_EQ(ReadFile("ks51.ini"), DefaultSettings());
#ifndef _WIN32 // the permissions the user gave the old file stay
    struct stat After {};
    ASSERT_EQ(::stat("ks51.ini", &After), 0);
    EXPECT_EQ(After.st_mode & 0777, 0640U);
#endif
    EXPECT_TRUE(WaitForFile("started.marker"));
}

TEST(Confirm, DeletesVehicleFile) {
    TempFolder Folder;
    WriteStandInSimulator();
    WriteFile(Launch::VehicleFile, "old vehicle");
    TComponent Owner(nullptr);
    Launch::Confirm(&Owner, {}, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Launch::VehicleFile));
    EXPECT_TRUE(std::filesystem::is_directory("dynamic/pkp/ks51"));
    EXPECT_TRUE(WaitForFile("started.marker"));
}

TEST(Confirm, KeepsFolderNamedLikeVehicleFile) {
    TempFolder Folder;
    WriteStandInSimulator();
    std::filesystem::create_directories(Launch::VehicleFile);
    TComponent Owner(nullptr);
    Launch::Confirm(&Owner, {}, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(Launch::VehicleFile));
    EXPECT_TRUE(WaitForFile("started.marker"));
}

// What a settings file that must not be replaced looks like, and what is reported for it.
struct KeptRow {
    const char* Name;
    void (*Make)();
    std::string Message;
    int Code;
};

void PrintTo(const KeptRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& Folder) {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

const KeptRow KeptRows[] = {
    // A folder cannot be replaced by a file, even by root.
    {"Folder",
     [] {
         std::filesystem::create_directory("ks51.ini");
         WriteFile("ks51.ini/keep", "kept");
     },
#ifdef _WIN32
     "File access denied", ERROR_ACCESS_DENIED},
#else
     "File access denied", EISDIR},
#endif
    // The player protected it; Windows refuses to replace a read-only file, and so do we.
    {"ReadOnlyFile",
     [] {
         WriteFile("ks51.ini", "kept");
#ifdef _WIN32
         SetFileAttributesA("ks51.ini", FILE_ATTRIBUTE_READONLY);
#else
         ::chmod("ks51.ini", 0444);
#endif
     },
#ifdef _WIN32
     "File access denied", ERROR_ACCESS_DENIED},
#else
     "File access denied", EACCES},
    {"DanglingLink", [] { std::filesystem::create_symlink("profiles/missing.ini", "ks51.ini"); },
     "File not found", ENOENT},
#endif
};

// What stands at ks51.ini: a folder's file, a link's target, or a file's bytes.
std::string SettingsState() {
    if (std::filesystem::is_directory("ks51.ini")) return "folder: " + ReadFile("ks51.ini/keep");
    if (std::filesystem::is_symlink("ks51.ini"))
        return "link: " + std::filesystem::read_symlink("ks51.ini").string();
    return ReadFile("ks51.ini");
}

class KeptSettingsTable : public ::testing::TestWithParam<KeptRow> {};

TEST_P(KeptSettingsTable, IsReportedAndNothingChanges) {
    TempFolder Folder;
    WriteStandInSimulator();
    GetParam().Make();
    const std::string Before = SettingsState();
    WriteFile(Launch::VehicleFile, "old vehicle");
    const std::vector<std::string> Entries = FolderEntries(".");
    TComponent Owner(nullptr);
    try {
        Launch::Confirm(&Owner, {}, nullptr);
        FAIL() << "nothing raised";
    } catch (const Launch::EInOutError& E) {
        EXPECT_EQ(std::string(E.what()), GetParam().Message);
        EXPECT_EQ(E.ErrorCode(), GetParam().Code);
    }
    EXPECT_EQ(SettingsState(), Before);
    EXPECT_EQ(ReadFile(Launch::VehicleFile), "old vehicle");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists("started.marker"));
    EXPECT_EQ(FolderEntries("."), Entries); // no temporary file left behind
#ifdef _WIN32
    SetFileAttributesA("ks51.ini", FILE_ATTRIBUTE_NORMAL); // so the folder can be removed
#endif
}

INSTANTIATE_TEST_SUITE_P(Rows, KeptSettingsTable, ::testing::ValuesIn(KeptRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

#ifndef _WIN32
// A settings file kept elsewhere through a link stays linked: the file it points to is
// replaced, in its own folder.
TEST(Confirm, WritesThroughSymbolicLink) {
    TempFolder Folder;
    WriteStandInSimulator();
    WriteFile("profiles/ks51.ini", "old");
    std::filesystem::create_symlink("profiles/ks51.ini", "ks51.ini");
    TComponent Owner(nullptr);
    Launch::Confirm(&Owner, {}, nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink("ks51.ini"));
    EXPECT_EQ(ReadFile("profiles/ks51.ini"), DefaultSettings());
    EXPECT_EQ(FolderEntries("profiles"), std::vector<std::string>{"ks51.ini"});
    ASSERT_TRUE(WaitForFile("started.marker"));
    EXPECT_EQ(ReadFile("started.marker"), DefaultSettings());
}
#endif

struct StartRow {
    const char* Name;
    std::string Simulator; // empty: none in the folder
    int Mode;              // its permissions, outside Windows
    std::string Message;
};

void PrintTo(const StartRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const StartRow StartFailures[] = {
#ifdef _WIN32
    {"Missing", "", 0, "Cannot start ks51.exe: The file was not found"},
#else
    {"Missing", "", 0, "Cannot start ks51.exe: No such file or directory"},
    {"NotExecutable", "#!/bin/sh\n", 0644, "Cannot start ks51.exe: Permission denied"},
    // A Windows simulator on Linux is started through Wine, which an empty PATH cannot find.
    {"WindowsProgramWithoutWine", "MZ\x90", 0755, "Cannot start ks51.exe: Wine is not installed"},
#endif
};

class StartFailureTable : public ::testing::TestWithParam<StartRow> {};

TEST_P(StartFailureTable, IsReportedAfterSettingsAreWritten) {
    TempFolder Folder;
    if (!GetParam().Simulator.empty()) {
        WriteFile("ks51.exe", GetParam().Simulator);
#ifndef _WIN32
        ::chmod("ks51.exe", static_cast<mode_t>(GetParam().Mode));
#endif
    }
#ifndef _WIN32
    const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", Folder.Path().c_str(), 1);
#endif
    TComponent Owner(nullptr);
    try {
        Launch::Confirm(&Owner, {}, nullptr);
        FAIL() << "nothing raised";
    } catch (const Launch::ESimulatorStart& E) {
        EXPECT_EQ(std::string(E.what()), GetParam().Message);
    }
#ifndef _WIN32
    ::setenv("PATH", Path.c_str(), 1);
#endif
    EXPECT_EQ(ReadFile("ks51.ini"), DefaultSettings());
}

#ifndef _WIN32
// Players run the Windows simulator under Wine: the launcher starts it as "wine ks51.exe".
TEST(Confirm, StartsWindowsSimulatorUnderWine) {
    if (!std::filesystem::exists(KS51_WINDOWS_STANDIN))
        GTEST_SKIP() << "no Windows stand-in; make windows builds it";
    TempFolder Folder;
    std::filesystem::copy_file(KS51_WINDOWS_STANDIN, "ks51.exe");
    TComponent Owner(nullptr);
    Launch::Confirm(&Owner, {"800 * 600 32 bpp", std::nullopt, std::nullopt, false}, nullptr);
    const std::string Expected = SettingsFor("scene.scn", "KS51-424", "800", "600", "32", false);
    EXPECT_EQ(ReadFile("ks51.ini"), Expected);
    ASSERT_TRUE(WaitForFile("started.marker"));
    EXPECT_EQ(ReadFile("started.marker"), Expected);
}
#endif

INSTANTIATE_TEST_SUITE_P(Rows, StartFailureTable, ::testing::ValuesIn(StartFailures),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct MessageRow {
    const char* Name;
    int Code;
    std::string Message;
};

void PrintTo(const MessageRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const MessageRow ErrnoRows[] = {
    {"ENOENT", ENOENT, "File not found"},
    {"ENOTDIR", ENOTDIR, "File not found"},
    {"ENAMETOOLONG", ENAMETOOLONG, "Invalid filename"},
    {"EINVAL", EINVAL, "Invalid filename"},
    {"EMFILE", EMFILE, "Too many open files"},
    {"ENFILE", ENFILE, "Too many open files"},
    {"EACCES", EACCES, "File access denied"},
    {"EPERM", EPERM, "File access denied"},
    {"EROFS", EROFS, "File access denied"},
    {"EISDIR", EISDIR, "File access denied"},
    {"ENOSPC", ENOSPC, "Disk full"},
#ifdef EDQUOT
    {"EDQUOT", EDQUOT, "Disk full"},
#endif
    {"EIO", EIO, "I/O error " + std::to_string(EIO)},
};

class ErrnoTable : public ::testing::TestWithParam<MessageRow> {};

TEST_P(ErrnoTable, NamesTheCause) {
    EXPECT_EQ(Launch::MessageForErrno(GetParam().Code), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrnoTable, ::testing::ValuesIn(ErrnoRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

const MessageRow WindowsRows[] = {
    {"FileNotFound", 2, "File not found"},
    {"PathNotFound", 3, "File not found"},
    {"InvalidName", 123, "Invalid filename"},
    {"TooManyOpenFiles", 4, "Too many open files"},
    {"AccessDenied", 5, "File access denied"},
    {"SharingViolation", 32, "File access denied"},
    {"DiskFull", 112, "Disk full"},
    {"HandleDiskFull", 39, "Disk full"},
    {"Other", 1392, "I/O error 1392"},
};

class WindowsErrorTable : public ::testing::TestWithParam<MessageRow> {};

TEST_P(WindowsErrorTable, NamesTheCause) {
    EXPECT_EQ(Launch::MessageForWindowsError(static_cast<unsigned long>(GetParam().Code)),
              GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsErrorTable, ::testing::ValuesIn(WindowsRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct BoxTextRow {
    const char* Name;
    std::string Message;
    std::string Shown;
};

void PrintTo(const BoxTextRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const BoxTextRow BoxTextRows[] = {
    {"LetterGetsFullStop", "File access denied", "File access denied."},
    {"DigitGetsFullStop", "I/O error 17", "I/O error 17."},
    {"FullStopKept", "Done.", "Done."},
    {"ExclamationSortsBeforeFullStop", "Stop!", "Stop!"},
    {"CommaSortsBeforeFullStop", "a,", "a,"},
    {"SlashSortsAfterFullStop", "a/", "a/."},
    {"HighByteSortsAfterFullStop", "\xc5\x82", "\xc5\x82."},
    {"Empty", "", ""},
};

class MessageBoxTextTable : public ::testing::TestWithParam<BoxTextRow> {};

TEST_P(MessageBoxTextTable, AppendsFullStopAfterDot) {
    EXPECT_EQ(Launch::MessageBoxText(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageBoxTextTable, ::testing::ValuesIn(BoxTextRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

#ifdef _WIN32
// Windows keeps the file system's own order, which the test cannot know under Wine; what is
// listed, folders included, is what counts. Names with line breaks cannot be made here.
TEST(ListRoutes, MatchingEntriesFoldersToo) {
    TempFolder Folder;
    for (const char* Name : {"b.scn", "A.scn", "c.SCN", "notes.txt", "x.scn.bak", ".scn"})
        WriteFile(std::filesystem::path("scenery") / Name, "");
    std::filesystem::create_directory("scenery/x.scn");
    std::vector<std::string> Listed = Launch::ListRoutes("scenery");
    std::sort(Listed.begin(), Listed.end());
    EXPECT_EQ(Listed, (std::vector<std::string>{".scn", "A.scn", "b.scn", "c.SCN", "x.scn"}));
}
#else
TEST(ListRoutes, MatchingEntriesInNtfsOrder) {
    TempFolder Folder;
    for (const char* Name :
         {"b.scn", "A.scn", "c.SCN", "notes.txt", "x.scn.bak", ".scn", "bad\nname.scn",
          "\xc5\x81\xc3\xb3"
          "d\xc5\xba.scn",
          "\xff.scn"}) {
        WriteFile(std::filesystem::path("scenery") / Name, "");
    }
    std::filesystem::create_directory("scenery/x.scn");
    EXPECT_EQ(Launch::ListRoutes("scenery"),
              (std::vector<std::string>{".scn", "A.scn", "b.scn", "c.SCN", "x.scn",
                                        "\xc5\x81\xc3\xb3"
                                        "d\xc5\xba.scn",
                                        "\xff.scn"}));
}

#endif

TEST(ListRoutes, NoSceneryFolder) {
    TempFolder Folder;
    EXPECT_TRUE(Launch::ListRoutes("scenery").empty());
}

#ifndef _WIN32
struct OrderRow {
    const char* Name;
    std::string Less;
    std::string More;
};

void PrintTo(const OrderRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const OrderRow OrderRows[] = {
    {"CaseIgnored", "apple.scn", "Banana.scn"},
    {"UnderscoreAfterLetters", "Zeta.scn", "_x.scn"}, // upper-cased "Z" (90) < "_" (95)
    {"DigitsBeforeLetters", "9.scn", "a.scn"},
    {"PolishLetterAfterAscii", "z.scn", "\xc5\xbc.scn"},
    {"PolishCaseIgnored",
     "\xc5\x82"
     "a.scn",
     "\xc5\x81"
     "b.scn"},
    {"PrefixFirst", "ab.scn", "ab1.scn"},
};

class NtfsOrderTable : public ::testing::TestWithParam<OrderRow> {};

TEST_P(NtfsOrderTable, SortsAsNtfsLists) {
    EXPECT_TRUE(Launch::NtfsLess(GetParam().Less, GetParam().More));
    EXPECT_FALSE(Launch::NtfsLess(GetParam().More, GetParam().Less));
}

INSTANTIATE_TEST_SUITE_P(Rows, NtfsOrderTable, ::testing::ValuesIn(OrderRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });
#endif

} // namespace
