// The engine's C face for JavaScript: a script crosses into the module's memory once, and
// what comes back is numbers (where each statement's pieces lie) in one array, with the few
// texts that are no piece of the script (a statement with a command cut out of it, the text
// psql sends) in a second buffer. JavaScript makes strings only of what is read.
//
// One call at a time: the module is one thread, and every result lives until the next call.
#include "sqlscriptsplit/Split.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace ss = sqlscriptsplit;

namespace {

// A statement's record, as index.mjs reads it; both sides must stay in step.
enum TField : std::size_t {
    fFlags,      // TFlag bits
    fOffset,     // where its text starts (the script's units: see Flags::Utf16)
    fEnd,        // where its text ends, if it is a piece of the script
    fLine,
    fCodeOffset,
    fCodeLine,
    fDataOffset, // COPY data, if a piece of the script
    fDataEnd,
    fOpenOffset,
    fOpenLine,
    fTextAt,     // in the side buffer, where the text is no piece of the script
    fTextSize,
    fSentAt,
    fSentSize,
    fDataAt,     // COPY data in the side buffer (a stream's statements have all three there)
    fDataSize,
    FieldCount
};
enum TFlag : unsigned {
    rComplete = 1,
    rCommand = 2,
    rTextInSide = 4,
    rHasData = 8,
    rDataInSide = 16,
    rHasSent = 32,
};
// The caller's flags.
enum TCallFlag : int {
    cSent = 1,
    cCommands = 2,
    // The script came from a JavaScript string and is no pure ASCII: positions count UTF-16
    // code units.
    cUtf16 = 4,
};

std::string GInput;
std::vector<double> GRecords;
std::string GSide;
std::string GError;

// Bytes into the side buffer: their place and size in two fields.
void ToSide(double* Record, TField At, std::string_view Bytes) {
    Record[At] = static_cast<double>(GSide.size());
    Record[At + 1] = static_cast<double>(Bytes.size());
    GSide.append(Bytes);
}

bool Inside(std::string_view Piece, std::string_view Script) {
    return Piece.data() >= Script.data() && Piece.data() + Piece.size() <= Script.data() + Script.size();
}

double* NewRecord() {
    GRecords.resize(GRecords.size() + FieldCount, 0.0);
    return GRecords.data() + GRecords.size() - FieldCount;
}

// Script: where views of the statement lie; null for a stream's, whose views die with the
// call: then every text goes to the side buffer.
void Record(const ss::Statement& S, const std::string_view* Script, bool WithSent) {
    double* R = NewRecord();
    unsigned Flags = (S.Complete ? rComplete : 0u) | (S.IsCommand ? rCommand : 0u);
    R[fOffset] = static_cast<double>(S.Offset);
    R[fLine] = static_cast<double>(S.Line);
    R[fCodeOffset] = static_cast<double>(S.CodeOffset);
    R[fCodeLine] = static_cast<double>(S.CodeLine);
    R[fOpenOffset] = static_cast<double>(S.OpenOffset);
    R[fOpenLine] = static_cast<double>(S.OpenLine);
    if (Script != nullptr && !S.Storage && Inside(S.Text, *Script)) {
        R[fEnd] = static_cast<double>(S.Offset + S.Text.size());
    } else {
        Flags |= rTextInSide;
        ToSide(R, fTextAt, S.Text);
    }
    if (!S.Data.empty()) {
        Flags |= rHasData;
        if (Script != nullptr && Inside(S.Data, *Script)) {
            R[fDataOffset] = static_cast<double>(S.Data.data() - Script->data());
            R[fDataEnd] = R[fDataOffset] + static_cast<double>(S.Data.size());
        } else {
            Flags |= rDataInSide;
            ToSide(R, fDataAt, S.Data);
        }
    }
    if (WithSent && !S.IsCommand) {
        Flags |= rHasSent;
        ToSide(R, fSentAt, S.Sent);
    }
    R[fFlags] = Flags;
}

// Byte positions into UTF-16 code units, in place: Fields of each of Count records of Stride
// numbers. (A field that holds no place holds 0, which stays 0.)
void ToUnits(std::string_view Script, double* Records, std::size_t Count, std::size_t Stride,
             std::initializer_list<std::size_t> Fields) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Places; // (byte, index in Records)
    Places.reserve(Count * Fields.size());
    for (std::size_t I = 0; I < Count; ++I)
        for (std::size_t F : Fields) {
            const std::size_t At = I * Stride + F;
            Places.emplace_back(static_cast<std::uint32_t>(Records[At]),
                                static_cast<std::uint32_t>(At));
        }
    std::sort(Places.begin(), Places.end());
    std::size_t Byte = 0;
    double Units = 0;
    for (const auto& [To, At] : Places) {
        for (; Byte < To; ++Byte) {
            const auto B = static_cast<unsigned char>(Script[Byte]);
            // A lead or single byte is one unit; a four-byte sequence, a surrogate pair, two.
            if ((B & 0xC0) != 0x80) Units += B >= 0xF0 ? 2 : 1;
        }
        Records[At] = Units;
    }
}

ss::Options MakeOptions(int Dialect, int Flags, std::string_view Variables) {
    ss::Options O;
    O.Dialect = static_cast<TSQLDialect>(Dialect);
    O.SentText = (Flags & cSent) != 0;
    O.Commands = (Flags & cCommands) != 0;
    // Names and values, each ended by a NUL.
    while (!Variables.empty()) {
        const std::size_t NameEnd = Variables.find('\0');
        const std::size_t ValueEnd = Variables.find('\0', NameEnd + 1);
        O.Variables.insert_or_assign(std::string(Variables.substr(0, NameEnd)),
                                     std::string(Variables.substr(NameEnd + 1, ValueEnd - NameEnd - 1)));
        Variables.remove_prefix(ValueEnd + 1);
    }
    return O;
}

void Clear() {
    GRecords.clear();
    GSide.clear();
    GError.clear();
}

// Every failure of a call comes here: its message for JavaScript to throw.
int Failed(const char* Message) {
    GError = Message;
    return -1;
}

template <typename F> int Guarded(F&& Work) {
    try {
        return Work();
    } catch (const std::bad_alloc&) {
        return Failed("out of memory");
    } catch (const std::exception& Error) {
        return Failed(Error.what());
    }
}

// A stream: the pieces JavaScript gives, read by a StatementReader that says NotYet when
// they are used up.
struct TStream {
    bool Sent;
    std::string Pending;
    std::size_t Taken = 0;
    bool Ended = false;
    ss::StatementReader Reader;
    ss::Statement Statement;

    explicit TStream(const ss::Options& Options)
        : Sent(Options.SentText),
          Reader([this](char* Buffer, std::size_t Size) { return Read(Buffer, Size); }, Options,
                 "stream") {}
    std::size_t Read(char* Buffer, std::size_t Size) {
        const std::size_t Left = Pending.size() - Taken;
        if (Left == 0) return Ended ? 0 : ss::StatementReader::NotYet;
        const std::size_t N = std::min(Size, Left);
        std::memcpy(Buffer, Pending.data() + Taken, N);
        Taken += N;
        return N;
    }
};

std::vector<std::unique_ptr<TStream>> GStreams;

} // namespace

extern "C" {

// A buffer of Size bytes for the next call's input (its script, then its variables).
char* sss_input(std::size_t Size) {
    try {
        GInput.resize(Size);
        return GInput.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
const double* sss_records() { return GRecords.data(); }
const char* sss_side() { return GSide.data(); }
const char* sss_error() { return GError.c_str(); }
int sss_field_count() { return FieldCount; }

// The dialect a name stands for, the name in the input; -1 for none.
int sss_dialect_named(std::size_t Size) {
    TSQLDialect D = sdStandard;
    return TQueryParserComp::DialectNamed(std::string_view(GInput.data(), Size), D) ? D : -1;
}
const char* sss_dialect_name(int Dialect) {
    return TQueryParserComp::DialectName(static_cast<TSQLDialect>(Dialect));
}
int sss_dialect_count() { return TQueryParserComp::DialectCount(); }

// The statements of the script in the input: their count, or -1.
int sss_split(std::size_t ScriptSize, std::size_t VariablesSize, int Dialect, int Flags) {
    Clear();
    return Guarded([&] {
        const std::string_view Script(GInput.data(), ScriptSize);
        const ss::Options O = MakeOptions(Dialect, Flags, {GInput.data() + ScriptSize, VariablesSize});
        const std::vector<ss::Statement> Statements = ss::Split(Script, O);
        GRecords.reserve(Statements.size() * FieldCount);
        for (const ss::Statement& S : Statements)
            Record(S, &Script, (Flags & cSent) != 0);
        if ((Flags & cUtf16) != 0)
            ToUnits(Script, GRecords.data(), Statements.size(), FieldCount,
                    {fOffset, fEnd, fCodeOffset, fDataOffset, fDataEnd, fOpenOffset});
        return static_cast<int>(Statements.size());
    });
}

// The tokens of the script in the input, three numbers each: kind, start, end.
int sss_tokens(std::size_t ScriptSize, int Dialect, int Flags) {
    Clear();
    return Guarded([&] {
        if (ScriptSize == 0) return 0;
        TQueryParserComp Parser(nullptr);
        Parser.SetDialect(static_cast<TSQLDialect>(Dialect));
        Parser.SetTextToParse(std::string(GInput.data(), ScriptSize));
        double At = 0;
        while (!Parser.EndOfText()) {
            Parser.NextToken();
            const std::size_t Size = Parser.Token().size();
            if (Size == 0) continue;
            GRecords.insert(GRecords.end(), {static_cast<double>(Parser.TokenKind()), At,
                                             At + static_cast<double>(Size)});
            At += static_cast<double>(Size);
        }
        const std::size_t Count = GRecords.size() / 3;
        if ((Flags & cUtf16) != 0)
            ToUnits({GInput.data(), ScriptSize}, GRecords.data(), Count, 3, {1, 2});
        return static_cast<int>(Count);
    });
}

// The guess for the script in the input: its dialect; the line and the mark's text in the
// side buffer.
int sss_guess(std::size_t ScriptSize) {
    Clear();
    return Guarded([&] {
        const ss::DialectGuess G = ss::GuessDialect({GInput.data(), ScriptSize});
        GRecords.push_back(static_cast<double>(G.Line));
        GSide = G.Marker;
        GRecords.push_back(static_cast<double>(GSide.size()));
        return static_cast<int>(G.Dialect);
    });
}

// A stream's reader: its handle, or -1.
int sss_stream_open(std::size_t VariablesSize, int Dialect, int Flags) {
    Clear();
    return Guarded([&] {
        const ss::Options O = MakeOptions(Dialect, Flags, {GInput.data(), VariablesSize});
        auto Stream = std::make_unique<TStream>(O);
        auto Free = std::find(GStreams.begin(), GStreams.end(), nullptr);
        if (Free == GStreams.end()) Free = GStreams.insert(Free, nullptr);
        *Free = std::move(Stream);
        return static_cast<int>(Free - GStreams.begin());
    });
}

// The next Size bytes of the stream, from the input; Size 0: its end.
void sss_stream_feed(int Handle, std::size_t Size) {
    TStream& S = *GStreams[static_cast<std::size_t>(Handle)];
    if (Size == 0) {
        S.Ended = true;
        return;
    }
    S.Pending.assign(GInput.data(), Size);
    S.Taken = 0;
}

// 1: a statement, in the one record (its texts in the side buffer); 0: the pieces fed are
// used up; 2: the stream's end; -1: failed.
int sss_stream_next(int Handle) {
    Clear();
    TStream& S = *GStreams[static_cast<std::size_t>(Handle)];
    return Guarded([&] {
        if (S.Reader.Next(S.Statement)) {
            Record(S.Statement, nullptr, S.Sent);
            return 1;
        }
        return S.Reader.Waiting() ? 0 : 2;
    });
}

void sss_stream_close(int Handle) {
    GStreams[static_cast<std::size_t>(Handle)].reset();
}

} // extern "C"
