// sqlcmd: strings ' " and [name]. Comments nest. A batch ends at a line holding GO, with a
// repeat count that the delimiter token takes and a "--" comment after it allowed; ";" ends
// nothing, since sqlcmd sends batches. Its commands are ":name ..." and "!!" lines.
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

std::size_t CommandLength(std::string_view Text, std::size_t Pos, std::string_view) {
    const char Next = Pos + 1 < Text.size() ? Text[Pos + 1] : '\0';
    const bool Command =
        (Text[Pos] == ':' ? IsAsciiLetter(Next) : Next == '!') && AtLineStart(Text, Pos);
    return Command ? LineEnd(Text, Pos) - Pos : 0;
}

} // namespace

extern const TDialect TransactSQLDialect = {
    .Name = "tsql",
    .Aliases = {"sqlserver", "mssql"},
    .Delimiters = {"GO", nullptr},
    .BracketNames = true,
    .CommandStarts = CharacterSet(":!"),
    .NestedComments = true,
    .BracketsDouble = true,
    .GoTakesCount = true,
    .EndRule = erAloneOnLine,
    .CommandLength = CommandLength,
};
