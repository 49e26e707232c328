// sqlsplit run as a user runs it: real files in a temporary folder, its exit status, and the
// exact bytes it writes to standard output and standard error.
#include "TempFolder.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the sqlsplit program as a child process and compares its exit status, standard output and
// standard error with exact expected text. Tests that need script files construct a TempFolder
// first, then write scripts under relative names that the child opens from the same current
// folder. A shared runner redirects the child's three standard streams, waits for it to end and
// returns what it left behind. The test of early output spawns the child itself, because it must
// talk to the child while it is still running. Three table-driven suites keep their scripts,
// arguments and expected messages in row arrays.
extern char** environ;

namespace {

// Left at its defaults, Status -1 with Signal 0, it means the child was not started; a child
// killed by a signal has Status -1 and a nonzero Signal.
struct Outcome {
    int Status = -1; // the exit status; -1 when a signal ended it
    int Signal = 0;
    std::string Out;
    std::string Err;
};

// Binary mode keeps CR, NUL and other bytes as written. A file that cannot be opened reads as an
// empty string, not as an error.
std::string ReadAll(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Runs sqlsplit in the current folder with the arguments; Input, if any, is its standard input
// (or the file InPath names). Its standard output goes to a file, or to OutFd when one is given.
Outcome Sqlsplit(std::vector<std::string> Args, const std::string& Input = "", int OutFd = -1,
                 const char* InPath = nullptr) {
    // Input is a regular file written in full before the child starts, so the parent never has to
    // feed a pipe while it waits. When InPath is given, Input is ignored.
    if (InPath == nullptr) WriteFile("stdin.bin", Input);
    // Created before every run for two reasons: the child's open below has no O_CREAT, and with
    // OutFd given Out must read back empty instead of showing an earlier run's output.
    WriteFile("stdout.bin", "");
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    // The child performs these actions in the order they are added, before sqlsplit starts. A
    // folder can be opened with O_RDONLY too, so with such an InPath the spawn succeeds and the
    // error comes only when sqlsplit reads.
    posix_spawn_file_actions_addopen(&Files, 0, InPath != nullptr ? InPath : "stdin.bin", O_RDONLY,
                                     0);
    if (OutFd >= 0)
        posix_spawn_file_actions_adddup2(&Files, OutFd, 1);
    else
        posix_spawn_file_actions_addopen(&Files, 1, "stdout.bin", O_WRONLY | O_TRUNC, 0);
    // O_TRUNC drops the messages of an earlier run in the same folder, so a test may call this
    // several times and compare Err each time.
    posix_spawn_file_actions_addopen(&Files, 2, "stderr.bin", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program's name must go in before the loop below takes pointers: an insertion moves the
    // strings, and the pointers in Argv would no longer fit them. Args is a copy, so the caller's
    // list stays as it was.
    Args.insert(Args.begin(), SQLSPLIT);
    std::vector<char*> Argv;
    for (std::string& A : Args)
        Argv.push_back(A.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    Argv.push_back(nullptr);
    pid_t Child = 0;
    Outcome R;
    // Passing environ hands the child this process's environment, so a setenv in a test reaches
    // sqlsplit. On failure the call returns an error number and R keeps its defaults.
    if (posix_spawn(&Child, SQLSPLIT, &Files, nullptr, Argv.data(), environ) == 0) {
        int Status = 0;
        // The output files are read only after the child has ended, when everything it wrote is in
        // them.
        waitpid(Child, &Status, 0);
        // An exit status exists only for a normal exit and a signal number only for a killed
        // child, so each is taken behind its own check.
        R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        R.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    }
    posix_spawn_file_actions_destroy(&Files);
    R.Out = ReadAll("stdout.bin");
    R.Err = ReadAll("stderr.bin");
    return R;
}

// The expected offsets follow from the line lengths, newlines included: 22 bytes for the \set
// line, 65 for CREATE FUNCTION (22 + 65 = 87), then 19 + 8 + 3 for COPY, its row and the end mark
// (87 + 30 = 117). The last statement has no semicolon and must still come out.
const std::string Script = "\\set ON_ERROR_STOP on\n"
                           "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql;\n"
                           "COPY t FROM stdin;\n"
                           "1\tA \"q\"\n"
                           "\\.\n"
                           "SELECT 'two\n"
                           "lines'";

TEST(Sqlsplit, WritesJsonLinesWithPlacesAndCopyData) {
    TempFolder Folder;
    WriteFile("a.sql", Script);
    const Outcome R = Sqlsplit({"--dialect", "postgresql", "--format", "json", "a.sql"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err, "");
    // The \set line gives no record, and the semicolon between the $$ marks does not split. The
    // COPY row goes to "data" with its newline, without the \\. line that ends it.
    EXPECT_EQ(R.Out, "{\"file\":\"a.sql\",\"line\":2,\"offset\":22,\"code_line\":2,\"code_offset\":"
                     "22,\"complete\":true,\"text\":\"CREATE FUNCTION f() "
                     "RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql\"}\n"
                     "{\"file\":\"a.sql\",\"line\":3,\"offset\":87,\"code_line\":3,\"code_offset\":"
                     "87,\"complete\":true,\"text\":\"COPY t FROM stdin\","
                     "\"data\":\"1\\tA \\\"q\\\"\\n\"}\n"
                     "{\"file\":\"a.sql\",\"line\":6,\"offset\":117,\"code_line\":6,\"code_"
                     "offset\":117,\"complete\":true,\"text\":\"SELECT 'two\\nlines'\"}\n");
}

// The issue a new user met: the component's own rules, once the default, have no strings and
// report comments.
TEST(Sqlsplit, DefaultIsPlainSql) {
    TempFolder Folder;
    const std::string Plain = "select 1;\nselect 'a;b';\n-- c\n";
    // The semicolon inside the quotes stays in the statement, and the comment after the last
    // statement produces no output of its own.
    EXPECT_EQ(Sqlsplit({}, Plain).Out,
              "-- (standard input):1\nselect 1\n-- (standard input):2\nselect 'a;b'\n");
    EXPECT_EQ(Sqlsplit({"--dialect", "generic"}, Plain).Out,
              "-- (standard input):1\nselect 1\n-- (standard input):2\nselect 'a\n"
              "-- (standard input):2\nb'\n");
}

TEST(Sqlsplit, WritesTextWithPlacesAndNulSeparatedStatements) {
    TempFolder Folder;
    WriteFile("b.sql", "select 1;\r\n\r\nselect 2 GO select 3");
    EXPECT_EQ(Sqlsplit({"--dialect", "generic", "b.sql"}).Out,
              "-- b.sql:1\nselect 1\n-- b.sql:3\nselect 2\n-- b.sql:3\nselect 3\n");
    // In tsql neither the semicolon nor a GO that shares its line ends a batch, so the file is one
    // statement. The closing NUL is added as a char, because inside a literal it would end the
    // string early.
    EXPECT_EQ(Sqlsplit({"--format=nul", "--dialect=tsql", "b.sql"}).Out,
              std::string("select 1;\r\n\r\nselect 2 GO select 3") + '\0');
}

// psql's -v and its own reading of the variables; the environment only when asked.
TEST(Sqlsplit, SendsPsqlsVariablesWhenAsked) {
    TempFolder Folder;
    setenv("SQLSPLIT_TEST_TABLE", "from_env", 1);
    // The first line holds psql's \\; which joins two statements into one query, so it must come
    // out as a single statement. The \getenv line then gives t a new source before its last use.
    WriteFile("v.sql", "SELECT :a, :'b' FROM :t \\; SELECT 2;\n\\getenv t SQLSPLIT_TEST_TABLE\n"
                       "SELECT :t;");
    // The value begins after the first equals sign, so b=x=y sets b to x=y. Both spellings, -v and
    // --set=, are covered.
    const std::vector<std::string> Args = {"--dialect",   "postgresql", "-v",    "a=1",
                                           "--set=b=x=y", "-v",         "t=tab", "v.sql"};
    // Without --sent the text stays as the script has it, although the variables were given.
    EXPECT_EQ(Sqlsplit(Args).Out,
              "-- v.sql:1\nSELECT :a, :'b' FROM :t \\; SELECT 2\n-- v.sql:3\nSELECT :t\n");
    std::vector<std::string> Sent = Args;
    Sent.insert(Sent.begin(), "--sent");
    // With --sent the variables are filled in, :'b' becomes a quoted string and \\; a plain
    // semicolon. In the last statement :t stays as written: the \getenv line was not carried out,
    // and the earlier value tab is not used after it either.
    EXPECT_EQ(Sqlsplit(Sent).Out,
              "-- v.sql:1\nSELECT 1, 'x=y' FROM tab ; SELECT 2\n-- v.sql:3\nSELECT :t\n");
    Sent.insert(Sent.begin(), "--getenv");
    // With --getenv the variable is read from the environment, so the last :t becomes from_env,
    // while the :t before the \getenv line is still tab.
    EXPECT_EQ(Sqlsplit(Sent).Out,
              "-- v.sql:1\nSELECT 1, 'x=y' FROM tab ; SELECT 2\n-- v.sql:3\nSELECT from_env\n");
}

TEST(Sqlsplit, ReadsStandardInputWithoutFilesOrForDash) {
    TempFolder Folder;
    WriteFile("c.sql", "x;");
    EXPECT_EQ(Sqlsplit({}, "a; b").Out, "-- (standard input):1\na\n-- (standard input):1\nb\n");
    // A dash takes its place among the files: its statements come after those of c.sql and carry
    // the standard input's name.
    EXPECT_EQ(Sqlsplit({"c.sql", "-"}, "y").Out, "-- c.sql:1\nx\n-- (standard input):1\ny\n");
}

TEST(Sqlsplit, NamesAFileItCannotReadAndSplitsTheOthers) {
    TempFolder Folder;
    WriteFile("good.sql", "select 1;");
    std::filesystem::create_directory("folder.sql");
    // The bad names stand on both sides of the good one, so neither failure may stop the run. The
    // messages keep the order of the arguments.
    const Outcome R = Sqlsplit({"missing.sql", "good.sql", "folder.sql"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err, "sqlsplit: missing.sql: No such file or directory\n"
                     "sqlsplit: folder.sql: Is a directory\n");
    EXPECT_EQ(R.Out, "-- good.sql:1\nselect 1\n");
}

TEST(Sqlsplit, StandardInputThatCannotBeReadIsNamedSo) {
    TempFolder Folder;
    std::filesystem::create_directory("folder");
    const Outcome R = Sqlsplit({}, "", -1, "folder");
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err, "sqlsplit: (standard input): Is a directory\n");
}

// A NUL inside a statement would split it in two for whoever reads the output back.
TEST(Sqlsplit, NulFormatRefusesAStatementHoldingNul) {
    TempFolder Folder;
    // A char array with its size is needed, since a std::string made from the bare literal would
    // stop at the first NUL. The size less 1 leaves out the literal's own terminator.
    const char WithNul[] = "select 1;\nselect 'a\0b';\nselect 3;";
    WriteFile("g.sql", std::string(WithNul, sizeof WithNul - 1));
    const Outcome R = Sqlsplit({"--format", "nul", "g.sql"});
    EXPECT_EQ(R.Status, 1);
    // 18 is 8 + 1 + 8 + 1: two statements, each with its NUL. The second statement is left out
    // whole, and the third is still written although the run ends with status 1.
    EXPECT_EQ(R.Out, std::string("select 1\0select 3\0", 18));
    EXPECT_EQ(R.Err, "sqlsplit: g.sql:2: the statement holds a NUL byte, which --format nul "
                     "cannot write\n");
    EXPECT_EQ(Sqlsplit({"--format", "json", "g.sql"}).Status, 0); // JSON can write it
}

TEST(Sqlsplit, EmptyFileGivesNothing) {
    TempFolder Folder;
    WriteFile("empty.sql", "");
    // No statements is not a failure: the status stays 0 and no header is written.
    const Outcome R = Sqlsplit({"empty.sql"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, "");
}

// Escapes at both ends and side by side, where the plain runs between them are empty.
TEST(Sqlsplit, JsonEscapesAtTheEdgesOfPlainRuns) {
    TempFolder Folder;
    // The double quotes enclose the rest, so the single quote opens no string and the backslash
    // does not protect the closing quote; "complete" is therefore true. The byte ff is not UTF-8
    // and comes out as the character U+00FF (c3 bf), while the four-byte character after it passes
    // unchanged.
    WriteFile("h.sql", "\"\\\t'\xff\xf0\x9f\x98\x80\\\"");
    EXPECT_EQ(Sqlsplit({"--format", "json", "h.sql"}).Out,
              "{\"file\":\"h.sql\",\"line\":1,\"offset\":0,\"code_line\":1,\"code_offset\":0,"
              "\"complete\":true,\"text\":\"\\\"\\\\\\t'\xc3\xbf"
              "\xf0\x9f\x98\x80\\\\\\\"\",\"text_base64\":\"IlwJJ//wn5iAXCI=\"}\n");
}

TEST(Sqlsplit, JsonStaysValidForControlCharactersAndBytesThatAreNoUtf8) {
    TempFolder Folder;
    WriteFile("d.sql", "select '\x01\x7f', 'za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87', '\xe9t\xe9'");
    EXPECT_EQ(Sqlsplit({"--format", "json", "d.sql"}).Out,
              "{\"file\":\"d.sql\",\"line\":1,\"offset\":0,\"code_line\":1,\"code_offset\":0,"
              "\"complete\":true,\"text\":\"select '\\u0001\\u007f', "
              "'za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87', '\xc3\xa9t\xc3\xa9'\",\"text_base64\":"
              "\"c2VsZWN0ICcBfycsICd6YcW8w7PFgsSHJywgJ+l06Sc=\"}\n");
}

// Text that is not UTF-8 comes with its exact bytes: two files that differ only there give
// the same "text" but not the same "text_base64" (each padding of base64 once); UTF-8 text
// has no companion.
TEST(Sqlsplit, JsonGivesTheBytesOfTextThatIsNotUtf8) {
    TempFolder Folder;
    // The first three statements are 1, 2 and 3 bytes long, which gives two, one and no padding
    // signs. The fourth is the same letter in proper UTF-8: its "text" equals the first one's, but
    // it has no "text_base64". The offsets 3, 7 and 12 add up lines of 3, 4 and 5 bytes.
    WriteFile("j.sql", "\xf1;\na\xf1;\nab\xf1;\n\xc3\xb1;");
    EXPECT_EQ(Sqlsplit({"--format", "json", "j.sql"}).Out,
              "{\"file\":\"j.sql\",\"line\":1,\"offset\":0,\"code_line\":1,\"code_offset\":0,"
              "\"complete\":true,\"text\":\"\xc3\xb1\","
              "\"text_base64\":\"8Q==\"}\n"
              "{\"file\":\"j.sql\",\"line\":2,\"offset\":3,\"code_line\":2,\"code_offset\":3,"
              "\"complete\":true,\"text\":\"a\xc3\xb1\","
              "\"text_base64\":\"YfE=\"}\n"
              "{\"file\":\"j.sql\",\"line\":3,\"offset\":7,\"code_line\":3,\"code_offset\":7,"
              "\"complete\":true,\"text\":\"ab\xc3\xb1\","
              "\"text_base64\":\"YWLx\"}\n"
              "{\"file\":\"j.sql\",\"line\":4,\"offset\":12,\"code_line\":4,\"code_offset\":12,"
              "\"complete\":true,\"text\":\"\xc3\xb1\"}\n");
}

// Name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores.
struct UsageRow {
    const char* Name;
    std::vector<std::string> Args;
    std::string FirstLine;
};

// googletest finds this by the argument's type, so it must stay in the same namespace as the row.
// Without it a failure would show the row as raw bytes.
void PrintTo(const UsageRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// Messages say --set even when -v was typed. In --set==1 the name is empty and the value is 1,
// which is refused. The a.sql in MissingValue is not created, so the row also shows that options
// are checked before files are opened.
const UsageRow UsageRows[] = {
    {"UnknownOption", {"--dialekt", "mysql"}, "sqlsplit: unknown option: --dialekt"},
    {"UnknownDialect", {"--dialect", "db2"}, "sqlsplit: unknown dialect: db2"},
    {"UnknownFormat", {"--format=csv"}, "sqlsplit: unknown format: csv"},
    {"MissingValue", {"a.sql", "--format"}, "sqlsplit: missing value after --format"},
    {"SetWithoutValue", {"-v", "name"}, "sqlsplit: --set needs NAME=VALUE: name"},
    {"SetWithoutName", {"--set==1"}, "sqlsplit: --set needs NAME=VALUE: =1"},
    {"SetANamePsqlRefuses", {"--set", "a b=1"}, "sqlsplit: --set: invalid variable name: a b=1"},
    {"CommandsInNulFormat",
     {"--commands", "--format", "nul"},
     "sqlsplit: --commands cannot be told apart from statements in --format nul"},
};

class SqlsplitUsage : public testing::TestWithParam<UsageRow> {};

TEST_P(SqlsplitUsage, PrintsTheProblemAndTheUsage) {
    TempFolder Folder;
    const Outcome R = Sqlsplit(GetParam().Args);
    // Status 2 sets a wrong command line apart from status 1, which stands for input or output
    // that failed.
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    // Only the first line is compared exactly; the check below needs just the start of the usage
    // text, so its wording can grow without touching the rows.
    EXPECT_EQ(R.Err.substr(0, R.Err.find('\n')), GetParam().FirstLine);
    EXPECT_NE(R.Err.find("usage: sqlsplit [--dialect"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, SqlsplitUsage, testing::ValuesIn(UsageRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// psql's options in another dialect change nothing, and say so once; the split goes on.
TEST(Sqlsplit, PsqlOptionsInAnotherDialectWarnOnce) {
    TempFolder Folder;
    WriteFile("a.sql", "SELECT 1;");
    const Outcome R =
        Sqlsplit({"--dialect", "mysql", "--set", "a=1", "-v", "b=2", "--sent", "a.sql"});
    // Three ignored options give one warning, and a warning leaves the status at 0.
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, "-- a.sql:1\nSELECT 1\n");
    EXPECT_EQ(R.Err, "sqlsplit: warning: --set, --sent and --getenv apply to the postgresql "
                     "dialect only; ignored\n");
    // The short name pg counts as the postgresql dialect, so --set is accepted there in silence.
    EXPECT_EQ(Sqlsplit({"--dialect", "pg", "--set", "a=1", "a.sql"}).Err, "");
}

// The client's commands that run, in order with the statements; a dialect with none says so.
TEST(Sqlsplit, WritesTheClientsCommandsWhenAsked) {
    TempFolder Folder;
    WriteFile("c.sql", ".mode csv\nSELECT 1;\n");
    EXPECT_EQ(Sqlsplit({"--dialect", "sqlite", "--commands", "c.sql"}).Out,
              "-- c.sql:1 command\n.mode csv\n-- c.sql:2\nSELECT 1\n");
    // With --commands each record has a "kind", which the JSON records of the other tests lack.
    // The statement's offset is 10, the length of the .mode line with its newline.
    EXPECT_EQ(Sqlsplit({"--dialect", "sqlite", "--commands", "--format", "json", "c.sql"}).Out,
              "{\"kind\":\"command\",\"file\":\"c.sql\",\"line\":1,\"offset\":0,\"text\":"
              "\".mode csv\"}\n{\"kind\":\"statement\",\"file\":\"c.sql\",\"line\":2,"
              "\"offset\":10,\"code_line\":2,\"code_offset\":10,\"complete\":true,\"text\":"
              "\"SELECT 1\"}\n");
    // Without a dialect there are two separate warnings, one for the option and one for the .mode
    // mark found in the script; neither changes the status.
    const Outcome Plain = Sqlsplit({"--commands", "c.sql"});
    EXPECT_EQ(Plain.Status, 0);
    EXPECT_EQ(Plain.Err, "sqlsplit: warning: --commands: the standard dialect has no client "
                         "commands\nsqlsplit: c.sql:1: warning: .mode is the sqlite dialect's; "
                         "plain SQL splits it otherwise (--dialect sqlite, or auto)\n");
}

// A full disk: the failure is named and the status says so, however small the output.
TEST(Sqlsplit, FullDiskFailsWithAMessage) {
    TempFolder Folder;
    WriteFile("e.sql", "select 1;");
    // On Linux this device opens normally, but each write to it fails with "No space left on
    // device".
    const int Full = open("/dev/full", O_WRONLY);
    // Must stop the test on failure: a negative descriptor would make the runner fall back to its
    // own output file, where writing succeeds.
    ASSERT_GE(Full, 0);
    // The file is given twice, yet the failure must be reported only once.
    const Outcome R = Sqlsplit({"e.sql", "e.sql"}, "", Full);
    close(Full);
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err, "sqlsplit: standard output: No space left on device\n");
}

// sqlsplit FILE | head -1: the reader goes away. Even when the parent ignores SIGPIPE (and so
// the child would inherit that), sqlsplit ends by the signal, writing nothing to standard error.
TEST(Sqlsplit, ClosedPipeEndsItQuietly) {
    TempFolder Folder;
    std::string Big;
    for (int I = 0; I < 20000; ++I)
        Big += "select " + std::to_string(I) + ";\n";
    WriteFile("f.sql", Big);
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // The read end must be closed before the child starts, as the child would inherit it. With a
    // reader left, writes would fill the pipe and block, and the wait for the child would not end.
    close(Pipe[0]);
    // An ignored signal stays ignored across exec, so the child really starts with SIGPIPE ignored
    // and has to restore the default action itself to end by it.
    const auto Before = signal(SIGPIPE, SIG_IGN);
    const Outcome R = Sqlsplit({"f.sql"}, "", Pipe[1]);
    // Put back before the checks, so later tests run with the earlier setting.
    signal(SIGPIPE, Before);
    close(Pipe[1]);
    EXPECT_EQ(R.Signal, SIGPIPE);
    EXPECT_EQ(R.Err, "");
}

TEST(Sqlsplit, VersionGoesToStandardOutput) {
    TempFolder Folder;
    const Outcome R = Sqlsplit({"--version"});
    EXPECT_EQ(R.Status, 0);
    // The version macro has to be a string literal, since it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(R.Out, "sqlsplit " KS51_VERSION "\n");
}

TEST(Sqlsplit, HelpGoesToStandardOutput) {
    TempFolder Folder;
    const Outcome R = Sqlsplit({"--help"});
    EXPECT_EQ(R.Status, 0);
    // 26 is the length of the compared beginning. Help that was asked for goes to standard output
    // with status 0, unlike the usage shown after a wrong option.
    EXPECT_EQ(R.Out.substr(0, 26), "usage: sqlsplit [--dialect");
    EXPECT_EQ(R.Err, "");
}

} // namespace

namespace {

// Where the code starts when comments come first: the text header says so, JSON always.
TEST(Sqlsplit, TellsWhereTheCodeStarts) {
    TempFolder Folder;
    // The second statement's text begins at its comment, offset 10, just after the semicolon and a
    // space. Its code begins at 27: 17 bytes of the first line plus 10 of the second, newlines
    // included.
    const std::string Commented = "select 1; -- one\n/* two */\nselect 2;\n";
    EXPECT_EQ(Sqlsplit({}, Commented).Out, "-- (standard input):1\nselect 1\n"
                                           "-- (standard input):1 (code at line 3)\n"
                                           "-- one\n/* two */\nselect 2\n");
    EXPECT_EQ(Sqlsplit({"--format", "json"}, Commented).Out,
              "{\"file\":\"(standard input)\",\"line\":1,\"offset\":0,\"code_line\":1,"
              "\"code_offset\":0,\"complete\":true,\"text\":\"select 1\"}\n"
              "{\"file\":\"(standard input)\",\"line\":1,\"offset\":10,\"code_line\":3,"
              "\"code_offset\":27,\"complete\":true,\"text\":\"-- one\\n/* two */\\nselect 2\"}\n");
}

// Line is a string because it is joined straight into the expected message.
struct OpenEndRow {
    const char* Name;
    const char* Dialect;
    std::string Script;
    std::string Line; // where what is left open begins
};

void PrintTo(const OpenEndRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// Each script holds exactly two statements, the first one complete; the NUL counts in the test
// rely on that. In Unit, END; does not close the block, because an oracle unit lasts until a line
// with a slash.
const OpenEndRow OpenEndRows[] = {
    {"String", "standard", "select 1;\nselect 'abc;\nselect 2;\n", "2"},
    {"Comment", "standard", "select 1;\n\n/* rest\nselect 2;\n", "3"},
    {"DollarBody", "postgresql", "select 1;\nselect $f$ x;\n", "2"},
    {"Unit", "oracle", "select 1 from dual;\nBEGIN\n  NULL;\nEND;\n", "2"},
};

class SqlsplitOpenEnd : public testing::TestWithParam<OpenEndRow> {};

// A script that ends inside something left open: a warning naming the line, the statement
// still written; with --strict an error, exit status 3, the statement not written.
TEST_P(SqlsplitOpenEnd, WarnsOrFailsWithStrict) {
    const OpenEndRow& Row = GetParam();
    TempFolder Folder;
    WriteFile("o.sql", Row.Script);
    const std::string Said = "o.sql:" + Row.Line +
                             ": the script ends inside what begins here (a string, comment, "
                             "quoted body or unit left open)\n";
    const Outcome Lax = Sqlsplit({"--dialect", Row.Dialect, "--format", "nul", "o.sql"});
    EXPECT_EQ(Lax.Status, 0);
    EXPECT_EQ(Lax.Err, "sqlsplit: o.sql:" + Row.Line + ": warning: the script ends inside " +
                           "what begins here (a string, comment, quoted body or unit left open)\n");
    // In nul format each statement ends with one NUL, so counting them counts statements: two
    // here, the open one included.
    EXPECT_EQ(std::count(Lax.Out.begin(), Lax.Out.end(), '\0'), 2);
    const Outcome Strict =
        Sqlsplit({"--strict", "--dialect", Row.Dialect, "--format", "nul", "o.sql"});
    EXPECT_EQ(Strict.Status, 3);
    EXPECT_EQ(Strict.Err, "sqlsplit: " + Said);
    // Strict mode holds back only the open statement; the complete one before it is still written.
    EXPECT_EQ(std::count(Strict.Out.begin(), Strict.Out.end(), '\0'), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, SqlsplitOpenEnd, testing::ValuesIn(OpenEndRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Standard input that is a pipe still open: the statements whose end has come are written
// before the rest arrives (were it read whole first, the read below would never return).
TEST(Sqlsplit, WritesStatementsBeforeItsInputEnds) {
    // The shared runner cannot serve here, since it supplies all input beforehand and returns only
    // when the child has ended.
    int In[2];
    int Out[2];
    ASSERT_EQ(pipe(In), 0);
    ASSERT_EQ(pipe(Out), 0);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    posix_spawn_file_actions_adddup2(&Files, In[0], 0);
    posix_spawn_file_actions_adddup2(&Files, Out[1], 1);
    // If the child kept the write end of its own input, that input would not end even after the
    // parent closes its copy.
    posix_spawn_file_actions_addclose(&Files, In[1]);
    posix_spawn_file_actions_addclose(&Files, Out[0]);
    // argv takes pointers to char that is not const, so the name is copied into an array.
    char Name[] = SQLSPLIT;
    char* Argv[] = {Name, nullptr};
    pid_t Child = 0;
    const int Spawned = posix_spawn(&Child, SQLSPLIT, &Files, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Files);
    ASSERT_EQ(Spawned, 0);
    close(In[0]);
    // While the parent held this write end, the reads that drain the output below would wait on
    // after the child had gone.
    close(Out[1]);
    std::string Lines;
    for (int I = 0; I < 100; ++I)
        Lines += "select " + std::to_string(I) + ";\n";
    // The input is 1090 bytes, 10 lines of 10 and 90 of 11, which fits in a Linux pipe, so one
    // write takes it all without waiting for the child.
    ASSERT_EQ(write(In[1], Lines.data(), Lines.size()), static_cast<ssize_t>(Lines.size()));
    std::string Got;
    char Buffer[256];
    // The output may arrive in pieces of any size, so the search runs over all that was gathered.
    // It stops at 90 instead of 99, leaving room for the last statements to be held until more
    // input comes.
    while (Got.find("select 90\n") == std::string::npos) {
        const ssize_t N = read(Out[0], Buffer, sizeof Buffer);
        // A result of 0 would mean the child closed its output too early; stopping here prevents
        // an endless loop.
        ASSERT_GT(N, 0);
        Got.append(Buffer, static_cast<std::size_t>(N));
    }
    EXPECT_EQ(Got.rfind("-- (standard input):1\nselect 0\n", 0), 0u);
    // Only now does the child see the end of its input and can finish.
    close(In[1]);
    // Reads the remaining output until the child closes its end, so the child is neither blocked
    // on a full pipe nor ended by SIGPIPE.
    while (read(Out[0], Buffer, sizeof Buffer) > 0) {
    }
    close(Out[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

struct GuessRow {
    const char* Name;
    std::vector<std::string> Args;
    std::string Script;
    std::string Out;
    std::string Err;
};

void PrintTo(const GuessRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// The first two rows share a script: the default splits at the semicolon between the $$ marks and
// warns, while auto takes postgresql and keeps it whole. In the last row the dialect is named, so
// GO is plain text inside the statement and no warning comes.
const GuessRow GuessRows[] = {
    {"DefaultWarnsOfAClientsMark",
     {"g.sql"},
     "select 1;\nselect $$a;b$$;\n",
     "-- g.sql:1\nselect 1\n-- g.sql:2\nselect $$a\n-- g.sql:2\nb$$\n",
     "sqlsplit: g.sql:2: warning: $$ is the postgresql dialect's; plain SQL splits it otherwise "
     "(--dialect postgresql, or auto)\n"},
    {"AutoTakesTheDialectOfTheMark",
     {"--dialect", "auto", "g.sql"},
     "select 1;\nselect $$a;b$$;\n",
     "-- g.sql:1\nselect 1\n-- g.sql:2\nselect $$a;b$$\n",
     ""},
    {"AutoWithoutMarksIsPlainSql",
     {"--dialect", "auto", "g.sql"},
     "select 1;\n",
     "-- g.sql:1\nselect 1\n",
     ""},
    {"AGivenDialectIsNotSecondGuessed",
     {"--dialect", "standard", "g.sql"},
     "select 1\nGO\n",
     "-- g.sql:1\nselect 1\nGO\n",
     ""},
};

class SqlsplitGuess : public testing::TestWithParam<GuessRow> {};

TEST_P(SqlsplitGuess, SaysOrTakesTheDialectAScriptShows) {
    const GuessRow& Row = GetParam();
    TempFolder Folder;
    // The script is saved as g.sql for every row, so each row's Args must name that file.
    WriteFile("g.sql", Row.Script);
    const Outcome R = Sqlsplit(Row.Args);
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, Row.Out);
    EXPECT_EQ(R.Err, Row.Err);
}

INSTANTIATE_TEST_SUITE_P(Rows, SqlsplitGuess, testing::ValuesIn(GuessRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
