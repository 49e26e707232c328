// Plain SQL as the standard writes it, for a script no particular client is known to run:
// strings '...' and names "..." (a doubled quote is one of it), "--" and "/* */" comments,
// ";" ends a statement. A routine or trigger body BEGIN ... END holds its ";", as in
// CREATE FUNCTION f() ... BEGIN ATOMIC ...; END; comments do not nest, so that a "/*" inside a
// comment written for a client that does not nest them cannot swallow the rest of the script.
#include "../Dialect.h"

namespace {

constexpr TDialectWord Words[] = {
    {"CREATE", wcCreate},   {"OR", wcOr},        {"REPLACE", wcReplace}, {"FUNCTION", wcUnit},
    {"PROCEDURE", wcUnit},  {"TRIGGER", wcUnit}, {"BEGIN", wcBegin},     {"CASE", wcCase},
    {"END", wcEnd},         {"IF", wcCompound},  {"LOOP", wcCompound},   {"WHILE", wcCompound},
    {"REPEAT", wcCompound}, {"FOR", wcCompound},
};

} // namespace

extern const TDialect StandardDialect = {
    .Name = "standard",
    .EndRule = erOutsideBlocks,
    .CompoundStatements = true,
    .Words = Words,
};
