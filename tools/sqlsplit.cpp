// sqlsplit: splits SQL scripts into their statements as the database's own client would, and
// writes them one after another: as text, separated by NUL bytes, or as JSON lines.
//
//   sqlsplit [--dialect D] [--format F] [FILE...]      (standard input when no FILE, or "-")
//
// Each file is read as a stream: a statement is written once it is complete, and what is held
// is the statement under way, whatever the file's size.
//
// Exit status: 0 all split, 1 a file could not be read (the other files are still split) or
// the output not written (nothing more is split), 2 a wrong command line, 3 with --strict, a
// script ended inside a string, comment, quoted body or unit (its last statement is not
// written; the other files are still split). A reader that stops
// reading (sqlsplit FILE | head -1) ends it quietly, by the default action of SIGPIPE.
#include "sqlscriptsplit/QueryParserComp.h"
#include "sqlscriptsplit/Split.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

const char* const Usage =
    "usage: sqlsplit [--dialect standard|sqlite|postgresql|mysql|tsql|oracle|generic|auto]\n"
    "                [--format text|nul|json] [--commands] [--set NAME=VALUE]... [--sent]\n"
    "                [--getenv] [--strict] [FILE...]\n"
    "       sqlsplit --version\n"
    "Splits SQL scripts into statements as the database's own client does and writes them:\n"
    "  text  each statement after a line \"-- FILE:LINE\" (and \" (code at line N)\" where\n"
    "        comments come before its code)\n"
    "  nul   each statement followed by a NUL byte\n"
    "  json  one line per statement: {\"file\",\"line\",\"offset\",\"code_line\",\n"
    "        \"code_offset\",\"complete\",\"text\"} (\"open_line\" and \"open_offset\" where it\n"
    "        is not complete, \"data\" for the rows of a PostgreSQL COPY ... FROM STDIN;\n"
    "        NAME_base64 beside a member whose bytes are not UTF-8)\n"
    "Standard input is read when no FILE is given, or for \"-\". The default dialect,\n"
    "standard, is plain SQL: '...' strings, \"...\" names, -- and /* */ comments, ';' ends a\n"
    "statement; generic is the parser component's own rules. Other names, in any case:\n"
    "postgres, pg, psql (postgresql); mariadb (mysql); sqlserver, mssql (tsql); sqlite3.\n"
    "auto picks each file's dialect from the first mark of a client in its first 64 KiB\n"
    "($$ or COPY ... FROM STDIN, \\ or . commands, DELIMITER, GO or / lines); without\n"
    "--dialect, such a mark gets a warning, as plain SQL splits the script otherwise.\n"
    "--commands writes the client's own commands that run as well (\\set, DELIMITER, .mode,\n"
    ":r, ...), in order: text \"-- FILE:LINE command\", json \"kind\":\"command\" (and\n"
    "\"kind\":\"statement\" for the statements); not with --format nul.\n"
    "postgresql: --set (or -v) gives psql's variables a starting value; --sent writes each\n"
    "statement as psql sends it (variables put in); --getenv lets \\getenv read the\n"
    "environment.\n"
    "A script that ends inside a string, comment, quoted body or unit gets a warning naming\n"
    "the line where that began; --strict makes it an error (exit status 3). See sqlsplit(1).\n";

enum class TFormat { Text, Nul, Json };

struct TOptions {
    TSQLDialect Dialect = sdStandard;
    TFormat Format = TFormat::Text;
    TClientVariables Variables;
    bool Sent = false;
    bool Environment = false;
    bool Commands = false;
    bool Strict = false;
    bool DialectGiven = false;
    bool Guess = false; // --dialect auto
};

// The output could not be written (a full disk, say): nothing more is worth splitting.
struct TWriteFailed {
    int Cause;
};

void Write(std::string_view Bytes) {
    if (std::fwrite(Bytes.data(), 1, Bytes.size(), stdout) != Bytes.size())
        throw TWriteFailed{errno != 0 ? errno : EIO};
}

void Flush() {
    errno = 0;
    if (std::fflush(stdout) != 0) throw TWriteFailed{errno != 0 ? errno : EIO};
}

// JSON strings are UTF-8; a byte that is not part of a valid UTF-8 sequence is written as the
// code point of the same value (as if the text were Latin-1), so the line stays valid JSON.
// Whether there was such a byte: then the string alone does not give the bytes back. Runs of
// bytes that need nothing are written straight from the text: a statement of many megabytes
// is never copied whole.
bool WriteJsonString(std::string_view Text) {
    bool Lossy = false;
    Write("\"");
    std::size_t Plain = 0; // the start of the run not yet written
    auto Escape = [&](std::size_t I, std::string_view With) {
        Write(Text.substr(Plain, I - Plain));
        Write(With);
    };
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const auto C = static_cast<unsigned char>(Text[I]);
        if (C >= 0x20 && C < 0x7f && C != '"' && C != '\\') continue;
        char Buffer[8];
        if (C == '"' || C == '\\') {
            Buffer[0] = '\\';
            Buffer[1] = static_cast<char>(C);
            Escape(I, std::string_view(Buffer, 2));
        } else if (C == '\n' || C == '\r' || C == '\t') {
            Escape(I, C == '\n' ? "\\n" : C == '\r' ? "\\r" : "\\t");
        } else if (C < 0x80) {
            std::snprintf(Buffer, sizeof Buffer, "\\u%04x", C);
            Escape(I, Buffer);
        } else {
            // Length of a valid sequence starting here, or 0.
            std::size_t N = C >= 0xc2 && C <= 0xdf   ? 2
                            : C >= 0xe0 && C <= 0xef ? 3
                            : C >= 0xf0 && C <= 0xf4 ? 4
                                                     : 0;
            for (std::size_t K = 1; K < N; ++K) {
                const auto D = I + K < Text.size() ? static_cast<unsigned char>(Text[I + K]) : 0;
                const bool Fits = (D & 0xc0) == 0x80 &&
                                  !(K == 1 && ((C == 0xe0 && D < 0xa0) || (C == 0xed && D > 0x9f) ||
                                               (C == 0xf0 && D < 0x90) || (C == 0xf4 && D > 0x8f)));
                if (!Fits) N = 0;
            }
            if (N > 0) { // valid: part of the run
                I += N - 1;
                continue;
            }
            Buffer[0] = static_cast<char>(0xc0 | (C >> 6));
            Buffer[1] = static_cast<char>(0x80 | (C & 0x3f));
            Escape(I, std::string_view(Buffer, 2));
            Lossy = true;
        }
        Plain = I + 1;
    }
    Write(Text.substr(Plain));
    Write("\"");
    return Lossy;
}

// The bytes in base64 (RFC 4648, padded), a piece at a time.
void WriteBase64(std::string_view Bytes) {
    static constexpr char Digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char Piece[4096];
    std::size_t Used = 0;
    for (std::size_t I = 0; I < Bytes.size(); I += 3) {
        const std::size_t N = std::min<std::size_t>(3, Bytes.size() - I);
        std::uint32_t Group = 0;
        for (std::size_t K = 0; K < 3; ++K)
            Group = Group << 8 | (K < N ? static_cast<unsigned char>(Bytes[I + K]) : 0u);
        for (std::size_t K = 0; K < 4; ++K)
            Piece[Used++] = K <= N ? Digits[(Group >> (18 - 6 * K)) & 0x3f] : '=';
        if (Used == sizeof Piece) {
            Write(std::string_view(Piece, Used));
            Used = 0;
        }
    }
    Write(std::string_view(Piece, Used));
}

// A member of a JSON object: ,"Name":"Value", and where Value is not UTF-8, its bytes as well
// in ,"Name_base64":"...".
void WriteJsonMember(std::string_view Name, std::string_view Value, bool First = false) {
    Write(First ? "{\"" : ",\"");
    Write(Name);
    Write("\":");
    if (!WriteJsonString(Value)) return;
    Write(",\"");
    Write(Name);
    Write("_base64\":\"");
    WriteBase64(Value);
    Write("\"");
}

// How a file is named in messages and output.
std::string Shown(const std::string& Name) {
    return Name == "-" ? "(standard input)" : Name;
}

// The header line of a statement in the text format: where its text starts, and where its
// code does when comments come first.
std::string Header(const std::string& File, const sqlscriptsplit::Statement& S) {
    std::string Line = "-- " + File + ":" + std::to_string(S.Line);
    if (S.IsCommand) return Line + " command\n";
    if (S.CodeLine != S.Line) Line += " (code at line " + std::to_string(S.CodeLine) + ")";
    return Line + "\n";
}

void WriteJson(const std::string& File, const sqlscriptsplit::Statement& S,
               const std::string_view Text, const TOptions& Options) {
    if (Options.Commands) Write(S.IsCommand ? "{\"kind\":\"command\"" : "{\"kind\":\"statement\"");
    WriteJsonMember("file", File, !Options.Commands);
    Write(",\"line\":" + std::to_string(S.Line) + ",\"offset\":" + std::to_string(S.Offset));
    if (!S.IsCommand)
        Write(",\"code_line\":" + std::to_string(S.CodeLine) +
              ",\"code_offset\":" + std::to_string(S.CodeOffset) +
              (S.Complete ? ",\"complete\":true"
                          : ",\"complete\":false,\"open_line\":" + std::to_string(S.OpenLine) +
                                ",\"open_offset\":" + std::to_string(S.OpenOffset)));
    WriteJsonMember("text", Text);
    if (!S.Data.empty()) WriteJsonMember("data", S.Data);
    Write("}\n");
}

// How a file's splitting ended.
enum class TResult { Split, Failed, Open };

// Splits one file (standard input for "-") as it is read, writing each statement once it is
// complete; on failure names the file and the cause.
TResult SplitFile(const std::string& Name, const TOptions& Options) {
    const std::string File = Shown(Name);
    const int Descriptor = Name == "-" ? 0 : ::open(Name.c_str(), O_RDONLY);
    if (Descriptor < 0) {
        std::fprintf(stderr, "sqlsplit: %s: %s\n", File.c_str(), std::strerror(errno));
        return TResult::Failed;
    }
    struct Closing {
        int Descriptor;
        ~Closing() {
            if (Descriptor > 0) ::close(Descriptor);
        }
    } Guard{Descriptor};
    // The script's first part, from which its dialect is guessed, or told where the default
    // plainly does not fit it.
    auto ReadFile = sqlscriptsplit::ReadFrom(Descriptor, File);
    std::string Head;
    try {
        constexpr std::size_t HeadSize = 1 << 16;
        Head.resize(HeadSize);
        std::size_t Got = 0;
        // (auto waits for the whole of it; the default's warning takes what the first read
        // gives, so that a statement is written as soon as it came.)
        for (std::size_t N = 1; N > 0 && Got < HeadSize && (Options.Guess || Got == 0); Got += N)
            N = ReadFile(Head.data() + Got, HeadSize - Got);
        Head.resize(Got);
    } catch (const sqlscriptsplit::ReadError& Failure) {
        std::fprintf(stderr, "sqlsplit: %s\n", Failure.what());
        return TResult::Failed;
    }
    const sqlscriptsplit::DialectGuess Guess = sqlscriptsplit::GuessDialect(Head);
    sqlscriptsplit::Options Split;
    Split.Dialect = Options.Guess ? Guess.Dialect : Options.Dialect;
    if (!Options.DialectGiven && Guess.Dialect != sdStandard) {
        const char* Dialect = TQueryParserComp::DialectName(Guess.Dialect);
        std::fprintf(stderr,
                     "sqlsplit: %s:%llu: warning: %s is the %s dialect's; plain SQL splits it "
                     "otherwise (--dialect %s, or auto)\n",
                     File.c_str(), static_cast<unsigned long long>(Guess.Line),
                     Guess.Marker.c_str(), Dialect, Dialect);
    }
    Split.Variables = Options.Variables;
    Split.SentText = Options.Sent;
    Split.Environment = Options.Environment;
    Split.Commands = Options.Commands;
    TResult Result = TResult::Split;
    try {
        // What was written goes out before each read, which may wait: a statement reaches
        // the reader as soon as the script's text after it has come. (The head first.)
        std::size_t HeadGiven = 0;
        sqlscriptsplit::StatementReader Reader(
            [&](char* Buffer, std::size_t Size) {
                if (HeadGiven < Head.size()) {
                    const std::size_t N = std::min(Size, Head.size() - HeadGiven);
                    std::memcpy(Buffer, Head.data() + HeadGiven, N);
                    HeadGiven += N;
                    return N;
                }
                Flush();
                return ReadFile(Buffer, Size);
            },
            Split, File);
        for (const sqlscriptsplit::Statement& S : Reader) {
            if (!S.Complete) {
                std::fprintf(stderr,
                             "sqlsplit: %s:%llu: %sthe script ends inside what begins here "
                             "(a string, comment, quoted body or unit left open)\n",
                             File.c_str(), static_cast<unsigned long long>(S.OpenLine),
                             Options.Strict ? "" : "warning: ");
                if (Options.Strict) return TResult::Open;
            }
            const std::string_view Text = Options.Sent && !S.IsCommand ? S.Sent : S.Text;
            switch (Options.Format) {
            case TFormat::Text:
                Write(Header(File, S));
                Write(Text);
                Write("\n");
                break;
            case TFormat::Nul:
                // A NUL inside would split it in two for the reader: it is refused instead.
                if (Text.find('\0') != std::string_view::npos) {
                    std::fprintf(stderr,
                                 "sqlsplit: %s:%llu: the statement holds a NUL byte, which "
                                 "--format nul cannot write\n",
                                 File.c_str(), static_cast<unsigned long long>(S.Line));
                    Result = TResult::Failed;
                    break;
                }
                Write(Text);
                Write(std::string_view("\0", 1));
                break;
            case TFormat::Json: WriteJson(File, S, Text, Options); break;
            }
        }
    } catch (const sqlscriptsplit::ReadError& Failure) {
        std::fprintf(stderr, "sqlsplit: %s\n", Failure.what());
        return TResult::Failed;
    }
    return Result;
}

// Whether the component takes Name for one of psql's variables.
bool ValidVariableName(const std::string& Name) {
    try {
        TQueryParserComp Probe(nullptr);
        Probe.SetStartingVariables({{Name, ""}});
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The component's own rules and plain SQL's have no client to run commands.
bool HasClientCommands(TSQLDialect Dialect) {
    return Dialect != sdGeneric && Dialect != sdStandard;
}

int WrongUsage(const char* Problem, const char* What) {
    std::fprintf(stderr, "sqlsplit: %s%s\n%s", Problem, What, Usage);
    return 2;
}

} // namespace

int main(int Argc, char** Argv) {
    // A parent that ignores SIGPIPE passes that on; a closed pipe should still end us quietly.
    std::signal(SIGPIPE, SIG_DFL);
    TOptions Options;
    std::vector<std::string> Files;
    bool OptionsEnd = false;
    for (int I = 1; I < Argc; ++I) {
        const std::string Arg = Argv[I];
        if (OptionsEnd || Arg == "-" || Arg.empty() || Arg[0] != '-') {
            Files.push_back(Arg);
            continue;
        }
        if (Arg == "--") {
            OptionsEnd = true;
            continue;
        }
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (Arg == "--version") {
            std::fputs("sqlsplit " SQLSCRIPTSPLIT_VERSION "\n", stdout);
            return 0;
        }
        if (Arg == "--sent" || Arg == "--getenv" || Arg == "--commands" || Arg == "--strict") {
            (Arg == "--sent"       ? Options.Sent
             : Arg == "--getenv"   ? Options.Environment
             : Arg == "--commands" ? Options.Commands
                                   : Options.Strict) = true;
            continue;
        }
        // --dialect X, --dialect=X and the same for --format.
        std::string Name = Arg;
        std::string Value;
        const std::size_t Equals = Arg.find('=');
        if (Equals != std::string::npos) {
            Name = Arg.substr(0, Equals);
            Value = Arg.substr(Equals + 1);
        } else if (Arg == "--dialect" || Arg == "--format" || Arg == "--set" || Arg == "-v") {
            if (I + 1 >= Argc) return WrongUsage("missing value after ", Arg.c_str());
            Value = Argv[++I];
        }
        if (Name == "--set" || Name == "-v") {
            const std::size_t NameEnd = Value.find('=');
            if (NameEnd == 0 || NameEnd == std::string::npos)
                return WrongUsage("--set needs NAME=VALUE: ", Value.c_str());
            // (psql refuses the name too.)
            if (!ValidVariableName(Value.substr(0, NameEnd)))
                return WrongUsage("--set: invalid variable name: ", Value.c_str());
            Options.Variables.insert_or_assign(Value.substr(0, NameEnd), Value.substr(NameEnd + 1));
        } else if (Name == "--dialect") {
            Options.DialectGiven = true;
            Options.Guess = Value == "auto";
            if (!Options.Guess && !TQueryParserComp::DialectNamed(Value, Options.Dialect))
                return WrongUsage("unknown dialect: ", Value.c_str());
        } else if (Name == "--format") {
            if (Value == "text")
                Options.Format = TFormat::Text;
            else if (Value == "nul")
                Options.Format = TFormat::Nul;
            else if (Value == "json")
                Options.Format = TFormat::Json;
            else
                return WrongUsage("unknown format: ", Value.c_str());
        } else {
            return WrongUsage("unknown option: ", Arg.c_str());
        }
    }
    if (Files.empty()) Files.push_back("-");
    if (Options.Commands && Options.Format == TFormat::Nul)
        return WrongUsage("--commands cannot be told apart from statements in ", "--format nul");
    // (auto's dialect is each file's: these are for a dialect given.)
    if (Options.Commands && !Options.Guess && !HasClientCommands(Options.Dialect))
        std::fprintf(stderr,
                     "sqlsplit: warning: --commands: the %s dialect has no client "
                     "commands\n",
                     TQueryParserComp::DialectName(Options.Dialect));
    // Options of psql's client in another dialect change nothing: said once, not refused.
    if (Options.Dialect != sdPostgreSQL && !Options.Guess &&
        (!Options.Variables.empty() || Options.Sent || Options.Environment))
        std::fputs("sqlsplit: warning: --set, --sent and --getenv apply to the postgresql "
                   "dialect only; ignored\n",
                   stderr);

    bool Failed = false;
    bool Open = false;
    try {
        for (const std::string& Name : Files) {
            // A file that fails is named with the cause, and the others are still split.
            try {
                const TResult Result = SplitFile(Name, Options);
                Failed = Failed || Result == TResult::Failed;
                Open = Open || Result == TResult::Open;
            } catch (const std::bad_alloc&) {
                std::fprintf(stderr, "sqlsplit: %s: out of memory\n", Shown(Name).c_str());
                Failed = true;
            } catch (const std::exception& Failure) {
                std::fprintf(stderr, "sqlsplit: %s: %s\n", Shown(Name).c_str(), Failure.what());
                Failed = true;
            }
        }
        Flush();
    } catch (const TWriteFailed& Failure) {
        std::fprintf(stderr, "sqlsplit: standard output: %s\n", std::strerror(Failure.Cause));
        return 1;
    }
    return Failed ? 1 : Open ? 3 : 0;
}
