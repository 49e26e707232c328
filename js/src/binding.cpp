// The engine's C face for JavaScript: a script crosses into the module's memory once, and
// what comes back is numbers (where each statement's pieces lie: six each, and ten more in a
// second array for the few that need them), with the texts that are no piece of the script
// (a statement with a command cut out of it, the text psql sends) in a side buffer.
// JavaScript makes strings only of what is read.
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

// A statement's record, as index.mjs reads it; both sides must stay in step. Most
// statements need only the first six numbers; one with more (COPY data, something left open,
// a text that is no piece of the script) has rExtras set and the ten numbers of TExtra, in
// order, in the second array.
enum TField : std::size_t {
    fFlags,  // TFlag bits
    fOffset, // where its text starts (in the script's units: see cUtf16)
    fEnd,    // where its text ends, if it is a piece of the script
    fLine,
    fCodeOffset,
    fCodeLine,
    FieldCount
};
enum TExtra : std::size_t {
    xDataOffset, // COPY data, if a piece of the script
    xDataEnd,
    xOpenOffset,
    xOpenLine,
    xTextAt, // in the side buffer: the text, if it is no piece of the script
    xTextSize,
    xSentAt, // psql's sent text
    xSentSize,
    xDataAt, // COPY data (a stream's statements have all their texts there)
    xDataSize,
    ExtraCount
};
enum TFlag : unsigned {
    rComplete = 1,
    rCommand = 2,
    rTextInSide = 4,
    rHasData = 8,
    rDataInSide = 16,
    rHasSent = 32,
    rExtras = 64,
};
// The caller's flags.
enum TCallFlag : int {
    cSent = 1,
    cCommands = 2,
    // The script came from a JavaScript string and is no pure ASCII: positions count UTF-16
    // code units.
    cUtf16 = 4,
    // Texts of the side buffer are read as one JavaScript string: their places count its
    // UTF-16 code units.
    cSideUnits = 8,
};

std::string GInput;
std::vector<double> GRecords;
std::vector<double> GExtras;
std::string GSide;
std::string GError;

bool Inside(std::string_view Piece, std::string_view Script) {
    return Piece.data() >= Script.data() &&
           Piece.data() + Piece.size() <= Script.data() + Script.size();
}

// Script: where views of the statement lie; null for a stream's, whose views die with the
// call: then every text goes to the side buffer.
void Record(const ss::Statement& S, const std::string_view* Script, bool WithSent) {
    const bool Piece = Script != nullptr && !S.Storage && Inside(S.Text, *Script);
    const bool DataPiece = Script != nullptr && Inside(S.Data, *Script);
    const bool Sent = WithSent && !S.IsCommand;
    unsigned Flags = (S.Complete ? rComplete : 0u) | (S.IsCommand ? rCommand : 0u) |
                     (Piece ? 0u : rTextInSide) | (S.Data.empty() ? 0u : rHasData) |
                     (S.Data.empty() || DataPiece ? 0u : rDataInSide) | (Sent ? rHasSent : 0u);
    const bool Extras = !S.Complete || !Piece || !S.Data.empty() || Sent;
    if (Extras) Flags |= rExtras;
    GRecords.resize(GRecords.size() + FieldCount);
    double* const R = GRecords.data() + GRecords.size() - FieldCount;
    R[fFlags] = static_cast<double>(Flags);
    R[fOffset] = static_cast<double>(S.Offset);
    R[fEnd] = static_cast<double>(S.Offset + (Piece ? S.Text.size() : 0));
    R[fLine] = static_cast<double>(S.Line);
    R[fCodeOffset] = static_cast<double>(S.CodeOffset);
    R[fCodeLine] = static_cast<double>(S.CodeLine);
    if (!Extras) return;
    double X[ExtraCount] = {};
    // Bytes into the side buffer: their place and size in two fields.
    const auto ToSide = [&X](TExtra At, std::string_view Bytes) {
        X[At] = static_cast<double>(GSide.size());
        X[At + 1] = static_cast<double>(Bytes.size());
        GSide.append(Bytes);
    };
    if (!Piece) ToSide(xTextAt, S.Text);
    if (!S.Data.empty() && DataPiece) {
        X[xDataOffset] = static_cast<double>(S.Data.data() - Script->data());
        X[xDataEnd] = X[xDataOffset] + static_cast<double>(S.Data.size());
    } else if (!S.Data.empty()) {
        ToSide(xDataAt, S.Data);
    }
    X[xOpenOffset] = static_cast<double>(S.OpenOffset);
    X[xOpenLine] = static_cast<double>(S.OpenLine);
    if (Sent) ToSide(xSentAt, S.Sent);
    GExtras.insert(GExtras.end(), std::begin(X), std::end(X));
}

// Byte positions into UTF-16 code units, in place. (A field that holds no place holds 0,
// which stays 0.)
void ToUnits(std::string_view Script, std::vector<double*>& Places) {
    std::sort(Places.begin(), Places.end(),
              [](const double* A, const double* B) { return *A < *B; });
    std::size_t Byte = 0;
    double Units = 0;
    for (double* Place : Places) {
        const auto To = static_cast<std::size_t>(*Place);
        for (; Byte < To; ++Byte) {
            const auto B = static_cast<unsigned char>(Script[Byte]);
            // A lead or single byte is one unit; a four-byte sequence, a surrogate pair, two.
            if ((B & 0xC0) != 0x80) Units += B >= 0xF0 ? 2 : 1;
        }
        *Place = Units;
    }
}

// The places of the records made, in UTF-16 code units.
void RecordsToUnits(std::string_view Script) {
    std::vector<double*> Places;
    for (std::size_t R = 0; R < GRecords.size(); R += FieldCount)
        for (TField F : {fOffset, fEnd, fCodeOffset})
            Places.push_back(&GRecords[R + F]);
    for (std::size_t X = 0; X < GExtras.size(); X += ExtraCount)
        for (TExtra F : {xDataOffset, xDataEnd, xOpenOffset})
            Places.push_back(&GExtras[X + F]);
    ToUnits(Script, Places);
}

ss::Options MakeOptions(int Dialect, int Flags, std::string_view Variables) {
    ss::Options O;
    O.Dialect = static_cast<TSQLDialect>(Dialect);
    O.SentText = (Flags & cSent) != 0;
    O.Commands = (Flags & cCommands) != 0;
    // Names and values, each ended by a NUL.
    while (!Variables.empty()) {
        const std::size_t NameEnd = std::min(Variables.find('\0'), Variables.size());
        const std::string_view Name = Variables.substr(0, NameEnd);
        Variables.remove_prefix(std::min(NameEnd + 1, Variables.size()));
        const std::size_t ValueEnd = std::min(Variables.find('\0'), Variables.size());
        O.Variables.insert_or_assign(std::string(Name), std::string(Variables.substr(0, ValueEnd)));
        Variables.remove_prefix(std::min(ValueEnd + 1, Variables.size()));
    }
    return O;
}

void Clear() {
    GRecords.clear();
    GExtras.clear();
    GSide.clear();
    GError.clear();
}

// Every failure of a call comes here: its message for JavaScript to throw.
int Failed(const char* Message) {
    GError = Message;
    return -1;
}

// The side buffer's places (each text's start and size) in the UTF-16 code units of the
// buffer read as one string.
void SideToUnits() {
    std::vector<double*> Places;
    for (std::size_t X = 0; X < GExtras.size(); X += ExtraCount)
        for (TExtra At : {xTextAt, xSentAt, xDataAt}) {
            GExtras[X + At + 1] += GExtras[X + At]; // sizes as ends, for the moment
            Places.insert(Places.end(), {&GExtras[X + At], &GExtras[X + At + 1]});
        }
    ToUnits(GSide, Places);
    for (std::size_t X = 0; X < GExtras.size(); X += ExtraCount)
        for (TExtra At : {xTextAt, xSentAt, xDataAt})
            GExtras[X + At + 1] -= GExtras[X + At];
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
    bool Over = false;
    bool Failed = false;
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
const double* sss_records() {
    return GRecords.data();
}
const double* sss_extras() {
    return GExtras.data();
}
const char* sss_side() {
    return GSide.data();
}
std::size_t sss_side_size() {
    return GSide.size();
}
const char* sss_error() {
    return GError.c_str();
}

// The dialect a name stands for, the name in the input; -1 for none.
int sss_dialect_named(std::size_t Size) {
    TSQLDialect D = sdStandard;
    return TQueryParserComp::DialectNamed(std::string_view(GInput.data(), Size), D) ? D : -1;
}
const char* sss_dialect_name(int Dialect) {
    return TQueryParserComp::DialectName(static_cast<TSQLDialect>(Dialect));
}
int sss_dialect_count() {
    return TQueryParserComp::DialectCount();
}

// The statements of the script in the input: their count, or -1.
int sss_split(std::size_t ScriptSize, std::size_t VariablesSize, int Dialect, int Flags) {
    Clear();
    return Guarded([&] {
        const std::string_view Script(GInput.data(), ScriptSize);
        const ss::Options O =
            MakeOptions(Dialect, Flags, {GInput.data() + ScriptSize, VariablesSize});
        // Split's loop, each statement recorded as it comes: no vector of them is kept.
        ss::StatementReader Reader = ss::StatementReader::InMemory(Script, O);
        ss::Statement S;
        int Count = 0;
        while (Reader.Next(S)) {
            Record(S, &Script, O.SentText);
            ++Count;
        }
        if ((Flags & cUtf16) != 0) RecordsToUnits(Script);
        if ((Flags & cSideUnits) != 0) SideToUnits();
        return Count;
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
        if ((Flags & cUtf16) != 0) {
            std::vector<double*> Places;
            for (std::size_t R = 0; R < GRecords.size(); R += 3)
                Places.insert(Places.end(), {&GRecords[R + 1], &GRecords[R + 2]});
            ToUnits({GInput.data(), ScriptSize}, Places);
        }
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

// The next Size bytes of the stream, from the input; Size 0: its end. 0, or -1.
int sss_stream_feed(int Handle, std::size_t Size) {
    TStream& S = *GStreams[static_cast<std::size_t>(Handle)];
    if (Size == 0) {
        S.Ended = true;
        return 0;
    }
    return Guarded([&] {
        S.Pending.assign(GInput.data(), Size);
        S.Taken = 0;
        return 0;
    });
}

// The statements that the pieces fed so far make certain, recorded (their texts in the side
// buffer, counted in UTF-16 code units where cSideUnits asks): how many. Then sss_stream_ended
// tells whether the stream ended, and sss_stream_failed whether the engine failed after them
// (its message in sss_error).
int sss_stream_take(int Handle, int Flags) {
    Clear();
    TStream& S = *GStreams[static_cast<std::size_t>(Handle)];
    int Count = 0;
    S.Failed = Guarded([&] {
                   while (S.Reader.Next(S.Statement)) {
                       Record(S.Statement, nullptr, S.Sent);
                       ++Count;
                   }
                   S.Over = !S.Reader.Waiting();
                   return 0;
               }) < 0;
    // (Places half turned into units would be wrong ones: none are given then.)
    const auto TurnSide = [] {
        SideToUnits();
        return 0;
    };
    if ((Flags & cSideUnits) != 0 && Guarded(TurnSide) < 0) {
        S.Failed = true;
        Count = 0;
    }
    return Count;
}

int sss_stream_ended(int Handle) {
    return GStreams[static_cast<std::size_t>(Handle)]->Over;
}
int sss_stream_failed(int Handle) {
    return GStreams[static_cast<std::size_t>(Handle)]->Failed;
}

void sss_stream_close(int Handle) {
    GStreams[static_cast<std::size_t>(Handle)].reset();
}

} // extern "C"
