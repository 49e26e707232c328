// The component's own rules: no client's behaviour at all.
#include "../Dialect.h"

extern const TDialect GenericDialect = {
    .Name = "generic",
    .ClientRules = false,
    .Quotes = "",
    .Specials = "",
    .Delimiters = {"GO", ";"},
};
