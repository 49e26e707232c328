// sqlite3: strings ' " ` and [name]. A trigger (CREATE [TEMP|TEMPORARY] TRIGGER) ends only at
// the ";" after "; END", so a CASE ... END inside does not end it. Its own commands are a "."
// or "#" line from the first column.
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

constexpr TDialectWord Words[] = {
    {"CREATE", wcCreate}, {"TEMP", wcTemp}, {"TEMPORARY", wcTemp},
    {"TRIGGER", wcUnit},  {"END", wcEnd},
};

std::size_t CommandLength(std::string_view Text, std::size_t Pos) {
    const bool FirstColumn = Pos == 0 || IsLineBreak(Text[Pos - 1]);
    return FirstColumn ? LineEnd(Text, Pos) - Pos : 0;
}

} // namespace

const TDialect SQLiteDialect = {
    .ClientRules = true,
    .Quotes = "'\"`",
    .Specials = ClientOperators,
    .Delimiters = {";", nullptr},
    .Openers = "[",
    .CommandStarts = CharacterSet(".#"),
    .NestedComments = false,
    .DashDashNeedsBlank = false,
    .Backslash = bsNever,
    .QQuotes = false,
    .BangCommentIsCode = false,
    .SlashLineEnds = false,
    .GoTakesCount = false,
    .CountsParens = false,
    .EndRule = erAfterTriggerEnd,
    .Words = Words,
    .CommandLength = CommandLength,
    .DelimiterCommand = nullptr,
    .CommandEffect = nullptr,
};
