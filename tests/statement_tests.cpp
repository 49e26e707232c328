/*
 * Feeds short SQL-like texts to a TQueryParserComp and checks which statements reach its statement
 * handler, where they stand, and what a handler may do meanwhile. The plain cases sit in two
 * tables: each row becomes one test that applies the row's settings, sets the handler and then the
 * text, scans to the end and compares the collected reports. The single tests cover handlers that
 * are assigned late, throw, replace the text or scan on from inside. Handlers run within the
 * scanning call and collect into locals, so the tests share only constant data.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Has to stay above StatementRows: objects in one source file are initialized in order of
// definition, and the rows build their texts from it.
const std::string CRLF = "\r\n";

struct StatementRow {
    // Becomes part of the test's name, so it must be unique in its table and use only letters,
    // digits and underscores.
    const char* Name;
    std::string Text;
    ParserSettings Settings;
    // Expected reports in order of arrival. An empty string stands for a report with nothing in
    // it, not for a missing report.
    std::vector<std::string> Statements;
    int WordCount = -1; // -1: not checked by this row
};

// GoogleTest finds this through the row's namespace and prints the name when a row fails, instead
// of dumping the row's bytes.
void PrintTo(const StatementRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// Lets the end of the text close a statement: "select 1" alone gives no report by default and one
// report with this set.
ParserSettings EOFDelimits() {
    ParserSettings S;
    S.IsEOFStmtDelimiter = true;
    return S;
}

// Blanks and control characters are cut from both ends of a statement, but \x7f is kept: "select 1
// \x7f\t" loses only the tab at its end. Lower case "go" delimits too, so "go;x" gives one empty
// statement for the word and one for the semicolon, while x is never closed. With EOFDelimits, a
// text whose last character belongs to a delimiter gets one more, empty report.
const StatementRow StatementRows[] = {
    {"SemicolonLines", "select 1;" + CRLF + "select 2;" + CRLF, {}, {"select 1", "select 2"}},
    {"GOLines",
     "select 1" + CRLF + "GO" + CRLF + "select 2" + CRLF + "GO" + CRLF,
     {},
     {"select 1", "select 2"}},
    {"TrimmedBothEnds", "  select 1  ;  ", {}, {"select 1"}},
    {"SemicolonInsideStringIsText",
     "select 'a;b' from t;" + CRLF,
     Settings().Quotes("'"),
     {"select 'a;b' from t"}},
    {"SemicolonInsideLineCommentIsText",
     "x ; -- c;" + CRLF + "y;" + CRLF,
     {},
     {"x", "-- c;" + CRLF + "y"}},
    {"DelimiterWordThenSemicolon", "go;x", {}, {"", ""}},
    {"CommentTextEqualToDelimiter", "/*GO*/", {}, {"/*"}},
    {"WordCountAfterStatement", "a b GO c", {}, {"a b"}, 1},
    {"LastStatementReportedWhole",
     "select 1;" + CRLF + "select 2" + CRLF,
     EOFDelimits(),
     {"select 1", "select 2"}},
    {"LastStatementWithoutLineBreakReportedWhole",
     "select 1;" + CRLF + "select 2",
     EOFDelimits(),
     {"select 1", "select 2"}},
    {"TextEndingInDelimiterWord", "select 1 GO", EOFDelimits(), {"select 1", ""}},
    {"TextEndingInSemicolonAfterBlank", "a ;", EOFDelimits(), {"a", ""}},
    {"FinalSemicolonWithoutLineBreak", "select 1;", {}, {"select 1"}},
    {"FinalSemicolonWithoutLineBreakAtEOF", "select 1;", EOFDelimits(), {"select 1", ""}},
    {"NoDelimiterNoEOF", "select 1", {}, {}},
    {"NoDelimiterAtEOF", "select 1", EOFDelimits(), {"select 1"}},
    {"EndsInComment", "x; -- the end", EOFDelimits(), {"x", "-- the end"}},
    {"EndsInString", "x; 'abc'", Settings().Quotes("'").EndEnds(), {"x", "'abc'"}},
    {"StatementEndsWhereStrippedDelimiterBegan",
     "select 1 'GO'",
     Settings().Quotes("'").Remove(),
     {"select 1"}},
    {"StatementEndsWhereStringClosedByLineBreakBegan",
     "select 1 'GO" + CRLF + "x",
     Settings().Quotes("'").Remove().Delimiters(TStringList{"GO"}),
     {"select 1"}},
    {"ControlCharactersTrimmed",
     std::string("\x01\x1f select 1 \x7f\t;", 16),
     {},
     {"select 1 \x7f"}},
};

class StatementTable : public ::testing::TestWithParam<StatementRow> {};

TEST_P(StatementTable, ReportsExactStatements) {
    const StatementRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    Apply(Parser, Row.Settings);
    std::vector<std::string> Seen;
    // Set before the scan because reports arrive while ScanAll runs.
    Parser.SetOnStatementDelimiter([&](TComponent* Sender, const std::string& Statement) {
        EXPECT_EQ(Sender, &Parser);
        Seen.push_back(Statement);
    });
    Parser.SetTextToParse(Row.Text);
    ScanAll(Parser);
    // Comparing the whole list also catches missing, extra and reordered reports.
    EXPECT_EQ(Seen, Row.Statements);
    // Words are counted anew after a report: "a b GO c" ends with a count of 1, for c alone.
    if (Row.WordCount >= 0) {
        EXPECT_EQ(Parser.WordCount(), Row.WordCount);
    }
}

// Names each test after its row; the default would be the row's index, which shifts when a row is
// inserted.
INSTANTIATE_TEST_SUITE_P(Rows, StatementTable, ::testing::ValuesIn(StatementRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The handler only observes: the tokens are the same with or without it.
TEST(StatementSplitting, HandlerDoesNotChangeTokens) {
    const std::string Text = "select 1;\r\nGO\r\n/* c */ x 'y' GO";
    TQueryParserComp Plain(nullptr);
    Plain.SetStringDelimiters("'");
    Plain.SetIsEOFStmtDelimiter(true);
    Plain.SetTextToParse(Text);
    // Configured like Plain, so that the handler is the only difference between the two scans.
    TQueryParserComp Handled(nullptr);
    Handled.SetStringDelimiters("'");
    Handled.SetIsEOFStmtDelimiter(true);
    int Calls = 0;
    Handled.SetOnStatementDelimiter([&](TComponent*, const std::string&) { ++Calls; });
    Handled.SetTextToParse(Text);
    EXPECT_EQ(ScanAll(Plain), ScanAll(Handled));
    EXPECT_EQ(Calls, 4); // ";", "GO", "GO" and the end of the text
}

TEST(StatementSplitting, NextWordFiresHandlerToo) {
    TQueryParserComp Parser(nullptr);
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter(
        [&](TComponent*, const std::string& Statement) { Seen.push_back(Statement); });
    Parser.SetTextToParse("a b; c");
    EXPECT_EQ(Parser.NextWord(), "a");
    EXPECT_EQ(Parser.NextWord(), "b");
    // Nothing closes c, and the end of the text is no delimiter by default, so "a b" stays the
    // only report.
    EXPECT_EQ(Parser.NextWord(), "c");
    EXPECT_EQ(Seen, std::vector<std::string>{"a b"});
}

// Assigned mid-scan, the handler gets the text from the start, as no statement was reported.
TEST(StatementSplitting, HandlerAssignedMidScanStartsFromLastReport) {
    TQueryParserComp Parser(nullptr);
    Parser.SetTextToParse("a; b; c;\n");
    EXPECT_EQ(Parser.NextWord(), "a");
    EXPECT_EQ(Parser.NextWord(), "b");
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter(
        [&](TComponent*, const std::string& Statement) { Seen.push_back(Statement); });
    ScanAll(Parser);
    // The first semicolon went by without a handler and did not move the statement's start, so the
    // next report runs from offset 0: "a; b". After it the start moves on, and "c" comes alone.
    EXPECT_EQ(Seen, (std::vector<std::string>{"a; b", "c"}));
}

TEST(StatementSplitting, HandlerExceptionPassesToCaller) {
    TQueryParserComp Parser(nullptr);
    Parser.SetOnStatementDelimiter(
        [](TComponent*, const std::string&) { throw std::runtime_error("stop"); });
    Parser.SetTextToParse("a; b");
    EXPECT_THROW(ScanAll(Parser), std::runtime_error);
}

// A handler that hands the component a shorter text must not make it read past that text.
TEST(StatementSplitting, HandlerReplacingTextIsSafe) {
    TQueryParserComp Parser(nullptr);
    Parser.SetIsEOFStmtDelimiter(true);
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Statement) {
        Seen.push_back(Statement);
        // Only the first report replaces the text. Doing so on every report would restart the scan
        // each time the end of "z" is reported.
        if (Seen.size() == 1) Parser.SetTextToParse("z");
    });
    Parser.SetTextToParse("long statement text; tail");
    ScanAll(Parser);
    // Guards front() against an empty list. How many reports follow the replacement is left open.
    ASSERT_GE(Seen.size(), 1U);
    EXPECT_EQ(Seen.front(), "long statement text");
}

} // namespace

namespace {

// A handler that scans the same component again must not see its own text change.
TEST(StatementSplitting, NestedScanLeavesOuterStatementAlone) {
    TQueryParserComp Parser(nullptr);
    std::vector<std::string> Outer;
    int Depth = 0;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Statement) {
        const std::string Before = Statement;
        // Only the outermost call scans on. The nested call finds Depth at 1 and just records its
        // statement, which keeps the recursion to one level.
        if (Depth++ == 0) {
            Parser.NextToken(); // "second"
            Parser.NextToken(); // ";", reported from inside this handler
        }
        --Depth;
        EXPECT_EQ(Statement, Before);
        Outer.push_back(Statement);
    });
    Parser.SetTextToParse("first;second;");
    ScanAll(Parser);
    // The nested report finishes first, so "second" is recorded before "first".
    EXPECT_EQ(Outer, (std::vector<std::string>{"second", "first"}));
}

} // namespace

namespace {

// Where each reported statement stands: its text, byte offset and line, as "text@offset:line".
struct PositionRow {
    const char* Name;
    std::string Text;
    ParserSettings Settings;
    std::vector<std::string> Reports;
};

void PrintTo(const PositionRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const PositionRow PositionRows[] = {
    {"EveryKindOfLineEnd", "a;\nb;\r\nc;\rd;", {}, {"a@0:1", "b@3:2", "c@7:3", "d@10:4"}},
    {"BlanksAndLinesBeforeAStatement", "x\r\nGO\r\n\r\n  y ;", {}, {"x@0:1", "y@11:4"}},
    {"CommentStartsTheStatement", "a;\n-- note\nb;", {}, {"a@0:1", "-- note\nb@3:2"}},
    {"LastStatementAtTheEnd", "one;\n\ntwo", Settings().EndEnds(), {"one@0:1", "two@6:3"}},
    {"EmptyStatementStandsAtItsDelimiter", "a;;", {}, {"a@0:1", "@2:1"}},
    {"LineBreaksInsideACommentCount", "x /* a\nb */;\ny;", {}, {"x /* a\nb */@0:1", "y@13:3"}},
};

class PositionTable : public ::testing::TestWithParam<PositionRow> {};

TEST_P(PositionTable, ReportsOffsetAndLine) {
    TQueryParserComp Parser(nullptr);
    Apply(Parser, GetParam().Settings);
    std::vector<std::string> Reports;
    // Offset and line are read inside the handler, while they belong to the statement being
    // reported.
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) {
        Reports.push_back(S + "@" + std::to_string(Parser.StatementOffset()) + ":" +
                          std::to_string(Parser.StatementLine()));
    });
    Parser.SetTextToParse(GetParam().Text);
    ScanAll(Parser);
    EXPECT_EQ(Reports, GetParam().Reports);
}

INSTANTIATE_TEST_SUITE_P(Rows, PositionTable, ::testing::ValuesIn(PositionRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Lines are counted only when asked for; asking late, or after a rewind, gives the same.
TEST(StatementPositions, LineReadLateOrAfterRewindIsRight) {
    TQueryParserComp Parser(nullptr);
    std::vector<int32_t> Lines;
    int Report = 0;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string&) {
        // Report runs on across both scans. Each scan reports six statements, so reports 3, 6, 9
        // and 12 ask for a line, the last two after the rewind.
        if (++Report % 3 == 0) Lines.push_back(Parser.StatementLine());
    });
    Parser.SetTextToParse("a;\nb;\nc;\nd;\ne;\nf;\n");
    ScanAll(Parser);
    Parser.Reset();
    ScanAll(Parser);
    EXPECT_EQ(Lines, (std::vector<int32_t>{3, 6, 3, 6}));
}

// A handler that scans on from inside reads its own statement's place afterwards.
TEST(StatementPositions, NestedReportLeavesOuterPlace) {
    TQueryParserComp Parser(nullptr);
    std::vector<std::string> Places;
    int Depth = 0;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) {
        // Three tokens are needed here because the line break is a token of its own.
        if (Depth++ == 0) {
            Parser.NextToken(); // "\n"
            Parser.NextToken(); // "second"
            Parser.NextToken(); // ";", reported from inside
        }
        --Depth;
        // For the outer call this runs after the nested report, so it must still give 0:1 and not
        // the nested 7:2.
        Places.push_back(S + "@" + std::to_string(Parser.StatementOffset()) + ":" +
                         std::to_string(Parser.StatementLine()));
    });
    Parser.SetTextToParse("first;\nsecond;");
    ScanAll(Parser);
    EXPECT_EQ(Places, (std::vector<std::string>{"second@7:2", "first@0:1"}));
}

} // namespace
