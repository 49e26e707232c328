// sqlite3: strings ' " ` and [name] (the first "]" ends it). A trigger ([EXPLAIN [QUERY PLAN]]
// CREATE [TEMP|TEMPORARY] TRIGGER) ends only at the ";" after "; END", so a CASE ... END
// inside does not end it. Its own commands are a "." or "#" line from the first column; the
// shell reads lines that LF ends, so a lone CR ends neither the command nor the line.
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

constexpr TDialectWord Words[] = {
    {"CREATE", wcCreate}, {"TEMP", wcTemp},      {"TEMPORARY", wcTemp}, {"TRIGGER", wcUnit},
    {"END", wcEnd},       {"EXPLAIN", wcPrefix}, {"QUERY", wcPrefix},   {"PLAN", wcPrefix},
};

std::size_t CommandLength(std::string_view Text, std::size_t Pos, std::string_view) {
    if (Pos > 0 && Text[Pos - 1] != '\n') return 0;
    const std::size_t End = Text.find('\n', Pos);
    return (End == std::string_view::npos ? Text.size() : End) - Pos;
}

} // namespace

extern const TDialect SQLiteDialect = {
    .Name = "sqlite",
    .Aliases = {"sqlite3"},
    .Quotes = "'\"`",
    .BracketNames = true,
    .CommandStarts = CharacterSet(".#"),
    .EndRule = erAfterTriggerEnd,
    .Words = Words,
    .CommandLength = CommandLength,
};
