// psql: strings ' ", E'...' with backslash escapes, $$...$$ and $tag$...$tag$. Comments nest.
// No ";" inside parentheses ends a statement, nor one inside BEGIN ... END of CREATE [OR
// REPLACE] FUNCTION/PROCEDURE (CASE ... END counted), as psql's own scanner counts them.
// COPY ... FROM STDIN is followed by data lines up to "\.".
//
// Its commands are a backslash and a name, anywhere, with arguments up to the line's end or
// an unquoted backslash: "\\" ends the arguments and the line goes on as SQL; another "\"
// starts the next command. Quotes ' " ` hold backslashes. A few commands take the whole
// line. "\;" and "\:" are no commands: they put ";" or ":" into the statement. psql keeps
// the statement under way in a buffer: "\g" and its kin send it, "\r" throws it away, any
// other command runs and the statement goes on without it. \if, \elif, \else and \endif
// choose which lines run; a condition is a boolean as psql spells it (a prefix of true,
// false, yes or no; on, off; 1, 0), anything else is false, as psql's error makes it, but a
// variable (":name"), whose value a caller may have given, is taken as true.
//
// psql reads '...' as the server says: after SET standard_conforming_strings = off (or TO
// false, no, 0) a backslash escapes in it until the setting is on again (RESET, DEFAULT).
// SET LOCAL, which lasts to the end of a transaction only, is not followed.
#include "../Dialect.h"
#include "../ParserText.h"

#include <array>

namespace {

using namespace ParserText;

constexpr TDialectWord Words[] = {
    {"CREATE", wcCreate},  {"OR", wcOr},     {"REPLACE", wcReplace}, {"FUNCTION", wcUnit},
    {"PROCEDURE", wcUnit}, {"COPY", wcCopy}, {"FROM", wcFrom},       {"STDIN", wcStdin},
    {"BEGIN", wcBegin},    {"CASE", wcCase}, {"END", wcEnd},
};

// A command's name: letters, digits and "_" after the backslash, or one other character.
std::string_view NameOf(std::string_view Command) {
    std::size_t End = 1;
    while (End < Command.size() && (IsAsciiLetter(Command[End]) || Command[End] == '_' ||
                                    (Command[End] >= '0' && Command[End] <= '9')))
        ++End;
    if (End == 1 && Command.size() > 1) End = 2;
    return Command.substr(1, End - 1);
}

bool IsOneOf(std::string_view Name, std::initializer_list<std::string_view> Names) {
    for (std::string_view N : Names)
        if (Name == N) return true;
    return false;
}

std::size_t CommandLength(std::string_view Text, std::size_t Pos) {
    const std::size_t End = LineEnd(Text, Pos);
    if (Pos + 1 < End && (Text[Pos + 1] == ';' || Text[Pos + 1] == ':')) return 0;
    const std::string_view Name = NameOf(Text.substr(Pos, End - Pos));
    if (IsOneOf(Name, {"!", "copy", "h", "help", "sf", "sv", "ef", "ev"})) return End - Pos;
    std::size_t P = Pos + 1 + Name.size();
    while (P < End) {
        const char C = Text[P];
        if (C == '\\') return (P + 1 < End && Text[P + 1] == '\\' ? P + 2 : P) - Pos;
        ++P;
        if (C != '\'' && C != '"' && C != '`') continue;
        // A quoted argument: to its closing quote on the line; in '...' a backslash takes
        // the character after it.
        while (P < End && Text[P] != C)
            P += C == '\'' && Text[P] == '\\' ? std::size_t{2} : std::size_t{1};
        P = P < End ? P + 1 : End;
    }
    return End - Pos;
}

TCommandEffect CommandEffect(std::string_view Command) {
    const std::string_view Name = NameOf(Command);
    if (IsOneOf(Name, {"g", "gx", "gset", "gexec", "gdesc", "crosstabview", "watch"}))
        return ceSends;
    if (IsOneOf(Name, {"r", "reset"})) return ceResets;
    return ceRuns;
}

// psql's boolean spellings, a-z and A-Z alike: 1 true, 0 false, -1 neither.
int BooleanOf(std::string_view Word) {
    auto PrefixOf = [Word](std::string_view Full) {
        return !Word.empty() && Word.size() <= Full.size() &&
               IsKeyword(Word, Full.substr(0, Word.size()));
    };
    if (PrefixOf("TRUE") || PrefixOf("YES") || IsKeyword(Word, "ON") || Word == "1") return 1;
    if (PrefixOf("FALSE") || PrefixOf("NO") || IsKeyword(Word, "OFF") || Word == "0") return 0;
    return -1;
}

TCondition ConditionOf(std::string_view Command) {
    const std::string_view Name = NameOf(Command);
    TCondition Condition;
    if (Name == "if")
        Condition.What = TCondition::If;
    else if (Name == "elif")
        Condition.What = TCondition::Elif;
    else if (Name == "else")
        Condition.What = TCondition::Else;
    else if (Name == "endif")
        Condition.What = TCondition::Endif;
    else
        return Condition;
    std::size_t From = 1 + Name.size();
    while (From < Command.size() && IsBlank(Command[From]))
        ++From;
    std::size_t To = From;
    while (To < Command.size() && !IsBlank(Command[To]) && Command[To] != '\\')
        ++To;
    std::string_view Word = Command.substr(From, To - From);
    if (Word.size() >= 2 && Word.front() == '\'' && Word.back() == '\'')
        Word = Word.substr(1, Word.size() - 2);
    Condition.Value = (!Word.empty() && Word.front() == ':') || BooleanOf(Word) == 1;
    return Condition;
}

// The first words of a statement, split at blanks and "=", each without its single quotes.
// Held in place: this runs once the parser's state has moved, where nothing may fail.
struct TFirstWords {
    std::array<std::string_view, 6> Word;
    std::size_t Count = 0;
};

TFirstWords FirstWordsOf(std::string_view Statement) {
    TFirstWords W;
    std::size_t P = 0;
    while (P < Statement.size() && W.Count < W.Word.size()) {
        while (P < Statement.size() && (IsBlank(Statement[P]) || Statement[P] == '='))
            ++P;
        std::size_t End = P;
        while (End < Statement.size() && !IsBlank(Statement[End]) && Statement[End] != '=')
            ++End;
        std::string_view Word = Statement.substr(P, End - P);
        if (Word.size() >= 2 && Word.front() == '\'' && Word.back() == '\'')
            Word = Word.substr(1, Word.size() - 2);
        if (!Word.empty()) W.Word[W.Count++] = Word;
        P = End;
    }
    return W;
}

// The statement without the blanks and comments (nested, as psql's) before its code.
std::string_view CodeOf(std::string_view Statement) {
    std::size_t P = 0;
    for (;;) {
        while (P < Statement.size() && IsBlank(Statement[P]))
            ++P;
        if (Statement.compare(P, 2, "--") == 0) {
            P = LineEnd(Statement, P);
        } else if (Statement.compare(P, 2, "/*") == 0) {
            std::size_t Depth = 0;
            do {
                if (Statement.compare(P, 2, "/*") == 0) {
                    ++Depth;
                    P += 2;
                } else if (Statement.compare(P, 2, "*/") == 0) {
                    --Depth;
                    P += 2;
                } else {
                    ++P;
                }
            } while (Depth > 0 && P < Statement.size());
        } else {
            return Statement.substr(P);
        }
    }
}

int StringEscapesAfter(std::string_view Whole) {
    const std::string_view Statement = CodeOf(Whole);
    if (Statement.size() < 5 || !IsAsciiLetter(Statement[0])) return -1; // most: at once
    const TFirstWords F = FirstWordsOf(Statement);
    const auto& W = F.Word;
    constexpr std::string_view Setting = "STANDARD_CONFORMING_STRINGS";
    if (F.Count == 2 && IsKeyword(W[0], "RESET") && IsKeyword(W[1], Setting)) return 0;
    if (F.Count == 0 || !IsKeyword(W[0], "SET")) return -1;
    std::size_t I = 1;
    if (I < F.Count && IsKeyword(W[I], "SESSION")) ++I;
    if (I + 1 >= F.Count || !IsKeyword(W[I], Setting)) return -1;
    ++I;
    if (IsKeyword(W[I], "TO")) ++I;
    if (I + 1 != F.Count) return -1;
    // Off is when a backslash escapes; DEFAULT is on.
    if (IsKeyword(W[I], "DEFAULT")) return 0;
    const int On = BooleanOf(W[I]);
    return On < 0 ? -1 : 1 - On;
}

} // namespace

const TDialect PostgreSQLDialect = {
    .Name = "postgresql",
    .ClientRules = true,
    .Quotes = "'\"",
    .Specials = ClientOperators,
    .Delimiters = {";", nullptr},
    .Openers = "$\\",
    .CommandStarts = CharacterSet("\\"),
    .NestedComments = true,
    .BracketsDouble = false,
    .DashDashNeedsBlank = false,
    .Backslash = bsAfterE,
    .QQuotes = false,
    .BangCommentIsCode = false,
    .SlashLineEnds = false,
    .GoTakesCount = false,
    .CountsParens = true,
    .EndRule = erOutsideBlocks,
    .Words = Words,
    .CommandLength = CommandLength,
    .DelimiterCommand = nullptr,
    .CommandEffect = CommandEffect,
    .ConditionOf = ConditionOf,
    .StringEscapesAfter = StringEscapesAfter,
};
