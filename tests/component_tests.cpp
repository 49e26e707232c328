/*
 * Checks the parser component through its public calls: what a scan gives before and after a text
 * is set, what rewinds it, which property values are refused, how edits to the delimiter list take
 * effect, which dialect names are known and who destroys owned components. Scans are compared as
 * lists of strings in which Tok joins a token's text with its kind, so one comparison covers both.
 * Cases that differ only in data are rows of a table, run by one TEST_P body per rule and named
 * after the row. No parser outlives its test, so tests and rows can run in any order.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

namespace {

// These are compared with what() as whole strings, so rewording a message in the component means
// changing it here too.
const std::string NoText = "You must set the TextToParse property first.";
const std::string IllegalSpecial = "Illegal special character.";
const std::string IllegalDelimiter = "Illegal string delimiter.";

// Turns a raised Exception into its message, so that a test can compare it as a string. The result
// of F is dropped, which lets NextWord be passed like the void calls; an exception of another type
// is not caught here and fails the test.
template <typename Call> std::string MessageOf(Call&& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.what();
    }
    return "(nothing raised)";
}

TEST(ParserComponent, Defaults) {
    TQueryParserComp Parser(nullptr);
    // The order counts as well as the entries: the list edit rows further down replace or erase
    // index 1 and mean the ";".
    EXPECT_EQ(Parser.StatementDelimiters(), (TStringList{"GO", ";"}));
    EXPECT_TRUE(Parser.CountFromStatement());
    EXPECT_FALSE(Parser.IsEOFStmtDelimiter());
    EXPECT_FALSE(Parser.RemoveStrDelimiter());
    EXPECT_EQ(Parser.StringDelimiters(), "");
    EXPECT_EQ(Parser.SpecialCharacters(), "");
    EXPECT_EQ(Parser.TextToParse(), "");
    EXPECT_FALSE(Parser.OnStatementDelimiter());
    EXPECT_EQ(Parser.Token(), "");
    EXPECT_EQ(Parser.TokenKind(), tkString);
    EXPECT_EQ(Parser.WordCount(), 0);
    EXPECT_EQ(Parser.QuoteChar(), '\0');
    EXPECT_FALSE(Parser.EndOfText());
}

TEST(ParserComponent, NothingScansBeforeText) {
    TQueryParserComp Parser(nullptr);
    EXPECT_EQ(MessageOf([&] { Parser.Reset(); }), NoText);
    EXPECT_EQ(MessageOf([&] { Parser.NextToken(); }), NoText);
    EXPECT_EQ(MessageOf([&] { Parser.NextWord(); }), NoText);
    // Setting an empty text counts as setting none, so Reset still raises.
    Parser.SetTextToParse("");
    EXPECT_EQ(MessageOf([&] { Parser.Reset(); }), NoText);
    EXPECT_EQ(Parser.QuoteChar(), '\0');
    EXPECT_FALSE(Parser.EndOfText());
}

TEST(ParserComponent, EmptyTextKeepsOldTextAndPosition) {
    TQueryParserComp Parser(nullptr);
    Parser.SetTextToParse("a b c");
    EXPECT_EQ(Parser.NextWord(), "a");
    // The empty text is ignored rather than taken as "clear": the scan goes on from where it
    // stood. "b" follows "a", and a count of 2 shows that the word count did not restart either.
    Parser.SetTextToParse("");
    EXPECT_EQ(Parser.TextToParse(), "a b c");
    EXPECT_EQ(Parser.NextWord(), "b");
    EXPECT_EQ(Parser.WordCount(), 2);
}

TEST(ParserComponent, ResetRewindsButKeepsQuoteChar) {
    TQueryParserComp Parser(nullptr);
    Parser.SetStringDelimiters("'");
    Parser.SetTextToParse("x 'q'");
    ScanAll(Parser);
    // Asserted before the Reset, since the checks after it would prove nothing if the scan had not
    // raised the end flag and set the quote character.
    ASSERT_TRUE(Parser.EndOfText());
    ASSERT_EQ(Parser.QuoteChar(), '\'');
    Parser.Reset();
    EXPECT_FALSE(Parser.EndOfText());
    EXPECT_EQ(Parser.WordCount(), 0);
    EXPECT_EQ(Parser.QuoteChar(), '\'');
    EXPECT_EQ(Parser.Token(), "");
    EXPECT_EQ(Parser.TokenKind(), tkString);
    EXPECT_EQ(Parser.NextWord(), "x");
}

TEST(ParserComponent, SettingSameTextRewinds) {
    TQueryParserComp Parser(nullptr);
    const std::string Text = "one two";
    Parser.SetTextToParse(Text);
    EXPECT_EQ(Parser.NextWord(), "one");
    // The parser must not skip the work because the text is equal: without the rewind the next
    // word would be "two".
    Parser.SetTextToParse(Text);
    EXPECT_EQ(Parser.NextWord(), "one");
}

TEST(ParserComponent, MovedTextScansLikeCopiedText) {
    TQueryParserComp Copied(nullptr);
    TQueryParserComp Moved(nullptr);
    std::string Text = "select 1; -- x\r\nGO";
    // The copy has to come first, because the move leaves Text with unspecified content. For the
    // same reason the moved text is compared with the other parser's and not with Text.
    Copied.SetTextToParse(Text);
    Moved.SetTextToParse(std::move(Text));
    EXPECT_EQ(Moved.TextToParse(), Copied.TextToParse());
    EXPECT_EQ(ScanAll(Moved), ScanAll(Copied));
}

struct SetterRow {
    const char* Name;
    std::string StringDelimitersFirst; // set before the row's own write; must be accepted
    std::string SpecialFirst;
    bool WriteSpecial; // the row writes SpecialCharacters, else StringDelimiters
    std::string Value;
    std::string Message; // empty: accepted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; without it a failure would print the row as raw bytes.
void PrintTo(const SetterRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// The refusals rest partly on the default statement delimiters "GO" and ";". "G" is refused
// because it occurs in "GO", while "g" passes because the check minds case. One bad character
// refuses the whole value: "+," fails for its comma although "+" alone is fine.
const SetterRow SetterRows[] = {
    {"SpecialInsideGOIsIllegal", "", "", true, "G", IllegalSpecial},
    {"SpecialCheckIsCaseSensitive", "", "", true, "g", ""},
    {"SemicolonSpecialIsIllegal", "", "", true, ";", IllegalSpecial},
    {"PlusMinusSpecialAccepted", "", "", true, "+-", ""},
    {"EmptySpecialAccepted", "", "", true, "", ""},
    {"SeparatorSpecialIsIllegal", "", "", true, "\t", IllegalSpecial},
    {"CommaSpecialIsIllegal", "", "", true, "+,", IllegalSpecial},
    {"SpecialThatIsStringDelimiter", "'", "", true, "'", IllegalSpecial},
    {"StringDelimiterThatIsSpecial", "", "'", false, "'", IllegalDelimiter},
    {"DoubledStringDelimiterAccepted", "", "", false, "''", ""},
    {"StringDelimiterInsideGOIsIllegal", "", "", false, "O", IllegalDelimiter},
    {"BlankStringDelimiterIsIllegal", "", "", false, "' ", IllegalDelimiter},
    {"LineBreakStringDelimiterIsIllegal", "", "", false, "\n", IllegalDelimiter},
    {"HighByteStringDelimiterAccepted", "", "", false, "\xab", ""},
};

class SetterTable : public ::testing::TestWithParam<SetterRow> {};

TEST_P(SetterTable, AcceptsOrRaisesAndKeepsOldValue) {
    const SetterRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    // These two writes stand outside MessageOf, so a row whose preparation is itself refused fails
    // instead of passing by accident.
    Parser.SetStringDelimiters(Row.StringDelimitersFirst);
    Parser.SetSpecialCharacters(Row.SpecialFirst);
    // A copy and not a reference, so that the write under test cannot change the value it is
    // compared with.
    const std::string Before =
        Row.WriteSpecial ? Parser.SpecialCharacters() : Parser.StringDelimiters();
    const std::string Message = MessageOf([&] {
        if (Row.WriteSpecial) {
            Parser.SetSpecialCharacters(Row.Value);
        } else {
            Parser.SetStringDelimiters(Row.Value);
        }
    });
    const std::string After =
        Row.WriteSpecial ? Parser.SpecialCharacters() : Parser.StringDelimiters();
    if (Row.Message.empty()) {
        EXPECT_EQ(Message, "(nothing raised)");
        EXPECT_EQ(After, Row.Value);
    } else {
        EXPECT_EQ(Message, Row.Message);
        EXPECT_EQ(After, Before);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SetterTable, ::testing::ValuesIn(SetterRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A rejected value must not leave its characters behind in the scanner's tables either.
TEST(ParserComponent, RejectedSpecialCharactersDoNotScan) {
    TQueryParserComp Parser(nullptr);
    Parser.SetSpecialCharacters("+");
    // The ";" is in the default delimiter list, so the whole value is refused, though "*" comes
    // before it. Had "*" stayed in a table, "a*b" would scan as three tokens; "+" must still
    // split, as the old value holds.
    EXPECT_THROW(Parser.SetSpecialCharacters("*;"), Exception);
    Parser.SetTextToParse("a*b+c");
    EXPECT_EQ(ScanAll(Parser), (std::vector<std::string>{
                                   Tok("a*b", tkWord), Tok("+", tkSpecialChar), Tok("c", tkWord)}));
}

TEST(ParserComponent, StatementDelimitersAreCopiedAndNotValidated) {
    TQueryParserComp Parser(nullptr);
    // Both characters are set before a delimiter that contains them. The character setters refuse
    // such an overlap, but the delimiter list accepts it.
    Parser.SetStringDelimiters("'");
    Parser.SetSpecialCharacters("+");
    TStringList Mine{"'+", "END"};
    Parser.SetStatementDelimiters(Mine);
    // Changes only the caller's list; the parser has its own copy. The push through the getter
    // below does reach the parser.
    Mine.push_back("X");
    EXPECT_EQ(Parser.StatementDelimiters(), (TStringList{"'+", "END"}));
    Parser.StatementDelimiters().push_back("STOP");
    EXPECT_EQ(Parser.StatementDelimiters().size(), 3U);
    Parser.SetTextToParse("a stop");
    ScanAll(Parser);
    // The last token scanned is still current, and "stop" matches the entry "STOP" whatever its
    // case.
    EXPECT_EQ(Parser.TokenKind(), tkStatementDelimiter);
}

// The delimiter list may change between any two calls, through the reference the getter
// gives: kept by the caller, or used by a handler. The next token sees the change.
struct ListEditRow {
    const char* Name;
    void (*Edit)(TStringList& List);
    std::vector<std::string> Expected; // the tokens of "a STOP b; c" after the edit
};

// Each edit starts from a list with "GO" and ";" at indexes 0 and 1. In "Replaced", index 1
// becomes "b", so "b" now ends a statement and ";" falls back to a plain separator. The first
// expected token is the word "a" in each row, which the handler test relies on when it replaces
// that entry.
const ListEditRow ListEditRows[] = {
    {"Added",
     [](TStringList& L) { L.push_back("stop"); },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkStatementDelimiter),
      Tok(" ", tkSeparator), Tok("b", tkWord), Tok(";", tkStatementDelimiter),
      Tok(" ", tkSeparator), Tok("c", tkWord)}},
    {"Replaced",
     [](TStringList& L) { L.Set(1, "b"); },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkWord), Tok(" ", tkSeparator),
      Tok("b", tkStatementDelimiter), Tok(";", tkSeparator), Tok(" ", tkSeparator),
      Tok("c", tkWord)}},
    {"Removed",
     [](TStringList& L) { L.erase(L.begin() + 1); },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkWord), Tok(" ", tkSeparator),
      Tok("b", tkWord), Tok(";", tkSeparator), Tok(" ", tkSeparator), Tok("c", tkWord)}},
    {"Cleared",
     [](TStringList& L) { L.clear(); },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkWord), Tok(" ", tkSeparator),
      Tok("b", tkWord), Tok(";", tkSeparator), Tok(" ", tkSeparator), Tok("c", tkWord)}},
    {"Assigned",
     [](TStringList& L) {
         // The empty entry must match nothing: the tokens are those that "STOP" alone would give.
         L = TStringList{"", "STOP"};
     },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkStatementDelimiter),
      Tok(" ", tkSeparator), Tok("b", tkWord), Tok(";", tkSeparator), Tok(" ", tkSeparator),
      Tok("c", tkWord)}},
    // The list tells the parser of its changes as the object it is: a move or a swap passes
    // on the entries only, and the list's later changes still reach the parser.
    {"MovedOutThenAdded",
     [](TStringList& L) {
         const TStringList Taken = std::move(L);
         // The old entries went with the move, so ";" is only a separator afterwards, while this
         // push must still be seen.
         L.push_back("STOP");
     },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkStatementDelimiter),
      Tok(" ", tkSeparator), Tok("b", tkWord), Tok(";", tkSeparator), Tok(" ", tkSeparator),
      Tok("c", tkWord)}},
    {"SwappedOutThenAdded",
     [](TStringList& L) {
         TStringList Other;
         L.swap(Other);
         L.push_back("STOP");
         // Other now holds the old entries. Clearing it must not touch the parser's list, where
         // "STOP" still has to match.
         Other.clear();
     },
     {Tok("a", tkWord), Tok(" ", tkSeparator), Tok("STOP", tkStatementDelimiter),
      Tok(" ", tkSeparator), Tok("b", tkWord), Tok(";", tkSeparator), Tok(" ", tkSeparator),
      Tok("c", tkWord)}},
};

void PrintTo(const ListEditRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class ListEditTable : public ::testing::TestWithParam<ListEditRow> {};

TEST_P(ListEditTable, KeptReferenceEditedAfterAToken) {
    TQueryParserComp Parser(nullptr);
    TStringList& Kept = Parser.StatementDelimiters();
    Parser.SetTextToParse("a STOP b; c");
    Parser.NextToken(); // the matcher is built from the list as it was
    GetParam().Edit(Kept);
    // NextToken has already delivered "a", so it is put in by hand before ScanAll collects the
    // rest. It is read after the edit, which must leave the current token as it was.
    std::vector<std::string> Tokens{Tok(Parser.Token(), Parser.TokenKind())};
    for (const std::string& T : ScanAll(Parser))
        Tokens.push_back(T);
    EXPECT_EQ(Tokens, GetParam().Expected);
}

TEST_P(ListEditTable, EditedByAHandlerForTheRestOfTheText) {
    TQueryParserComp Parser(nullptr);
    // "a" makes the first token call the handler. It stands last so that index 1 is still the ";"
    // the edits mean.
    Parser.SetStatementDelimiters({"GO", ";", "a"});
    // The handler runs at each delimiter reported, so an edit can be applied more than once:
    // "Added" pushes "stop" again at "STOP" and at ";". Repeated entries must not change the
    // tokens.
    Parser.SetOnStatementDelimiter(
        [&](TComponent*, const std::string&) { GetParam().Edit(Parser.StatementDelimiters()); });
    Parser.SetTextToParse("a STOP b; c");
    std::vector<std::string> Tokens = ScanAll(Parser);
    // A copy, since the row is shared and constant. Only the first token differs: "a" is a
    // delimiter here and a word in the table.
    std::vector<std::string> Expected = GetParam().Expected;
    Expected[0] = Tok("a", tkStatementDelimiter);
    EXPECT_EQ(Tokens, Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListEditTable, ::testing::ValuesIn(ListEditRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The names a dialect answers to: its own and the ones people type, in any case.
struct DialectNameRow {
    const char* Name;
    const char* Given;
    bool Known;
    // For a name that is not known, this is the value the test starts with.
    TSQLDialect Dialect;
};

// Only whole names match: neither a prefix nor a name with a trailing blank is accepted, so
// nothing is trimmed or completed.
const DialectNameRow DialectNameRows[] = {
    {"OwnName", "postgresql", true, sdPostgreSQL},
    {"OwnNameInCapitals", "PostgreSQL", true, sdPostgreSQL},
    {"Postgres", "postgres", true, sdPostgreSQL},
    {"Pg", "PG", true, sdPostgreSQL},
    {"Psql", "psql", true, sdPostgreSQL},
    {"MariaDB", "MariaDB", true, sdMySQL},
    {"SqlServer", "sqlserver", true, sdTransactSQL},
    {"Mssql", "MSSQL", true, sdTransactSQL},
    {"Sqlite3", "sqlite3", true, sdSQLite},
    {"Standard", "Standard", true, sdStandard},
    {"Unknown", "db2", false, sdGeneric},
    {"Prefix", "postgre", false, sdGeneric},
    {"Empty", "", false, sdGeneric},
    {"TrailingBlank", "pg ", false, sdGeneric},
};

void PrintTo(const DialectNameRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class DialectNameTable : public ::testing::TestWithParam<DialectNameRow> {};

TEST_P(DialectNameTable, NamesItsDialect) {
    TSQLDialect Dialect = sdGeneric;
    EXPECT_EQ(TQueryParserComp::DialectNamed(GetParam().Given, Dialect), GetParam().Known);
    EXPECT_EQ(Dialect, GetParam().Dialect); // unchanged when not known
}

INSTANTIATE_TEST_SUITE_P(Rows, DialectNameTable, ::testing::ValuesIn(DialectNameRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Counts destructions through a flag the test owns, so nothing is read after it is freed.
class Probe : public TComponent {
public:
    Probe(TComponent* AOwner, int& Destroyed) : TComponent(AOwner), FDestroyed(Destroyed) {}
    ~Probe() override { ++FDestroyed; }

private:
    // The counter must outlive the probe, so the tests declare it before the owner: locals are
    // destroyed in reverse order, and the owner's destructor still adds to it.
    int& FDestroyed;
};

TEST(Ownership, OwnerDestroysWhatItOwns) {
    int Destroyed = 0;
    {
        TComponent Owner(nullptr);
        auto* Parser = new TQueryParserComp(&Owner);
        new Probe(&Owner, Destroyed);
        // Owned by the parser and not by Owner, so Owner counts 2 components, yet both probes must
        // be destroyed: this one goes when Owner destroys the parser.
        new Probe(Parser, Destroyed);
        EXPECT_EQ(Owner.ComponentCount(), 2);
        EXPECT_EQ(Parser->Owner(), &Owner);
    }
    EXPECT_EQ(Destroyed, 2);
}

TEST(Ownership, ComponentDestroyedFirstLeavesOwner) {
    int Destroyed = 0;
    TComponent Owner(nullptr);
    auto* First = new Probe(&Owner, Destroyed);
    new Probe(&Owner, Destroyed);
    // First must take itself off the owner's list here; otherwise the owner would delete it a
    // second time at the end of the test.
    delete First;
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(Owner.ComponentCount(), 1);
}

} // namespace
