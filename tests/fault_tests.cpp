// Regression tests for faults a stress trial found: a handler that clears itself, a handler
// that throws, a word count past 2^31, and allocation failures in the middle of a call (of
// the component, and of a statement reader).
#include "ParserTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <stdexcept>

// Allocation failures on demand: when armed, the Nth allocation from now throws
// std::bad_alloc, once. Everything else in this program allocates as usual.
namespace {
long FailAfter = -1;
} // namespace

void* operator new(std::size_t Size) {
    if (FailAfter >= 0 && FailAfter-- == 0) throw std::bad_alloc();
    if (void* P = std::malloc(Size == 0 ? 1 : Size)) return P;
    throw std::bad_alloc();
}
// Our operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}

namespace {

// Regression: clearing the handler from inside destroyed the running handler (heap use
// after free), which still used what it had captured.
TEST(Faults, HandlerClearingItselfStaysAliveWhileItRuns) {
    TQueryParserComp Parser(nullptr);
    std::vector<std::string> Seen;
    const std::string Captured(1000, 'x'); // big enough to live on the heap with the handler
    Parser.SetOnStatementDelimiter([&Parser, &Seen, Captured](TComponent*, const std::string& S) {
        Parser.SetOnStatementDelimiter(nullptr); // only the first statement
        Seen.push_back(S + ":" + std::to_string(Captured.size()));
    });
    Parser.SetTextToParse("a;b;c;");
    ScanAll(Parser);
    EXPECT_EQ(Seen, (std::vector<std::string>{"a:1000"}));
    EXPECT_FALSE(Parser.OnStatementDelimiter());
}

struct ThrowRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Text;
    bool EndEnds;                         // IsEOFStmtDelimiter
    std::vector<std::string> AfterCatch;  // statements reported by the scan after the catch
    std::vector<std::string> TokensAfter; // tokens after the catch, till the end
};

void PrintTo(const ThrowRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const ThrowRow ThrowRows[] = {
    // The delimiter is complete when the exception leaves NextToken, and nothing is lost.
    {"MidText", sdGeneric, "a;b;", false, {"b"}, {"\"b\" tkWord", "\";\" tkStatementDelimiter"}},
    // Regression: the end-of-text report never came when the delimiter was the last token.
    {"LastTokenWithEndReport", sdGeneric, "a;", true, {""}, {"\";\" tkStatementDelimiter"}},
    {"LastTokenWithoutEndReport", sdGeneric, "a;", false, {}, {}},
    // The same in the dialects, with what each adds after the delimiter.
    {"PostgreSQLCopyDataAfterTheCatch",
     sdPostgreSQL,
     "a;COPY t FROM STDIN;\n1\n\\.\nb",
     true,
     {"COPY t FROM STDIN", "b"},
     {"\"COPY\" tkWord", "\" \" tkSeparator", "\"t\" tkWord", "\" \" tkSeparator",
      "\"FROM\" tkWord", "\" \" tkSeparator", "\"STDIN\" tkWord", "\";\" tkStatementDelimiter",
      "\"\\n1\\n\\.\\n\" tkCopyData", "\"b\" tkWord"}},
    {"MySQLDelimiterAfterTheCatch",
     sdMySQL,
     "a;\nDELIMITER //\nb//",
     true,
     {"b"},
     {"\"\\n\" tkSeparator", "\"DELIMITER //\" tkClientCommand", "\"\\n\" tkSeparator",
      "\"b\" tkWord", "\"//\" tkStatementDelimiter"}},
    {"TransactSQLLastBatch", sdTransactSQL, "a\nGO", true, {}, {"\"GO\" tkStatementDelimiter"}},
};

class HandlerThrowsTable : public ::testing::TestWithParam<ThrowRow> {};

TEST_P(HandlerThrowsTable, TokenAndStateAreCompleteAndScanningGoesOn) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(GetParam().Dialect);
    Parser.SetIsEOFStmtDelimiter(GetParam().EndEnds);
    std::vector<std::string> Seen;
    bool Throw = true;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) {
        if (std::exchange(Throw, false)) throw std::runtime_error("stop");
        Seen.push_back(S);
    });
    Parser.SetTextToParse(GetParam().Text);
    Parser.NextToken();                                          // "a"
    if (GetParam().Dialect == sdTransactSQL) Parser.NextToken(); // its line break
    EXPECT_THROW(Parser.NextToken(), std::runtime_error);
    EXPECT_EQ(Parser.TokenKind(), tkStatementDelimiter);
    EXPECT_EQ(Parser.WordCount(), 0);
    std::vector<std::string> Tokens;
    while (!Parser.EndOfText()) {
        Parser.NextToken();
        Tokens.push_back(Tok(Parser.Token(), Parser.TokenKind()));
    }
    EXPECT_EQ(Seen, GetParam().AfterCatch);
    EXPECT_EQ(Tokens, GetParam().TokensAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, HandlerThrowsTable, ::testing::ValuesIn(ThrowRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Regression: ++FWordCount overflowed (undefined behaviour) past 2^31 words. The generic rules
// and a dialect count words in different places.
class WordCountTable : public ::testing::TestWithParam<TSQLDialect> {};

TEST_P(WordCountTable, StopsAtItsLargestValue) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(GetParam());
    Parser.SetTextToParse("a b c d");
    TQueryParserCompTestAccess::SetWordCount(Parser, std::numeric_limits<int32_t>::max() - 1);
    while (!Parser.EndOfText())
        Parser.NextToken();
    EXPECT_EQ(Parser.WordCount(), std::numeric_limits<int32_t>::max());
}

INSTANTIATE_TEST_SUITE_P(Rows, WordCountTable, ::testing::Values(sdGeneric, sdStandard),
                         [](const auto& Info) {
                             return std::string(TQueryParserComp::DialectName(Info.param));
                         });

struct FailureRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Text;
};

void PrintTo(const FailureRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// Texts with what makes each set of rules allocate: stripped strings, statements long enough
// to need room, and what a client adds (a command cut out of a statement, COPY data, a
// DELIMITER, a trigger or unit body).
const FailureRow FailureRows[] = {
    {"Generic", sdGeneric,
     "select 'it''s a fairly long literal, longer than any buffer' x;\r\n"
     "'GO' select 'another literal that needs room of its own' tail"},
    {"SQLite", sdSQLite,
     "CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 'a long literal that needs room'; END;\n"
     ".print x\nSELECT [a]], 'another literal that needs room of its own' tail"},
    {"PostgreSQL", sdPostgreSQL,
     "SELECT 1 \\echo x\n+ 'it''s a fairly long literal, longer than any buffer';\n"
     "COPY t FROM STDIN; SELECT $$another body that needs room$$;\n1\t2\n\\.\n"
     "SELECT 3 \\r\nSELECT 4 \\p\n;\nSET standard_conforming_strings TO off;\n"
     "SELECT 'it\\'s; another literal that needs room' tail"},
    {"PostgreSQLVariables", sdPostgreSQL,
     "\\set v 'a value long enough to need room of its own'\nSELECT :v, :'v' \\set w x\n;\n"
     "\\if :w\nSELECT 'it''s a fairly long literal, longer than any buffer';\n\\endif\n"
     "\\unset v\nSELECT :v tail"},
    {"MySQL", sdMySQL,
     "DELIMITER //\nSELECT 'it\\'s a fairly long literal, longer than any buffer' //\n"
     "DELIMITER ;\nSELECT /*! 1; */ `another name that needs room of its own`; tail"},
    {"TransactSQL", sdTransactSQL,
     "SELECT N'a fairly long literal, longer than any buffer'\r\nGO 2\r\n"
     "SELECT [a]]b], 'another literal that needs room of its own'\r\nGO"},
    {"Oracle", sdOracle,
     "BEGIN\n  NULL; -- a comment long enough to need room\nEND;\n/\n"
     "SELECT q'[it's a fairly long literal]' FROM dual; tail"},
    {"Standard", sdStandard,
     "CREATE FUNCTION f() RETURNS INT BEGIN ATOMIC RETURN 'a fairly long literal'; END;\n"
     "select \"another name that needs room of its own\"; tail"},
};

// A whole scan in which the Nth allocation (from 0) of one call fails and the call is made
// again. A failed call must change nothing, so the trace is that of a scan without failures.
std::vector<std::string> TraceWithFailure(const FailureRow& Row, int FailingCall, long N,
                                          bool& Failed) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(Row.Dialect);
    if (Row.Dialect == sdGeneric) Parser.SetStringDelimiters("'");
    Parser.SetRemoveStrDelimiter(true);
    Parser.SetIsEOFStmtDelimiter(true);
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) {
        const long Armed = std::exchange(FailAfter, -1); // the handler's own allocations pass
        Seen.push_back("statement " + Quoted(S) + " sent " + Quoted(Parser.SentStatement()));
        FailAfter = Armed;
    });
    Parser.SetTextToParse(Row.Text);
    for (int Call = 0; !Parser.EndOfText() && Call < 200; ++Call) {
        if (Call == FailingCall) FailAfter = N;
        try {
            Parser.NextToken();
        } catch (const std::bad_alloc&) {
            FailAfter = -1;
            Failed = true;
            Parser.NextToken(); // the same call again
        }
        FailAfter = -1;
        Seen.push_back(Tok(Parser.Token(), Parser.TokenKind()) + " " +
                       std::to_string(Parser.WordCount()) + " " + Parser.QuoteChar());
    }
    return Seen;
}

class AllocationFailureTable : public ::testing::TestWithParam<FailureRow> {};

// Regression: after std::bad_alloc in NextToken a retry read the rest of a literal as words.
TEST_P(AllocationFailureTable, InNextTokenChangesNothing) {
    bool Failed = false;
    const std::vector<std::string> Expected = TraceWithFailure(GetParam(), -1, -1, Failed);
    const int Calls = static_cast<int>(Expected.size());
    for (int Call = 0; Call < Calls; ++Call) {
        for (long N = 0; N < 4; ++N) {
            ASSERT_EQ(TraceWithFailure(GetParam(), Call, N, Failed), Expected)
                << "allocation " << N << " of call " << Call;
        }
    }
    EXPECT_TRUE(Failed); // some calls do allocate, and were made to fail
}

INSTANTIATE_TEST_SUITE_P(Rows, AllocationFailureTable, ::testing::ValuesIn(FailureRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Regression: a failed copy could leave the list half assigned.
TEST(Faults, StatementDelimitersAreAssignedWholeOrNotAtAll) {
    TQueryParserComp Parser(nullptr);
    const TStringList Long = {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')};
    for (long N = 0; N < 4; ++N) {
        FailAfter = N;
        try {
            Parser.SetStatementDelimiters(Long);
            FailAfter = -1;
            EXPECT_EQ(Parser.StatementDelimiters(), Long);
            Parser.SetStatementDelimiters({"GO", ";"});
        } catch (const std::bad_alloc&) {
            FailAfter = -1;
            EXPECT_EQ(Parser.StatementDelimiters(), (TStringList{"GO", ";"})) << N;
        }
    }
}

// A statement reader failing inside Next: in memory, and reading its source in pieces (Piece
// bytes a read).
struct ReaderFailureRow {
    const char* Name;
    std::size_t Piece;
};

void PrintTo(const ReaderFailureRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class ReaderFailureTable : public ::testing::TestWithParam<ReaderFailureRow> {};

// Regression: after std::bad_alloc inside Next (a statement's sent text, the round's boundary,
// the client's copy), the next Next went on giving statements, from a round that the failure
// had left where it stood; after a throw Next gives nothing more, and what it gave before is
// the whole script's.
TEST_P(ReaderFailureTable, NextGivesNothingMoreAfterAFailedAllocation) {
    const std::string Script = "\\set v 'x'\nselect :'v' as a;\n-- one\nselect 2;\n"
                               "copy t from stdin;\n1\n\\.\nselect :v || 'y';\nselect 'open";
    sqlscriptsplit::Options Options;
    Options.Dialect = sdPostgreSQL;
    Options.SentText = true;
    const std::vector<std::string> Whole = Described(sqlscriptsplit::Split(Script, Options));
    const auto Reader = [&] {
        if (GetParam().Piece == 0)
            return sqlscriptsplit::StatementReader::InMemory(Script, Options);
        return sqlscriptsplit::StatementReader(
            [&, At = std::size_t{0}](char* Buffer, std::size_t Size) mutable {
                const std::size_t N = std::min({Size, GetParam().Piece, Script.size() - At});
                std::copy_n(Script.data() + At, N, Buffer);
                At += N;
                return N;
            },
            Options);
    };
    bool Failed = false;
    for (long N = 0; N < 400; ++N) {
        sqlscriptsplit::StatementReader Statements = Reader();
        std::vector<std::string> Given;
        sqlscriptsplit::Statement S;
        bool Threw = false;
        FailAfter = N;
        try {
            while (Statements.Next(S)) {
                const long Armed = std::exchange(FailAfter, -1); // the test's own pass
                Given.push_back(Described(S));
                FailAfter = Armed;
            }
        } catch (const std::bad_alloc&) {
            Threw = true;
        }
        FailAfter = -1;
        ASSERT_LE(Given.size(), Whole.size()) << "allocation " << N;
        EXPECT_TRUE(std::equal(Given.begin(), Given.end(), Whole.begin())) << "allocation " << N;
        if (!Threw) {
            EXPECT_EQ(Given, Whole) << "allocation " << N;
            break;
        }
        Failed = true;
        EXPECT_FALSE(Statements.Next(S)) << "allocation " << N;
    }
    EXPECT_TRUE(Failed); // some allocations were made to fail
}

INSTANTIATE_TEST_SUITE_P(Rows, ReaderFailureTable,
                         ::testing::Values(ReaderFailureRow{"InMemory", 0},
                                           ReaderFailureRow{"ReadInPiecesOfSeven", 7}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
