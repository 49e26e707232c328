// Fuzz target for TQueryParserComp. The first bytes choose the dialect and the settings, the
// rest is the text.
// What must hold on every input:
// - no crash, no sanitizer report;
// - every setter accepts, or raises one of the three messages and keeps its previous value;
// - NextToken calls until the end stay within 2 * length + 1 (see TokenCallBound), and so do
//   NextWord calls;
// - every reported statement is a trimmed piece of the text, and they come in text order;
// - NextWord returns only the text of word tokens;
// - the component's scanner gives exactly what the rules taken one character at a time give,
//   also when a setting changes between two calls:
//   TReferenceParser for the generic rules, the component held to one character at a time
//   in a dialect; with each block classifier the processor runs;
// - the statement API: a stream read in pieces cut where the input says gives exactly Split's
//   statements (text, places, data, sent text, what is left open), and Split gives the
//   component's reports.
#include "ParserTestSupport.h"
#include "ReferenceParser.h"
#include "SplitTestAccess.h"
#include "sqlscriptsplit/QueryParserComp.h"
#include "sqlscriptsplit/Split.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Broken(const char* What) {
    std::fprintf(stderr, "broken: %s\n", What);
    std::abort();
}

void Check(bool Holds, const char* What) {
    if (!Holds) Broken(What);
}

// A call consumes at least one character, with two exceptions: the call that finds nothing
// left (once, at the end), and a line comment's empty text token, which consumes nothing but
// is always followed by the call that takes the line break it stopped at. So at most two
// calls per character, plus the last one.
std::size_t TokenCallBound(std::size_t Length) {
    return 2 * Length + 1;
}

class Input {
public:
    Input(const uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    std::string Bytes(std::size_t N) {
        N = std::min(N, FSize - FPos);
        std::string S(reinterpret_cast<const char*>(FData + FPos), N);
        FPos += N;
        return S;
    }
    std::string Rest() { return Bytes(FSize - FPos); }

private:
    const uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

template <typename Set, typename Get>
void TrySetter(TQueryParserComp& Parser, const std::string& Value, Set SetIt, Get GetIt,
               const char* ExpectedMessage) {
    const std::string Before = (Parser.*GetIt)();
    try {
        (Parser.*SetIt)(Value);
        Check((Parser.*GetIt)() == Value, "accepted value not stored");
    } catch (const Exception& E) {
        Check(std::strcmp(E.what(), ExpectedMessage) == 0, "setter raised an unexpected message");
        Check((Parser.*GetIt)() == Before, "raising setter changed its value");
    }
}

// The three switches of one parser set on another, to scan the same text the same way.
template <typename Parser> void CopySwitches(const TQueryParserComp& From, Parser& To) {
    To.SetIsEOFStmtDelimiter(From.IsEOFStmtDelimiter());
    To.SetRemoveStrDelimiter(From.RemoveStrDelimiter());
    To.SetCountFromStatement(From.CountFromStatement());
}

bool IsTrimmed(const std::string& S) {
    return S.empty() || (static_cast<unsigned char>(S.front()) > 32 &&
                         static_cast<unsigned char>(S.back()) > 32);
}

std::string Described(const sqlscriptsplit::Statement& S) {
    return std::string(S.IsCommand ? "command " : "") + std::to_string(S.Offset) + ":" +
           std::to_string(S.Line) + " " + std::to_string(S.CodeOffset) + ":" +
           std::to_string(S.CodeLine) + (S.Complete ? " " : " open ") +
           std::to_string(S.OpenOffset) + ":" + std::to_string(S.OpenLine) + " [" +
           std::string(S.Text) + "] [" + std::string(S.Data) + "] [" + S.Sent + "]";
}

// The statement API over Text: read in pieces whose sizes Seed draws, the statements are
// Split's; Split's are the component's reports (Parser's rules, the end of the text ending
// the last statement), blank and comment-only ones aside.
void CheckStatementApi(const TQueryParserComp& Parser, bool OwnCharacters, const std::string& Text,
                       std::uint32_t Seed) {
    namespace ss = sqlscriptsplit;
    ss::Options Options;
    Options.Dialect = Parser.Dialect();
    Options.Variables = Parser.StartingVariables();
    Options.SentText = true;
    Options.Commands = true;
    Options.Generic.StringDelimiters = Parser.StringDelimiters();
    Options.Generic.SpecialCharacters = Parser.SpecialCharacters();
    Options.Generic.StatementDelimiters.assign(Parser.StatementDelimiters().begin(),
                                               Parser.StatementDelimiters().end());
    std::vector<std::string> Whole;
    std::vector<std::string> Reports; // of statements, for the component
    for (const ss::Statement& S : ss::Split(Text, Options)) {
        Whole.push_back(Described(S));
        // (The API tells of a comment left open with nothing before it: no statement to the
        // component. It has no code, so its code's place is its end.)
        const bool CodeLess = !S.Complete && S.CodeOffset == S.Offset + S.Text.size();
        if (!S.IsCommand && !CodeLess)
            Reports.push_back(std::to_string(S.Offset) + ":" + std::to_string(S.Line) + " [" +
                              std::string(S.Text) + "] [" + std::string(S.Data) + "] [" + S.Sent +
                              "]");
    }
    std::size_t Pos = 0;
    std::uint32_t Random = Seed | 1;
    ss::StatementReader Reader(
        [&](char* Buffer, std::size_t Size) {
            Random ^= Random << 13;
            Random ^= Random >> 17;
            Random ^= Random << 5;
            // Mostly small pieces, now and then a large one.
            const std::size_t Want = Random % 8 == 0 ? Random % 4096 + 1 : Random % 24 + 1;
            const std::size_t N = std::min({Size, Want, Text.size() - Pos});
            std::memcpy(Buffer, Text.data() + Pos, N);
            Pos += N;
            return N;
        },
        Options);
    std::vector<std::string> Streamed;
    for (const ss::Statement& S : Reader)
        Streamed.push_back(Described(S));
    if (Streamed != Whole) {
        const auto Print = [](const char* Which, const std::string& S) {
            std::fprintf(stderr, "%s", Which);
            for (const char C : S)
                std::fprintf(stderr, C >= 32 && C < 127 ? "%c" : "\\x%02x",
                             static_cast<unsigned char>(C));
            std::fprintf(stderr, "\n");
        };
        for (const std::string& S : Whole)
            Print("whole:    ", S);
        for (const std::string& S : Streamed)
            Print("streamed: ", S);
        Broken("a stream's statements differ from the whole text's");
    }

    // A dialect's own characters only: the API has no others.
    if (Text.empty() || (Options.Dialect != sdGeneric && OwnCharacters)) return;
    TQueryParserComp Component(nullptr);
    Component.SetDialect(Options.Dialect);
    if (Options.Dialect == sdGeneric) {
        // (Delimiters last, as they check nothing, onto characters that start out empty.)
        Component.SetStatementDelimiters({});
        Component.SetSpecialCharacters("");
        Component.SetStringDelimiters(Parser.StringDelimiters());
        Component.SetSpecialCharacters(Parser.SpecialCharacters());
        Component.SetStatementDelimiters(Parser.StatementDelimiters());
    }
    Component.SetStartingVariables(Parser.StartingVariables());
    Component.SetIsEOFStmtDelimiter(true);
    Component.SetTextToParse(Text);
    std::vector<std::string> Told;
    Component.SetOnStatementDelimiter([&](TComponent*, const std::string& Statement) {
        Told.push_back(std::to_string(Component.StatementOffset()) + ":" +
                       std::to_string(Component.StatementLine()) + " [" + Statement + "] [" +
                       std::string(Component.CopyData()) + "] [" + Component.SentStatement() + "]");
    });
    while (!Component.EndOfText())
        Component.NextToken();
    if (Options.Dialect != sdGeneric) {
        Check(Reports == Told, "Split differs from the component");
        return;
    }
    // The generic rules report blank and comment-only statements too: Split's are among them.
    std::size_t At = 0;
    for (const std::string& Report : Reports) {
        while (At < Told.size() && Told[At] != Report)
            ++At;
        Check(At < Told.size(), "Split gave a statement the component did not");
        ++At;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    Input In(Data, Size);
    // Half of the inputs keep the generic rules, which have a reference of their own. A
    // dialect keeps its own characters unless the high bit asks for the settings' bytes.
    const uint8_t Choice = In.Byte();
    const int Dialects = TQueryParserComp::DialectCount();
    const int Pick = (Choice & 0x7f) % (2 * Dialects);
    const auto Dialect = static_cast<TSQLDialect>(Pick < Dialects ? Pick : sdGeneric);
    const bool OwnCharacters = Dialect == sdGeneric || (Choice & 0x80) != 0;
    // The rest of the choice byte picks the block classifier whose masks the runs read.
    static const std::vector<ClassifierRow> Classifiers = ::Classifiers();
    const TClassifyBlocks Classify =
        Classifiers[(Choice & 0x7f) / 14 % Classifiers.size()].Classify;
    const uint8_t Flags = In.Byte();
    TQueryParserComp Parser(nullptr);
    TQueryParserCompTestAccess::SetClassifier(Parser, Classify);
    Parser.SetDialect(Dialect);

    if ((Flags & 0x20) != 0) {
        TStringList Entries;
        const int Count = In.Byte() % 4;
        for (int I = 0; I < Count; ++I)
            Entries.push_back(In.Bytes(In.Byte() % 4));
        Parser.SetStatementDelimiters(Entries);
    }
    // Both orders matter: each setter checks against the other's current value.
    const std::string Strings = In.Bytes(In.Byte() % 4);
    const std::string Specials = In.Bytes(In.Byte() % 4);
    using P = TQueryParserComp;
    const auto SetStrings = static_cast<void (P::*)(const std::string&)>(&P::SetStringDelimiters);
    const auto SetSpecials = static_cast<void (P::*)(const std::string&)>(&P::SetSpecialCharacters);
    if (!OwnCharacters) {
        // the dialect's quotes and specials stay
    } else if ((Flags & 0x40) != 0) {
        TrySetter(Parser, Strings, SetStrings, &P::StringDelimiters, "Illegal string delimiter.");
        TrySetter(Parser, Specials, SetSpecials, &P::SpecialCharacters,
                  "Illegal special character.");
    } else {
        TrySetter(Parser, Specials, SetSpecials, &P::SpecialCharacters,
                  "Illegal special character.");
        TrySetter(Parser, Strings, SetStrings, &P::StringDelimiters, "Illegal string delimiter.");
    }
    // psql's variables, for the sent text: one known name, and one value from the input.
    if (Dialect == sdPostgreSQL) Parser.SetStartingVariables({{"v", In.Bytes(In.Byte() % 8)}});
    Parser.SetIsEOFStmtDelimiter((Flags & 1) != 0);
    Parser.SetRemoveStrDelimiter((Flags & 2) != 0);
    Parser.SetCountFromStatement((Flags & 4) != 0);

    const std::string Text = In.Rest();
    std::size_t Searched = 0;
    if ((Flags & 8) != 0) {
        Parser.SetOnStatementDelimiter([&](TComponent* Sender, const std::string& Statement) {
            Check(Sender == &Parser, "wrong sender");
            Check(IsTrimmed(Statement), "statement not trimmed");
            // As the client sends it: the text itself but in psql, whose variables it puts in.
            const std::string Sent = Parser.SentStatement();
            Check(Dialect == sdPostgreSQL || Sent == Statement, "sent text is not the statement");
            if (Statement.empty()) return;
            // The statement is the text at its offset, after the one before.
            std::size_t From = Parser.StatementOffset();
            Check(From >= Searched, "statements out of order");
            if (Text.compare(From, Statement.size(), Statement) == 0) {
                Searched = From + Statement.size();
                return;
            }
            // A psql or MySQL command that ran in the middle of a statement is no part of its
            // text: the statement is then the text from its offset with pieces left out, in
            // order.
            Check(Dialect == sdPostgreSQL || Dialect == sdMySQL,
                  "statement is not the text at its offset");
            Check(Text.compare(From, 1, Statement, 0, 1) == 0,
                  "statement does not start at its offset");
            for (const char C : Statement) {
                From = Text.find(C, From);
                Check(From != std::string::npos, "statement is not pieces of the text, in order");
                ++From;
            }
            Searched = From;
        });
    }

    if ((Flags & 8) != 0) {
        // A client's command is the text at its offset, and only a dialect has one.
        Parser.SetOnClientCommand([&](TComponent* Sender, const std::string& Command) {
            Check(Sender == &Parser, "wrong sender of a command");
            Check(Dialect != sdGeneric && Dialect != sdStandard, "a command without a client");
            Check(!Command.empty() && IsTrimmed(Command), "command empty or not trimmed");
            Check(Text.compare(Parser.StatementOffset(), Command.size(), Command) == 0,
                  "command is not the text at its offset");
            Check(Parser.SentStatement().empty(), "a command has a sent text");
        });
    }

    CheckStatementApi(Parser, OwnCharacters, Text, static_cast<std::uint32_t>(Choice << 8 | Flags));

    if (Text.empty()) {
        try {
            Parser.NextToken();
            Broken("scanning without a text did not raise");
        } catch (const Exception& E) {
            Check(std::strcmp(E.what(), "You must set the TextToParse property first.") == 0,
                  "wrong message without a text");
        }
        return 0;
    }
    if ((Flags & 0x80) != 0) {
        Parser.SetTextToParse(std::string(Text));
    } else {
        Parser.SetTextToParse(Text);
    }

    std::size_t Calls = 0;
    const std::size_t Bound = TokenCallBound(Text.size());
    if ((Flags & 0x10) != 0) {
        while (!Parser.EndOfText()) {
            const std::string Word = Parser.NextWord();
            Check(++Calls <= Bound, "NextWord calls beyond the bound");
            if (!Word.empty()) {
                Check(Parser.TokenKind() == tkWord && Parser.Token() == Word, "not a word token");
            }
        }
        Check(Parser.NextWord().empty(), "a word after the end");
    } else {
        while (!Parser.EndOfText()) {
            Parser.NextToken();
            Check(++Calls <= Bound, "NextToken calls beyond the bound");
        }
    }

    const bool Words = (Flags & 0x10) != 0;
    // Some scans change a setting between two calls, at a place and to a value the text
    // picks: what the scanner found ahead must not outlive it.
    // Some callers read the token only now and then: what they skipped must add up.
    const std::size_t Before = Text.size() % 7;
    const std::size_t ReadEvery = 1 + Text.size() / 7 % 4;
    const auto Change = [&](auto& P) {
        try {
            switch (static_cast<unsigned char>(Text[0]) % 8) {
            case 1: P.SetStringDelimiters("'"); break;
            case 2: P.SetStringDelimiters("'\""); break;
            case 3: P.SetStringDelimiters(""); break;
            case 4: P.SetSpecialCharacters("+("); break;
            case 5: P.SetRemoveStrDelimiter(!P.RemoveStrDelimiter()); break;
            case 6: P.StatementDelimiters().push_back("x"); break;
            default: break;
            }
            return true;
        } catch (const Exception&) {
            return false;
        }
    };
    if (Dialect != sdGeneric) {
        TQueryParserComp OneByOne(nullptr);
        OneByOne.SetDialect(Dialect);
        // The two character sets are disjoint; with no delimiters yet, neither setter raises.
        OneByOne.SetStatementDelimiters({});
        OneByOne.SetSpecialCharacters("");
        OneByOne.SetStringDelimiters(Parser.StringDelimiters());
        OneByOne.SetSpecialCharacters(Parser.SpecialCharacters());
        OneByOne.SetStatementDelimiters(Parser.StatementDelimiters());
        CopySwitches(Parser, OneByOne);
        // The same psql variables: a known one can turn an \if (regression: the fuzz target
        // once compared a parser that knew one with one that did not).
        OneByOne.SetStartingVariables(Parser.StartingVariables());
        OneByOne.SetTextToParse(Text);
        TQueryParserCompTestAccess::SetStepByStep(OneByOne, true);
        Parser.SetTextToParse(Text);
        Check(Trace(Parser, Words, Before, ReadEvery) == Trace(OneByOne, Words, Before, ReadEvery),
              "the runs differ from one character at a time");
        Check(Change(Parser) == Change(OneByOne), "a setter differs from one at a time");
        Check(Trace(Parser, Words, SIZE_MAX, ReadEvery) ==
                  Trace(OneByOne, Words, SIZE_MAX, ReadEvery),
              "the runs differ from one character at a time");
        return 0;
    }

    TReferenceParser Reference(nullptr);
    Reference.SetStatementDelimiters(Parser.StatementDelimiters());
    Reference.SetStringDelimiters(Parser.StringDelimiters());
    Reference.SetSpecialCharacters(Parser.SpecialCharacters());
    CopySwitches(Parser, Reference);
    Reference.SetTextToParse(Text);
    Parser.SetTextToParse(Text);
    Check(Trace(Parser, Words, Before, ReadEvery) == Trace(Reference, Words, Before, ReadEvery),
          "the scanner differs from one character at a time");
    Check(Change(Parser) == Change(Reference), "a setter differs from the reference's");
    Check(Trace(Parser, Words, SIZE_MAX, ReadEvery) == Trace(Reference, Words, SIZE_MAX, ReadEvery),
          "the scanner differs from one character at a time");
    return 0;
}
