// mysql: strings ' " with backslash escapes, `name` without. Comments "#", and "--" only
// before a blank or a control character; "/*!" opens no comment, as the client sends what
// follows as code (a ";" inside ends the statement). Its command DELIMITER x, from a line's
// start, makes x (matched anywhere in code) end statements instead of the
// StatementDelimiters, until DELIMITER ; gives them back. As the client takes it, x is the
// word after DELIMITER or what one of ' " ` quotes, cut to its first 15 bytes; one holding a
// backslash is refused and the delimiter stays.
#include "../Dialect.h"
#include "../ParserText.h"

namespace {

using namespace ParserText;

constexpr std::string_view Delimiter = "DELIMITER";
// The client keeps this many bytes of a longer delimiter.
constexpr std::size_t MaxDelimiter = 15;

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
    if (From < Command.size() &&
        (Command[From] == '\'' || Command[From] == '"' || Command[From] == '`')) {
        To = Command.find(Command[From], From + 1);
        if (To == std::string_view::npos) return {}; // unclosed: not followed (see README)
        ++From;
    } else {
        while (To < Command.size() && !IsBlank(Command[To]))
            ++To;
    }
    const std::string_view New = Command.substr(From, std::min(To - From, MaxDelimiter));
    if (New.empty() || New.find('\\') != std::string_view::npos) return {};
    if (New == ";") return {TDelimiterChange::Default, From, 0};
    return {TDelimiterChange::Set, From, New.size()};
}

} // namespace

const TDialect MySQLDialect = {
    .Name = "mysql",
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
    .ConditionOf = nullptr,
    .ChangeVariables = nullptr,
    .SentText = nullptr,
    .SessionAfter = nullptr,
};
