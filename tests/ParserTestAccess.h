// The one way tests reach inside TQueryParserComp: turning its bulk runs off, so that the
// same text can be scanned by the one-character-at-a-time rules and compared.
#pragma once

#include "QueryParserComp.h"

struct TQueryParserCompTestAccess {
    static void TakeCharsOneByOne(TQueryParserComp& Parser) { Parser.FTakeRuns = false; }
};
