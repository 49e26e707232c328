// Throughput of statement splitting and word reading with TQueryParserComp, beside two
// yardsticks measured on the same buffers in the same run: a memchr scan for ";" (what the
// memory allows) and a shell-style splitter over sqlite3_complete(). After the usual table it
// prints our throughput as a ratio to both, and the per-byte cost at 16 MB against 1 MB.
#include "ScriptShapes.h"
#include "sqlscriptsplit/QueryParserComp.h"
#include "sqlscriptsplit/Split.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Inputs, sizes and methods are crossed into benchmarks whose names are the only link between
// measuring and reporting. Register gives each benchmark a name built by a helper; the reporter
// stores bytes per second under that name, and the summary builds the same names again to look the
// rates up. The measuring functions take their text from one cache, filled before their timed
// loops start. In main the memory settings and the SIGPIPE setting come first, then registration,
// the run, and the summary, which has nothing to print until the run has filled the rates.
constexpr std::size_t MB = 1024 * 1024;

// Name is both the cache key in Input and the first part of the benchmark's name, so two shapes
// must not share one.
struct Shape {
    const char* Name;
    std::string (*Make)(std::size_t);
    std::size_t PeerLimit; // largest size the sqlite splitter is run at (it is quadratic on B2)
};

const Shape Shapes[] = {
    {"A", Shapes::Realistic, 16 * MB},
    {"B", Shapes::LongLiteral, 16 * MB},
    {"B2", Shapes::LongLiteralLines, 1 * MB},
    {"C", Shapes::SelectLines, 16 * MB},
};

// The per-byte table divides the rate at 1 MB by the rate at 16 MB, so both sizes have to stay in
// this list.
const std::size_t Sizes[] = {1 * MB, 4 * MB, 16 * MB};

// Every benchmark's input, made once per family, name and size.
const std::string& Cached(const std::string& Key, std::size_t Size,
                          const std::function<std::string(std::size_t)>& Make) {
    // References into a std::map survive later insertions, so a text handed out earlier stays
    // valid while other benchmarks add theirs. Nothing is dropped before the program ends, so
    // memory use grows with the number of different inputs run.
    static std::map<std::pair<std::string, std::size_t>, std::string> Cache;
    auto& Text = Cache[{Key, Size}];
    // An empty string stands for "not made yet", so a Make that returned an empty text would be
    // called again at the next request.
    if (Text.empty()) Text = Make(Size);
    return Text;
}

const std::string& Input(const Shape& S, std::size_t Size) {
    return Cached(S.Name, Size, S.Make);
}

// Each iteration hands the parser a fresh copy, moved in; the copy is not timed.
template <typename Scan>
void RunParser(benchmark::State& State, const std::string& Text, Scan Body,
               TSQLDialect Dialect = sdGeneric) {
    // Declared outside the loop so that the counter below can report the count of the last
    // iteration.
    std::size_t Statements = 0;
    std::unique_ptr<TQueryParserComp> Parser;
    for (auto _ : State) {
        State.PauseTiming();
        // The assignment also destroys the previous iteration's parser, here where the clock is
        // stopped. A parser local to the loop body would be destroyed at the end of the iteration,
        // inside the measured time.
        Parser = std::make_unique<TQueryParserComp>(nullptr); // the last one goes untimed
        // These are the same generic rules that ApiOptions(false) sets up; the api/split column
        // compares the two, so a change to one needs the same change in the other.
        if (Dialect == sdGeneric)
            Parser->SetStringDelimiters("'");
        else
            Parser->SetDialect(Dialect);
        std::string Copy = Text;
        State.ResumeTiming();
        // Body reads the text to its end and returns its count. Both bodies take an rvalue and
        // move it on into the parser, so that no second copy of up to 16 MB is made in the
        // measured time on this side.
        Statements = Body(*Parser, std::move(Copy));
        benchmark::DoNotOptimize(Statements);
    }
    State.counters["items"] = static_cast<double>(Statements);
    // This call is what makes the library report the bytes_per_second counter, from which
    // SummaryReporter takes its rates. The total covers all iterations: 10 passes over a 1 MB text
    // count as 10 MB.
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

// Sent: each statement's text as psql sends it is asked for too.
template <bool Sent = false> std::size_t Split(TQueryParserComp& Parser, std::string&& Text) {
    std::size_t Count = 0;
    Parser.SetIsEOFStmtDelimiter(true);
    // The handler holds a reference to the local Count while the parser outlives this function in
    // RunParser, so the parser must not be driven any further after Split returns.
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string&) {
        // The choice is made at compile time, so the plain variant carries no test for it. The
        // other variant counts a statement only if its sent text is not empty, which also puts the
        // result to use.
        if constexpr (Sent)
            Count += !Parser.SentStatement().empty();
        else
            ++Count;
    });
    Parser.SetTextToParse(std::move(Text));
    // The tokens themselves are dropped; the count comes from the handler alone.
    while (!Parser.EndOfText())
        Parser.NextToken();
    return Count;
}

// Empty words are not counted, but they do not end the loop either: only EndOfText does.
std::size_t Words(TQueryParserComp& Parser, std::string&& Text) {
    std::size_t Count = 0;
    Parser.SetTextToParse(std::move(Text));
    while (!Parser.EndOfText())
        Count += !Parser.NextWord().empty();
    return Count;
}

// The statement API on the same rules as the component's rows (generic, ' strings), and on
// its default, plain SQL.
sqlscriptsplit::Options ApiOptions(bool Standard) {
    // Standard changes the dialect alone; the ' delimiter is set in the Generic part in both
    // cases.
    sqlscriptsplit::Options Options;
    Options.Dialect = Standard ? sdStandard : sdGeneric;
    Options.Generic.StringDelimiters = "'";
    return Options;
}

void Api(benchmark::State& State, const std::string& Text, bool Standard) {
    const sqlscriptsplit::Options Options = ApiOptions(Standard);
    std::size_t Count = 0;
    for (auto _ : State) {
        // The text is only read here, so no fresh copy and no pause are needed as in RunParser.
        // The returned vector is a temporary that dies at the end of this statement, so freeing
        // the statements is part of the measured time.
        Count = sqlscriptsplit::Split(Text, Options).size();
        benchmark::DoNotOptimize(Count);
    }
    State.counters["items"] = static_cast<double>(Count);
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

// What Split's result alone costs, whatever finds the statements: its vector, built as Split
// builds it, of as many statements as Split gives for the text (the floor under Split).
void Result(benchmark::State& State, const std::string& Text) {
    // Found once before the loop, so the splitting itself stays out of the time.
    const std::size_t Count = sqlscriptsplit::Split(Text, ApiOptions(false)).size();
    for (auto _ : State) {
        std::vector<sqlscriptsplit::Statement> Statements;
        sqlscriptsplit::Statement S;
        for (std::size_t I = 0; I < Count; ++I) {
            S.Offset = S.CodeOffset = I;
            S.Line = S.CodeLine = I + 1;
            // The vector grows without a reserve, so moving the elements at each growth is part of
            // the cost; reserving Count first would set the floor too low.
            Statements.push_back(std::move(S));
        }
        benchmark::DoNotOptimize(Statements.data());
    }
    State.counters["items"] = static_cast<double>(Count);
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

// Text through a pipe that a thread fills, as a dump arrives: Read takes the pipe's reading
// end, and the writer stops early if Read leaves it unread.
template <typename ReadAll>
void ThroughPipe(benchmark::State& State, const std::string& Text, ReadAll Read) {
    // Pipe[0] is the reading end and Pipe[1] the writing end. Read runs on the calling thread
    // while the writer fills the pipe, which is needed because a pipe holds far less than these
    // texts: writing it all first would block for good.
    int Pipe[2];
    if (pipe(Pipe) != 0) return State.SkipWithError("no pipe");
    std::thread Writer([&] {
        for (std::size_t At = 0; At < Text.size();) {
            // write may take less than it was offered, so At moves on by what it took. With
            // SIGPIPE ignored, a closed reading end shows up as -1 and ends the loop.
            const ssize_t N = write(Pipe[1], Text.data() + At, Text.size() - At);
            if (N <= 0) break;
            At += static_cast<std::size_t>(N);
        }
        // Closing the writing end gives the reader its end of file; without it, Read would wait
        // for more bytes for ever. It is reached after an error as well.
        close(Pipe[1]);
    });
    Read(Pipe[0]);
    // This has to come before the join. If Read stopped early, the writer may be blocked on a full
    // pipe, and closing the reading end makes its write fail so that the thread can finish;
    // joining first would deadlock.
    close(Pipe[0]);
    Writer.join();
}

// StatementReader over the pipe.
void Reader(benchmark::State& State, const std::string& Text) {
    const sqlscriptsplit::Options Options = ApiOptions(false);
    std::size_t Count = 0;
    for (auto _ : State) {
        ThroughPipe(State, Text, [&](int From) {
            // Reset for each pass, so the counter gives the statements of one pass and not of all
            // iterations together.
            Count = 0;
            sqlscriptsplit::Statement S;
            // Living inside the callback, the reader is destroyed before ThroughPipe closes the
            // descriptor it reads from.
            sqlscriptsplit::StatementReader Statements(From, Options);
            while (Statements.Next(S))
                ++Count;
        });
        benchmark::DoNotOptimize(Count);
    }
    State.counters["items"] = static_cast<double>(Count);
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

// The pipe alone: its bytes read in the reader's pieces and dropped (what any reader of the
// pipe pays before it looks at a byte).
void PipeAlone(benchmark::State& State, const std::string& Text) {
    // Pieces of 65536 bytes, in a buffer allocated once before the timing starts.
    std::vector<char> Piece(1 << 16);
    std::size_t Got = 0;
    for (auto _ : State) {
        ThroughPipe(State, Text, [&](int From) {
            Got = 0;
            // A read may return fewer bytes than the piece holds, so the sizes are summed. 0 is
            // the end of the file and a negative value an error; both end the loop, and the check
            // after the timing tells them apart by the total.
            for (ssize_t N; (N = read(From, Piece.data(), Piece.size())) > 0;)
                Got += static_cast<std::size_t>(N);
        });
        benchmark::DoNotOptimize(Got);
    }
    if (Got != Text.size()) State.SkipWithError("the pipe lost bytes");
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

void Memchr(benchmark::State& State, const std::string& Text) {
    std::size_t Count = 0;
    for (auto _ : State) {
        Count = 0;
        const char* P = Text.data();
        const char* End = P + Text.size();
        // For "a;b;" the hits are at 1 and 3; P then equals End, the length is 0 and memchr
        // returns null, which leaves Count at 2. Semicolons inside literals count too, so the
        // items here can exceed those of a real splitter.
        while ((
            P = static_cast<const char*>(std::memchr(P, ';', static_cast<std::size_t>(End - P))))) {
            ++Count;
            ++P;
        }
        benchmark::DoNotOptimize(Count);
    }
    State.counters["items"] = static_cast<double>(Count);
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

// The way an interactive SQL shell splits its input: append each line; after a line that
// holds ";", or a line that is just GO, ask sqlite3_complete() whether the buffer is a whole
// statement, and emit it when it is.
void SqliteShell(benchmark::State& State, const std::string& Text) {
    std::size_t Count = 0;
    for (auto _ : State) {
        Count = 0;
        std::string Buffer;
        std::size_t Pos = 0;
        while (Pos < Text.size()) {
            // Line keeps its line break, and a last line without one ends at the text's end.
            // "a\nb" gives End 2 and the line "a\n", then End 3 and the line "b".
            std::size_t End = Text.find('\n', Pos);
            End = End == std::string::npos ? Text.size() : End + 1;
            const std::string_view Line(Text.data() + Pos, End - Pos);
            Pos = End;
            std::string_view Bare = Line;
            // Only line break characters are removed, so GO with "\r\n" after it is recognised
            // while GO with a space beside it is treated as ordinary text.
            while (!Bare.empty() && (Bare.back() == '\n' || Bare.back() == '\r'))
                Bare.remove_suffix(1);
            bool Test = false;
            if (Bare == "GO" || Bare == "go") {
                // The semicolon replaces the GO line, whose own text never reaches the buffer;
                // sqlite3_complete knows no GO and needs a semicolon to see an end.
                Buffer += ";";
                Test = true;
            } else {
                Buffer.append(Line);
                Test = Line.find(';') != std::string_view::npos;
            }
            // sqlite3_complete scans the buffer from its start at each call, so a long literal
            // with a semicolon on many of its lines is scanned again and again; hence the smaller
            // PeerLimit of B2. A line such as "a; b;" is emitted as one piece, and an unfinished
            // rest at the end of the text is not counted.
            if (Test && sqlite3_complete(Buffer.c_str())) {
                ++Count;
                Buffer.clear();
            }
        }
        benchmark::DoNotOptimize(Count);
    }
    State.counters["items"] = static_cast<double>(Count);
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}

// Register and PrintSummary both call this, which keeps their names equal: shape B2 at 4 MB with
// "split" gives "B2/4MB/split". The size is a whole division, so sizes below 1 MB would all read
// 0MB.
std::string Name(const Shape& S, std::size_t Size, const char* Method) {
    return std::string(S.Name) + "/" + std::to_string(Size / MB) + "MB/" + Method;
}

// Each dialect on a script of its own shape, beside the generic rules on the same bytes.
struct DialectShape {
    const char* Name;
    TSQLDialect Dialect;
};

// Every dialect but the generic rules, which each row is set beside.
const std::vector<DialectShape> DialectShapes = [] {
    std::vector<DialectShape> Rows;
    // The loop takes the dialects to be numbered from 0 without gaps, so a new one gets its rows
    // here without further change.
    for (int D = 0; D < TQueryParserComp::DialectCount(); ++D)
        if (D != sdGeneric)
            Rows.push_back({TQueryParserComp::DialectName(static_cast<TSQLDialect>(D)),
                            static_cast<TSQLDialect>(D)});
    return Rows;
}();

// The summary prints its growth figure on the 16 MB row and looks up the 1 MB row for it, so both
// sizes are needed.
const std::size_t DialectSizes[] = {1 * MB, 16 * MB};

const std::string& DialectInput(TSQLDialect Dialect, std::size_t Size) {
    // The "D/" prefix keeps these texts apart from those that Input caches under a bare shape
    // name. The dialect row and the generic row of a size get the same cached text.
    return Cached(std::string("D/") + TQueryParserComp::DialectName(Dialect), Size,
                  [Dialect](std::size_t N) { return Shapes::DialectScript(Dialect, N); });
}

std::string DialectName(const DialectShape& D, std::size_t Size, const char* Rules) {
    return std::string("D/") + D.Name + "/" + std::to_string(Size / MB) + "MB/" + Rules;
}

// psql scripts whose cost was once more than linear, and generated ones of the same kind,
// each at two sizes four times apart: the summary flags a time that grows more than 5 times.
struct HostileShape {
    std::string Name;
    std::function<std::string(std::size_t)> Make;
    bool Sent;
};

const std::vector<HostileShape>& HostileShapes() {
    // Built once at the first call and never changed afterwards: the registered benchmarks keep
    // pointers to its elements, which any growth of the vector could leave dangling.
    static const std::vector<HostileShape> List = [] {
        std::vector<HostileShape> L;
        for (const Shapes::NamedShape& S : Shapes::PsqlShapes) {
            L.push_back({S.Name, S.Make, false});
            L.push_back({std::string(S.Name) + "-sent", S.Make, true});
        }
        L.push_back({"select-lines", Shapes::SelectLines, false});
        L.push_back({"select-lines-sent", Shapes::SelectLines, true});
        // Even seeds (2, 4, 6, 8) also ask for the sent text and odd ones do not. The seed is
        // captured by value because Make is called long after this loop has ended.
        for (unsigned Seed = 1; Seed <= 8; ++Seed)
            L.push_back({"generated-" + std::to_string(Seed),
                         [Seed](std::size_t Size) { return Shapes::Generated(Seed, Size); },
                         Seed % 2 == 0});
        return L;
    }();
    return List;
}

// The summary's ratio has the factor 4 between these two sizes written into it, and it reads the
// smaller size first.
const std::size_t HostileSizes[] = {MB / 4, 1 * MB};

// Sizes are given in kilobytes because a quarter of a megabyte would come out as 0 in whole
// megabytes: here it is 256KB, and 1 MB is 1024KB.
std::string HostileName(const HostileShape& H, std::size_t Size) {
    return "H/" + H.Name + "/" + std::to_string(Size / 1024) + "KB";
}

const std::string& HostileInput(const HostileShape& H, std::size_t Size) {
    return Cached("H/" + H.Name, Size, H.Make);
}

void Register() {
    for (const HostileShape& H : HostileShapes()) {
        for (std::size_t Size : HostileSizes) {
            // The lambda runs only after Register has returned, so it captures a pointer to the
            // element in the static list, and the size by value, instead of references to the
            // loop's variables.
            const HostileShape* P = &H;
            benchmark::RegisterBenchmark(HostileName(H, Size).c_str(),
                                         [P, Size](benchmark::State& St) {
                                             // The input is fetched as an argument, before
                                             // RunParser's loop, so making it is not timed. Both
                                             // Split variants have the same function type, which
                                             // lets one expression choose between them.
                                             RunParser(St, HostileInput(*P, Size),
                                                       P->Sent ? Split<true> : Split<false>,
                                                       sdPostgreSQL);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    }
    for (const DialectShape& D : DialectShapes) {
        for (std::size_t Size : DialectSizes) {
            const TSQLDialect Dialect = D.Dialect;
            benchmark::RegisterBenchmark(DialectName(D, Size, "dialect").c_str(),
                                         [Dialect, Size](benchmark::State& St) {
                                             RunParser(St, DialectInput(Dialect, Size), Split<>,
                                                       Dialect);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(DialectName(D, Size, "generic").c_str(),
                                         [Dialect, Size](benchmark::State& St) {
                                             // With no dialect given, RunParser falls back to the
                                             // generic rules.
                                             RunParser(St, DialectInput(Dialect, Size), Split<>);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    }
    for (const Shape& S : Shapes) {
        for (std::size_t Size : Sizes) {
            const Shape* P = &S;
            benchmark::RegisterBenchmark(
                Name(S, Size, "split").c_str(),
                [P, Size](benchmark::State& St) { RunParser(St, Input(*P, Size), Split<>); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            for (const bool Standard : {false, true})
                benchmark::RegisterBenchmark(
                    Name(S, Size, Standard ? "api-standard" : "api").c_str(),
                    [P, Size, Standard](benchmark::State& St) {
                        Api(St, Input(*P, Size), Standard);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
            benchmark::RegisterBenchmark(
                Name(S, Size, "reader").c_str(),
                [P, Size](benchmark::State& St) { Reader(St, Input(*P, Size)); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(
                Name(S, Size, "pipe").c_str(),
                [P, Size](benchmark::State& St) { PipeAlone(St, Input(*P, Size)); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(
                Name(S, Size, "result").c_str(),
                [P, Size](benchmark::State& St) { Result(St, Input(*P, Size)); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(
                Name(S, Size, "words").c_str(),
                [P, Size](benchmark::State& St) { RunParser(St, Input(*P, Size), Words); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(
                Name(S, Size, "memchr").c_str(),
                [P, Size](benchmark::State& St) { Memchr(St, Input(*P, Size)); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            // For B2 this leaves the 1 MB row alone; its larger sizes have no sqlite rate and show
            // "-" in the summary.
            if (Size <= S.PeerLimit) {
                benchmark::RegisterBenchmark(
                    Name(S, Size, "sqlite").c_str(),
                    [P, Size](benchmark::State& St) { SqliteShell(St, Input(*P, Size)); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
            }
        }
    }
}

// Keeps the console table and remembers each run's bytes per second for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        // The base class prints the usual table row; without this call the console would stay
        // silent during the run.
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs) {
            const auto It = R.counters.find("bytes_per_second");
            // function_name is the bare name given at registration. The full benchmark name also
            // carries the minimum time, so it would not match the names that the summary looks up.
            if (It != R.counters.end()) Rate[R.run_name.function_name] = It->second.value;
        }
    }

    void PrintSummary() const {
        std::printf("\nMB/s; ratios are our throughput over the yardstick's "
                    "(above 1: we are faster)\n");
        std::printf("%-10s %9s %9s %9s %9s %13s %13s %13s\n", "input", "split", "words", "memchr",
                    "sqlite", "split/sqlite", "split/memchr", "words/sqlite");
        for (const Shape& S : Shapes) {
            for (std::size_t Size : Sizes) {
                const double Split = Get(Name(S, Size, "split"));
                const double Words = Get(Name(S, Size, "words"));
                const double Mem = Get(Name(S, Size, "memchr"));
                const double Sql = Get(Name(S, Size, "sqlite"));
                const std::string Input =
                    std::string(S.Name) + "/" + std::to_string(Size / MB) + "MB";
                // The strings from Fixed are temporaries that live until this whole printf call
                // has ended, so their c_str pointers are valid while it prints. Storing such a
                // pointer in a variable first would leave it dangling.
                std::printf("%-10s %9.1f %9.1f %9.1f %9s %13s %13.3f %13s\n", Input.c_str(),
                            Split / MB, Words / MB, Mem / MB,
                            Sql > 0 ? Fixed(Sql / MB, 1).c_str() : "-",
                            Sql > 0 ? Fixed(Split / Sql, 2).c_str() : "-", Split / Mem,
                            Sql > 0 ? Fixed(Words / Sql, 2).c_str() : "-");
            }
        }
        std::printf("\nThe statement API: Split on the same rules (api) and on plain SQL "
                    "(standard), StatementReader from a pipe (reader),\nSplit's vector "
                    "of statements alone (result), the pipe alone (pipe), and the most\n"
                    "reader/api can be while the reader pays for the pipe (bound: "
                    "pipe / (api + pipe))\n");
        std::printf("%-10s %9s %9s %9s %9s %9s %13s %13s %13s %13s %13s\n", "input", "api",
                    "standard", "reader", "result", "pipe", "api/sqlite", "api/split", "reader/api",
                    "bound", "result/sqlite");
        for (const Shape& S : Shapes) {
            for (std::size_t Size : Sizes) {
                const double Api = Get(Name(S, Size, "api"));
                const double Standard = Get(Name(S, Size, "api-standard"));
                const double Read = Get(Name(S, Size, "reader"));
                const double Made = Get(Name(S, Size, "result"));
                const double Pipe = Get(Name(S, Size, "pipe"));
                const double Sql = Get(Name(S, Size, "sqlite"));
                const std::string Input =
                    std::string(S.Name) + "/" + std::to_string(Size / MB) + "MB";
                // The bound adds up the time per byte of both jobs, 1/api + 1/pipe, and sets the
                // resulting rate against api. With api at 300 MB/s and pipe at 900, it is 900 /
                // 1200 = 0.75.
                std::printf("%-10s %9.1f %9.1f %9.1f %9.1f %9.1f %13s %13.2f %13.2f %13s %13s\n",
                            Input.c_str(), Api / MB, Standard / MB, Read / MB, Made / MB, Pipe / MB,
                            Sql > 0 ? Fixed(Api / Sql, 2).c_str() : "-",
                            Api / Get(Name(S, Size, "split")), Read / Api,
                            Pipe > 0 ? Fixed(Pipe / (Api + Pipe), 2).c_str() : "-",
                            Sql > 0 ? Fixed(Made / Sql, 2).c_str() : "-");
            }
        }
        std::printf("\nPer-byte cost at 16 MB over 1 MB (1.00: flat)\n");
        std::printf("%-6s %9s %9s\n", "input", "split", "words");
        for (const Shape& S : Shapes) {
            // Cost per byte is the inverse of the rate, so the rate at 1 MB goes on top: 400 MB/s
            // at 1 MB and 200 at 16 MB give 2.00, a byte costing twice as much in the large text.
            const auto Ratio = [&](const char* Method) {
                return Get(Name(S, 1 * MB, Method)) / Get(Name(S, 16 * MB, Method));
            };
            std::printf("%-6s %9.2f %9.2f\n", S.Name, Ratio("split"), Ratio("words"));
        }
        std::printf("\nDialects, each on a script of its own shape: MB/s of the dialect and of "
                    "the generic rules on the same bytes;\ntime over generic time, and the "
                    "dialect's per-byte cost at 16 MB over 1 MB\n");
        std::printf("%-11s %9s %9s %13s %13s\n", "dialect", "dialect", "generic", "time/generic",
                    "16MB/1MB");
        for (const DialectShape& D : DialectShapes) {
            for (std::size_t Size : DialectSizes) {
                const double Own = Get(DialectName(D, Size, "dialect"));
                const double Generic = Get(DialectName(D, Size, "generic"));
                const std::string Input = std::string(D.Name) + "/" + std::to_string(Size / MB);
                // Time over generic time is the inverse ratio of the rates: 200 MB/s for the
                // dialect and 300 for the generic rules give 1.50. The last column stays empty on
                // the 1 MB row, which is its base.
                std::printf("%-11s %9.1f %9.1f %13.2f %13s\n", Input.c_str(), Own / MB,
                            Generic / MB, Generic / Own,
                            Size == 16 * MB
                                ? Fixed(Get(DialectName(D, 1 * MB, "dialect")) / Own, 2).c_str()
                                : "");
            }
        }
        std::printf("\npsql scripts once costly, and generated ones: time at 1 MB over 256 KB "
                    "(4.00: linear; flagged above 5,\nwhich an unsteady machine's noise alone can "
                    "reach: a flag that a second run does not repeat is noise)\n");
        std::printf("%-26s %9s %9s %9s\n", "shape", "256KB", "1MB", "ratio");
        for (const HostileShape& H : HostileShapes()) {
            const double Small = Get(HostileName(H, HostileSizes[0]));
            const double Large = Get(HostileName(H, HostileSizes[1]));
            // Time is size over rate, so four times the size takes 4 * Small / Large times as
            // long. Equal rates give 4.00; a fall from 100 to 50 MB/s gives 8.00 and is flagged. A
            // shape with no large run gets 0 and no flag.
            const double Ratio = Large > 0 ? 4 * Small / Large : 0;
            std::printf("%-26s %9.1f %9.1f %9.2f%s\n", H.Name.c_str(), Small / MB, Large / MB,
                        Ratio, Ratio > 5 ? "  SUPER-LINEAR" : "");
        }
        // These literal keys must match what HostileName makes of the two select-lines entries at
        // 1 MB; renaming an entry or changing the size would silently drop the line below.
        const double Plain = Get("H/select-lines/1024KB");
        const double Sent = Get("H/select-lines-sent/1024KB");
        if (Sent > 0)
            std::printf("sent text over plain splitting, select lines: %.2f\n", Plain / Sent);
    }

private:
    // A name without a rate gives 0, which the tables use as the sign for "not measured".
    double Get(const std::string& Key) const {
        const auto It = Rate.find(Key);
        return It == Rate.end() ? 0 : It->second;
    }
    // Turns a number into text so that a column can hold either a figure or "-": Fixed(2.5, 2)
    // gives "2.50". snprintf cuts off what does not fit in the buffer and still ends it with a
    // null.
    static std::string Fixed(double V, int Digits) {
        char Buffer[32];
        std::snprintf(Buffer, sizeof Buffer, "%.*f", Digits, V);
        return Buffer;
    }

    // Bytes per second by benchmark name; the tables divide by MB when they print.
    std::map<std::string, double> Rate;
};

} // namespace

// glibc hands blocks above its mmap threshold (which adapts up to 32 MB) back to the kernel
// on free, so every iteration at 16 MB pays a page fault per 4 KB of fresh memory while the
// smaller sizes reuse theirs: the per-byte comparison would measure the kernel. Keeping freed
// memory makes every size, and every method, reuse its memory alike; --fresh-memory measures
// with glibc's defaults instead.
void KeepFreedMemory(int& argc, char** argv) {
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--fresh-memory") == 0) {
            // Closes the gap left by the option, moving the null that ends argv as well: with argc
            // 4 and the option at 1, the three pointers from 2 to 4 move down by one.
            std::memmove(argv + I, argv + I + 1,
                         sizeof(char*) * static_cast<std::size_t>(argc - I));
            // argc is a reference, so main passes the shortened list on to the benchmark library.
            --argc;
            std::printf("memory: glibc defaults (large blocks go back to the kernel)\n");
            return;
        }
    }
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // Trimming is separate from the mmap threshold: free memory at the top of the heap also goes
    // back to the kernel once it exceeds this limit, so this one is raised too.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::printf("memory: freed blocks are kept for reuse (--fresh-memory to measure without)\n");
}

int main(int argc, char** argv) {
    KeepFreedMemory(argc, argv);
    std::signal(SIGPIPE, SIG_IGN); // a pipe's writer stops at an error, not by the signal
    // The library takes its own options from the command line here, before any benchmark runs.
    benchmark::Initialize(&argc, argv);
    Register();
    // The same object has to serve the run and the summary, since it holds the rates gathered in
    // between.
    SummaryReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
