// What a client's rules learn of the statement under way, and decide at its end: which
// delimiter ends it, the statement-head machine, what a client's command changes, COPY data.
// Runs once per statement or per token of a statement's head, never per character.
#include "DelimiterMatcher.h"
#include "Dialect.h"
#include "Engine.h"
#include "ParserText.h"

#include <utility>

using namespace ParserText;
using TEngine = sqlscriptsplit::detail::TEngine;

bool TEngine::DialectDelimiter(TTokenKind Kind, std::size_t Start, std::size_t& End) const {
    const std::string_view Token(FScanText.data() + Start, End - Start);
    switch (Kind) {
    case tkString:
    case tkComment:
    case tkCommentDelimiter:
    case tkCopyData: return false;
    case tkClientCommand: return FClient->LinesRun() && FShape.HasCode && FCommandEffect == ceSends;
    default: break;
    }
    if (!FClient->LinesRun()) return false; // lines that do not run end nothing
    if (!FClient->Delimiter().empty()) return Token == FClient->Delimiter();
    if (FRules->SlashLineEnds && Kind == tkSpecialChar && Token == "/")
        return AloneOnLine(Start, End);
    if (!IsStatementDelimiter(Token)) return false;
    switch (FRules->EndRule) {
    case erAlways: return true;
    case erAfterTriggerEnd: return FShape.Head != hBlock || FShape.Trigger == tsEnd;
    case erOutsideBlocks: return FShape.Parens == 0 && FShape.Blocks == 0;
    case erAloneOnLine: return AloneOnLine(Start, End);
    case erOutsideUnit: return FShape.Head != hBlock;
    }
    return true;
}

// Whether the token is alone on its line, blanks aside; GoTakesCount also allows a repeat count,
// which End then takes, and a comment after GO.
bool TEngine::AloneOnLine(std::size_t Start, std::size_t& End) const {
    const char* T = FScanText.data();
    const std::size_t Size = FScanText.size();
    while (Start > 0 && IsBlankOrTab(T[Start - 1]))
        --Start;
    if (Start > 0 && !IsLineBreak(T[Start - 1])) return false;
    std::size_t After = End;
    while (After < Size && IsBlankOrTab(T[After]))
        ++After;
    if (FRules->GoTakesCount) {
        std::size_t Digits = After;
        while (Digits < Size && T[Digits] >= '0' && T[Digits] <= '9')
            ++Digits;
        if (Digits > After && After > End) {
            std::size_t Rest = Digits;
            while (Rest < Size && IsBlankOrTab(T[Rest]))
                ++Rest;
            if (Rest == Size || IsLineBreak(T[Rest]) || FScanText.compare(Rest, 2, "--") == 0) {
                End = Digits;
                return true;
            }
            return false;
        }
        if (FScanText.compare(After, 2, "--") == 0) return true;
    }
    return After == Size || IsLineBreak(T[After]);
}

// A call to the client that may change its delimiter, whose first byte's classes follow.
template <typename Change> auto TEngine::ChangingDelimiter(Change Call) {
    const std::string_view Before = FClient->Delimiter();
    const int First = Before.empty() ? NoChar : static_cast<unsigned char>(Before[0]);
    auto Result = Call();
    const std::string_view After = FClient->Delimiter();
    const int Now = After.empty() ? NoChar : static_cast<unsigned char>(After[0]);
    if (Now != First) {
        if (First != NoChar) MarkClientDelimiter(static_cast<char>(First), false);
        if (Now != NoChar) MarkClientDelimiter(static_cast<char>(Now), true);
    }
    return Result;
}

void TEngine::TrackToken(TTokenKind Kind, std::size_t Start, std::size_t End) {
    const std::string_view Token(FScanText.data() + Start, End - Start);
    switch (Kind) {
    case tkCommentDelimiter:
    case tkComment:
    case tkStatementDelimiter: return;
    case tkClientCommand: {
        const bool Ran = FClient->LinesRun();
        TCommandRan Change = ChangingDelimiter([this] { return FClient->Run(); });
        const bool Runs = FClient->LinesRun();
        if (FShape.HasCode && !(Ran && Runs)) {
            // Lines that do not run in a statement's middle: cut out from the command that
            // began them to the one that ended them (room was made as for any command).
            if (Ran) FSkipFrom = Start;
            if (Runs) FCuts.emplace_back(FSkipFrom, End);
            return;
        }
        if (!Ran) { // nothing of a statement yet: it starts after the command
            StartStatementAt(End);
            return;
        }
        if (FShape.HasCode) { // in the middle of a statement (one that sent it ended it)
            if (FCommandEffect == ceResets) {
                FShape = {};
                StartStatementAt(End);
            } else {
                // Room for both was made before the state moved.
                FCuts.emplace_back(Start, End);
                if (Change.Variable)
                    FVariableSteps.push_back(
                        {Start, 0, std::move(Change.Name), std::move(Change.Before)});
            }
            return;
        }
        StartStatementAt(End); // the command is part of no statement, nor is COPY data
        return;
    }
    case tkCopyData: StartStatementAt(End); return;
    default: break;
    }
    FShape.HasCode = true; // (an operator's parentheses are counted by Track, before this)
    if (FShape.Head == hBlock && FRules->EndRule == erAfterTriggerEnd) {
        // A trigger ends at "; END ;" only, so a CASE ... END inside does not.
        FShape.Trigger =
            FShape.Trigger == tsSemicolon && ClassOfWord(Token) == wcEnd ? tsEnd : tsBody;
        return;
    }
    if (Kind == tkWord) TrackWord(Token);
}

// The statement-head machine: the statement's first words tell whether its ";" may end it.
// What a word is (TWordClass) comes from the client's word list; the machine is the same
// for every client, so a client without COPY, say, never reaches hCopy. Any other word leads
// to Other, in the two COPY rows to Copy. Columns: CREATE, OR, REPLACE, TEMP, option, unit,
// block, prefix, COPY, FROM, STDIN, command; states: Crt hCreate, Or hCreateOr, OrRp
// hCreateOrReplace, Tmp hCreateTemp, Cmd hCommand, and the others by their names.
//
//                   CREATE OR    REPL  TEMP  opt   unit  block pref  COPY  FROM  STDIN cmd
// hStart            Crt   Other Other Other Other Other Block Start Copy  Other Other Cmd
// hCreate           Other Or    Other Tmp   OrRp  Block Other Other Other Other Other Other
// hCreateOr         Other Other OrRp  Other Other Other Other Other Other Other Other Other
// hCreateOrReplace  Other Other Other Other OrRp  Block Other Other Other Other Other Other
// hCreateTemp       Other Other Other Other Other Block Other Other Other Other Other Other
// hCopy             Copy  Copy  Copy  Copy  Copy  Copy  Copy  Copy  Copy  From* Copy  Copy
// hCopyFrom         Copy  Copy  Copy  Copy  Copy  Copy  Copy  Copy  Copy  Copy  Stdin Copy
// hCopyFromStdin, hCommand, hBlock, hOther: stay
//
// (BEGIN, CASE and END are "other" here; a prefix is EXPLAIN, QUERY or PLAN in a client that
// lists them.) * FROM inside parentheses is "other". In hBlock a client that holds ";" in a
// routine's BEGIN ... END (erOutsideBlocks) counts those words.
void TEngine::TrackWord(std::string_view Word) {
    constexpr THead O = hOther, C = hCreate, R = hCreateOrReplace, B = hBlock, P = hCopy;
    static constexpr THead Grid[][wcCount] = {
        // other CREATE OR REPLACE TEMP option unit block prefix COPY FROM STDIN BEGIN CASE END cmd
        {O, C, O, O, O, O, O, B, hStart, P, O, O, O, O, O, hCommand},       // hStart
        {O, O, hCreateOr, O, hCreateTemp, R, B, O, O, O, O, O, O, O, O, O}, // hCreate
        {O, O, O, R, O, O, O, O, O, O, O, O, O, O, O, O},                   // hCreateOr
        {O, O, O, O, O, R, B, O, O, O, O, O, O, O, O, O},                   // hCreateOrReplace
        {O, O, O, O, O, O, B, O, O, O, O, O, O, O, O, O},                   // hCreateTemp
        {P, P, P, P, P, P, P, P, P, P, hCopyFrom, P, P, P, P, P},           // hCopy
        {P, P, P, P, P, P, P, P, P, P, P, hCopyFromStdin, P, P, P, P},      // hCopyFrom
    };
    static_assert(std::size(Grid) == hCopyFromStdin);
    THead& Head = FShape.Head;
    if (Head == hBlock) {
        if (FRules->EndRule != erOutsideBlocks || FShape.Parens > 0) return;
        const TWordClass Class = ClassOfWord(Word);
        if (Class == wcBegin || (FShape.Blocks > 0 && Class == wcCase))
            ++FShape.Blocks;
        else if (FShape.Blocks > 0 && Class == wcEnd)
            --FShape.Blocks;
        return;
    }
    if (Head >= hCopyFromStdin) return;
    const TWordClass Class = ClassOfWord(Word);
    Head = Grid[Head][Class == wcFrom && FShape.Parens > 0 ? wcOther : Class];
}

TWordClass TEngine::ClassOfWord(std::string_view Word) const {
    for (const TDialectWord& W : FRules->Words)
        if (IsKeyword(Word, W.Word)) return W.Class;
    return wcOther;
}

// The statement under way ends (by a delimiter, or at the text's end); whether it is to be
// reported: it had more than blanks and comments, the lines it ends on run (a COPY that does
// not run has no data either), and the client does not take it as its own command.
bool TEngine::EndDialectStatement(bool ByDelimiter) {
    const bool Runs = FShape.HasCode && FClient->LinesRun();
    const bool Copy = FShape.Head == hCopyFromStdin;
    // A client takes a statement that begins with its command's name as the command.
    const bool Command = ByDelimiter && FShape.Head == hCommand;
    FShape = {};
    if (!Runs) return false;
    if (Command || FClient->HearsStatements()) {
        const std::size_t End = std::min(FStatementEnd, FScanText.size());
        std::size_t From = std::min(FStatementStart, End);
        while (From < End && IsBlank(FScanText[From]))
            ++From;
        if (!StatementRan(std::string_view(FScanText).substr(From, End - From), Command))
            return false;
    }
    if (Copy) StartCopyData();
    return true;
}

// What the client makes of a statement that ends and runs: its own command (false: the
// statement is not sent), or a statement that tells it of the session.
SQLSCRIPTSPLIT_NOINLINE bool TEngine::StatementRan(std::string_view Statement, bool MayBeCommand) {
    return ChangingDelimiter([&] { return FClient->StatementRan(Statement, MayBeCommand); });
}

// The client sends the data lines after COPY ... FROM STDIN; up to a line "\." to the server.
// They start on the line after the statement's end.
void TEngine::StartCopyData() {
    const char* T = FScanText.data();
    const std::size_t Size = FScanText.size();
    auto AfterLineBreak = [T, Size](std::size_t P) {
        if (P < Size && T[P] == '\r') ++P;
        if (P < Size && T[P] == '\n') ++P;
        return P;
    };
    std::size_t LineBreak = FScanPos;
    while (LineBreak < Size && !IsLineBreak(T[LineBreak]))
        ++LineBreak;
    std::size_t Line = AfterLineBreak(LineBreak);
    if (Line >= Size) return;
    // The rest of the statement's line is SQL, which psql runs after the COPY; a rest of
    // blanks goes with the data.
    std::size_t Rest = FScanPos;
    while (Rest < LineBreak && IsBlankOrTab(T[Rest]))
        ++Rest;
    FCopyDataAt = Rest < LineBreak ? Line : FScanPos;
    FCopyStatementEnd = FStatementEnd;
    FCopyFrom = Line;
    FCopyTo = FCopyEnd = Size;
    while (Line < Size) {
        std::size_t End = Line;
        while (End < Size && !IsLineBreak(T[End]))
            ++End;
        if (End - Line == 2 && T[Line] == '\\' && T[Line + 1] == '.') {
            FCopyTo = Line;
            FCopyEnd = AfterLineBreak(End);
            break;
        }
        Line = AfterLineBreak(End);
    }
    FCursor.Flags.State = ssCopyData;
}
