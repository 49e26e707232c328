// mysql: strings ' " with backslash escapes, `name` without. Comments "#", and "--" only
// before a blank or a control character; "/*! ... */" is run as code. Its command DELIMITER x,
// from a line's start, makes x (matched anywhere in code) end statements instead of the
// StatementDelimiters, until DELIMITER ; gives them back.
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

constexpr std::string_view Delimiter = "DELIMITER";
// The longest delimiter taken, in bytes: each of its first characters in code is compared
// with all of it, so a longer one is refused, as the client refuses an empty one.
constexpr std::size_t MaxDelimiter = 16;

std::size_t CommandLength(std::string_view Text, std::size_t Pos) {
    const std::size_t After = Pos + LettersAt(Text, Pos).size();
    const bool Command = IsKeyword(LettersAt(Text, Pos), Delimiter) && After < Text.size() &&
                         IsBlankOrTab(Text[After]) && AtLineStart(Text, Pos);
    return Command ? LineEnd(Text, Pos) - Pos : 0;
}

TDelimiterChange DelimiterCommand(std::string_view Command) {
    if (Command.size() < Delimiter.size() ||
        !IsKeyword(Command.substr(0, Delimiter.size()), Delimiter))
        return {};
    std::size_t From = Delimiter.size();
    while (From < Command.size() && IsBlankOrTab(Command[From]))
        ++From;
    std::size_t To = From;
    while (To < Command.size() && !IsBlank(Command[To]))
        ++To;
    if (To == From || To - From > MaxDelimiter) return {};
    if (Command.substr(From, To - From) == ";") return {TDelimiterChange::Default, From, 0};
    return {TDelimiterChange::Set, From, To - From};
}

} // namespace

const TDialect MySQLDialect = {
    .ClientRules = true,
    .Quotes = "'\"`",
    .Specials = ClientOperators,
    .Delimiters = {";", nullptr},
    .Openers = "#",
    .CommandStarts = CharacterSet("Dd"),
    .NestedComments = false,
    .BracketsDouble = false,
    .DashDashNeedsBlank = true,
    .Backslash = bsButInBackticks,
    .QQuotes = false,
    .BangCommentIsCode = true,
    .SlashLineEnds = false,
    .GoTakesCount = false,
    .CountsParens = false,
    .EndRule = erAlways,
    .Words = {},
    .CommandLength = CommandLength,
    .DelimiterCommand = DelimiterCommand,
    .CommandEffect = nullptr,
};
