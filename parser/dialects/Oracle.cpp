// SQL*Plus: strings ' " and q'[...]' (any bracket or character). A PL/SQL unit (DECLARE,
// BEGIN, CREATE [OR REPLACE] [NON]EDITIONABLE FUNCTION/PROCEDURE/PACKAGE/TRIGGER/TYPE/
// LIBRARY/JAVA) ends only at a line holding "/", which also ends a plain statement. Its own
// commands (SET, PROMPT, REM, @file, ...) run to the line's end, and a "-" at a line's end
// continues them on the next.
#include "../Dialect.h"
#include "../ParserText.h"

#include <algorithm>

namespace {

using namespace ParserText;

constexpr TDialectWord Words[] = {
    {"DECLARE", wcBlockStart},     {"BEGIN", wcBlockStart},
    {"CREATE", wcCreate},          {"OR", wcOr},
    {"REPLACE", wcReplace},        {"FUNCTION", wcUnit},
    {"PROCEDURE", wcUnit},         {"PACKAGE", wcUnit},
    {"TRIGGER", wcUnit},           {"TYPE", wcUnit},
    {"LIBRARY", wcUnit},           {"JAVA", wcUnit},
    {"EDITIONABLE", wcUnitOption}, {"NONEDITIONABLE", wcUnitOption},
    {"AND", wcUnitOption},         {"RESOLVE", wcUnitOption},
    {"COMPILE", wcUnitOption},     {"NOFORCE", wcUnitOption},
};

// SQL*Plus's own commands (with the short forms scripts use), one line each; sorted, as
// every statement's first word is looked up here.
constexpr std::array<std::string_view, 62> Commands{
    "ACC",    "ACCEPT",   "APPEND",    "ARCHIVE",   "ATTRIBUTE", "BRE",     "BREAK",      "BTITLE",
    "CL",     "CLEAR",    "COL",       "COLUMN",    "COMP",      "COMPUTE", "CONN",       "CONNECT",
    "DEF",    "DEFINE",   "DEL",       "DESC",      "DESCRIBE",  "DISC",    "DISCONNECT", "ED",
    "EDIT",   "EXEC",     "EXECUTE",   "EXIT",      "GET",       "HELP",    "HOST",       "INPUT",
    "LIST",   "PASSWORD", "PAUSE",     "PRINT",     "PRO",       "PROMPT",  "QUIT",       "RECOVER",
    "REM",    "REMARK",   "REPFOOTER", "REPHEADER", "RUN",       "SAVE",    "SET",        "SHO",
    "SHOW",   "SHUTDOWN", "SPO",       "SPOOL",     "START",     "STARTUP", "STORE",      "TIMING",
    "TTITLE", "UNDEFINE", "VAR",       "VARIABLE",  "WHENEVER",  "XQUERY"};
static_assert(std::is_sorted(Commands.begin(), Commands.end()));

// Where the commands of each first letter begin in the sorted list (26: the end).
constexpr std::array<std::size_t, 27> ByLetter = [] {
    std::array<std::size_t, 27> First{};
    std::size_t I = 0;
    for (std::size_t Letter = 0; Letter <= 26; ++Letter) {
        while (I < Commands.size() && static_cast<std::size_t>(Commands[I][0] - 'A') < Letter)
            ++I;
        First[Letter] = I;
    }
    return First;
}();

// "@" (a script) and the first letters of the commands, in both cases.
constexpr std::array<bool, 256> CommandStarts = [] {
    std::array<bool, 256> Set{};
    Set['@'] = true;
    for (std::string_view Command : Commands) {
        Set[static_cast<unsigned char>(Command[0])] = true;
        Set[static_cast<unsigned char>(Command[0] - 'A' + 'a')] = true;
    }
    return Set;
}();

// Whether the word (letters only), in any case, is a SQL*Plus command.
bool IsCommand(std::string_view Word) {
    if (Word.empty()) return false;
    const std::size_t Letter = UpperAZ[static_cast<unsigned char>(Word[0])] - std::size_t{'A'};
    if (Letter >= 26) return false;
    for (std::size_t I = ByLetter[Letter]; I < ByLetter[Letter + 1]; ++I)
        if (IsKeyword(Word, Commands[I])) return true;
    return false;
}

// SET followed by one of these is SQL, not SQL*Plus.
constexpr std::array<std::string_view, 4> SqlSets{"TRANSACTION", "ROLE", "CONSTRAINT",
                                                  "CONSTRAINTS"};

std::size_t CommandLength(std::string_view Text, std::size_t Pos, std::string_view) {
    if (Text[Pos] != '@') {
        const std::string_view Word = LettersAt(Text, Pos);
        const std::size_t After = Pos + Word.size();
        if (After < Text.size() && !IsBlank(Text[After]) && Text[After] != ';') return 0;
        if (!IsCommand(Word)) return 0;
        if (IsKeyword(Word, "SET")) {
            std::size_t Second = After;
            while (Second < Text.size() && IsBlankOrTab(Text[Second]))
                ++Second;
            const std::string_view Next = LettersAt(Text, Second);
            if (std::any_of(SqlSets.begin(), SqlSets.end(),
                            [Next](std::string_view S) { return IsKeyword(Next, S); }))
                return 0;
        }
    }
    if (!AtLineStart(Text, Pos)) return 0;
    // A "-" at a line's end continues the command on the next line.
    std::size_t End = LineEnd(Text, Pos);
    for (;;) {
        std::size_t Back = End;
        while (Back > Pos && IsBlankOrTab(Text[Back - 1]))
            --Back;
        if (Back == Pos || Text[Back - 1] != '-' || End == Text.size()) break;
        const bool CrLf = Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n';
        End = LineEnd(Text, End + (CrLf ? 2 : 1));
    }
    return End - Pos;
}

} // namespace

extern const TDialect OracleDialect = {
    .Name = "oracle",
    .CommandStarts = CommandStarts,
    .QQuotes = true,
    .SlashLineEnds = true,
    .EndRule = erOutsideUnit,
    .Words = Words,
    .CommandLength = CommandLength,
};
