// The statement API: Split's statements and their places, what a script leaves open, a
// stream's statements against Split's on the whole text for every way of cutting the reads,
// Split against the component, and read errors.
#include "../bench/ScriptShapes.h"
#include "ParserTestSupport.h"
#include "ParserText.h"
#include "SplitTestAccess.h"
#include "sqlscriptsplit/Split.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace ss = sqlscriptsplit;

namespace {

// Casts the numbers from 0 up to DialectCount(), so it gives the whole set as long as the
// enumerators run from 0 without a gap. A dialect added that way joins the dialect tests with no
// change here.
std::vector<TSQLDialect> AllDialects() {
    std::vector<TSQLDialect> All;
    for (int D = 0; D < TQueryParserComp::DialectCount(); ++D)
        All.push_back(static_cast<TSQLDialect>(D));
    return All;
}

// The reads Cut gives (each read's size from what is left), through a read function; with
// Waits, the source says NotYet before every read (a source fed by events), and the reader is
// asked again.
template <typename Cut>
std::vector<std::string> Streamed(std::string_view Script, const ss::Options& Options, Cut Next,
                                  bool Waits = false) {
    // Held outside the lambda and captured by reference, so the place in the script carries over
    // from one read to the next.
    std::size_t Pos = 0;
    bool Wait = Waits;
    ss::StatementReader Reader(
        [&](char* Buffer, std::size_t Size) {
            // NotYet is given while text is left, but not at the end, where the read gives 0 and
            // so ends the script. Clearing Wait lets the next call deliver bytes, and that call
            // sets it again: NotYet, bytes, NotYet, bytes, end.
            if (Wait && Pos < Script.size()) {
                Wait = false;
                return ss::StatementReader::NotYet;
            }
            Wait = Waits;
            // The least of the room in the buffer, the bytes left and the size asked for. Next
            // must not give 0 while text is left, since a read of 0 bytes means the end and the
            // rest of the script would be lost.
            const std::size_t N = std::min({Size, Script.size() - Pos, Next()});
            std::memcpy(Buffer, Script.data() + Pos, N);
            Pos += N;
            return N;
        },
        Options);
    std::vector<std::string> Lines;
    ss::Statement S;
    for (;;) {
        // A false from Next has two meanings, told apart by Waiting(): the source had nothing yet,
        // so ask again, or the script is over. Stopping at the first false would lose what follows
        // a NotYet.
        if (Reader.Next(S)) {
            // Turned into a string at once, because S is filled again by the following call and
            // the comparison needs the statements as they were.
            Lines.push_back(Described(S));
            continue;
        }
        if (!Reader.Waiting()) break;
    }
    return Lines;
}

// --- Split's statements -----------------------------------------------------------------

struct SplitRow {
    // Becomes part of the test's name in googletest, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* Name;
    TSQLDialect Dialect;
    std::string Script;
    // Text, then line, code line, and (open only) the line where what is open began.
    std::vector<std::string> Statements;
};

// googletest finds this through the argument's type and prints the row's name in its messages,
// instead of a dump of the struct's bytes.
void PrintTo(const SplitRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// One line for each statement, in the form the rows are written in. The open line and the data are
// added only where there are any, so a plain statement stays "[select 1] 1 code 1" and a COPY adds
// " data [...]" at its end.
std::string Brief(const ss::Statement& S) {
    std::string Line = std::string(S.IsCommand ? "command " : "") + "[" + std::string(S.Text) +
                       "] " + std::to_string(S.Line) + " code " + std::to_string(S.CodeLine);
    if (!S.Complete) Line += " open at " + std::to_string(S.OpenLine);
    if (!S.Data.empty()) Line += " data [" + std::string(S.Data) + "]";
    return Line;
}

const SplitRow SplitRows[] = {
    {"CodePlacedAfterItsComments",
     sdStandard,
     "select 1; -- first\nselect 2;\n\n/* head */\n\nselect 3",
     {"[select 1] 1 code 1", "[-- first\nselect 2] 1 code 2", "[/* head */\n\nselect 3] 4 code 6"}},
    {"LastStatementWithoutDelimiter",
     sdStandard,
     "select 1;\nselect 2\n",
     {"[select 1] 1 code 1", "[select 2] 2 code 2"}},
    {"BlankAndCommentOnlyLeftOut",
     sdStandard,
     "; ;\n-- c\n;\nselect 1;\n/* d */",
     {"[select 1] 4 code 4"}},
    {"StringLeftOpen",
     sdStandard,
     "select 1;\nselect 'abc\n;",
     {"[select 1] 1 code 1", "[select 'abc\n;] 2 code 2 open at 2"}},
    {"NameLeftOpen", sdStandard, "select \"a\n", {"[select \"a] 1 code 1 open at 1"}},
    {"CommentLeftOpenAfterCode",
     sdStandard,
     "select 1 /* c\n\n",
     {"[select 1 /* c] 1 code 1 open at 1"}},
    {"CommentLeftOpenAlone",
     sdStandard,
     "select 1;\n\n/* the rest\nselect 2;\n",
     {"[select 1] 1 code 1", "[/* the rest\nselect 2;] 3 code 4 open at 3"}},
    {"NestedCommentLeftOpen",
     sdPostgreSQL,
     "select 1;\n/* a /* b */\nselect 2;",
     {"[select 1] 1 code 1", "[/* a /* b */\nselect 2;] 2 code 3 open at 2"}},
    {"DollarBodyLeftOpen",
     sdPostgreSQL,
     "select 1;\nselect $$ x;\ny;",
     {"[select 1] 1 code 1", "[select $$ x;\ny;] 2 code 2 open at 2"}},
    {"RoutineBlockLeftOpen",
     sdPostgreSQL,
     "CREATE FUNCTION f() RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n  SELECT 1;\n",
     {"[CREATE FUNCTION f() RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n  SELECT 1;] 1 code 1 open at "
      "1"}},
    {"TriggerLeftOpen",
     sdSQLite,
     "CREATE TRIGGER t AFTER INSERT ON a BEGIN\n  SELECT 1;\n",
     {"[CREATE TRIGGER t AFTER INSERT ON a BEGIN\n  SELECT 1;] 1 code 1 open at 1"}},
    {"UnitWithoutItsSlash",
     sdOracle,
     "select 1 from dual;\nBEGIN\n  NULL;\nEND;\n",
     {"[select 1 from dual] 1 code 1", "[BEGIN\n  NULL;\nEND;] 2 code 2 open at 2"}},
    {"BacktickLeftOpen", sdMySQL, "select `a;\n", {"[select `a;] 1 code 1 open at 1"}},
    {"BracketNameLeftOpen",
     sdTransactSQL,
     "select [a\nGO\n",
     {"[select [a\nGO] 1 code 1 open at 1"}},
    {"CopyDataWithItsStatement",
     sdPostgreSQL,
     "COPY t FROM stdin;\n1\t2\n\\.\nselect 1;",
     {"[COPY t FROM stdin] 1 code 1 data [1\t2\n]", "[select 1] 4 code 4"}},
    {"CommandCutOutOfAStatement",
     sdPostgreSQL,
     "select 1\n\\set a 2\n, 2;",
     {"[select 1\n\n, 2] 1 code 1"}},
    {"GenericRulesAsTheComponents",
     sdGeneric,
     "-- c\nselect 'a;b' ;; GO select 2",
     {"[-- c\nselect 'a] 1 code 2", "[b'] 2 code 2", "[select 2] 2 code 2"}},
    // Lines are counted many bytes at a time: runs of every kind of line end longer than a
    // count's lanes hold, and a CR LF pair across two of its blocks.
    {"LinesAfterLongRunsOfLineEnds",
     sdStandard,
     "select 1;" + std::string(5000, '\n') + "select 2;" + Shapes::Repeated("", "\r\n", 6000, "") +
         "select 3;" + std::string(4000, '\r') + "select 4;" +
         Shapes::Repeated("", "\r\r\n\n", 2800, "") + std::string(15, 'x') + "\r\n;",
     {"[select 1] 1 code 1", "[select 2] 5001 code 5001", "[select 3] 8001 code 8001",
      "[select 4] 12001 code 12001", "[" + std::string(15, 'x') + "] 14101 code 14101"}},
};

// Holds nothing but the row. The plain TESTs of the same name below do not use this class;
// googletest lists the rows apart from them, under the prefix "Rows/".
class SplitStatements : public testing::TestWithParam<SplitRow> {};

TEST_P(SplitStatements, AreTheScriptsWithTheirPlaces) {
    // A reference into the static table, so the script outlives the statements whose text may
    // point into it.
    const SplitRow& Row = GetParam();
    std::vector<std::string> Seen;
    for (const ss::Statement& S : ss::Split(Row.Script, {.Dialect = Row.Dialect}))
        Seen.push_back(Brief(S));
    // The lists are compared whole, so a missing, extra or misplaced statement fails as surely as
    // a wrong text.
    EXPECT_EQ(Seen, Row.Statements);
}

INSTANTIATE_TEST_SUITE_P(Rows, SplitStatements, testing::ValuesIn(SplitRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A script with nothing to run gives nothing, in every dialect and front end of the API.
TEST(SplitStatements, NoneForEmptyOrBlankScripts) {
    // The last script has delimiters but no statement between them, so it shows that an empty
    // statement is left out rather than given with an empty text.
    for (const char* Script : {"", " \n\t\r\n", "-- c\n", "/* c */", ";\n;"}) {
        for (TSQLDialect D : AllDialects()) {
            const char* Name = TQueryParserComp::DialectName(D);
            EXPECT_TRUE(ss::Split(Script, {.Dialect = D}).empty()) << Name << ": " << Script;
            // The same script goes through a stream as well, where the reader learns that there is
            // nothing to run only by reaching the end.
            std::istringstream In{std::string(Script)};
            ss::Statement S;
            EXPECT_FALSE(ss::StatementReader(In, {.Dialect = D}).Next(S)) << Name << ": " << Script;
        }
    }
}

// A statement with commands cut out of it owns its text: it survives the vector's moves.
TEST(SplitStatements, TextWithCutsOutlivesMoves) {
    // The text with the command taken out stands nowhere in the script as one piece, so it cannot
    // be a view of the script. The literal itself lives as long as the program, which leaves the
    // statement's own storage as the one thing a move could upset.
    std::vector<ss::Statement> All =
        ss::Split("select 1\n\\set a 2\n, 2;\nselect 3;", {.Dialect = sdPostgreSQL});
    std::vector<ss::Statement> Moved = std::move(All);
    // Moving the vector only hands over its buffer; asking for more room than it has makes it move
    // the statements one by one. The cut text is 13 characters, short enough for common
    // std::string implementations to keep inside the object, where a view of it would not survive
    // such a move.
    Moved.reserve(Moved.capacity() * 4);
    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(Moved.size(), 2u);
    EXPECT_EQ(Moved[0].Text, "select 1\n\n, 2");
    EXPECT_NE(Moved[0].Storage, nullptr);
}

// Text keeps ":a" as written while Sent has the value that "\set" gave it just before, so the
// commands must take effect in script order. "\g" ends "select 2" without a semicolon, and the
// statement still comes before the command that ended it. Commands have an empty Sent.
TEST(SplitStatements, CommandsInOrderWhereAsked) {
    const std::string Script = "\\set a 1\nselect :a;\nselect 2\n\\g\n";
    std::vector<std::string> Seen;
    for (const ss::Statement& S :
         ss::Split(Script, {.Dialect = sdPostgreSQL, .SentText = true, .Commands = true}))
        Seen.push_back(Brief(S) + " sent [" + S.Sent + "]");
    EXPECT_EQ(Seen, (std::vector<std::string>{"command [\\set a 1] 1 code 1 sent []",
                                              "[select :a] 2 code 2 sent [select 1]",
                                              "[select 2] 3 code 3 sent [select 2]",
                                              "command [\\g] 4 code 4 sent []"}));
}

// Line ends counted between any two places of a text of mixed ends are the ones a byte at a
// time finds: spans shorter than a block (one masked block), longer ones, and spans that end
// inside a CR LF pair (which counts once, at its LF) or at the text's last byte.
TEST(LineCount, EverySpanCountsAsByteByByte) {
    // A fixed seed, with the remainder taken directly instead of through a distribution, gives the
    // same text with any standard library, so a failing span can be found again.
    std::mt19937 Random(3);
    // Pieces also join with their neighbours: "\r" followed by "\n\r" makes a CR LF pair across
    // the two, so pairs turn up at places the list does not show.
    const char* const Pieces[] = {"\n", "\r\n", "\r", "x", "ab", "\r\r\n", "\n\r"};
    std::string Text;
    // Stops at 400 to 402 bytes, long enough for spans of several blocks and short enough to try
    // all the pairs of places, some 80,000.
    while (Text.size() < 400)
        Text += Pieces[Random() % std::size(Pieces)];
    // A running sum with one entry more than the text has bytes, so the ends in [From, To) are
    // Before[To] - Before[From]. For "x\r\n" it is 0, 0, 0, 1: the span up to the CR has no line
    // end, and the one holding just the LF has one.
    std::vector<std::size_t> Before{0}; // line ends before each place
    for (std::size_t I = 0; I < Text.size(); ++I)
        Before.push_back(Before.back() + ParserText::EndsLine(Text, I));
    // To starts at From, so empty spans are tried too and must count 0. ASSERT ends the test at
    // the first wrong span, where EXPECT could print thousands.
    for (std::size_t From = 0; From <= Text.size(); ++From)
        for (std::size_t To = From; To <= Text.size(); ++To)
            ASSERT_EQ(ParserText::CountLineEnds(Text, From, To), Before[To] - Before[From])
                << "from " << From << " to " << To;
}

// --- A stream's statements are the whole text's -------------------------------------------

// Scripts of every kind the rules look at: each dialect's own shape, the realistic one, psql's
// costly shapes, fragments drawn at random, and the statements the dialects' table knows.
std::vector<std::pair<std::string, std::string>> StreamScripts(TSQLDialect Dialect) {
    // Each script runs under each dialect, also those it was not written for. The tests ask that
    // two ways of reading agree, not for a particular splitting, so a GO script under PostgreSQL
    // is as good a case as any. The first of each pair is the name shown on failure.
    std::vector<std::pair<std::string, std::string>> Scripts{
        {"dialect", Shapes::DialectScript(Dialect, 12000)},
        {"realistic", Shapes::Realistic(6000)},
        {"select-lines", Shapes::SelectLines(2000)},
        {"literal-lines", Shapes::LongLiteralLines(3000)},
        {"open-string-at-end", "select 1;\nselect 2;\nselect 'abc\n;\nselect 3;\n"},
        {"open-comment-at-end", "select 1;\nselect 2;\n/* abc\n;\nselect 3;\n"},
        {"crlf", "select 1;\r\nselect 2;\r\n\r\nselect 3\r\n;\r\n"},
        {"utf8", "select 'é';\n-- ü\nselect 'ß€𝄞';\n"},
        {"bom", "\xEF\xBB\xBFselect 1;\nselect 2;\n"},
        {"mysql-delimiter",
         "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END$$\nDELIMITER ;\nSELECT 2;\n"
         "DELIMITER //\nSELECT 3//\nSELECT 4//\nDELIMITER ;\nSELECT 5;\n"},
        {"psql-if", "\\set x 1\n\\if false\nselect 1;\n\\elif true\nselect 2\n\\endif\n;\n\\if :x\n"
                    "select 3;\n\\endif\nselect 4;\n"},
        {"psql-copy",
         "COPY t FROM stdin;\n1\t2\n3\t4\n\\.\nselect 1;\nCOPY u FROM stdin;\nx\n\\.\n"},
        {"psql-statement-across-copy-data",
         "COPY t FROM stdin; select\n1\t2\n\\.\n1;\nCOPY u FROM stdin; select 2\nx\n\\.\n;\n"},
        {"psql-session", "set standard_conforming_strings = off;\nselect 'a\\';\nselect 1;\n"
                         "set standard_conforming_strings = on; select 'b\\';\nselect 2;\n"},
        {"go-and-slash", "select 1\nGO\nselect 2\nGO 2\nBEGIN\n NULL;\nEND;\n/\nselect 3;\n"},
    };
    // The seed is part of the name, so a failure tells which script to generate again.
    for (unsigned Seed : {1u, 2u, 3u, 4u})
        Scripts.push_back({"generated-" + std::to_string(Seed), Shapes::Generated(Seed, 3000)});
    for (const Shapes::NamedShape& Shape : Shapes::PsqlShapes)
        Scripts.push_back({Shape.Name, Shape.Make(2000)});
    return Scripts;
}

class StreamedEqualsWhole : public testing::TestWithParam<TSQLDialect> {};

TEST_P(StreamedEqualsWhole, ForEveryCutOfTheReads) {
    const TSQLDialect Dialect = GetParam();
    // Sent text and commands are both asked for, so what a command does to later statements has to
    // come out the same for each cut too.
    ss::Options Options{.Dialect = Dialect, .SentText = true, .Commands = true};
    Options.Variables = {{"v", "1"}};
    for (const auto& [Name, Script] : StreamScripts(Dialect)) {
        // Split is compared with a reader run on each classifier in turn, so all of them are held
        // to the same statements. Results that differ with the classifier show here, before the
        // cuts of the reads come into it.
        for (const ClassifierRow& Classifier : ScannerClassifiers()) {
            ss::StatementReader Whole = ss::StatementReader::InMemory(Script, Options);
            // Put in before the loop asks for the first statement, so that no statement is read
            // with another classifier.
            ss::StatementReaderTestAccess::SetClassifier(Whole, Classifier.Classify);
            std::vector<std::string> Expected;
            for (const ss::Statement& S : Whole)
                Expected.push_back(Described(S));
            EXPECT_EQ(Described(ss::Split(Script, Options)), Expected)
                << Name << " " << Classifier.Name;
        }
        const std::vector<std::string> Expected = Described(ss::Split(Script, Options));
        // Seeded anew for each script, so its cuts do not depend on how many reads the scripts
        // before it took.
        std::mt19937 Random(7);
        // Both ranges start at 1, because a read of 0 bytes would end the script early.
        std::uniform_int_distribution<std::size_t> Small(1, 16);
        std::uniform_int_distribution<std::size_t> Large(1, 5000);
        // The hardest cut: tokens, delimiters, CR LF pairs and UTF-8 sequences longer than a byte
        // are split at each of their inner places.
        EXPECT_EQ(Streamed(Script, Options, [] { return std::size_t{1}; }), Expected)
            << Name << " by 1 byte";
        EXPECT_EQ(Streamed(Script, Options, [&] { return Small(Random); }), Expected)
            << Name << " by 1-16";
        // Reads large enough to bring many statements at once and still end in the middle of one.
        EXPECT_EQ(Streamed(Script, Options, [&] { return Large(Random); }), Expected)
            << Name << " by 1-5000";
        // Goes on drawing from the same generator, so these cuts differ from those of the 1-16 run
        // above. The waits must change nothing: a reader that dropped or repeated its half-read
        // statement on NotYet would fail here.
        const auto BySmall = [&] { return Small(Random); };
        EXPECT_EQ(Streamed(Script, Options, BySmall, true), Expected)
            << Name << " by 1-16, nothing yet before each";
    }
}

// Every cut of one read into two, in scripts short enough to try them all: inside every kind
// of token, a delimiter of several bytes, a CR LF pair, a UTF-8 sequence, a command.
TEST_P(StreamedEqualsWhole, ForEveryPlaceOfOneCut) {
    const TSQLDialect Dialect = GetParam();
    const ss::Options Options{.Dialect = Dialect, .SentText = true, .Commands = true};
    for (const char* Script :
         {"select 'a;b' /* c; */ -- d;\r\nselect \"e;f\", 'é€';\nGO\nselect $$ g; $$;\n\\set x 1\n"
          "select :x;\nDELIMITER //\nselect 1//\nDELIMITER ;\nselect 2;\n",
          "COPY t FROM stdin;\n1\n\\.\n\\if false\nselect 1;\n\\else\nselect 2;\n\\endif\nselect "
          "3;\n"}) {
        const std::string Text = Script;
        const std::vector<std::string> Expected = Described(ss::Split(Text, Options));
        // Both ends are included. At 0 and at the full length there is no cut, and the script is
        // offered in one piece.
        for (std::size_t Cut = 0; Cut <= Text.size(); ++Cut) {
            bool First = true;
            EXPECT_EQ(Streamed(Text, Options,
                               [&] {
                                   // The second read asks for the whole length, and Streamed cuts
                                   // that down to what is left: with 200 bytes and a cut at 7, the
                                   // reads are 7 and 193, if the buffer has the room.
                                   const std::size_t N = First ? Cut : Text.size();
                                   First = false;
                                   // A cut at 0 would make the first read 0 bytes, which means the
                                   // end, so the whole text is offered instead.
                                   return N == 0 ? Text.size() : N;
                               }),
                      Expected)
                << "cut at " << Cut;
        }
    }
}

// Runs both tests of the class once per dialect. The dialect's name becomes part of the test's
// name, so it has to be made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialects, StreamedEqualsWhole, testing::ValuesIn(AllDialects()),
                         [](const auto& Info) {
                             return std::string(TQueryParserComp::DialectName(Info.param));
                         });

// --- Split against the component --------------------------------------------------------

TEST(SplitStatements, AreTheComponentsReports) {
    for (TSQLDialect Dialect : AllDialects()) {
        if (Dialect == sdGeneric) continue; // (the component reports comment-only ones there)
        const std::string Script = Shapes::DialectScript(Dialect, 20000);
        std::vector<std::string> Expected;
        TQueryParserComp Parser(nullptr);
        Parser.SetDialect(Dialect);
        // Makes the end of the text close the last statement, as it does for Split; without it a
        // statement with no delimiter after it would go unreported.
        Parser.SetIsEOFStmtDelimiter(true);
        Parser.SetTextToParse(Script);
        // Called from within NextToken when a statement ends. The offset, line and COPY data are
        // read from the parser right there, while they still belong to that statement.
        Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Text) {
            Expected.push_back(std::to_string(Parser.StatementOffset()) + ":" +
                               std::to_string(Parser.StatementLine()) + " [" + Text + "] [" +
                               std::string(Parser.CopyData()) + "]");
        });
        // The tokens themselves are not used; the loop only drives the parser so that the handler
        // fills Expected.
        while (!Parser.EndOfText())
            Parser.NextToken();
        std::vector<std::string> Seen;
        // Comparing offsets as well as lines catches a statement placed wrongly within its line,
        // which the line number alone would hide.
        for (const ss::Statement& S : ss::Split(Script, {.Dialect = Dialect}))
            Seen.push_back(std::to_string(S.Offset) + ":" + std::to_string(S.Line) + " [" +
                           std::string(S.Text) + "] [" + std::string(S.Data) + "]");
        EXPECT_EQ(Seen, Expected) << TQueryParserComp::DialectName(Dialect);
    }
}

// --- Read errors ------------------------------------------------------------------------

// A source that fails after some bytes: the statements it made certain come first, then the
// error, naming the source, once; nothing after it.
TEST(StatementReaderErrors, SourceThatThrowsIsNamedAfterTheStatementsBeforeIt) {
    // The numbers in the statements make each one unlike the rest, so a lost, repeated or swapped
    // one can be told. The script is well over 10000 bytes, so the source fails before reaching
    // its end.
    std::string Script;
    for (int I = 0; I < 2000; ++I)
        Script += "select " + std::to_string(I) + ";\n";
    std::size_t Pos = 0;
    ss::StatementReader Reader(
        [&](char* Buffer, std::size_t Size) -> std::size_t {
            // Checked before copying, so the bytes of earlier reads have all been handed over when
            // the error comes. With full reads of 700 bytes that is after the fifteenth, at 10500.
            if (Pos >= 10000) throw std::runtime_error("connection reset");
            // The type is spelled out because 700 is an int, and std::min cannot deduce one type
            // from a mixed list.
            const std::size_t N = std::min<std::size_t>({Size, 700, Script.size() - Pos});
            std::memcpy(Buffer, Script.data() + Pos, N);
            Pos += N;
            return N;
        },
        {}, "dump.sql");
    // Declared outside the try, so the statements read before the error can still be checked after
    // it.
    std::vector<std::string> Seen;
    ss::Statement S;
    try {
        while (Reader.Next(S))
            Seen.push_back(std::string(S.Text));
        // Reached only if the reader came to an end without throwing. FAIL returns from the test
        // and throws nothing by default, so the catch below does not see it.
        FAIL() << "no error";
    } catch (const ss::ReadError& Error) {
        EXPECT_STREQ(Error.what(), "dump.sql: connection reset");
    }
    // Every statement whose end was read and made certain (all but the last lines read, which
    // what follows might still change), in order, once.
    const auto Lines =
        static_cast<std::size_t>(std::count(Script.begin(), Script.begin() + 10000, '\n'));
    // The first 10000 bytes hold 842 line ends: 100 bytes for ten one-digit lines, 990 for ninety
    // two-digit ones, then 12 bytes a line. So at least 838 statements must come before the error;
    // more may, since the last read can go past 10000.
    ASSERT_GE(Seen.size(), Lines - 4);
    // The index is the number in the statement, so this shows that they start at 0 with no gap,
    // repeat or change of order.
    for (std::size_t I = 0; I < Seen.size(); ++I)
        ASSERT_EQ(Seen[I], "select " + std::to_string(I));
    // The error is thrown once; asking again gives a plain end.
    EXPECT_FALSE(Reader.Next(S));
}

#ifndef _WIN32 // (Windows opens no folder as a file)
TEST(StatementReaderErrors, DescriptorAndStreamThatCannotBeReadAreNamed) {
    // On Linux a folder can be opened for reading, and it is the read that fails. This gives a
    // valid descriptor whose first read is an error, with no need for a broken device.
    const int Directory = ::open(std::filesystem::temp_directory_path().string().c_str(), O_RDONLY);
    ASSERT_GE(Directory, 0);
    ss::Statement S;
    try {
        ss::StatementReader(Directory, {}, "scripts/").Next(S);
        ADD_FAILURE() << "no error";
    } catch (const ss::ReadError& Error) {
        // The part after the name is the system's own text for the read's error code.
        EXPECT_STREQ(Error.what(), "scripts/: Is a directory");
    }
    ::close(Directory);

    // Opening a file that is not there sets failbit, and badbit is added below. The stream has no
    // exceptions turned on, so it reports its state without throwing, and the reader gives no
    // statement and no error.
    std::ifstream Missing(std::filesystem::temp_directory_path() / "no-such-script.sql",
                          std::ios::binary);
    Missing.setstate(std::ios::badbit);
    EXPECT_FALSE(ss::StatementReader(Missing, {}, "missing.sql").Next(S)); // a stream at its end
}
#endif

TEST(StatementReaderErrors, StreamThatThrowsIsNamed) {
    struct FailingBuffer : std::streambuf {
        // Called when the stream needs more bytes; the buffer starts out empty, so the first read
        // already throws.
        int underflow() override { throw std::runtime_error("disk gone"); }
    } Buffer;
    std::istream Broken(&Buffer);
    // Needed for the message to get through: istream's read functions catch what a buffer throws
    // and set badbit, and pass the exception on only if badbit is in this mask. Without it "disk
    // gone" would be lost.
    Broken.exceptions(std::ios::badbit);
    ss::Statement S;
    try {
        ss::StatementReader(Broken, {}, "a.sql").Next(S);
        ADD_FAILURE() << "no error";
    } catch (const ss::ReadError& Error) {
        EXPECT_STREQ(Error.what(), "a.sql: disk gone");
    }
}

// A file read through its descriptor, as sqlsplit reads one.
TEST(StatementReaderErrors, FileThroughItsDescriptor) {
    // The process id keeps test programs running side by side from writing to the same file.
    const std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                       ("split-tests-" + std::to_string(::getpid()) + ".sql");
    // The temporary stream is closed at the end of this line, so the bytes are in the file before
    // it is opened below. Binary mode keeps the line ends as written.
    std::ofstream(Path, std::ios::binary) << "select 1;\n-- two\nselect 2";
    const int File = ::open(Path.string().c_str(), O_RDONLY);
    ASSERT_GE(File, 0);
    std::vector<std::string> Seen;
    // The reader is a temporary that lives as long as the loop. The descriptor must stay open
    // until then, so it is closed only afterwards, by the test itself.
    for (const ss::Statement& S : ss::StatementReader(File, {}, Path.string()))
        Seen.push_back(Brief(S));
    ::close(File);
    std::filesystem::remove(Path);
    EXPECT_EQ(Seen,
              (std::vector<std::string>{"[select 1] 1 code 1", "[-- two\nselect 2] 2 code 3"}));
}

} // namespace

namespace {

// --- What a script tells of its dialect ---------------------------------------------------

struct GuessRow {
    const char* Name;
    std::string Head;
    TSQLDialect Dialect;
    // Line of the mark, counted from 1, or 0 with an empty Marker where nothing in the head tells
    // a dialect.
    std::uint64_t Line;
    // Spelled as in the script, so "go 5" gives "go" in lower case. COPY is the exception: its
    // mark is a fixed text, whatever the table and columns.
    const char* Marker;
};

void PrintTo(const GuessRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const GuessRow GuessRows[] = {
    {"PlainSqlTellsNothing", "select 1;\ncreate table t (a int);\n", sdStandard, 0, ""},
    {"DollarQuote", "select 1;\ncreate function f() returns int as $$ select 1 $$;\n", sdPostgreSQL,
     2, "$$"},
    {"TaggedDollarQuote", "select $body$ x $body$;", sdPostgreSQL, 1, "$body$"},
    {"PsqlCommand", "-- head\n\\connect shop\nselect 1;\n", sdPostgreSQL, 2, "\\connect"},
    {"CopyFromStdin", "COPY t (a) FROM stdin;\n1\n\\.\n", sdPostgreSQL, 1, "COPY ... FROM STDIN"},
    {"DotCommand", "PRAGMA foreign_keys=OFF;\n.mode csv\n", sdSQLite, 2, ".mode"},
    {"DelimiterLine", "select 1;\nDELIMITER //\ncreate procedure p() begin end//\n", sdMySQL, 2,
     "DELIMITER"},
    {"GoLine", "select 1\nGO\n", sdTransactSQL, 2, "GO"},
    {"GoWithCount", "select 1\ngo 5\n", sdTransactSQL, 2, "go"},
    {"SlashLine", "begin\n  null;\nend;\n/\n", sdOracle, 4, "/"},
    {"MarksInStringsAndCommentsDoNotCount",
     "select '$$', 'GO';\n/* \\set\nGO\n/\n*/ -- DELIMITER //\nselect \"$$\";\n", sdStandard, 0,
     ""},
    {"GoInsideALineIsNoGoLine", "select 1 go\nselect 2 / 3\n", sdStandard, 0, ""},
    {"OneLetterCommandIsMySqlsToo", "select 1\n\\g\nselect 2;\n", sdStandard, 0, ""},
    {"ExecutableComment", "/*!40101 SET NAMES utf8 */;\n", sdMySQL, 1, "/*!"},
    // Regression: MySQL's \d $$ was taken for psql's dollar quote.
    {"ShortDelimiterCommand", "SELECT 0; \\d $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END $$\n",
     sdMySQL, 1, "\\d"},
    {"DescribeCommandTellsNothing", "\\d t_users\n\\d *\nselect $$x$$;\n", sdPostgreSQL, 3, "$$"},
    {"BacktickNameTellsNothing", "select 1;\ncreate table `t` (a int);\n", sdStandard, 0, ""},
    {"FirstMarkTells", "select 1\nGO\ncreate function f() as $$ x $$;\n", sdTransactSQL, 2, "GO"},
};

class GuessDialect : public testing::TestWithParam<GuessRow> {};

TEST_P(GuessDialect, FromTheFirstMarkOfAClient) {
    const GuessRow& Row = GetParam();
    const ss::DialectGuess Guess = ss::GuessDialect(Row.Head);
    // Three separate checks, so a failure shows whether the dialect, the place or the mark is
    // wrong, and the right dialect found from the wrong mark does not pass.
    EXPECT_EQ(Guess.Dialect, Row.Dialect);
    EXPECT_EQ(Guess.Line, Row.Line);
    EXPECT_EQ(Guess.Marker, Row.Marker);
}

INSTANTIATE_TEST_SUITE_P(Rows, GuessDialect, testing::ValuesIn(GuessRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
