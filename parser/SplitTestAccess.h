// What the tests reach inside a StatementReader: the block classifier its engine uses.
// Internal to the parser.
#pragma once

#include "BlockClassifier.h"
#include "sqlscriptsplit/Split.h"

#include <string_view>

namespace sqlscriptsplit {

// (Not exported: the tests link the static library.)
struct StatementReaderTestAccess {
    static void SetClassifier(StatementReader& Reader, TClassifyBlocks Classify);
};

} // namespace sqlscriptsplit
