// The statement API: the engine's reports as values, over a text in memory or one read piece
// by piece.
//
// A stream is split in rounds. Each round scans what has been read so far, from the last
// boundary taken (the state after a statement, the engine's TBoundary), as if it were the
// whole script; a statement is taken only where nothing after what was read can change it:
// the scan stood, after the call that reported it, before the last two line breaks read
// (every rule looks at most at the rest of its line and the next) and short of the text's end
// by more than a delimiter. The round stops at the first report it cannot take, or at the
// text's end; the next one, once more is read, starts again from the boundary after the last
// statement taken. So the reports are the whole script's, and what is kept is the statement
// under way and the lines after it. A round that takes nothing is tried again only once the
// text has doubled, so a statement of any size costs a time linear in it.
#include "sqlscriptsplit/Split.h"

#include "Engine.h"
#include "ParserText.h"
#include "SplitTestAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sqlscriptsplit {
namespace {

using detail::TEngine;
constexpr std::size_t None = std::string_view::npos;

// A report of the engine, kept until the round takes it (or not). (Plain values: most
// reports own nothing, and what some own is kept beside them, in TOwned.)
struct TPending {
    bool Command = false;
    std::size_t First = 0;
    std::size_t Last = 0;
    std::size_t Code = None; // None: a comment left open, with nothing before it
    std::size_t OpenAt = None;
    std::string_view Data;
    std::size_t DataEnd = None;
    std::size_t Owned = None; // its TOwned, if it has one
};
static_assert(std::is_trivially_destructible_v<TPending>);

struct TOwned {
    std::shared_ptr<const std::string> Text; // without its cuts, where it has any
    std::string Sent;
};

// Lines counted to a place in the script, forwards or back (a command cut out of a
// statement is told before the statement, which began before it).
class TLineCounter {
public:
    std::uint64_t LineAt(std::string_view Text, std::size_t To) {
        if (FAt > To)
            FLineEnds -= ParserText::CountLineEnds(Text, To, FAt);
        else
            FLineEnds += ParserText::CountLineEnds(Text, FAt, To);
        FAt = To;
        return FLineEnds + 1;
    }
    // The text now starts By bytes further on (which must be at or before where it counted).
    void Shift(std::size_t By) { FAt -= By; }

private:
    std::size_t FAt = 0;
    std::uint64_t FLineEnds = 0;
};

// The last line feed in Text from From to Before, or None: backwards, 16 bytes at a time
// where none is (a piece read may be one line of a statement's whole size).
std::size_t LastLineFeed(std::string_view Text, std::size_t From, std::size_t Before) {
    using TBytes = unsigned char __attribute__((vector_size(16)));
    std::size_t I = Before;
    for (; I >= From + 16; I -= 16) {
        TBytes Bytes;
        std::memcpy(&Bytes, Text.data() + I - 16, 16);
        const auto Feeds = Bytes == '\n';
        std::uint64_t Halves[2];
        std::memcpy(Halves, &Feeds, 16);
        if ((Halves[0] | Halves[1]) != 0) break;
    }
    for (; I > From; --I)
        if (Text[I - 1] == '\n') return I - 1;
    return None;
}

// What was read and not yet dropped. Its room grows by doubling, in place where the
// allocator can, and is never zeroed: a statement of a dump may be one line of gigabytes,
// for which a copy at each doubling and room zeroed before each read cost a seventh of the
// reader's time.
class TReadBuffer {
public:
    TReadBuffer() = default;
    TReadBuffer(const TReadBuffer&) = delete;
    TReadBuffer& operator=(const TReadBuffer&) = delete;
    ~TReadBuffer() { std::free(FData); }

    std::string_view View() const { return {FData, FSize}; }
    std::size_t Size() const { return FSize; }
    // Where Size more bytes are to be read, after the text.
    char* Room(std::size_t Size) {
        if (FCapacity - FSize >= Size) return FData + FSize;
        constexpr std::size_t Most = std::numeric_limits<std::size_t>::max();
        if (Size > Most - FSize) throw std::bad_alloc();
        const std::size_t Needed = FSize + Size;
        // (A 32-bit size doubles only while it can.)
        const std::size_t Capacity =
            FCapacity > Most / 2 ? Needed : std::max(2 * FCapacity, Needed);
        void* Grown = std::realloc(FData, Capacity);
        if (Grown == nullptr) throw std::bad_alloc();
        FData = static_cast<char*>(Grown);
        FCapacity = Capacity;
        return FData + FSize;
    }
    // Size bytes were read into the room.
    void Took(std::size_t Size) { FSize += Size; }
    void DropFront(std::size_t Size) {
        std::memmove(FData, FData + Size, FSize - Size);
        FSize -= Size;
    }

private:
    char* FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};

} // namespace

struct StatementReader::TState final : private TEngine::TSink {
    explicit TState(const Options& Options)
        : FOptions(Options), FEngine(nullptr), FCodeReader(nullptr) {
        Setup(FEngine);
        Setup(FCodeReader);
        FEngine.SetSink(this);
        std::size_t Longest = 16; // a client's delimiter (MySQL's DELIMITER)
        for (const std::string& D : FOptions.Generic.StatementDelimiters)
            Longest = std::max(Longest, D.size());
        FMargin = Longest + 1;
    }

    // A text in memory, whole.
    void Lend(std::string_view Script) {
        FLent = Script;
        FFinal = true;
    }
    // A source read piece by piece.
    ReadFunction FRead;
    std::string FName;

    bool Next(Statement& Out);
    bool Waiting() const { return FWaiting; }
    void SetClassifier(TClassifyBlocks Classify) {
        FEngine.SetClassifier(Classify);
        FCodeReader.SetClassifier(Classify);
    }

private:
    Options FOptions;
    TEngine FEngine;
    // The generic rules do not follow where a statement's code starts: read again for those
    // that begin like a comment.
    TEngine FCodeReader;
    std::size_t FMargin = 0;

    // What is scanned: the lent script, or what was read from FBase on.
    std::string_view FLent;
    TReadBuffer FBuffer;
    std::uint64_t FBase = 0;
    std::string_view Text() const { return FLent.data() != nullptr ? FLent : FBuffer.View(); }
    bool FFinal = false;   // nothing more comes after the text
    bool FRunning = false; // a round is under way
    bool FDone = false;
    bool FFailed = false;
    bool FWaiting = false; // the source said NotYet
    // The last two line breaks read (None: not so many), in FBuffer.
    std::size_t FBreak1 = None;
    std::size_t FBreak2 = None;
    std::size_t FBreaksTo = 0; // how far they were looked for
    // The boundary that the next round starts from, and how far the text moved since it was
    // saved; whether a statement was taken in the round under way.
    TEngine::TBoundary FBoundary;
    std::size_t FShift = 0;
    bool FTook = false;
    // No round is tried again before the text reaches this size (it doubles after a round
    // that took nothing).
    std::size_t FRetryAt = 0;

    // The round's reports from FGiven on are not yet given, the first FTaken of them taken
    // (the others wait for a statement after them to be taken, or are thrown away when the
    // round goes back). Emptied once all are given, so their room is made once, not for
    // every few reports.
    std::vector<TPending> FReports;
    std::vector<TOwned> FOwned;
    std::size_t FGiven = 0;
    std::size_t FTaken = 0;
    std::size_t FReported = 0; // reports made: one test a token
    void TakeAll() { FTaken = FReports.size() - FGiven; }
    TLineCounter FLines;

    void Setup(TEngine& Engine) {
        Engine.SetDialect(FOptions.Dialect);
        if (FOptions.Dialect == sdGeneric) {
            // Each setter checks its value against the others' current ones: the delimiters
            // are set last, as they check nothing, onto characters that start out empty.
            Engine.SetStatementDelimiters({});
            Engine.SetSpecialCharacters("");
            Engine.SetStringDelimiters(FOptions.Generic.StringDelimiters);
            Engine.SetSpecialCharacters(FOptions.Generic.SpecialCharacters);
            Engine.SetStatementDelimiters(TStringList(FOptions.Generic.StatementDelimiters.begin(),
                                                      FOptions.Generic.StatementDelimiters.end()));
        }
        Engine.SetStartingVariables(FOptions.Variables);
        Engine.SetReadsEnvironment(FOptions.Environment);
        Engine.SetIsEOFStmtDelimiter(true);
    }

    void StatementEnded(const TEngine::TReported& R) override {
        TPending& P = FReports.emplace_back();
        P.First = R.First;
        P.Last = R.Last;
        P.Code = R.Code;
        P.OpenAt = R.OpenAt;
        P.Data = R.Data;
        P.DataEnd = R.DataEnd;
        if (FOptions.Dialect == sdGeneric && !GenericCode(P)) return FReports.pop_back();
        if (!R.Cuts.empty() || FOptions.SentText) {
            FOwned.emplace_back();
            P.Owned = FOwned.size() - 1;
            TOwned& Own = FOwned.back();
            if (!R.Cuts.empty()) {
                auto Text = std::make_shared<std::string>();
                FEngine.StatementText(R, *Text);
                Own.Text = std::move(Text);
            }
            if (FOptions.SentText) Own.Sent = FEngine.SentStatement();
        }
        ++FReported;
    }
    void CommandRan(std::size_t From, std::size_t To) override {
        if (!FOptions.Commands) return;
        TPending& P = FReports.emplace_back();
        ++FReported;
        P.Command = true;
        P.First = From;
        P.Last = To;
        P.Code = From;
    }

    // Where a statement of the generic rules has its code; false: it has none.
    bool GenericCode(TPending& P) {
        const std::string_view T = Text();
        if (P.First == P.Last) return P.OpenAt != None; // (a blank one is not open)
        if (T[P.First] != '-' && T[P.First] != '/') {
            P.Code = P.First;
            return true;
        }
        FCodeReader.SetScript(T.substr(P.First, P.Last - P.First));
        while (!FCodeReader.EndOfText()) {
            FCodeReader.NextToken();
            const TTokenKind Kind = FCodeReader.TokenKind();
            if (Kind != tkComment && Kind != tkCommentDelimiter && Kind != tkSeparator) {
                P.Code = P.First + FCodeReader.ScanPos() - FCodeReader.Token().size();
                return true;
            }
        }
        return P.OpenAt != None;
    }

    bool Advance(sqlscriptsplit::Statement& Out);
    bool Refill();
    void StartRound();
    void Step();
    void Rollback();
    // Where the next round starts in FBuffer.
    std::size_t BoundaryAt() const { return FBoundary.Client ? FBoundary.Pos - FShift : 0; }
    void SaveBoundary() {
        FEngine.SaveBoundary(FBoundary);
        FShift = 0; // (it stands in the text under way)
    }
    void Give(const TPending& P, sqlscriptsplit::Statement& Out);
    // Drops the reports from From on.
    void Drop(std::size_t From) {
        for (std::size_t I = From; I < FReports.size(); ++I)
            if (FReports[I].Owned != None) {
                FOwned.resize(FReports[I].Owned);
                break;
            }
        FReports.resize(From);
    }
    void DropAll() {
        FReports.clear();
        FOwned.clear();
        FGiven = 0;
    }
};

// Reads more; false when the caller is to call again (nothing to run yet).
bool StatementReader::TState::Refill() {
    // What the next round needs starts at the line of the boundary's statement.
    if (FBoundary.Client) {
        const std::size_t At = BoundaryAt();
        const std::size_t Break = At == 0 ? None : FBuffer.View().rfind('\n', At - 1);
        const std::size_t Start = Break == None ? 0 : Break + 1;
        if (Start > 0) {
            FLines.LineAt(FBuffer.View(), Start);
            FLines.Shift(Start);
            FBuffer.DropFront(Start);
            FBase += Start;
            FShift += Start;
            FBreaksTo -= Start;
            FBreak1 = FBreak1 == None || FBreak1 < Start ? None : FBreak1 - Start;
            FBreak2 = FBreak2 == None || FBreak2 < Start ? None : FBreak2 - Start;
            FRetryAt = FRetryAt > Start ? FRetryAt - Start : 0;
        }
    }
    constexpr std::size_t Piece = 1 << 16;
    // (What a read that throws left in the room is not taken.)
    const std::size_t Got = FRead(FBuffer.Room(Piece), Piece);
    if (Got == NotYet) {
        // (The text dropped above stays dropped: the next call finds nothing more to drop.)
        FWaiting = true;
        return false;
    }
    FBuffer.Took(std::min(Got, Piece));
    if (Got == 0) FFinal = true;
    // (Only the last two matter: looked for from the end.)
    const std::string_view Read = FBuffer.View();
    if (const std::size_t Last = LastLineFeed(Read, FBreaksTo, Read.size()); Last != None) {
        const std::size_t Before = LastLineFeed(Read, FBreaksTo, Last);
        FBreak1 = Before != None ? Before : FBreak2;
        FBreak2 = Last;
    }
    FBreaksTo = Read.size();
    if (FFinal) {
        const std::size_t At = BoundaryAt();
        if (At >= FBuffer.Size()) { // nothing after the last statement
            FDone = true;
            TakeAll();
            return false;
        }
        return true;
    }
    // Worth a round: a statement may be taken, and the text grew enough since the last try.
    const std::size_t At = BoundaryAt();
    return FBreak1 != None && FBreak1 > At && FBuffer.Size() >= FRetryAt;
}

void StatementReader::TState::StartRound() {
    FEngine.ResumeAt(Text(), FBoundary, FShift); // (no boundary yet: the script's start)
    FRunning = true;
    FTook = false;
}

// The round goes back to the last boundary, to be run again once more is read.
void StatementReader::TState::Rollback() {
    FRunning = false;
    Drop(FGiven + FTaken);
    if (!FTook) FRetryAt = 2 * FBuffer.Size();
}

// One call of the engine, and what it reported.
void StatementReader::TState::Step() {
    if (FEngine.EndOfText()) {
        if (!FFinal) return Rollback();
        FRunning = false;
        FDone = true;
        TakeAll();
        return;
    }
    // (Most calls take a token and report nothing: in line, until one does.)
    const std::size_t Reported = FReported;
    do
        FEngine.NextToken();
    while (FReported == Reported && !FEngine.EndOfText());
    if (FReported == Reported) return;
    const std::size_t Before = FReports.size() - (FReported - Reported);
    if (FFinal) return TakeAll();
    bool Took = false;
    for (std::size_t I = Before; I < FReports.size(); ++I) {
        const TPending& P = FReports[I];
        if (P.Command) continue;
        // Where the call's scan stood, or looked: the end of the data lines that follow.
        std::size_t Reached = FEngine.ScanPos();
        if (P.DataEnd != None) Reached = std::max(Reached, P.DataEnd);
        if (FBreak1 == None || Reached > FBreak1 || Reached + FMargin > FBuffer.Size())
            return Rollback();
        Took = true;
    }
    if (!Took) return;
    // Commands after the statement in the same call come before the boundary.
    TakeAll();
    FTook = true;
    FRetryAt = 0;
    SaveBoundary();
}

void StatementReader::TState::Give(const TPending& P, sqlscriptsplit::Statement& Out) {
    const std::string_view T = Text();
    TOwned* const Own = P.Owned != None ? &FOwned[P.Owned] : nullptr;
    Out.IsCommand = P.Command;
    if (Own != nullptr)
        Out.Storage = std::move(Own->Text);
    else
        Out.Storage.reset();
    Out.Text = Out.Storage ? std::string_view(*Out.Storage) : T.substr(P.First, P.Last - P.First);
    Out.Offset = FBase + P.First;
    Out.Line = FLines.LineAt(T, P.First);
    // (No code: a comment left open is all there is; its place is then the text's end. Code
    // before the text's start is none of it: on psql's COPY line after the COPY, before its
    // data, which the statement after the data starts after.)
    const std::size_t Code = P.Code == None ? P.Last : std::max(P.Code, P.First);
    Out.CodeOffset = FBase + Code;
    Out.CodeLine = Code == P.First ? Out.Line : FLines.LineAt(T, Code);
    Out.Data = P.Data;
    Out.Complete = P.OpenAt == None;
    Out.OpenOffset = Out.Complete ? 0 : FBase + P.OpenAt;
    Out.OpenLine = Out.Complete ? 0 : FLines.LineAt(T, P.OpenAt);
    // (Only moved where there is one: moving an empty string still copies its buffer.)
    if (Own != nullptr)
        Out.Sent = std::move(Own->Sent);
    else
        Out.Sent.clear();
}

// Every failure inside Next comes here: the reader gives nothing more after it (no place
// in the text, nor the round's reports, holds after a throw from the engine, its sink, a
// read, or the room made for one).
bool StatementReader::TState::Next(sqlscriptsplit::Statement& Out) {
    FWaiting = false;
    try {
        return Advance(Out);
    } catch (...) {
        FFailed = true;
        throw;
    }
}

bool StatementReader::TState::Advance(sqlscriptsplit::Statement& Out) {
    for (;;) {
        if (FFailed) return false; // (reports taken before the throw too: the round is lost)
        if (FTaken > 0) {
            Give(FReports[FGiven], Out);
            --FTaken;
            if (++FGiven == FReports.size()) DropAll();
            return true;
        }
        if (FDone) return false;
        if (FRunning) {
            Step();
            continue;
        }
        if (FLent.data() != nullptr) {
            if (FLent.empty()) {
                FDone = true;
                continue;
            }
            StartRound();
            continue;
        }
        bool Run = false;
        try {
            Run = Refill();
        } catch (const ReadError&) {
            throw;
        } catch (const std::exception& Failure) { // (a source's own failure, named)
            throw ReadError(FName + ": " + Failure.what());
        }
        if (FWaiting) return false;
        if (Run) StartRound();
    }
}

namespace {

StatementReader::ReadFunction FromStream(std::istream& In, const std::string& Name) {
    return [&In, Name](char* Buffer, std::size_t Size) -> std::size_t {
        if (!In) return 0;
        In.read(Buffer, static_cast<std::streamsize>(Size));
        const auto Got = static_cast<std::size_t>(In.gcount());
        if (In.bad()) throw ReadError(Name + ": " + ParserText::UnknownReadErrorMessage);
        return Got;
    };
}

} // namespace

std::function<std::size_t(char*, std::size_t)> ReadFrom(int Descriptor, std::string Name) {
    return [Descriptor, Name = std::move(Name)](char* Buffer, std::size_t Size) -> std::size_t {
        for (;;) {
#ifdef _WIN32
            const int Got = ::_read(Descriptor, Buffer, static_cast<unsigned>(Size));
#else
            const ssize_t Got = ::read(Descriptor, Buffer, Size);
#endif
            if (Got >= 0) return static_cast<std::size_t>(Got);
            if (errno == EINTR) continue;
            throw ReadError(Name + ": " + std::strerror(errno));
        }
    };
}

StatementReader::StatementReader(std::istream& In, const Options& Options, std::string Name)
    : StatementReader(FromStream(In, Name), Options, Name) {}

StatementReader::StatementReader(int FileDescriptor, const Options& Options, std::string Name)
    : StatementReader(ReadFrom(FileDescriptor, Name), Options, Name) {}

StatementReader::StatementReader(ReadFunction Read, const Options& Options, std::string Name)
    : FState(std::make_unique<TState>(Options)) {
    FState->FRead = std::move(Read);
    FState->FName = std::move(Name);
}

StatementReader::~StatementReader() = default;
StatementReader::StatementReader(StatementReader&&) noexcept = default;
StatementReader& StatementReader::operator=(StatementReader&&) noexcept = default;

bool StatementReader::Next(Statement& Out) {
    return FState->Next(Out);
}

bool StatementReader::Waiting() const {
    return FState->Waiting();
}

std::vector<Statement> Split(std::string_view Script, const Options& Options) {
    StatementReader Reader = StatementReader::InMemory(Script, Options);
    std::vector<Statement> Statements;
    // (Each given in place: a Statement holds a string, and a move copies its buffer.)
    while (Reader.Next(Statements.emplace_back())) {
    }
    Statements.pop_back();
    return Statements;
}

void StatementReaderTestAccess::SetClassifier(StatementReader& Reader, TClassifyBlocks Classify) {
    Reader.FState->SetClassifier(Classify);
}

StatementReader StatementReader::InMemory(std::string_view Script, const Options& Options) {
    StatementReader Reader([](char*, std::size_t) -> std::size_t { return 0; }, Options, "script");
    Reader.FState->Lend(Script.data() != nullptr ? Script : std::string_view("", 0));
    return Reader;
}

} // namespace sqlscriptsplit
