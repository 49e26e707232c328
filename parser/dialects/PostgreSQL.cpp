// psql: strings ' ", E'...' with backslash escapes, $$...$$ and $tag$...$tag$. Comments nest.
// No ";" inside parentheses ends a statement, nor one inside BEGIN ... END of CREATE [OR
// REPLACE] FUNCTION/PROCEDURE (CASE ... END counted), as psql's own scanner counts them.
// Its commands are a backslash and the rest of its line, anywhere; after statement text one
// ends the statement, as "\g" does. COPY ... FROM STDIN is followed by data lines up to "\.".
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

constexpr TDialectWord Words[] = {
    {"CREATE", wcCreate},  {"OR", wcOr},     {"REPLACE", wcReplace}, {"FUNCTION", wcUnit},
    {"PROCEDURE", wcUnit}, {"COPY", wcCopy}, {"FROM", wcFrom},       {"STDIN", wcStdin},
    {"BEGIN", wcBegin},    {"CASE", wcCase}, {"END", wcEnd},
};

std::size_t CommandLength(std::string_view Text, std::size_t Pos) {
    return ParserText::LineEnd(Text, Pos) - Pos;
}

} // namespace

const TDialect PostgreSQLDialect = {
    .ClientRules = true,
    .Quotes = "'\"",
    .Specials = ClientOperators,
    .Delimiters = {";", nullptr},
    .Openers = "$\\",
    .CommandStarts = CharacterSet("\\"),
    .NestedComments = true,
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
};
