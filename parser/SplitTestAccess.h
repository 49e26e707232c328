// What the tests reach inside a StatementReader: the block classifier its engine uses, and a
// reader over a text in memory, as Split makes one. Internal to the parser.
#pragma once

#include "BlockClassifier.h"
#include "sqlscriptsplit/Split.h"

#include <string_view>

namespace sqlscriptsplit {

struct SQLSCRIPTSPLIT_API StatementReaderTestAccess {
    static void SetClassifier(StatementReader& Reader, TClassifyBlocks Classify);
    // A reader that splits Script whole, as Split does (Script must outlive it).
    static StatementReader Lent(std::string_view Script, const Options& Options);
};

} // namespace sqlscriptsplit
