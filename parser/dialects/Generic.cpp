// The component's own rules: no client's behaviour at all.
#include "../Dialect.h"

const TDialect GenericDialect = {
    .Name = "generic",
    .ClientRules = false,
    .Quotes = "",
    .Specials = "",
    .Delimiters = {"GO", ";"},
    .Openers = "",
    .CommandStarts = {},
    .NestedComments = false,
    .BracketsDouble = false,
    .DashDashNeedsBlank = false,
    .Backslash = bsNever,
    .QQuotes = false,
    .BangCommentIsCode = false,
    .SlashLineEnds = false,
    .GoTakesCount = false,
    .CountsParens = false,
    .EndRule = erAlways,
    .Words = {},
    .CommandLength = nullptr,
    .DelimiterCommand = nullptr,
    .CommandEffect = nullptr,
    .ConditionOf = nullptr,
    .StringEscapesAfter = nullptr,
};
