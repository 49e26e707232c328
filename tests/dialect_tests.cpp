// Scripts shaped like real ones, split as each database's own client runs them. The expected
// statements are written out by hand from what the client sends to the server.
#include "ParserTestSupport.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Statement {
    Statement(std::string T, int32_t L = 0, std::size_t O = 0, std::string D = {})
        : Text(std::move(T)), Line(L), Offset(O), CopyData(std::move(D)) {}

    std::string Text;
    int32_t Line; // 0: not checked by this row
    std::size_t Offset;
    std::string CopyData;

    bool operator==(const Statement&) const = default;
};

void PrintTo(const Statement& S, std::ostream* Out) {
    *Out << Quoted(S.Text) << " line " << S.Line << " offset " << S.Offset;
    if (!S.CopyData.empty()) *Out << " data " << Quoted(S.CopyData);
}

// Every statement reported while the whole text is scanned; the last one without a
// delimiter too, as a client runs it at the end of the script.
std::vector<Statement> Split(TSQLDialect Dialect, const std::string& Script, bool Positions) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(Dialect);
    Parser.SetIsEOFStmtDelimiter(true);
    Parser.SetTextToParse(Script);
    std::vector<Statement> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Text) {
        Seen.push_back({Text, Positions ? Parser.StatementLine() : 0,
                        Positions ? Parser.StatementOffset() : 0, std::string(Parser.CopyData())});
    });
    ScanAll(Parser);
    return Seen;
}

struct SplitRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Script;
    std::vector<Statement> Statements;
};

void PrintTo(const SplitRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// psql blocks Levels deep around a block whose first branch does not run and holds blocks of
// its own; then its else branch, and statements after the blocks close.
std::string NestedBlocks(int Levels) {
    std::string Script;
    for (int I = 0; I < Levels; ++I)
        Script += "\\if true\n";
    Script += "\\if false\n";
    for (int I = 0; I < 70; ++I)
        Script += "\\if true\n";
    Script += "SELECT -1;\n";
    for (int I = 0; I < 70; ++I)
        Script += "\\endif\n";
    Script += "\\else\nSELECT 1;\n\\endif\nSELECT 2;\n";
    for (int I = 0; I < Levels; ++I)
        Script += "\\endif\n";
    return Script + "SELECT 3;\n";
}

const SplitRow SplitRows[] = {
    // sqlite3
    {"SQLiteTriggerBodyIsOneStatement",
     sdSQLite,
     "CREATE TABLE a(x, y);\n"
     "CREATE TEMP TRIGGER tr AFTER INSERT ON a BEGIN\n"
     "  UPDATE a SET x = CASE WHEN new.x > 1 THEN 1 ELSE 2 END;\n"
     "  DELETE FROM a WHERE y = 'END;';\n"
     "END;\n"
     "SELECT 1;\n",
     {{"CREATE TABLE a(x, y)"},
      {"CREATE TEMP TRIGGER tr AFTER INSERT ON a BEGIN\n"
       "  UPDATE a SET x = CASE WHEN new.x > 1 THEN 1 ELSE 2 END;\n"
       "  DELETE FROM a WHERE y = 'END;';\n"
       "END"},
      {"SELECT 1"}}},
    {"SQLiteQuotesOfEveryKind",
     sdSQLite,
     "INSERT INTO \"t;1\" VALUES('a;b', 'it''s;', `c;`, [d;e]);\n"
     "INSERT INTO t VALUES('two\nlines;');",
     {{"INSERT INTO \"t;1\" VALUES('a;b', 'it''s;', `c;`, [d;e])"},
      {"INSERT INTO t VALUES('two\nlines;')"}}},
    {"SQLiteDotCommandsAndEmptyStatements",
     sdSQLite,
     ".mode csv\n"
     ".import data.csv t\n"
     "# a shell comment; not SQL\n"
     "SELECT 1; -- trailing; comment\n"
     ";;\n"
     "/* nothing but a comment */;\n"
     "SELECT 2",
     {{"SELECT 1"}, {"SELECT 2"}}},
    {"SQLiteDotNotInFirstColumnIsSQL", sdSQLite, " .5 + 1;", {{".5 + 1"}}},
    // Regression: EXPLAIN in front of a trigger cut it at its first ";".
    {"SQLiteExplainedTriggerIsOneStatement",
     sdSQLite,
     "EXPLAIN CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;\n"
     "explain query plan create temporary trigger tr3 after insert on t begin select 3; end;\n"
     "EXPLAIN SELECT 4; SELECT 5;",
     {{"EXPLAIN CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"},
      {"explain query plan create temporary trigger tr3 after insert on t begin select 3; end"},
      {"EXPLAIN SELECT 4"},
      {"SELECT 5"}}},
    {"SQLiteTemporaryTriggerIsOneStatement",
     sdSQLite,
     "CREATE TEMPORARY TRIGGER tr AFTER INSERT ON t BEGIN SELECT 4; END;\nSELECT 5;",
     {{"CREATE TEMPORARY TRIGGER tr AFTER INSERT ON t BEGIN SELECT 4; END"}, {"SELECT 5"}}},
    // Regression: "]]" was taken as one "]" of the name, and the rest became one statement.
    {"SQLiteBracketEndsAtItsFirstClose",
     sdSQLite,
     "SELECT [a]];\nSELECT 1;\nCREATE TABLE [a]]b](x);",
     {{"SELECT [a]]"}, {"SELECT 1"}, {"CREATE TABLE [a]]b](x)"}}},
    // The shell reads LF-ended lines: a lone CR ends neither its command nor the line.
    {"SQLiteDotCommandsEndAtLF",
     sdSQLite,
     ".print a\rSELECT 2;\nSELECT 3;\rx\n.print b\nSELECT 4;",
     {{"SELECT 3"}, {"x\n.print b\nSELECT 4"}}},

    // psql
    {"PostgreSQLDollarQuotedFunction",
     sdPostgreSQL,
     "CREATE FUNCTION f() RETURNS trigger AS $$\n"
     "BEGIN\n"
     "  NEW.b := 'x;y';\n"
     "  RETURN NEW;\n"
     "END;\n"
     "$$ LANGUAGE plpgsql;\n"
     "SELECT $tag$ a $$ b; $tag$, $1;\n",
     {{"CREATE FUNCTION f() RETURNS trigger AS $$\nBEGIN\n  NEW.b := 'x;y';\n  RETURN NEW;\n"
       "END;\n$$ LANGUAGE plpgsql"},
      {"SELECT $tag$ a $$ b; $tag$, $1"}}},
    {"PostgreSQLBeginAtomicBody",
     sdPostgreSQL,
     "CREATE OR REPLACE FUNCTION g(a int) RETURNS int LANGUAGE sql\n"
     "BEGIN ATOMIC\n"
     "  SELECT CASE WHEN a > 0 THEN 1 ELSE 0 END;\n"
     "  SELECT a + 1;\n"
     "END;\n"
     "BEGIN;\n"
     "END;\n",
     {{"CREATE OR REPLACE FUNCTION g(a int) RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n"
       "  SELECT CASE WHEN a > 0 THEN 1 ELSE 0 END;\n  SELECT a + 1;\nEND"},
      {"BEGIN"},
      {"END"}}},
    {"PostgreSQLSemicolonInsideParentheses",
     sdPostgreSQL,
     "CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO u VALUES (1); NOTIFY t);\nSELECT 1;",
     {{"CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO u VALUES (1); NOTIFY t)"},
      {"SELECT 1"}}},
    {"PostgreSQLNestedCommentAndEscapes",
     sdPostgreSQL,
     "/* outer /* inner; */ still; */ SELECT E'it\\'s;', 'a\\';\nSELECT 'two\nlines;';",
     {{"/* outer /* inner; */ still; */ SELECT E'it\\'s;', 'a\\'"}, {"SELECT 'two\nlines;'"}}},
    {"PostgreSQLBackslashCommandsAreNoStatements",
     sdPostgreSQL,
     "\\set ON_ERROR_STOP on\n"
     "\\connect shop\n"
     "CREATE TABLE t (a int);\n"
     "SELECT count(*) AS n FROM t \\gset\n"
     "SELECT :n;\n",
     {{"CREATE TABLE t (a int)"}, {"SELECT count(*) AS n FROM t"}, {"SELECT :n"}}},
    {"PostgreSQLCopyDataIsNoStatement",
     sdPostgreSQL,
     "COPY t (a, b) FROM stdin;\n"
     "1\tx;y\n"
     "2\t\\N\n"
     "\\.\n"
     "SELECT 1;\n"
     "COPY t TO stdout;\n",
     {{"COPY t (a, b) FROM stdin", 0, 0, "1\tx;y\n2\t\\N\n"}, {"SELECT 1"}, {"COPY t TO stdout"}}},
    {"PostgreSQLCopyDataToTheEndWithoutTerminator",
     sdPostgreSQL,
     "copy t from STDIN with (format csv);\r\n1,2\r\n3,4\r\n",
     {{"copy t from STDIN with (format csv)", 0, 0, "1,2\r\n3,4\r\n"}}},
    // Regression: "\; SELECT 2;" was taken for a command to the line's end and SELECT 2 lost.
    {"PostgreSQLBackslashSemicolonStaysInTheStatement",
     sdPostgreSQL,
     "SELECT 1 \\; SELECT 2;\n\\;SELECT 3;",
     {{"SELECT 1 \\; SELECT 2"}, {"\\;SELECT 3"}}},
    // Regression: everything after "\echo" on its line was the command, and SELECT 1 lost.
    {"PostgreSQLCommandArgumentsEndAtABackslash",
     sdPostgreSQL,
     "\\echo hi \\\\ SELECT 1;\n"
     "\\echo 'a \\\\ b' \"c \\\\ d\" `echo e \\\\ f` \\\\ SELECT 2;\n"
     "\\echo 'it\\'s' \\\\ SELECT 3;\n"
     "\\! echo g \\\\ SELECT -1;\n"
     "\\h DROP ROLE \\\\ SELECT -2;\n"
     "\\echo h \\echo i\n"
     "\\set x 1 \\\\ SELECT 4;\n",
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3"}, {"SELECT 4"}}},
    // The data follows a COPY ... FROM STDIN that "\;" combines with another query, and one
    // whose STDIN is a variable's value; not a FROM STDIN inside parentheses.
    {"PostgreSQLCopyDataAfterACombinedQueryOrAVariable",
     sdPostgreSQL,
     "SELECT 1 \\; COPY t FROM STDIN;\n5\n\\.\n\\set src STDIN\nCOPY t FROM :src;\n6\n\\.\n"
     "COPY (SELECT 1 FROM stdin) TO STDOUT;\nSELECT 2;",
     {{"SELECT 1 \\; COPY t FROM STDIN", 0, 0, "5\n"},
      {"COPY t FROM :src", 0, 0, "6\n"},
      {"COPY (SELECT 1 FROM stdin) TO STDOUT"},
      {"SELECT 2"}}},
    // Regression: " SELECT 1;" after COPY on its line was taken as the start of the data.
    {"PostgreSQLCopyRunsBeforeTheRestOfItsLine",
     sdPostgreSQL,
     "COPY t FROM STDIN; SELECT 1;\n5\n\\.\nCOPY t FROM STDIN;  \n6\n\\.\nSELECT 2;",
     {{"COPY t FROM STDIN", 0, 0, "5\n"},
      {"SELECT 1"},
      {"COPY t FROM STDIN", 0, 0, "6\n"},
      {"SELECT 2"}}},
    // Regression: a statement that began on the COPY's line and went on after the data lost
    // its start; psql sends it whole, the data left out.
    {"PostgreSQLStatementBegunOnTheCopyLineKeepsItsStart",
     sdPostgreSQL,
     "COPY t FROM STDIN; INSERT INTO log(id)\n1\n\\.\nVALUES (7);\r\n"
     "COPY t FROM STDIN;SELECT\r\n2\r\n\\.\r\n1;",
     {{"COPY t FROM STDIN", 0, 0, "1\n"},
      {"INSERT INTO log(id)\nVALUES (7)"},
      {"COPY t FROM STDIN", 0, 0, "2\r\n"},
      {"SELECT\r\n1"}}},
    // Regression (fuzz): blanks and control characters before COPY data that begins with
    // them were trimmed across the data, and the statement began inside it.
    {"PostgreSQLStatementAfterCopyDataBeginningWithControlCharacters",
     sdPostgreSQL,
     "COPY t FROM STDIN;\x01\n\x02\n\\.\n select 1;",
     {{"COPY t FROM STDIN", 0, 0, "\x02\n"}, {"select 1"}}},
    // Regression (fuzz): a command cut out right after control characters, which trimming
    // drops, left the line break after it at the start of the statement.
    {"PostgreSQLCommandCutAfterControlCharacters",
     sdPostgreSQL,
     "\x01\\echo x\nSELECT 1;",
     {{"SELECT 1"}}},
    // Comments before a SET, nested as psql nests them, leave it what it is.
    {"PostgreSQLStandardConformingStringsAfterComments",
     sdPostgreSQL,
     "/* a /* nested */ note */ -- line\nSET standard_conforming_strings = off;\nSELECT "
     "'a\\';b';\n",
     {{"/* a /* nested */ note */ -- line\nSET standard_conforming_strings = off"},
      {"SELECT 'a\\';b'"}}},
    // Regression: after standard_conforming_strings went off, "\\'" in '...' was taken for the
    // string's end, where psql reads an escaped quote.
    {"PostgreSQLStandardConformingStringsOff",
     sdPostgreSQL,
     "SET standard_conforming_strings = off;\nSELECT 'a\\';b';\n"
     "SET SESSION standard_conforming_strings TO 'on';\nSELECT 'c\\';\n"
     "set local standard_conforming_strings to false;\nSELECT 'd\\';\n"
     "SET standard_conforming_strings=0;\nRESET standard_conforming_strings;\nSELECT 'e\\';\n"
     "SET standard_conforming_strings TO no;\nSET standard_conforming_strings TO DEFAULT;\n"
     "SELECT 'f\\';",
     {{"SET standard_conforming_strings = off"},
      {"SELECT 'a\\';b'"},
      {"SET SESSION standard_conforming_strings TO 'on'"},
      {"SELECT 'c\\'"},
      {"set local standard_conforming_strings to false"},
      {"SELECT 'd\\'"},
      {"SET standard_conforming_strings=0"},
      {"RESET standard_conforming_strings"},
      {"SELECT 'e\\'"},
      {"SET standard_conforming_strings TO no"},
      {"SET standard_conforming_strings TO DEFAULT"},
      {"SELECT 'f\\'"}}},
    // SET LOCAL lasts to the end of its transaction, and is refused outside one; ROLLBACK
    // undoes the transaction's SET (as psql -e shows).
    {"PostgreSQLStringEscapesFollowTransactions",
     sdPostgreSQL,
     "BEGIN;\nSET LOCAL standard_conforming_strings = off;\nSELECT 'a\\';b';\nCOMMIT;\n"
     "SELECT 'c\\';\nSET LOCAL standard_conforming_strings = off;\nSELECT 'd\\';\n"
     "BEGIN;\nSET standard_conforming_strings = off;\nROLLBACK;\nSELECT 'e\\';\n"
     "START TRANSACTION;\nSET standard_conforming_strings = off;\n"
     "SET LOCAL standard_conforming_strings = on;\nSELECT 'g\\';\nEND;\nSELECT 'f\\';b';\n"
     "BEGIN;\nCOMMIT AND CHAIN;\nSET LOCAL standard_conforming_strings = on;\nROLLBACK;\n"
     "RESET ALL;\nSELECT 'h\\';",
     {{"BEGIN"},
      {"SET LOCAL standard_conforming_strings = off"},
      {"SELECT 'a\\';b'"},
      {"COMMIT"},
      {"SELECT 'c\\'"},
      {"SET LOCAL standard_conforming_strings = off"},
      {"SELECT 'd\\'"},
      {"BEGIN"},
      {"SET standard_conforming_strings = off"},
      {"ROLLBACK"},
      {"SELECT 'e\\'"},
      {"START TRANSACTION"},
      {"SET standard_conforming_strings = off"},
      {"SET LOCAL standard_conforming_strings = on"},
      {"SELECT 'g\\'"},
      {"END"},
      {"SELECT 'f\\';b'"},
      {"BEGIN"},
      {"COMMIT AND CHAIN"},
      {"SET LOCAL standard_conforming_strings = on"},
      {"ROLLBACK"},
      {"RESET ALL"},
      {"SELECT 'h\\'"}}},
    // The server takes comments inside the SET, a quoted name or value, and a prefix of "off"
    // of two letters ("o" it refuses); a query that "\;" combines with another counts; so do
    // set_config(...) and DISCARD ALL.
    {"PostgreSQLStandardConformingStringsAsTheServerReadsTheSet",
     sdPostgreSQL,
     "SET /* c */ standard_conforming_strings -- x\n = of;\nSELECT 'a\\';b';\nRESET ALL;\n"
     "SET \"standard_conforming_strings\" TO \"off\";\nSELECT 'b\\';c';\nRESET ALL;\n"
     "SET standard_conforming_strings = o;\nSELECT 'c\\';\n"
     "SELECT 1 \\; SET standard_conforming_strings = 'off';\nSELECT 'd\\';e';\n"
     "DISCARD ALL;\nSELECT 'e\\';\n"
     "SELECT pg_catalog.set_config('STANDARD_conforming_strings', 'off', false);\n"
     "SELECT 'f\\';g';\nSELECT set_config('standard_conforming_strings', 'on', true);\n"
     "SELECT 'g\\';h';\nRESET standard_conforming_strings;\nSELECT 'h\\';",
     {{"SET /* c */ standard_conforming_strings -- x\n = of"},
      {"SELECT 'a\\';b'"},
      {"RESET ALL"},
      {"SET \"standard_conforming_strings\" TO \"off\""},
      {"SELECT 'b\\';c'"},
      {"RESET ALL"},
      {"SET standard_conforming_strings = o"},
      {"SELECT 'c\\'"},
      {"SELECT 1 \\; SET standard_conforming_strings = 'off'"},
      {"SELECT 'd\\';e'"},
      {"DISCARD ALL"},
      {"SELECT 'e\\'"},
      {"SELECT pg_catalog.set_config('STANDARD_conforming_strings', 'off', false)"},
      {"SELECT 'f\\';g'"},
      {"SELECT set_config('standard_conforming_strings', 'on', true)"},
      {"SELECT 'g\\';h'"},
      {"RESET standard_conforming_strings"},
      {"SELECT 'h\\'"}}},
    // psql reads a line as the session was when the line began: a SET takes effect on the
    // next line.
    {"PostgreSQLStandardConformingStringsFromTheNextLine",
     sdPostgreSQL,
     "SET standard_conforming_strings = off; SELECT 'a\\';\nSELECT 'b\\';c';\n"
     "RESET ALL; SELECT 'd\\';e';\nSELECT 'f\\';",
     {{"SET standard_conforming_strings = off"},
      {"SELECT 'a\\'"},
      {"SELECT 'b\\';c'"},
      {"RESET ALL"},
      {"SELECT 'd\\';e'"},
      {"SELECT 'f\\'"}}},
    // With AUTOCOMMIT off psql begins a transaction itself (not for DISCARD ALL or the
    // transaction's own commands): SET LOCAL lasts to COMMIT, ROLLBACK undoes a SET.
    {"PostgreSQLStandardConformingStringsWithAutocommitOff",
     sdPostgreSQL,
     "\\set AUTOCOMMIT of\nSET LOCAL standard_conforming_strings = off;\nSELECT 'a\\';b';\n"
     "COMMIT;\nSELECT 'c\\';\nSET standard_conforming_strings = off;\nROLLBACK;\n"
     "SELECT 'd\\';\nSET standard_conforming_strings = off;\nCOMMIT;\nDISCARD ALL;\n"
     "SELECT 'e\\';",
     {{"SET LOCAL standard_conforming_strings = off"},
      {"SELECT 'a\\';b'"},
      {"COMMIT"},
      {"SELECT 'c\\'"},
      {"SET standard_conforming_strings = off"},
      {"ROLLBACK"},
      {"SELECT 'd\\'"},
      {"SET standard_conforming_strings = off"},
      {"COMMIT"},
      {"DISCARD ALL"},
      {"SELECT 'e\\'"}}},
    // Only the branches that run are reported; psql takes "2" or a quoted word as false.
    // Each branch opens a parenthesis that one closer after \endif shuts: the branch that
    // does not run teaches the statement nothing, its parenthesis included.
    {"PostgreSQLSkippedBranchParenthesesCountNothing",
     sdPostgreSQL,
     "SELECT coalesce(\n\\if :v2\n  new_col, (SELECT 0\n\\else\n  old_col, (SELECT "
     "1\n\\endif\n));\n"
     "SELECT 2;\n",
     {{"SELECT coalesce(\n\n  new_col, (SELECT 0\n\n))"}, {"SELECT 2"}}},
    {"PostgreSQLConditionalBlocks",
     sdPostgreSQL,
     "\\if t\nSELECT 1;\n\\elif true\nSELECT -1;\n\\else\nSELECT -1;\n\\endif\n"
     "\\if of\nSELECT -1;\n\\elif YES\nSELECT 2;\n\\endif\n"
     "\\if 2\nSELECT -1;\n\\else\nSELECT 3;\n\\endif\n"
     "\\if false\nSELECT -1; \\if true\nSELECT -1;\n\\endif\n"
     "\\else\nSELECT 4 \\if on\n, 5;\n\\endif\n\\endif\n"
     "\\if \"true\"\nSELECT -1;\n\\endif\n\\if 0\nCOPY t FROM STDIN;\n\\else\nSELECT 6;\n\\endif",
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3"}, {"SELECT 4 \n, 5"}, {"SELECT 6"}}},
    // :{?NAME} is TRUE where the variable is set, the script's or psql's own, else FALSE.
    {"PostgreSQLIfOnWhetherAVariableIsSet",
     sdPostgreSQL,
     "\\if :{?schema}\nSELECT -1;\n\\else\n\\set schema public\nSELECT 2;\n\\endif\n"
     "\\if :{?schema}\nSELECT 3;\n\\endif\n\\if :{?VERSION}\nSELECT 4;\n\\endif\n"
     "\\if :{?nope}\nSELECT -5;\n\\endif\n",
     {{"SELECT 2"}, {"SELECT 3"}, {"SELECT 4"}}},
    // Which strings take a backslash as an escape, as psql reads them under both settings:
    // E'...' always; B'...', X'...' and U&'...' never; any other (N'...', a name's) as the
    // session says.
    {"PostgreSQLPrefixedLiteralsUnderBothSettings",
     sdPostgreSQL,
     "SELECT E'a\\';' AS e;\n"
     "SELECT N'a\\';\n"
     "SELECT U&'b\\';\n"
     "SELECT B'1\\';\n"
     "SELECT 5;\n"
     "SET standard_conforming_strings = off;\n"
     "SELECT E'c\\';' AS e;\n"
     "SELECT $$x\\$$;\n"
     "SELECT 6;\n"
     "SELECT N'a\\';' AS n;\n"
     "SELECT 2;\n"
     "SELECT B'1\\';\n"
     "SELECT 3;\n"
     "SELECT X'1\\';\n"
     "SELECT 4;\n"
     "SELECT n'b\\';' AS m;\n"
     "SELECT 5;\n"
     "SELECT U&' \\' UESCAPE '!' AS \"tricky\";\n"
     "SELECT 2;\n"
     "SELECT u&'a\\' AS x;\n"
     "SELECT XU&'b\\';' AS y;\n"
     "SELECT 3;\n",
     {{"SELECT E'a\\';' AS e"},
      {"SELECT N'a\\'"},
      {"SELECT U&'b\\'"},
      {"SELECT B'1\\'"},
      {"SELECT 5"},
      {"SET standard_conforming_strings = off"},
      {"SELECT E'c\\';' AS e"},
      {"SELECT $$x\\$$"},
      {"SELECT 6"},
      {"SELECT N'a\\';' AS n"},
      {"SELECT 2"},
      {"SELECT B'1\\'"},
      {"SELECT 3"},
      {"SELECT X'1\\'"},
      {"SELECT 4"},
      {"SELECT n'b\\';' AS m"},
      {"SELECT 5"},
      {"SELECT U&' \\' UESCAPE '!' AS \"tricky\""},
      {"SELECT 2"},
      {"SELECT u&'a\\' AS x"},
      {"SELECT XU&'b\\';' AS y"},
      {"SELECT 3"}}},
    // \set SINGLELINE on: a line break ends a statement where a ";" would, not inside
    // parentheses, a string or a comment.
    {"PostgreSQLSingleLine",
     sdPostgreSQL,
     "\\set SINGLELINE on\n"
     "SELECT 1\n"
     "SELECT 2;  SELECT 3\n"
     "SELECT (4\n"
     ")\n"
     "SELECT 'a\n"
     "b'\n"
     "  \n"
     "SELECT 5 /* c\n"
     " */\n"
     "\\set SINGLELINE off\n"
     "SELECT 6\n"
     ";\n",
     {{"SELECT 1"},
      {"SELECT 2"},
      {"SELECT 3"},
      {"SELECT (4\n)"},
      {"SELECT 'a\nb'"},
      {"SELECT 5 /* c\n */"},
      {"SELECT 6"}}},
    // psql reports the error and ignores the command: the else branch goes on.
    {"PostgreSQLElseOrElifAfterElseIsIgnored",
     sdPostgreSQL,
     "\\if true\n\\if false\nSELECT -1;\n\\else\nSELECT 2;\n\\else\nSELECT 3;\n"
     "\\elif true\nSELECT 4;\n\\endif\nSELECT 5;\n\\endif\n\\else\nSELECT 6;\n",
     {{"SELECT 2"}, {"SELECT 3"}, {"SELECT 4"}, {"SELECT 5"}, {"SELECT 6"}}},
    {"PostgreSQLBlocksNestedPast64Levels",
     sdPostgreSQL,
     NestedBlocks(65),
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3"}}},
    {"PostgreSQLBlocksNestedAThousandLevels",
     sdPostgreSQL,
     NestedBlocks(1000),
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3"}}},
    // \q sends what the buffer holds and psql reads no further; its arguments take the rest of
    // the line. On lines that do not run it does nothing.
    {"PostgreSQLQuitSendsTheBufferAndStops",
     sdPostgreSQL,
     "SELECT 1\n\\q SELECT 2;\nSELECT 3;\n\\endif\n\\set x 1\nSELECT :x;",
     {{"SELECT 1"}}},
    {"PostgreSQLQuitOnLinesThatDoNotRun",
     sdPostgreSQL,
     "\\if false\n\\q\n\\endif\nSELECT 3;\n\\quit\nSELECT 4;",
     {{"SELECT 3"}}},
    // Lines that do not run are no part of the statement under way: psql goes on with it after
    // them; their ";", "\g" and "\r" end nothing, and a COPY there has no data.
    {"PostgreSQLStatementGoesOnAfterLinesThatDoNotRun",
     sdPostgreSQL,
     "SELECT 'A1'\n\\if false\n'x'; SELECT 'no';\n\\g\n\\endif\n, 'A2';\n"
     "\\if false\nCOPY t FROM STDIN;\n\\endif\n"
     "SELECT 'B' \\if off\n\\r\n\\elif true\n, 'B2'\n\\endif\n;\n"
     "SELECT 'C'\n\\if false\n; SELECT 'D';",
     {{"SELECT 'A1'\n\n, 'A2'"}, {"SELECT 'B' \n, 'B2'"}}},
    // psql's query buffer: the \g family sends it, \r throws it away, any other command
    // runs and the statement goes on without the command's text.
    {"PostgreSQLCommandsInTheMiddleOfAStatement",
     sdPostgreSQL,
     "SELECT 1 \\echo x\n;\n"
     "SELECT 2 \\gx\n"
     "SELECT -1 \\r\n"
     "SELECT 3 \\p\n+ 1 \\set y 2\n+ 2;\n"
     "CREATE FUNCTION f() RETURNS int\nBEGIN ATOMIC\n SELECT 1;\n\\reset\n"
     "SELECT 4 \\gdesc\n",
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3 \n+ 1 \n+ 2"}, {"SELECT 4"}}},

    // mysql
    // A DELIMITER alone on its line where a statement starts is the command, which the client
    // refuses and drops; in a statement's middle it is SQL.
    {"MySQLBareDelimiterIsRefusedAndDropped",
     sdMySQL,
     "SELECT 1;\nDELIMITER\nSELECT 2;\nSELECT 3\nDELIMITER\n;\nDELIMITER\r\nSELECT 4;\n",
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3\nDELIMITER"}, {"SELECT 4"}}},
    {"MySQLDelimiterBlocks",
     sdMySQL,
     "DELIMITER //\n"
     "CREATE PROCEDURE p()\n"
     "BEGIN\n"
     "  SELECT 1; SELECT 'a//b';\n"
     "END//\n"
     "DELIMITER ;\n"
     "DELIMITER $$\n"
     "CREATE FUNCTION f() RETURNS INT BEGIN RETURN 1; END$$\n"
     "delimiter ;\n"
     "SELECT 2;\n",
     {{"CREATE PROCEDURE p()\nBEGIN\n  SELECT 1; SELECT 'a//b';\nEND"},
      {"CREATE FUNCTION f() RETURNS INT BEGIN RETURN 1; END"},
      {"SELECT 2"}}},
    // The client keeps the first 15 bytes of a longer delimiter (this row once had such a
    // delimiter refused, which the client does not do).
    {"MySQLDelimiterKeepsItsFirstFifteenBytes",
     sdMySQL,
     "DELIMITER 12345678901234567\nSELECT 1;\nDELIMITER 1234567890123456\nSELECT 2;"
     "1234567890123456",
     {{"SELECT 1;\nDELIMITER"}, {"6\nSELECT 2;"}, {"6"}}},
    {"MySQLQuotedDelimiters",
     sdMySQL,
     "DELIMITER '//'\nSELECT 1 //\nDELIMITER \"$$\"\nSELECT 2 $$\nDELIMITER `/ /` x\n"
     "SELECT 3 / /\nDELIMITER // x\nSELECT 4 //\nDELIMITER ';'\nSELECT 5;",
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3"}, {"SELECT 4"}, {"SELECT 5"}}},
    // A backslash takes the character after it; one left over is refused and ";" stays.
    {"MySQLDelimiterWithABackslashIsRefused",
     sdMySQL,
     "DELIMITER ab\\\nSELECT 4;\nDELIMITER \\\\\nSELECT 5;\nDELIMITER a\\b\nSELECT 6ab\n"
     "DELIMITER 'c\\'d'\nSELECT 7c'd",
     {{"SELECT 4"}, {"SELECT 5"}, {"SELECT 6"}, {"SELECT 7"}}},
    // The client runs a statement that begins with DELIMITER as the command, and adds no line
    // break after a line that begins so: "DELIMITER //", line break, "SELECT 6;" sets
    // "//SELECT" (checked with the client, statement by statement; it looks accidental).
    {"MySQLDelimiterAfterAStatementOnItsLine",
     sdMySQL,
     "SELECT 1; DELIMITER //;\nSELECT 2//\nSELECT 3// /* c */ delimiter '$;' x //\nSELECT 4$;\n"
     "DELIMITER ;\nSELECT 5; DELIMITER //\nSELECT 6;\nSELECT 7//SELECT 8;",
     {{"SELECT 1"}, {"SELECT 2"}, {"SELECT 3"}, {"SELECT 4"}, {"SELECT 5"}, {"SELECT 7"}, {"8;"}}},
    // A quote left open makes the DELIMITER line SQL, its quote open; when a ";" then ends
    // that statement, the client takes it as the command after all, and sends nothing.
    {"MySQLDelimiterWithAnOpenQuoteIsSql",
     sdMySQL,
     "DELIMITER '//\nSELECT 1;\nSELECT 2//\nSELECT 3'//\n",
     {{"DELIMITER '//\nSELECT 1;\nSELECT 2//\nSELECT 3'//"}}},
    {"MySQLDelimiterWithAnOpenQuoteEndedBySemicolon",
     sdMySQL,
     "DELIMITER '//\nSELECT 1;\nSELECT 2'//\nSELECT 3;",
     {}},
    // A statement that begins with the command's name after a comment is the command too.
    {"MySQLDelimiterStatementAfterAComment",
     sdMySQL,
     "/* c */ DELIMITER //;\nSELECT 1//\n# note\ndelimiter ;;\nSELECT 2;;",
     {{"SELECT 1"}, {"SELECT 2"}}},
    // A statement the delimiter ends that is DELIMITER with no argument, or one holding a
    // backslash, is the command, refused and not sent; two quotes with nothing between are SQL,
    // on a line of its own as well (the client sends it joined to the next line with no line
    // break between; the statement here keeps the script's text).
    {"MySQLRefusedDelimiterStatementIsNotSent",
     sdMySQL,
     "SELECT 1; DELIMITER ;;\nSELECT 2;;\nSELECT 3; DELIMITER;\nSELECT 4; DELIMITER 'a\\\\b';\n"
     "SELECT 5; DELIMITER \"\"; SELECT 6;\nDELIMITER ''\nSELECT 7;\nDELIMITER `` x\nSELECT 8;",
     {{"SELECT 1"},
      {"SELECT 2"},
      {"SELECT 3"},
      {"SELECT 4"},
      {"SELECT 5"},
      {"DELIMITER \"\""},
      {"SELECT 6"},
      {"DELIMITER ''\nSELECT 7"},
      {"DELIMITER `` x\nSELECT 8"}}},
    // \d, DELIMITER's short form, anywhere in code: the line reader skips its line through the
    // delimiter in force after it (the old one when refused), or to the line's end, and the
    // statement goes on. Cut to 15 bytes, the rest of the argument is SQL; a quoted delimiter
    // found inside its quotes leaves the closing quote to open a string.
    {"MySQLShortDelimiterCommand",
     sdMySQL,
     "\\d //\nSELECT 1//\nSELECT 2;//\n\\d ;\nSELECT 3; SELECT '\\d //'; SELECT 4 # \\d //\n;\n"
     "\\d $$ SELECT 5; SELECT 6$$\nSELECT 7$$\n\\d abcdefghijklmnopqrstu SELECT 8abcdefghijklmno\n"
     "\\d;\nSELECT 9 \\d a\\\\b; SELECT 10;\nSELECT 11 \\d '' x; SELECT 12;\n"
     "\\d//\nSELECT 13 \\d a\\\\b// SELECT 14//\n\\d '/ /'\nSELECT 15/ /",
     {{"SELECT 1"},
      {"SELECT 2;"},
      {"SELECT 3"},
      {"SELECT '\\d //'"},
      {"SELECT 4 # \\d //"},
      {"SELECT 5; SELECT 6"},
      {"SELECT 7"},
      {"pqrstu SELECT 8"},
      {"SELECT 9  SELECT 10"},
      {"SELECT 11  SELECT 12"},
      {"SELECT 13  SELECT 14"},
      {"'\nSELECT 15/ /"}}},
    // The client reads UTF-8 a character at a time and looks for its delimiter only where no
    // character of more than a byte starts: one that begins with such a character is never
    // found (neither is ";"), one that ends with it is.
    {"MySQLDelimiterStartingWithAMultibyteCharacterNeverMatches",
     sdMySQL,
     "DELIMITER a\xC2\xA7\nSELECT 1a\xC2\xA7\nDELIMITER \xC2\xA7\nSELECT 2\xC2\xA7\nSELECT 3 "
     "\xC2\xA7\n"
     "DELIMITER ;\nSELECT 4;\n",
     {{"SELECT 1"}, {"SELECT 2\xC2\xA7\nSELECT 3 \xC2\xA7\nDELIMITER ;\nSELECT 4;"}}},
    // The client's other one-letter commands: \g and \G send, \c throws the statement away, \q
    // sends and stops; the rest are cut out (\u reads an argument, through the delimiter); an
    // unknown one is kept, and the character after the backslash ends nothing.
    {"MySQLBackslashCommands",
     sdMySQL,
     "SELECT 1 \\g SELECT 2;\nSELECT 3\\G\nSELECT 4 \\c SELECT 5;\nSELECT 6 \\u d; SELECT 7 \\p;\n"
     "SELECT 8 \\; 9;\nSELECT 10; SELECT 11 \\q SELECT 12;\nSELECT 13;",
     {{"SELECT 1"},
      {"SELECT 2"},
      {"SELECT 3"},
      {"SELECT 5"},
      {"SELECT 6  SELECT 7"},
      {"SELECT 8 \\; 9"},
      {"SELECT 10"},
      {"SELECT 11"}}},
    // Regression: a statement that begins with DELIMITER and that \g sends was taken as the
    // command; the client sends it to the server, and only its delimiter makes it the command.
    {"MySQLDelimiterStatementSentByGoIsSql",
     sdMySQL,
     "SELECT 1; DELIMITER // \\g\nSELECT 2//\nSELECT 3;\n",
     {{"SELECT 1"}, {"DELIMITER //"}, {"SELECT 2//\nSELECT 3"}}},
    {"MySQLQuitWithNothingToSend", sdMySQL, "SELECT 1;\n\\q\nSELECT 2;", {{"SELECT 1"}}},
    // A delimiter whose first byte is an operator or a separator is looked at wherever that
    // byte stands, though the statement is plain.
    {"MySQLDelimiterStartingWithAnOperator",
     sdMySQL,
     "DELIMITER !!\nSELECT a, b, c !! SELECT 2 !!\nDELIMITER ,,\nSELECT d,,SELECT 3 ,,\n"
     "DELIMITER ++\nSELECT e ++",
     {{"SELECT a, b, c"}, {"SELECT 2"}, {"SELECT d"}, {"SELECT 3"}, {"SELECT e"}}},
    // Regression: a ";" inside "/*! ... */" was taken for comment text; the client sends it.
    {"MySQLSemicolonInsideBangCommentEndsTheStatement",
     sdMySQL,
     "SELECT /*! 7; */ 8;\nSELECT 9;",
     {{"SELECT /*! 7"}, {"*/ 8"}, {"SELECT 9"}}},
    // The client takes no backslash escape inside a `name`.
    {"MySQLBacktickNameTakesNoEscape",
     sdMySQL,
     "SELECT `a\\`; SELECT 'b\\';', 1;",
     {{"SELECT `a\\`"}, {"SELECT 'b\\';', 1"}}},
    {"MySQLCommentsAndEscapes",
     sdMySQL,
     "/*!40101 SET NAMES utf8 */;\n"
     "# a hash comment; here\n"
     "-- a comment; here\n"
     "INSERT INTO t VALUES ('it\\'s; \\\\', \"dq\\\";\", `bq;`, 'two\nlines;');\n"
     "SELECT 1 --1;\n",
     {{"/*!40101 SET NAMES utf8 */"},
      {"# a hash comment; here\n-- a comment; here\n"
       "INSERT INTO t VALUES ('it\\'s; \\\\', \"dq\\\";\", `bq;`, 'two\nlines;')"},
      {"SELECT 1 --1"}}},

    // sqlcmd
    {"TransactSQLBatchesEndAtGoLines",
     sdTransactSQL,
     ":setvar db shop\n"
     "USE [$(db)];\n"
     "GO\n"
     "INSERT INTO T VALUES (1, 'MARRIED\n"
     "GO\n"
     "x'); -- GO\n"
     "/* block /* nested GO */\n"
     "GO\n"
     "*/\n"
     "INSERT INTO T VALUES (2, 'MARRIED GO'), ([Go]);\n"
     "  go  \n"
     "CREATE PROCEDURE p AS BEGIN SELECT 1; SELECT 2; END\n"
     "GO 3\n"
     "SELECT [a]]b] AS [GO]\n"
     "GO -- done\n",
     {{"USE [$(db)];"},
      {"INSERT INTO T VALUES (1, 'MARRIED\nGO\nx'); -- GO\n/* block /* nested GO */\nGO\n*/\n"
       "INSERT INTO T VALUES (2, 'MARRIED GO'), ([Go]);"},
      {"CREATE PROCEDURE p AS BEGIN SELECT 1; SELECT 2; END"},
      {"SELECT [a]]b] AS [GO]"}}},

    // SQL*Plus
    {"OraclePLSQLUnitsEndAtSlashLines",
     sdOracle,
     "CREATE TABLE t (a NUMBER);\n"
     "CREATE OR REPLACE PROCEDURE p AS\n"
     "BEGIN\n"
     "  INSERT INTO t VALUES (10 / 2);\n"
     "  COMMIT;\n"
     "END;\n"
     "/\n"
     "CREATE OR REPLACE EDITIONABLE PACKAGE pk AS\n"
     "  PROCEDURE q;\n"
     "END pk;\n"
     "/\n"
     "DECLARE\n"
     "  n NUMBER;\n"
     "BEGIN\n"
     "  NULL;\n"
     "END;\n"
     "  /  \n"
     "SELECT * FROM t\n"
     "/\n",
     {{"CREATE TABLE t (a NUMBER)"},
      {"CREATE OR REPLACE PROCEDURE p AS\nBEGIN\n  INSERT INTO t VALUES (10 / 2);\n  COMMIT;\n"
       "END;"},
      {"CREATE OR REPLACE EDITIONABLE PACKAGE pk AS\n  PROCEDURE q;\nEND pk;"},
      {"DECLARE\n  n NUMBER;\nBEGIN\n  NULL;\nEND;"},
      {"SELECT * FROM t"}}},
    {"OracleBlockStartingWithBeginIsAUnit",
     sdOracle,
     "BEGIN\n  NULL;\n  INSERT INTO t VALUES (1);\nEND;\n/\nSELECT 1 FROM dual;\n",
     {{"BEGIN\n  NULL;\n  INSERT INTO t VALUES (1);\nEND;"}, {"SELECT 1 FROM dual"}}},
    {"OracleJavaSourceIsAUnit",
     sdOracle,
     "CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hi\" AS\n"
     "public class Hi { public static String hi() { return \"hi;\"; } };\n"
     "/\n"
     "SELECT 1 FROM dual;\n",
     {{"CREATE OR REPLACE AND COMPILE JAVA SOURCE NAMED \"Hi\" AS\n"
       "public class Hi { public static String hi() { return \"hi;\"; } };"},
      {"SELECT 1 FROM dual"}}},
    {"OracleSqlPlusCommandsAndQuotes",
     sdOracle,
     "SET DEFINE OFF\n"
     "SET SERVEROUTPUT ON SIZE 1000000\n"
     "PROMPT Creating tables; please wait\n"
     "REM a remark; here\n"
     "@@other.sql\n"
     "COLUMN a FORMAT 999 -\n"
     "  HEADING 'A;'\n"
     "SET TRANSACTION READ ONLY;\n"
     "INSERT INTO t VALUES (q'[it's; ok]', 'two\nlines;');\n"
     "/\n"
     "EXIT\n",
     {{"SET TRANSACTION READ ONLY"}, {"INSERT INTO t VALUES (q'[it's; ok]', 'two\nlines;')"}}},

    // Plain SQL, no client known
    {"StandardStringsNamesAndComments",
     sdStandard,
     "select 1;\nselect 'a;b', 'it''s;' AS \"x;\"\"y\";\n-- c; d\n/* e; /* f; */ select 2;\n"
     "-- only a comment\n",
     {{"select 1"},
      {"select 'a;b', 'it''s;' AS \"x;\"\"y\""},
      {"-- c; d\n/* e; /* f; */ select 2"}}},
    {"StandardRoutineBodiesHoldTheirSemicolons",
     sdStandard,
     "BEGIN;\n"
     "CREATE OR REPLACE FUNCTION f(a INT) RETURNS INT\n"
     "BEGIN ATOMIC\n  DECLARE b INT;\n  SET b = CASE WHEN a > 0 THEN 1 ELSE 0 END;\n"
     "  RETURN b;\nEND;\n"
     "CREATE TRIGGER t AFTER INSERT ON x FOR EACH ROW BEGIN ATOMIC\n"
     "  UPDATE y SET n = n + 1;\nEND;\n"
     "COMMIT;\n",
     {{"BEGIN"},
      {"CREATE OR REPLACE FUNCTION f(a INT) RETURNS INT\nBEGIN ATOMIC\n  DECLARE b INT;\n"
       "  SET b = CASE WHEN a > 0 THEN 1 ELSE 0 END;\n  RETURN b;\nEND"},
      {"CREATE TRIGGER t AFTER INSERT ON x FOR EACH ROW BEGIN ATOMIC\n  UPDATE y SET n = n + "
       "1;\nEND"},
      {"COMMIT"}}},
    // SQL/PSM's compound statements end with END and their own word (END IF, END LOOP, ...),
    // which closes no BEGIN; END CASE closes a CASE statement, whose CASE counted as one.
    {"StandardCompoundStatementsInRoutines",
     sdStandard,
     "CREATE FUNCTION f() RETURNS INT BEGIN IF a THEN RETURN 1; END IF; RETURN 2; END;\n"
     "SELECT 1;\n"
     "CREATE PROCEDURE p() BEGIN WHILE a < 3 DO SET a = a + 1; END WHILE; END;\n"
     "CREATE PROCEDURE q() BEGIN L1: LOOP SET a = 1; LEAVE L1; END LOOP L1; END;\n"
     "CREATE PROCEDURE r() BEGIN REPEAT SET a = a + 1; UNTIL a > 3 END REPEAT; END;\n"
     "CREATE PROCEDURE s() BEGIN FOR x AS c CURSOR FOR SELECT 1 DO SET a = 1; END FOR; END;\n"
     "CREATE TRIGGER t AFTER INSERT ON u FOR EACH ROW BEGIN ATOMIC IF a THEN SET b = 1; END IF; "
     "END;\n"
     "CREATE PROCEDURE c() BEGIN CASE WHEN a THEN SET b = 1; ELSE SET b = 2; END CASE; SET c = "
     "CASE WHEN a THEN 1 ELSE 2 END; END;\n"
     "CREATE PROCEDURE n() BEGIN BEGIN SELECT 1; END; IF a THEN SELECT 2; END IF; END;\n"
     "SELECT 2;\n",
     {{"CREATE FUNCTION f() RETURNS INT BEGIN IF a THEN RETURN 1; END IF; RETURN 2; END"},
      {"SELECT 1"},
      {"CREATE PROCEDURE p() BEGIN WHILE a < 3 DO SET a = a + 1; END WHILE; END"},
      {"CREATE PROCEDURE q() BEGIN L1: LOOP SET a = 1; LEAVE L1; END LOOP L1; END"},
      {"CREATE PROCEDURE r() BEGIN REPEAT SET a = a + 1; UNTIL a > 3 END REPEAT; END"},
      {"CREATE PROCEDURE s() BEGIN FOR x AS c CURSOR FOR SELECT 1 DO SET a = 1; END FOR; END"},
      {"CREATE TRIGGER t AFTER INSERT ON u FOR EACH ROW BEGIN ATOMIC IF a THEN SET b = 1; END IF; "
       "END"},
      {"CREATE PROCEDURE c() BEGIN CASE WHEN a THEN SET b = 1; ELSE SET b = 2; END CASE; SET c = "
       "CASE WHEN a THEN 1 ELSE 2 END; END"},
      {"CREATE PROCEDURE n() BEGIN BEGIN SELECT 1; END; IF a THEN SELECT 2; END IF; END"},
      {"SELECT 2"}}},
};

class DialectSplits : public testing::TestWithParam<SplitRow> {};

TEST_P(DialectSplits, AsTheClientDoes) {
    const SplitRow& Row = GetParam();
    EXPECT_EQ(Split(Row.Dialect, Row.Script, false), Row.Statements);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectSplits, testing::ValuesIn(SplitRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// psql's variables: each statement as the script has it (what the handler is given) and as
// psql sends it (SentStatement), checked with psql -e.
struct SentRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Script;
    TClientVariables Starting;
    bool Environment;
    std::vector<std::pair<std::string, std::string>> Statements; // script's text, sent text
};

void PrintTo(const SentRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const SentRow SentRows[] = {
    {"PsqlPutsInKnownVariablesOnly",
     sdPostgreSQL,
     "\\set t mytable\n\\set q 'it''s' x\n"
     "SELECT :'q', :\"t\", :{?t}, :{?nope}, :'nope', 1::int, a[1:2], :t.c, x:t;",
     {},
     false,
     {{"SELECT :'q', :\"t\", :{?t}, :{?nope}, :'nope', 1::int, a[1:2], :t.c, x:t",
       "SELECT 'it''sx', \"mytable\", TRUE, FALSE, :'nope', 1::int, a[1:2], mytable.c, "
       "xmytable"}}},
    {"NoVariableInStringsCommentsOrQuotedNames",
     sdPostgreSQL,
     "\\set x 1\nSELECT ':x', \":x\", $$:x$$, E':x' -- :x\n/* :x */, :x;",
     {},
     false,
     {{"SELECT ':x', \":x\", $$:x$$, E':x' -- :x\n/* :x */, :x",
       "SELECT ':x', \":x\", $$:x$$, E':x' -- :x\n/* :x */, 1"}}},
    // The statement's first line is read as the session was before the SET on it; its second
    // line as the SET left it.
    {"StringsReadAgainAsTheLinesWereRead",
     sdPostgreSQL,
     "\\set v x\nSET standard_conforming_strings = off; SELECT 'a\\', :'v'\n, 'b\\';c', :'v';\n"
     "RESET ALL;",
     {},
     false,
     {{"SET standard_conforming_strings = off", "SET standard_conforming_strings = off"},
      {"SELECT 'a\\', :'v'\n, 'b\\';c', :'v'", "SELECT 'a\\', 'x'\n, 'b\\';c', 'x'"},
      {"RESET ALL", "RESET ALL"}}},
    {"BackslashInValueMakesAnEscapeString",
     sdPostgreSQL,
     "\\set bs 'a\\\\b\\tc'\nSELECT :'bs';",
     {},
     false,
     {{"SELECT :'bs'", "SELECT  E'a\\\\b\tc'"}}},
    {"SetJoinsItsValuesAndKeepsDoubleQuotes",
     sdPostgreSQL,
     "\\set v a 'b c' \"d\" \\\\ SELECT :v;",
     {},
     false,
     {{"SELECT :v", "SELECT ab c\"d\""}}},
    {"UnsetVariableStaysAsWritten",
     sdPostgreSQL,
     "\\set v 1\nSELECT :v;\n\\unset v\nSELECT :v;",
     {},
     false,
     {{"SELECT :v", "SELECT 1"}, {"SELECT :v", "SELECT :v"}}},
    {"BackslashSemicolonIsSentAsOne",
     sdPostgreSQL,
     "SELECT 1 \\; SELECT '\\;' \\:x;",
     {},
     false,
     {{"SELECT 1 \\; SELECT '\\;' \\:x", "SELECT 1 ; SELECT '\\;' :x"}}},
    // psql puts a variable in as it reads the line: a command in a statement's middle changes
    // only what comes after it.
    {"SetInTheMiddleChangesOnlyWhatFollows",
     sdPostgreSQL,
     "\\set x 1\nSELECT :x, :'x' \\set x 2\n, :x \\unset x\n, :x, 'a';\n"
     "SELECT :'x' \\set x 3\n\\r\nSELECT :x, 'b';",
     {},
     false,
     {{"SELECT :x, :'x' \n, :x \n, :x, 'a'", "SELECT 1, '1' \n, 2 \n, :x, 'a'"},
      {"SELECT :x, 'b'", "SELECT 3, 'b'"}}},
    // Commands cut out after the statement's last code, with blank lines between them: the
    // text ends at the code, and nothing after it comes back.
    {"CutsAfterTheLastCodeAddNoText",
     sdPostgreSQL,
     "\\set a 1\nSELECT :a \\set a 2\n  \n\\set b 3\n  \n;\nSELECT :a, :b;",
     {},
     false,
     {{"SELECT :a", "SELECT 1"}, {"SELECT :a, :b", "SELECT 2, 3"}}},
    {"StartingValuesAsPsqlsDashV",
     sdPostgreSQL,
     "SELECT :a, :b;\n\\set a 3\nSELECT :a;",
     {{"a", "1"}, {"b", "2"}},
     false,
     {{"SELECT :a, :b", "SELECT 1, 2"}, {"SELECT :a", "SELECT 3"}}},
    {"ShellValueIsUnknown",
     sdPostgreSQL,
     "\\set v 1\n\\set v `echo 2`\nSELECT :v;",
     {},
     false,
     {{"SELECT :v", "SELECT :v"}}},
    {"SetOnLinesThatDoNotRunChangesNothing",
     sdPostgreSQL,
     "\\set v 1\n\\if false\n\\set v 2\n\\endif\nSELECT :v;",
     {},
     false,
     {{"SELECT :v", "SELECT 1"}}},
    {"IfTakesAKnownVariablesValue",
     sdPostgreSQL,
     "\\set off_ off\n\\if :off_\nSELECT 1;\n\\endif\n\\if :unknown\nSELECT 2;\n\\endif\n"
     "\\if :'on_'\nSELECT 3;\n\\else\nSELECT 4;\n\\endif\n\\if :on_\nSELECT 5;\n\\endif\n"
     "\\if :\"on_\"\nSELECT 6;\n\\endif",
     {{"on_", "yes"}},
     false,
     {{"SELECT 2", "SELECT 2"}, {"SELECT 4", "SELECT 4"}, {"SELECT 5", "SELECT 5"}}},
    {"GetenvReadsNothingUnlessAllowed",
     sdPostgreSQL,
     "\\set v 1\n\\getenv v KS51_TEST_VARIABLE\nSELECT :v;",
     {},
     false,
     {{"SELECT :v", "SELECT :v"}}},
    {"GetenvReadsTheEnvironmentWhenAllowed",
     sdPostgreSQL,
     "\\getenv v KS51_TEST_VARIABLE\nSELECT :v;\n\\getenv v KS51_TEST_NOT_SET\nSELECT :v;",
     {},
     true,
     {{"SELECT :v", "SELECT from the environment"}, {"SELECT :v", "SELECT from the environment"}}},
    // \gset sets the variables its query's columns name, prefixed; where the select list does
    // not tell them, every one its prefix begins: their values cannot be known here, so they
    // stay as written, :{?NAME} too. psql's own variables are set.
    {"GsetLeavesWhatItMaySetAsWritten",
     sdPostgreSQL,
     "\\set a 1\n\\set n 2\n\\set p_n 3\nSELECT 5 AS a, count(*) \\gset\n"
     "SELECT :a, :count, :n, :{?a}, :{?n}, :{?nope}, :{?VERSION};\n"
     "SELECT 3 + 1 \\gset p_\nSELECT :p_n, :{?p_x}, :n;",
     {},
     false,
     {{"SELECT 5 AS a, count(*)", "SELECT 5 AS a, count(*)"},
      {"SELECT :a, :count, :n, :{?a}, :{?n}, :{?nope}, :{?VERSION}",
       "SELECT :a, :count, 2, :{?a}, TRUE, FALSE, TRUE"},
      {"SELECT 3 + 1", "SELECT 3 + 1"},
      {"SELECT :p_n, :{?p_x}, :n", "SELECT :p_n, :{?p_x}, 2"}}},
    {"PromptedAndShellValuesAreUnknown",
     sdPostgreSQL,
     "\\set p 1\n\\prompt 'p?' p\n\\set s `echo 2`\nSELECT :p, :{?p}, :{?s};\n\\set p 3\n"
     "SELECT :p;",
     {},
     false,
     {{"SELECT :p, :{?p}, :{?s}", "SELECT :p, :{?p}, :{?s}"}, {"SELECT :p", "SELECT 3"}}},
    // An unknown :'NAME' in \set's arguments stays as written, its quotes too.
    {"UnknownQuotedVariableInSetKeepsItsQuotes",
     sdPostgreSQL,
     "\\set b x:'zz'y\nSELECT :'b';",
     {},
     false,
     {{"SELECT :'b'", "SELECT 'x:''zz''y'"}}},
    // Regression: the text on either side of a command cut out of a statement was read as one
    // word, ":ab", where psql reads ":a" and "b".
    {"CutCommandJoinsNoWords",
     sdPostgreSQL,
     "\\set a 1\nSELECT :a\\unset zz \\\\b, x:\\unset zz \\\\'a';",
     {},
     false,
     {{"SELECT :ab, x:'a'", "SELECT 1b, x:'a'"}}},
    // psql's value ends at a NUL; one that is not UTF-8 it puts in as it is, but refuses to
    // quote.
    {"ValuesAsPsqlHoldsThem",
     sdPostgreSQL,
     "\\set n 'a\\000b'\n\\set o '\\377'\nSELECT :'n', :o, :'o';",
     {},
     false,
     {{"SELECT :'n', :o, :'o'", "SELECT 'a', \xFF, :'o'"}}},
    // psql reads a variable's value as statement text: the variables it names are put in,
    // outside its strings and comments, but not the variable itself again.
    {"VariablesInsideAValueArePutIn",
     sdPostgreSQL,
     "\\set c 5\n\\set d '''x:c'' :c :''c'' /* :c */'\n\\set e ':d :e'\nSELECT :e;",
     {},
     false,
     {{"SELECT :e", "SELECT 'x:c' 5 '5' /* :c */ :e"}}},
    {"OtherDialectsSendTheScriptsText",
     sdSQLite,
     "SELECT :a, ':a';",
     {{"a", "1"}},
     false,
     {{"SELECT :a, ':a'", "SELECT :a, ':a'"}}},
};

class DialectSent : public testing::TestWithParam<SentRow> {};

TEST_P(DialectSent, AsTheClientSendsIt) {
    const SentRow& Row = GetParam();
#ifdef _WIN32
    _putenv_s("KS51_TEST_VARIABLE", "from the environment");
#else
    ::setenv("KS51_TEST_VARIABLE", "from the environment", 1);
#endif
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(Row.Dialect);
    Parser.SetStartingVariables(Row.Starting);
    Parser.SetReadsEnvironment(Row.Environment);
    Parser.SetIsEOFStmtDelimiter(true);
    Parser.SetTextToParse(Row.Script);
    std::vector<std::pair<std::string, std::string>> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Text) {
        Seen.emplace_back(Text, Parser.SentStatement());
    });
    ScanAll(Parser);
    EXPECT_EQ(Seen, Row.Statements);
    EXPECT_EQ(Parser.SentStatement(), ""); // outside a report
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectSent, testing::ValuesIn(SentRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A new text starts again from the starting values; the values in force show where it stands.
TEST(DialectSent, NewTextStartsFromTheStartingValues) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(sdPostgreSQL);
    Parser.SetStartingVariables({{"a", "1"}});
    Parser.SetTextToParse("\\set a 2\n\\set b 3\nSELECT 1;");
    ScanAll(Parser);
    EXPECT_EQ(Parser.Variables(), (TClientVariables{{"a", "2"}, {"b", "3"}}));
    Parser.SetTextToParse("SELECT 2;");
    EXPECT_EQ(Parser.Variables(), (TClientVariables{{"a", "1"}}));
    EXPECT_EQ(Parser.StartingVariables(), (TClientVariables{{"a", "1"}}));
}

// Where each statement stands: its first byte, after leading blanks, and that byte's line.
const SplitRow PositionRows[] = {
    {"AfterClientCommands",
     sdPostgreSQL,
     "\\set a 1\r\n\\c db\r\n  SELECT 1;\r\nSELECT\n2;",
     {{"SELECT 1", 3, 19}, {"SELECT\n2", 4, 30}}},
    {"AfterMultiLineString",
     sdMySQL,
     "SELECT 'a\rb\nc';\n\n  SELECT 2;",
     {{"SELECT 'a\rb\nc'", 1, 0}, {"SELECT 2", 5, 19}}},
    {"AfterGoBatchWithCount",
     sdTransactSQL,
     "SELECT 1\nGO 2\nSELECT 2\n",
     {{"SELECT 1", 1, 0}, {"SELECT 2", 3, 14}}},
    {"AfterCopyData",
     sdPostgreSQL,
     "COPY t FROM STDIN;\n1\n\\.\nSELECT 1;",
     {{"COPY t FROM STDIN", 1, 0, "1\n"}, {"SELECT 1", 4, 24}}},
    // sqlite3, psql and the MariaDB client skip a byte order mark at the script's start, and
    // so does plain SQL; offsets count it. The component's own rules keep it (and report the
    // empty statement after the last ";", as they do).
    {"AfterAByteOrderMarkStandard",
     sdStandard,
     "\xEF\xBB\xBF"
     "SELECT 1;\nSELECT 2;",
     {{"SELECT 1", 1, 3}, {"SELECT 2", 2, 13}}},
    {"AfterAByteOrderMarkSQLite",
     sdSQLite,
     "\xEF\xBB\xBF"
     "SELECT 1;",
     {{"SELECT 1", 1, 3}}},
    {"AfterAByteOrderMarkPostgreSQL",
     sdPostgreSQL,
     "\xEF\xBB\xBF"
     "\\set a 1\nSELECT :a;",
     {{"SELECT :a", 2, 12}}},
    {"AfterAByteOrderMarkMySQL",
     sdMySQL,
     "\xEF\xBB\xBF"
     "SELECT 1;",
     {{"SELECT 1", 1, 3}}},
    {"AByteOrderMarkAlone", sdStandard, "\xEF\xBB\xBF", {}},
    {"AByteOrderMarkKeptByTheGenericRules",
     sdGeneric,
     "\xEF\xBB\xBF"
     "SELECT 1;",
     {{"\xEF\xBB\xBF"
       "SELECT 1",
       1, 0},
      {"", 1, 12}}},
};

class DialectPositions : public testing::TestWithParam<SplitRow> {};

TEST_P(DialectPositions, ReportsLineAndOffset) {
    const SplitRow& Row = GetParam();
    EXPECT_EQ(Split(Row.Dialect, Row.Script, true), Row.Statements);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectPositions, testing::ValuesIn(PositionRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Tokens stay meaningful: a string, a comment or a client's command is one token.
struct TokenRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Text;
    std::vector<std::string> Tokens;
    bool Remove = false;
};

void PrintTo(const TokenRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const TokenRow TokenRows[] = {
    {"DollarQuotedBodyIsOneString",
     sdPostgreSQL,
     "$f$ a;$$ $f$x",
     {Tok("$f$ a;$$ $f$", tkString), Tok("x", tkWord)}},
    {"DollarParameterIsAWord",
     sdPostgreSQL,
     "a$b $1",
     {Tok("a$b", tkWord), Tok(" ", tkSeparator), Tok("$1", tkWord)}},
    {"NestedCommentIsOneComment",
     sdPostgreSQL,
     "/* a /* b */ c */x",
     {Tok("/*", tkCommentDelimiter), Tok(" a /* b */ c ", tkComment), Tok("*/", tkCommentDelimiter),
      Tok("x", tkWord)}},
    {"CommentsDoNotNestInSQLite",
     sdSQLite,
     "/* a /* b */c",
     {Tok("/*", tkCommentDelimiter), Tok(" a /* b ", tkComment), Tok("*/", tkCommentDelimiter),
      Tok("c", tkWord)}},
    {"EscapeStringWithPrefix",
     sdPostgreSQL,
     "E'a\\'b'(",
     {Tok("E'a\\'b'", tkString), Tok("(", tkSpecialChar)}},
    {"OperatorsAreTokensNamesKeepTheirDots",
     sdSQLite,
     "s.t>=1.5",
     {Tok("s.t", tkWord), Tok(">", tkSpecialChar), Tok("=", tkSpecialChar), Tok("1.5", tkWord)}},
    {"BracketedIdentifier",
     sdTransactSQL,
     "dbo.[a]]b c]",
     {Tok("dbo.", tkWord), Tok("[a]]b c]", tkString)}},
    {"OracleQuoteWithBrackets", sdOracle, "q'{it's}'", {Tok("q'{it's}'", tkString)}},
    {"HashCommentAndDashDashWithoutBlank",
     sdMySQL,
     "a#b\n--c",
     {Tok("a", tkWord), Tok("#", tkCommentDelimiter), Tok("b", tkComment), Tok("\n", tkSeparator),
      Tok("-", tkSpecialChar), Tok("-", tkSpecialChar), Tok("c", tkWord)}},
    {"DoubleSlashIsNoComment",
     sdOracle,
     "a//b",
     {Tok("a", tkWord), Tok("/", tkSpecialChar), Tok("/", tkSpecialChar), Tok("b", tkWord)}},
    {"ClientCommandIsOneToken",
     sdPostgreSQL,
     "\\c db\nx",
     {Tok("\\c db", tkClientCommand), Tok("\n", tkSeparator), Tok("x", tkWord)}},
    {"CopyDataIsOneToken",
     sdPostgreSQL,
     "copy t from stdin;\na\n\\.\nx",
     {Tok("copy", tkWord), Tok(" ", tkSeparator), Tok("t", tkWord), Tok(" ", tkSeparator),
      Tok("from", tkWord), Tok(" ", tkSeparator), Tok("stdin", tkWord),
      Tok(";", tkStatementDelimiter), Tok("\na\n\\.\n", tkCopyData), Tok("x", tkWord)}},
    {"GoTakesItsCount",
     sdTransactSQL,
     "x\nGO 2\ny",
     {Tok("x", tkWord), Tok("\n", tkSeparator), Tok("GO 2", tkStatementDelimiter),
      Tok("\n", tkSeparator), Tok("y", tkWord)}},
    // Regression: on the common path the count took the text's last character without
    // raising the end flag, so one more call was needed to end the text.
    {"GoWithItsCountEndsTheText",
     sdTransactSQL,
     "x\ngo 2",
     {Tok("x", tkWord), Tok("\n", tkSeparator), Tok("go 2", tkStatementDelimiter)}},
    {"GoInsideALineIsAWord",
     sdTransactSQL,
     "x GO\n",
     {Tok("x", tkWord), Tok(" ", tkSeparator), Tok("GO", tkWord), Tok("\n", tkSeparator)}},
    {"StrippedQuotesLeaveTheText",
     sdMySQL,
     "'it''s' `a``b` 'x\\'y' \"unfinished",
     {Tok("it's", tkString), Tok(" ", tkSeparator), Tok("a`b", tkString), Tok(" ", tkSeparator),
      Tok("x\\'y", tkString), Tok(" ", tkSeparator), Tok("unfinished", tkString)},
     true},
    {"StrippedDollarBracketAndQQuotes",
     sdOracle,
     "q'<a>'x N'b'",
     {Tok("a", tkString), Tok("x", tkWord), Tok(" ", tkSeparator), Tok("b", tkString)},
     true},
    {"StrippedDollarBody", sdPostgreSQL, "$x$a$$b$x$", {Tok("a$$b", tkString)}, true},
};

class DialectTokens : public testing::TestWithParam<TokenRow> {};

TEST_P(DialectTokens, AreWhole) {
    const TokenRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(Row.Dialect);
    Parser.SetRemoveStrDelimiter(Row.Remove);
    Parser.SetTextToParse(Row.Text);
    EXPECT_EQ(ScanAll(Parser), Row.Tokens);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectTokens, testing::ValuesIn(TokenRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Dialect, SetsItsPropertiesAndGenericRestoresTheDefaults) {
    TQueryParserComp Parser(nullptr);
    EXPECT_EQ(Parser.Dialect(), sdGeneric);
    Parser.SetDialect(sdTransactSQL);
    EXPECT_EQ(Parser.Dialect(), sdTransactSQL);
    EXPECT_EQ(Parser.StringDelimiters(), "'\"");
    EXPECT_EQ(Parser.SpecialCharacters(), "()+-*/%=<>|&^~!");
    EXPECT_EQ(Parser.StatementDelimiters(), TStringList{"GO"});
    Parser.SetDialect(sdGeneric);
    EXPECT_EQ(Parser.StringDelimiters(), "");
    EXPECT_EQ(Parser.SpecialCharacters(), "");
    EXPECT_EQ(Parser.StatementDelimiters(), (TStringList{"GO", ";"}));
}

TEST(Dialect, CallerMayChangeThePropertiesAfterwards) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(sdPostgreSQL);
    Parser.SetStringDelimiters("'");
    Parser.SetStatementDelimiters({";", "GO"});
    Parser.SetIsEOFStmtDelimiter(true);
    Parser.SetTextToParse("SELECT \"a;b\" GO SELECT 'c;d'");
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) { Seen.push_back(S); });
    ScanAll(Parser);
    EXPECT_EQ(Seen, (std::vector<std::string>{"SELECT \"a", "b\"", "SELECT 'c;d'"}));
}

// One script per behaviour a dialect's table gives, split by every dialect: flipping any
// field that changes how a dialect splits changes a row (each checked against the client
// where there is one; the rest pin what the rules give). Statements per dialect, in the order
// of Dialects. A GO line and a ";" sit inside each construct, so that SQL Server, which ends
// statements at GO lines alone, shows it too. Fields no row holds, and why none can, after
// the table.
const TSQLDialect Dialects[] = {sdStandard, sdSQLite,      sdPostgreSQL,
                                sdMySQL,    sdTransactSQL, sdOracle};

struct FeatureRow {
    const char* Name;
    std::string Script;
    std::array<std::vector<std::string>, std::size(Dialects)> Statements;
};

void PrintTo(const FeatureRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const FeatureRow FeatureRows[] = {
    {"DollarQuotes",
     "SELECT $$a;\nGO\nb$$;\nSELECT 2;\n",
     {{{"SELECT $$a", "GO\nb$$", "SELECT 2"},
       {"SELECT $$a", "GO\nb$$", "SELECT 2"},
       {"SELECT $$a;\nGO\nb$$", "SELECT 2"},
       {"SELECT $$a", "GO\nb$$", "SELECT 2"},
       {"SELECT $$a;", "b$$;\nSELECT 2;"},
       {"SELECT $$a", "GO\nb$$", "SELECT 2"}}}},
    {"BracketNames",
     "SELECT [a;\nGO\nb];\nSELECT 2;\n",
     {{{"SELECT [a", "GO\nb]", "SELECT 2"},
       {"SELECT [a;\nGO\nb]", "SELECT 2"},
       {"SELECT [a", "GO\nb]", "SELECT 2"},
       {"SELECT [a", "GO\nb]", "SELECT 2"},
       {"SELECT [a;\nGO\nb];\nSELECT 2;"},
       {"SELECT [a", "GO\nb]", "SELECT 2"}}}},
    {"BracketsDoubled",
     "SELECT [a]];\nGO\nb];\nSELECT 2;\n",
     {{{"SELECT [a]]", "GO\nb]", "SELECT 2"},
       {"SELECT [a]]", "GO\nb]", "SELECT 2"},
       {"SELECT [a]]", "GO\nb]", "SELECT 2"},
       {"SELECT [a]]", "GO\nb]", "SELECT 2"},
       {"SELECT [a]];\nGO\nb];\nSELECT 2;"},
       {"SELECT [a]]", "GO\nb]", "SELECT 2"}}}},
    {"HashComments",
     "SELECT 1 # c;\nGO\n;\nSELECT 2;\n",
     {{{"SELECT 1 # c", "GO", "SELECT 2"},
       {"SELECT 1 # c", "GO", "SELECT 2"},
       {"SELECT 1 # c", "GO", "SELECT 2"},
       {"SELECT 1 # c;\nGO", "SELECT 2"},
       {"SELECT 1 # c;", ";\nSELECT 2;"},
       {"SELECT 1 # c", "GO", "SELECT 2"}}}},
    {"BackslashPairs",
     "SELECT 1 \\; SELECT 2;\nSELECT 3 \\\nGO\n;\n",
     {{{"SELECT 1 \\", "SELECT 2", "SELECT 3 \\\nGO"},
       {"SELECT 1 \\", "SELECT 2", "SELECT 3 \\\nGO"},
       {"SELECT 1 \\; SELECT 2", "SELECT 3 \nGO"},
       {"SELECT 1 \\; SELECT 2", "SELECT 3 \\\nGO"},
       {"SELECT 1 \\; SELECT 2;\nSELECT 3 \\"},
       {"SELECT 1 \\", "SELECT 2", "SELECT 3 \\\nGO"}}}},
    {"NestedComments",
     "/* a /* b */ c;\nGO\n*/ SELECT 1;\nSELECT 2;\n",
     {{{"/* a /* b */ c", "GO\n*/ SELECT 1", "SELECT 2"},
       {"/* a /* b */ c", "GO\n*/ SELECT 1", "SELECT 2"},
       {"/* a /* b */ c;\nGO\n*/ SELECT 1", "SELECT 2"},
       {"/* a /* b */ c", "GO\n*/ SELECT 1", "SELECT 2"},
       {"/* a /* b */ c;\nGO\n*/ SELECT 1;\nSELECT 2;"},
       {"/* a /* b */ c", "GO\n*/ SELECT 1", "SELECT 2"}}}},
    {"DashDashWithoutBlank",
     "SELECT 1 --c;\nGO\n;\nSELECT 2;\n",
     {{{"SELECT 1 --c;\nGO", "SELECT 2"},
       {"SELECT 1 --c;\nGO", "SELECT 2"},
       {"SELECT 1 --c;\nGO", "SELECT 2"},
       {"SELECT 1 --c", "GO", "SELECT 2"},
       {"SELECT 1 --c;", ";\nSELECT 2;"},
       {"SELECT 1 --c;\nGO", "SELECT 2"}}}},
    {"QQuotes",
     "SELECT q'[a';\nGO\nb]';\nSELECT 2;\n",
     {{{"SELECT q'[a'", "GO\nb]';\nSELECT 2;"},
       {"SELECT q'[a'", "GO\nb]';\nSELECT 2;"},
       {"SELECT q'[a'", "GO\nb]';\nSELECT 2;"},
       {"SELECT q'[a'", "GO\nb]';\nSELECT 2;"},
       {"SELECT q'[a';", "b]';\nSELECT 2;"},
       {"SELECT q'[a';\nGO\nb]'", "SELECT 2"}}}},
    {"BangComments",
     "SELECT 1 /*! c;\nGO\n*/;\nSELECT 2;\n",
     {{{"SELECT 1 /*! c;\nGO\n*/", "SELECT 2"},
       {"SELECT 1 /*! c;\nGO\n*/", "SELECT 2"},
       {"SELECT 1 /*! c;\nGO\n*/", "SELECT 2"},
       {"SELECT 1 /*! c", "GO\n*/", "SELECT 2"},
       {"SELECT 1 /*! c;\nGO\n*/;\nSELECT 2;"},
       {"SELECT 1 /*! c;\nGO\n*/", "SELECT 2"}}}},
    {"SlashLines",
     "SELECT 1\n/\nSELECT 2\n/ 2\nSELECT 3;\n",
     {{{"SELECT 1\n/\nSELECT 2\n/ 2\nSELECT 3"},
       {"SELECT 1\n/\nSELECT 2\n/ 2\nSELECT 3"},
       {"SELECT 1\n/\nSELECT 2\n/ 2\nSELECT 3"},
       {"SELECT 1\n/\nSELECT 2\n/ 2\nSELECT 3"},
       {"SELECT 1\n/\nSELECT 2\n/ 2\nSELECT 3;"},
       {"SELECT 1", "SELECT 2\n/ 2\nSELECT 3"}}}},
    {"GoLines",
     "SELECT 1\nGO\nSELECT 2\nGO 2\nSELECT 3;\n",
     {{{"SELECT 1\nGO\nSELECT 2\nGO 2\nSELECT 3"},
       {"SELECT 1\nGO\nSELECT 2\nGO 2\nSELECT 3"},
       {"SELECT 1\nGO\nSELECT 2\nGO 2\nSELECT 3"},
       {"SELECT 1\nGO\nSELECT 2\nGO 2\nSELECT 3"},
       {"SELECT 1", "SELECT 2", "SELECT 3;"},
       {"SELECT 1\nGO\nSELECT 2\nGO 2\nSELECT 3"}}}},
    {"Parentheses",
     "SELECT (1;\n2);\nSELECT 3;\n",
     {{{"SELECT (1", "2)", "SELECT 3"},
       {"SELECT (1", "2)", "SELECT 3"},
       {"SELECT (1;\n2)", "SELECT 3"},
       {"SELECT (1", "2)", "SELECT 3"},
       {"SELECT (1;\n2);\nSELECT 3;"},
       {"SELECT (1", "2)", "SELECT 3"}}}},
    {"BackslashEscapes",
     "SELECT 'a\\';\nGO\nb';\nSELECT \"c\\\";\nGO\nd\";\nSELECT `e\\`;f`;\nSELECT "
     "E'g\\';h';\nSELECT 2;\n",
     {{{"SELECT 'a\\'", "GO\nb';\nSELECT \"c\\\";\nGO\nd\";\nSELECT `e\\`;f`;\nSELECT E'g\\';h'",
        "SELECT 2"},
       {"SELECT 'a\\'", "GO\nb';\nSELECT \"c\\\";\nGO\nd\";\nSELECT `e\\`;f`;\nSELECT E'g\\';h'",
        "SELECT 2"},
       {"SELECT 'a\\'",
        "GO\nb';\nSELECT \"c\\\";\nGO\nd\";\nSELECT `e\\`;f`;\nSELECT E'g\nSELECT 2"},
       {"SELECT 'a\\';\nGO\nb'", "SELECT \"c\\\";\nGO\nd\"", "SELECT `e\\`",
        "f`;\nSELECT E'g\\';h';\nSELECT 2;"},
       {"SELECT 'a\\';",
        "b';\nSELECT \"c\\\";\nGO\nd\";\nSELECT `e\\`;f`;\nSELECT E'g\\';h';\nSELECT 2;"},
       {"SELECT 'a\\'", "GO\nb';\nSELECT \"c\\\";\nGO\nd\";\nSELECT `e\\`;f`;\nSELECT E'g\\';h'",
        "SELECT 2"}}}},
    {"EStrings",
     "SELECT E'a\\';\nGO\nb';\nSELECT 2;\n",
     {{{"SELECT E'a\\'", "GO\nb';\nSELECT 2;"},
       {"SELECT E'a\\'", "GO\nb';\nSELECT 2;"},
       {"SELECT E'a\\';\nGO\nb'", "SELECT 2"},
       {"SELECT E'a\\';\nGO\nb'", "SELECT 2"},
       {"SELECT E'a\\';", "b';\nSELECT 2;"},
       {"SELECT E'a\\'", "GO\nb';\nSELECT 2;"}}}},
    {"Backticks",
     "SELECT `a;\nGO\nb`;\nSELECT 2;\n",
     {{{"SELECT `a", "GO\nb`", "SELECT 2"},
       {"SELECT `a;\nGO\nb`", "SELECT 2"},
       {"SELECT `a", "GO\nb`", "SELECT 2"},
       {"SELECT `a;\nGO\nb`", "SELECT 2"},
       {"SELECT `a;", "b`;\nSELECT 2;"},
       {"SELECT `a", "GO\nb`", "SELECT 2"}}}},
    {"DoubleQuotes",
     "SELECT \"a;\nGO\nb\";\nSELECT 2;\n",
     {{{"SELECT \"a;\nGO\nb\"", "SELECT 2"},
       {"SELECT \"a;\nGO\nb\"", "SELECT 2"},
       {"SELECT \"a;\nGO\nb\"", "SELECT 2"},
       {"SELECT \"a;\nGO\nb\"", "SELECT 2"},
       {"SELECT \"a;\nGO\nb\";\nSELECT 2;"},
       {"SELECT \"a;\nGO\nb\"", "SELECT 2"}}}},
    {"TriggerBody",
     "CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END;\nSELECT 2;\n",
     {{{"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END", "SELECT 2"},
       {"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END", "SELECT 2"},
       {"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1", "END", "SELECT 2"},
       {"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1", "END", "SELECT 2"},
       {"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END;\nSELECT 2;"},
       {"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END;\nSELECT 2;"}}}},
    {"FunctionBody",
     "CREATE FUNCTION f() BEGIN SELECT 1; END;\nSELECT 2;\n",
     {{{"CREATE FUNCTION f() BEGIN SELECT 1; END", "SELECT 2"},
       {"CREATE FUNCTION f() BEGIN SELECT 1", "END", "SELECT 2"},
       {"CREATE FUNCTION f() BEGIN SELECT 1; END", "SELECT 2"},
       {"CREATE FUNCTION f() BEGIN SELECT 1", "END", "SELECT 2"},
       {"CREATE FUNCTION f() BEGIN SELECT 1; END;\nSELECT 2;"},
       {"CREATE FUNCTION f() BEGIN SELECT 1; END;\nSELECT 2;"}}}},
    {"ProcedureBody",
     "CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1; END;\nSELECT 2;\n",
     {{{"CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1; END", "SELECT 2"},
       {"CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1", "END", "SELECT 2"},
       {"CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1; END", "SELECT 2"},
       {"CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1", "END", "SELECT 2"},
       {"CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1; END;\nSELECT 2;"},
       {"CREATE PROCEDURE p() BEGIN ATOMIC SELECT 1; END;\nSELECT 2;"}}}},
    {"CompoundEnds",
     "CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1; END IF; SELECT 2; END;\nSELECT 3;\n",
     {{{"CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1; END IF; SELECT 2; END", "SELECT 3"},
       {"CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1", "END IF", "SELECT 2", "END",
        "SELECT 3"},
       {"CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1; END IF", "SELECT 2", "END",
        "SELECT 3"},
       {"CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1", "END IF", "SELECT 2", "END",
        "SELECT 3"},
       {"CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1; END IF; SELECT 2; END;\nSELECT 3;"},
       {"CREATE FUNCTION f() BEGIN ATOMIC IF a THEN SELECT 1; END IF; SELECT 2; END;\nSELECT "
        "3;"}}}},
    {"PlsqlBlock",
     "DECLARE x NUMBER; BEGIN x := 1; END;\n/\nSELECT 1 FROM dual;\n",
     {{{"DECLARE x NUMBER", "BEGIN x := 1", "END", "/\nSELECT 1 FROM dual"},
       {"DECLARE x NUMBER", "BEGIN x := 1", "END", "/\nSELECT 1 FROM dual"},
       {"DECLARE x NUMBER", "BEGIN x := 1", "END", "/\nSELECT 1 FROM dual"},
       {"DECLARE x NUMBER", "BEGIN x := 1", "END", "/\nSELECT 1 FROM dual"},
       {"DECLARE x NUMBER; BEGIN x := 1; END;\n/\nSELECT 1 FROM dual;"},
       {"DECLARE x NUMBER; BEGIN x := 1; END;", "SELECT 1 FROM dual"}}}},
    {"PlsqlUnits",
     "CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\n/\nCREATE TRIGGER t "
     "BEFORE INSERT ON x BEGIN NULL; END;\n/\nCREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION m "
     "RETURN NUMBER IS BEGIN RETURN 1; END; END;\n/\nCREATE LIBRARY l AS '/lib.so';\n/\nCREATE OR "
     "REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL; END;\n/\nCREATE OR REPLACE AND RESOLVE "
     "NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int f() { return 1; } };\n/\nSELECT 1 FROM "
     "dual;\n",
     {{{"CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END",
        "/\nCREATE TRIGGER t BEFORE INSERT ON x BEGIN NULL; END",
        "/\nCREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION m RETURN NUMBER IS BEGIN RETURN 1",
        "END", "END", "/\nCREATE LIBRARY l AS '/lib.so'",
        "/\nCREATE OR REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL", "END",
        "/\nCREATE OR REPLACE AND RESOLVE NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int f() { "
        "return 1",
        "} }", "/\nSELECT 1 FROM dual"},
       {"CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1", "END",
        "/\nCREATE TRIGGER t BEFORE INSERT ON x BEGIN NULL; END",
        "/\nCREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION m RETURN NUMBER IS BEGIN RETURN 1",
        "END", "END", "/\nCREATE LIBRARY l AS '/lib.so'",
        "/\nCREATE OR REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL", "END",
        "/\nCREATE OR REPLACE AND RESOLVE NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int f() { "
        "return 1",
        "} }", "/\nSELECT 1 FROM dual"},
       {"CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END",
        "/\nCREATE TRIGGER t BEFORE INSERT ON x BEGIN NULL", "END",
        "/\nCREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION m RETURN NUMBER IS BEGIN RETURN 1",
        "END", "END", "/\nCREATE LIBRARY l AS '/lib.so'",
        "/\nCREATE OR REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL", "END",
        "/\nCREATE OR REPLACE AND RESOLVE NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int f() { "
        "return 1",
        "} }", "/\nSELECT 1 FROM dual"},
       {"CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1", "END",
        "/\nCREATE TRIGGER t BEFORE INSERT ON x BEGIN NULL", "END",
        "/\nCREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION m RETURN NUMBER IS BEGIN RETURN 1",
        "END", "END", "/\nCREATE LIBRARY l AS '/lib.so'",
        "/\nCREATE OR REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL", "END",
        "/\nCREATE OR REPLACE AND RESOLVE NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int f() { "
        "return 1",
        "} }", "/\nSELECT 1 FROM dual"},
       {"CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\n/\nCREATE TRIGGER t "
        "BEFORE INSERT ON x BEGIN NULL; END;\n/\nCREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION "
        "m RETURN NUMBER IS BEGIN RETURN 1; END; END;\n/\nCREATE LIBRARY l AS "
        "'/lib.so';\n/\nCREATE OR REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL; "
        "END;\n/\nCREATE OR REPLACE AND RESOLVE NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int "
        "f() { return 1; } };\n/\nSELECT 1 FROM dual;"},
       {"CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;",
        "CREATE TRIGGER t BEFORE INSERT ON x BEGIN NULL; END;",
        "CREATE OR REPLACE TYPE BODY t AS MEMBER FUNCTION m RETURN NUMBER IS BEGIN RETURN 1; END; "
        "END;",
        "CREATE LIBRARY l AS '/lib.so';",
        "CREATE OR REPLACE NONEDITIONABLE PROCEDURE p IS BEGIN NULL; END;",
        "CREATE OR REPLACE AND RESOLVE NOFORCE JAVA SOURCE NAMED \"A\" AS class A { int f() { "
        "return 1; } };",
        "SELECT 1 FROM dual"}}}},
};

// Fields that cannot change how a dialect splits, where they are not set (each flipped
// alone, every row still holds): BracketsDouble without BracketNames (MySQL, PostgreSQL,
// Oracle, standard); GoTakesCount where no line alone ends a statement (MySQL, PostgreSQL,
// SQLite, standard); CountsParens where parentheses end nothing anyway (SQLite, MySQL,
// Oracle, SQL Server: their end rules do not read them); CompoundStatements where no compound
// word is listed (every dialect but standard); another EndRule in MySQL, whose words make no
// unit or block, and erAfterTriggerEnd in Oracle, which lists no END, so a unit ends at its
// "/" line either way; in SQL Server HashComments, DashDashNeedsBlank and BackslashCommands,
// since neither a line comment nor a backslash can hold or hide a GO line; and in generic
// every field but the three settings, as the component's own rules read none.
class DialectFeatures : public testing::TestWithParam<FeatureRow> {};

TEST_P(DialectFeatures, SplitAsEachDialectDoes) {
    const FeatureRow& Row = GetParam();
    for (std::size_t D = 0; D < std::size(Dialects); ++D) {
        std::vector<std::string> Seen;
        for (const Statement& S : Split(Dialects[D], Row.Script, false))
            Seen.push_back(S.Text);
        EXPECT_EQ(Seen, Row.Statements[D]) << TQueryParserComp::DialectName(Dialects[D]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectFeatures, testing::ValuesIn(FeatureRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The client's commands that run, told in order with the statements (kind 'C' and 'S'), each
// where it begins: one in a statement's middle before that statement, one that sends it after
// it; one on lines that do not run is not told, the \else that ends them is.
struct CommandRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Script;
    std::vector<std::tuple<char, std::string, int32_t>> Seen;
};

void PrintTo(const CommandRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const CommandRow CommandRows[] = {
    {"Psql",
     sdPostgreSQL,
     "\\set a 1\nSELECT 1 \\set b 2\n;\n\\if false\n\\set c 3\n\\else\n\\echo x\n\\endif\n"
     "SELECT 2 \\g\n",
     {{'C', "\\set a 1", 1},
      {'C', "\\set b 2", 2},
      {'S', "SELECT 1", 2},
      {'C', "\\if false", 4},
      {'C', "\\else", 6},
      {'C', "\\echo x", 7},
      {'C', "\\endif", 8},
      {'S', "SELECT 2", 9},
      {'C', "\\g", 9}}},
    // A statement the client takes as its DELIMITER is told as a command.
    {"MySQL",
     sdMySQL,
     "DELIMITER //\nSELECT 1//\nDELIMITER ;\nSELECT 2; DELIMITER //;\nSELECT 3 \\d ;\n;",
     {{'C', "DELIMITER //", 1},
      {'S', "SELECT 1", 2},
      {'C', "DELIMITER ;", 3},
      {'S', "SELECT 2", 4},
      {'C', "DELIMITER //", 4},
      {'C', "\\d ;", 5},
      {'S', "SELECT 3", 5}}},
    {"SQLite", sdSQLite, ".mode csv\nSELECT 1;\n", {{'C', ".mode csv", 1}, {'S', "SELECT 1", 2}}},
    {"TransactSQL",
     sdTransactSQL,
     ":r other.sql\nSELECT 1\nGO\n",
     {{'C', ":r other.sql", 1}, {'S', "SELECT 1", 2}}},
};

class DialectCommands : public testing::TestWithParam<CommandRow> {};

TEST_P(DialectCommands, AreToldInOrder) {
    const CommandRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(Row.Dialect);
    Parser.SetIsEOFStmtDelimiter(true);
    Parser.SetTextToParse(Row.Script);
    std::vector<std::tuple<char, std::string, int32_t>> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Text) {
        Seen.emplace_back('S', Text, Parser.StatementLine());
    });
    Parser.SetOnClientCommand([&](TComponent*, const std::string& Text) {
        Seen.emplace_back('C', Text, Parser.StatementLine());
    });
    ScanAll(Parser);
    EXPECT_EQ(Seen, Row.Seen);
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectCommands, testing::ValuesIn(CommandRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Dialect, ResetForgetsTheClientsDelimiter) {
    TQueryParserComp Parser(nullptr);
    Parser.SetDialect(sdMySQL);
    Parser.SetIsEOFStmtDelimiter(true);
    Parser.SetTextToParse("DELIMITER //\nSELECT 1; SELECT 2//");
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) { Seen.push_back(S); });
    ScanAll(Parser);
    Parser.SetTextToParse("SELECT 3; SELECT 4//");
    ScanAll(Parser);
    EXPECT_EQ(Seen, (std::vector<std::string>{"SELECT 1; SELECT 2", "SELECT 3", "SELECT 4//"}));
}

// The runs and the tokens found ahead give exactly what the rules give one character at a
// time, in every dialect, with the portable classifier and the processor's best, to a caller
// that reads every token and to one that reads every third (the fields it skipped must add
// up): on the fixtures above and on texts made of the characters that the dialects treat
// specially, short ones and ones that cross blocks.
TEST(Dialect, RunsGiveWhatOneCharacterAtATimeGives) {
    std::vector<std::pair<TSQLDialect, std::string>> Texts;
    for (const SplitRow& Row : SplitRows)
        Texts.emplace_back(Row.Dialect, Row.Script);
    // Parentheses that PostgreSQL counts, deeper than a look's tokens and closed more often
    // than opened, around delimiters that they hold.
    const std::string Deep = "select " + std::string(300, '(') + "a;" + std::string(299, ')');
    for (const std::string& Text : {Deep + "; b; c);\nd;", Deep + ")) e; f;",
                                    std::string("select a)) (b; c) ; d ((e);f);g;")})
        Texts.emplace_back(sdPostgreSQL, Text);
    const std::string Alphabet = DialectAlphabet();
    std::mt19937 Random(20261216);
    for (int I = 0; I < 3300; ++I) {
        std::string Text(1 + Random() % (I < 3000 ? 40 : 300), ' ');
        for (char& C : Text)
            C = Alphabet[Random() % Alphabet.size()];
        Texts.emplace_back(EveryDialectButGeneric(Random()), Text);
    }
    const std::vector<ClassifierRow> Versions = ScannerClassifiers();
    for (const auto& [Dialect, Text] : Texts) {
        for (const bool Remove : {false, true}) {
            for (const std::size_t ReadEvery : {std::size_t{1}, std::size_t{3}}) {
                const std::vector<std::string> Expected =
                    DialectTrace(Dialect, Text, true, Remove, nullptr, ReadEvery);
                for (const ClassifierRow& Version : Versions)
                    ASSERT_EQ(
                        DialectTrace(Dialect, Text, false, Remove, Version.Classify, ReadEvery),
                        Expected)
                        << Version.Name << ": dialect " << Dialect << " text " << Quoted(Text)
                        << " read every " << ReadEvery;
            }
        }
    }
}

// A setting changed between two calls, in the middle of a plain statement whose tokens were
// found ahead, reaches the tokens after the change, as it does one character at a time.
struct MidScanRow {
    const char* Name;
    TSQLDialect Dialect;
    std::string Text;
    std::size_t Before; // calls before the change
    void (*Change)(TQueryParserComp&);
};

const MidScanRow MidScanRows[] = {
    {"ListGainsAWordFoundAhead", sdSQLite, "select a b c d e;\nselect f;", 3,
     [](TQueryParserComp& P) { P.StatementDelimiters().push_back("d"); }},
    {"ListGainsAnOperatorFoundAhead", sdPostgreSQL, "select (a + b) + c; select 1;", 4,
     [](TQueryParserComp& P) { P.StatementDelimiters().push_back("+"); }},
    {"ListLosesItsDelimiter", sdMySQL, "select a, b; select c; select d;", 3,
     [](TQueryParserComp& P) { P.StatementDelimiters().clear(); }},
    {"StringsFoundAheadAreStripped", sdMySQL, "select 'a', 'b''c', 'd';", 3,
     [](TQueryParserComp& P) { P.SetRemoveStrDelimiter(true); }},
    {"QuoteFoundAheadIsNoLongerOne", sdSQLite, "select 'a', \"b\", 'c' \"d\";", 3,
     [](TQueryParserComp& P) { P.SetStringDelimiters("'"); }},
    {"DialectSetAgainForgetsTheParentheses", sdPostgreSQL, "select ((a, b c; d; e;", 4,
     [](TQueryParserComp& P) { P.SetDialect(sdPostgreSQL); }},
    {"ParenthesisFoundAheadIsNoLongerAnOperator", sdPostgreSQL, "select a, (b c; d); e;", 3,
     [](TQueryParserComp& P) { P.SetSpecialCharacters("+"); }},
};

// The caller reads the token after every call before the change, or after none (the change
// itself then brings the fields up to date).
TEST(Dialect, ASettingChangedMidScanReachesTheTokensFoundAhead) {
    for (const MidScanRow& Row : MidScanRows) {
        for (const bool ReadBefore : {true, false}) {
            std::vector<std::string> Paths[2];
            for (const bool StepByStep : {false, true}) {
                TQueryParserComp Parser(nullptr);
                Parser.SetDialect(Row.Dialect);
                Parser.SetIsEOFStmtDelimiter(true);
                Parser.SetTextToParse(Row.Text);
                TQueryParserCompTestAccess::SetStepByStep(Parser, StepByStep);
                if (ReadBefore) {
                    Paths[StepByStep] = Trace(Parser, false, Row.Before);
                } else {
                    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& S) {
                        Paths[StepByStep].push_back("statement " + Quoted(S));
                    });
                    for (std::size_t Call = 0; Call < Row.Before; ++Call)
                        Parser.NextToken();
                }
                Row.Change(Parser);
                for (const std::string& Line : Trace(Parser, false))
                    Paths[StepByStep].push_back(Line);
            }
            EXPECT_EQ(Paths[0], Paths[1]) << Row.Name << (ReadBefore ? " read" : " unread");
        }
    }
}

// Regression: with the backslash itself a MySQL quote, the short path took "\\" as an escape
// and the full rules as a doubled quote.
TEST(Dialect, BackslashAsTheQuoteIsNoEscapeOnEitherPath) {
    for (const std::string Text : {"\\\\\\x\\ y", "a \\b\\\\c\\ d"}) {
        std::vector<std::string> Paths[2];
        for (const bool StepByStep : {false, true}) {
            TQueryParserComp Parser(nullptr);
            Parser.SetDialect(sdMySQL);
            Parser.SetStringDelimiters("\\");
            Parser.SetTextToParse(Text);
            TQueryParserCompTestAccess::SetStepByStep(Parser, StepByStep);
            Paths[StepByStep] = ScanAll(Parser);
        }
        EXPECT_EQ(Paths[0], Paths[1]) << Quoted(Text);
    }
}

} // namespace
