/*
 * Runs TQueryParserComp over tables of short texts and compares what it yields: the exact tokens
 * with their kinds, the quote character left after each token, or the words alone. A row carries
 * the text and the expected result, and each row becomes a test case of its own, named after the
 * row. The test body makes a fresh parser, sets its options, hands over the text and reads until
 * EndOfText, so no state passes from one row to the next. One plain test covers calls made after
 * the end.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

namespace {

// These are std::string rather than plain literals so that a row can join them with +, as in "a" +
// TAB + "b". They must stay above TokenRows: objects in one source file are initialised in order
// of definition, and the table reads them while it is being built.
const std::string CR = "\r";
const std::string LF = "\n";
const std::string TAB = "\t";

struct TokenRow {
    const char* Name;
    std::string Text;
    // An empty {} in a row means a default ParserSettings; rows about strings or special
    // characters pass Quote, Special or Settings instead.
    ParserSettings Settings;
    // Tokens in scan order, separators included. Each separator character is a token of its own,
    // so two blanks in a row are two entries.
    std::vector<std::string> Tokens;
    int WordCount = -1; // -1: not checked by this row
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TokenRow. A failure then shows the row's name instead of a dump of the struct.
void PrintTo(const TokenRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// Each character of Delimiters is a string delimiter by itself, so "'#" allows both 'a' and #b#.
// With Remove set, all the quotes go, the doubled ones too: 'it''s' comes out as its.
ParserSettings Quote(const std::string& Delimiters, bool Remove = false) {
    ParserSettings S;
    S.StringDelimiters = Delimiters;
    S.RemoveStrDelimiter = Remove;
    return S;
}

ParserSettings Special(const std::string& Characters) {
    ParserSettings S;
    S.SpecialCharacters = Characters;
    return S;
}

// With counting from the statement switched off, a delimiter no longer restarts the word count and
// is counted itself: "a GO b" ends at 3, against 1 with the default.
ParserSettings NoCountFromStatement() {
    ParserSettings S;
    S.CountFromStatement = false;
    return S;
}

// The kinds differ in ways that matter when adding rows: a comma is Sep, but ; and GO are SD; the
// marks around a comment are CD, while the text between them is Com.
const auto W = tkWord;
const auto Sep = tkSeparator;
const auto Str = tkString;
const auto CD = tkCommentDelimiter;
const auto Com = tkComment;
const auto SC = tkSpecialChar;
const auto SD = tkStatementDelimiter;

// Some rows pin results that are easy to mistake for typing errors. In "'ab\r\ncd'" the line break
// ends the first string and the \r vanishes, so \n follows as a separator; the quote after cd then
// opens a new string that the end of the text cuts off, which makes "cd'" a string too. In "'a'
// #b# 'c'" with stripping, ' stays in force after the first string, so #b# is read as a plain
// word.
const TokenRow TokenRows[] = {
    {"ScreenMode",
     "640 * 480 16 bpp",
     {},
     {Tok("640", W), Tok(" ", Sep), Tok("*", W), Tok(" ", Sep), Tok("480", W), Tok(" ", Sep),
      Tok("16", W), Tok(" ", Sep), Tok("bpp", W)},
     5},
    {"DoubledQuoteStaysInString",
     "select 'it''s' from t; go",
     Quote("'"),
     {Tok("select", W), Tok(" ", Sep), Tok("'it''s'", Str), Tok(" ", Sep), Tok("from", W),
      Tok(" ", Sep), Tok("t", W), Tok(";", SD), Tok(" ", Sep), Tok("go", SD)}},
    {"RemoveStrDelimiterStripsAllQuotes",
     "select 'it''s' from t; go",
     Quote("'", true),
     {Tok("select", W), Tok(" ", Sep), Tok("its", Str), Tok(" ", Sep), Tok("from", W),
      Tok(" ", Sep), Tok("t", W), Tok(";", SD), Tok(" ", Sep), Tok("go", SD)}},
    {"DashCommentEndsBeforeLineBreak",
     "a -- c" + CR + LF + "b",
     {},
     {Tok("a", W), Tok(" ", Sep), Tok("--", CD), Tok(" c", Com), Tok(CR, Sep), Tok(LF, Sep),
      Tok("b", W)}},
    {"SlashComment",
     "// x" + LF + "y",
     {},
     {Tok("//", CD), Tok(" x", Com), Tok(LF, Sep), Tok("y", W)}},
    {"BlockComment", "/* x */y", {}, {Tok("/*", CD), Tok(" x ", Com), Tok("*/", CD), Tok("y", W)}},
    {"BlockCommentsDoNotNest",
     "/* a /* b */ c */",
     {},
     {Tok("/*", CD), Tok(" a /* b ", Com), Tok("*/", CD), Tok(" ", Sep), Tok("c", W), Tok(" ", Sep),
      Tok("*/", W)}},
    {"EmptyLineCommentKeepsKind",
     "--" + CR + LF + "b",
     {},
     {Tok("--", CD), Tok("", CD), Tok(CR, Sep), Tok(LF, Sep), Tok("b", W)}},
    {"LineCommentOfBlanksKeepsKind", "-- ", {}, {Tok("--", CD), Tok(" ", CD)}},
    {"CommaSeparates", "a,b", {}, {Tok("a", W), Tok(",", Sep), Tok("b", W)}},
    {"SlashAndStarInsideWords", "x/y a*b", {}, {Tok("x/y", W), Tok(" ", Sep), Tok("a*b", W)}},
    {"UnfinishedStringAtEnd", "'abc", Quote("'"), {Tok("'abc", Str)}},
    {"LineBreakEndsStringAndIsDropped",
     "'ab" + CR + LF + "cd'",
     Quote("'"),
     {Tok("'ab", Str), Tok(LF, Sep), Tok("cd'", Str)}},
    {"StringOpensInsideWord", "abc'def'g", Quote("'"), {Tok("abc'def'", Str), Tok("g", W)}},
    {"DoubledQuoteOutsideStringIsWord", "''", Quote("'"), {Tok("''", W)}},
    {"DoubledQuoteAfterWord",
     "select ''",
     Quote("'"),
     {Tok("select", W), Tok(" ", Sep), Tok("''", W)}},
    {"TwoDelimitersEachCloseTheirOwn",
     "'a' #b# 'c'",
     Quote("'#"),
     {Tok("'a'", Str), Tok(" ", Sep), Tok("#b#", Str), Tok(" ", Sep), Tok("'c'", Str)}},
    {"StrippingLeavesDelimiterInForce",
     "'a' #b# 'c'",
     Quote("'#", true),
     {Tok("a", Str), Tok(" ", Sep), Tok("#b#", W), Tok(" ", Sep), Tok("c", Str)}},
    {"DelimiterInForceAfterDoubledQuote",
     "'' #a#",
     Quote("'#"),
     {Tok("''", W), Tok(" ", Sep), Tok("#a#", W)}},
    // ' listed twice: the second listing finds no ' left, so # is the last one removed.
    {"StrippingLeavesLastListedDelimiterThatWasPresent",
     "'a#b' #c#",
     Quote("'#'", true),
     {Tok("ab", Str), Tok(" ", Sep), Tok("c", Str)}},
    {"SpecialCharacters",
     "a+b ++",
     Special("+"),
     {Tok("a", W), Tok("+", SC), Tok("b", W), Tok(" ", Sep), Tok("+", SC), Tok("+", SC)}},
    {"SpecialWinsOverCommentOpener",
     "a /b",
     Special("/"),
     {Tok("a", W), Tok(" ", Sep), Tok("/", SC), Tok("b", W)}},
    {"WordGO", "GO", {}, {Tok("GO", SD)}},
    {"CommentTextMatchesDelimiter",
     "/*GO*/",
     {},
     {Tok("/*", CD), Tok("GO", SD), Tok("*/", CD), Tok("", CD)}},
    {"TwoBlanks", "  ", {}, {Tok(" ", Sep), Tok(" ", Sep), Tok("", Sep)}},
    {"WordCountRestartsAtDelimiter",
     "a GO b",
     {},
     {Tok("a", W), Tok(" ", Sep), Tok("GO", SD), Tok(" ", Sep), Tok("b", W)},
     1},
    {"WordCountRunsOnWithoutCountFromStatement",
     "a GO b",
     NoCountFromStatement(),
     {Tok("a", W), Tok(" ", Sep), Tok("GO", SD), Tok(" ", Sep), Tok("b", W)},
     3},
    {"DelimiterMatchIgnoresCaseOfAToZ", "Go gO", {}, {Tok("Go", SD), Tok(" ", Sep), Tok("gO", SD)}},
    {"TabSeparates", "a" + TAB + "b", {}, {Tok("a", W), Tok(TAB, Sep), Tok("b", W)}},
    {"BlockCommentKeepsLineBreaks",
     "/*a" + CR + LF + "b*/",
     {},
     {Tok("/*", CD), Tok("a" + CR + LF + "b", Com), Tok("*/", CD), Tok("", CD)}},
    {"CommentOpenerEndsWord", "ab--c", {}, {Tok("ab", W), Tok("--", CD), Tok("c", Com)}},
    {"QuoteInsideCommentIsText",
     "-- it's" + LF + "x",
     Quote("'"),
     {Tok("--", CD), Tok(" it's", Com), Tok(LF, Sep), Tok("x", W)}},
    {"CommentOpenerInsideStringIsText", "'a--b'", Quote("'"), {Tok("'a--b'", Str)}},
    {"SpecialInsideStringIsText",
     "'a+b'",
     Settings().Quotes("'").Specials("+"),
     {Tok("'a+b'", Str)}},
    {"BytesAbove127AreWordCharacters",
     "\xe9t\xe9 \xff",
     {},
     {Tok("\xe9t\xe9", W), Tok(" ", Sep), Tok("\xff", W)}},
    {"NulIsAWordCharacter",
     std::string("a\0b c", 5),
     {},
     {Tok(std::string("a\0b", 3), W), Tok(" ", Sep), Tok("c", W)}},
    // The last character, given back after the end was reached, comes as a token of its own.
    {"FinalSemicolonIsDelivered", "a;", {}, {Tok("a", W), Tok(";", SD)}},
    {"FinalBlankIsDelivered", "abc ", {}, {Tok("abc", W), Tok(" ", Sep)}},
    {"FinalSpecialIsDelivered", "a+", Special("+"), {Tok("a", W), Tok("+", SC)}},
    {"FinalLineBreakAfterLineCommentIsDelivered",
     "-- c" + LF,
     {},
     {Tok("--", CD), Tok(" c", Com), Tok(LF, Sep)}},
    {"SeparatorTakenByNextTokenIsFollowedByEmptyToken",
     "a  ",
     {},
     {Tok("a", W), Tok(" ", Sep), Tok(" ", Sep), Tok("", Sep)}},
    {"CommentOpenerAtEnd", "a --", {}, {Tok("a", W), Tok(" ", Sep), Tok("--", CD), Tok("", CD)}},
    {"EmptyDelimiterEntryMatchesEmptyToken",
     "a  ",
     Settings().Delimiters(TStringList{""}),
     {Tok("a", W), Tok(" ", Sep), Tok(" ", Sep), Tok("", SD)}},
};

// Holds no state; it only ties the row type to TEST_P.
class TokenTable : public ::testing::TestWithParam<TokenRow> {};

TEST_P(TokenTable, YieldsExactTokens) {
    const TokenRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    // Options go in before the text, so they are in place before the first token is read.
    Apply(Parser, Row.Settings);
    Parser.SetTextToParse(Row.Text);
    // Whole lists are compared, so a surplus token at the end fails the row as well as a wrong
    // one.
    EXPECT_EQ(ScanAll(Parser), Row.Tokens);
    // Read only after ScanAll has reached the end, since the count changes during the scan. A row
    // expecting 0 would still be checked; only a negative value skips this.
    if (Row.WordCount >= 0) {
        EXPECT_EQ(Parser.WordCount(), Row.WordCount);
    }
}

// The lambda makes Name part of the test's name, so names must be unique within the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, TokenTable, ::testing::ValuesIn(TokenRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Once the end is reached, further NextToken calls must change neither the token, its kind nor the
// word count. For "x y" that leaves y and a count of 2.
TEST(TokenScanner, EndFlagLeavesLastTokenAlone) {
    TQueryParserComp Parser(nullptr);
    Parser.SetTextToParse("x y");
    ScanAll(Parser);
    // Stops here if the end was not reached, as the calls below would then be reading real tokens.
    ASSERT_TRUE(Parser.EndOfText());
    Parser.NextToken();
    Parser.NextToken();
    EXPECT_EQ(Tok(Parser.Token(), Parser.TokenKind()), Tok("y", tkWord));
    EXPECT_EQ(Parser.WordCount(), 2);
}

struct QuoteRow {
    const char* Name;
    std::string Text;
    std::vector<char> QuoteChars; // after each token
};

void PrintTo(const QuoteRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

// For a string token the value is the token's first character, whether or not that is a quote:
// "cd'" gives c and "abc'def'" gives a. Other tokens give a blank. In "x 'y'" the last value is
// still ' although the quotes are stripped from the token, so it reflects the text before
// stripping.
const QuoteRow QuoteRows[] = {
    {"UnfinishedString", "'abc", {'\''}},
    {"FirstCharacterOfStringToken", "'ab\r\ncd'", {'\'', ' ', 'c'}},
    {"WordBeforeQuote", "abc'def'g", {'a', ' '}},
    {"StrippedStringKeepsQuote", "x 'y'", {' ', ' ', '\''}},
};

class QuoteCharTable : public ::testing::TestWithParam<QuoteRow> {};

TEST_P(QuoteCharTable, FollowsEachToken) {
    const QuoteRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    Parser.SetStringDelimiters("'");
    Parser.SetRemoveStrDelimiter(true);
    Parser.SetTextToParse(Row.Text);
    std::vector<char> Seen;
    // The loop is written out here instead of using ScanAll because QuoteChar has to be read after
    // each token, before the next one replaces it.
    while (!Parser.EndOfText()) {
        Parser.NextToken();
        Seen.push_back(Parser.QuoteChar());
    }
    EXPECT_EQ(Seen, Row.QuoteChars);
}

INSTANTIATE_TEST_SUITE_P(Rows, QuoteCharTable, ::testing::ValuesIn(QuoteRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct WordRow {
    const char* Name;
    std::string Text;
    std::vector<std::string> Words;
};

void PrintTo(const WordRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

const WordRow WordRows[] = {
    {"ScreenModeEntry", "640 * 480 16 bpp", {"640", "*", "480", "16", "bpp"}},
    {"DefaultScreenMode", "640 * 480 16", {"640", "*", "480", "16"}},
    {"SkipsDelimitersAndComments", "a; GO /* b */ c -- d", {"a", "c"}},
    {"OnlySeparators", " ,; ", {}},
};

class NextWordTable : public ::testing::TestWithParam<WordRow> {};

TEST_P(NextWordTable, ReadsWordsThenEmptyStrings) {
    const WordRow& Row = GetParam();
    TQueryParserComp Parser(nullptr);
    Parser.SetTextToParse(Row.Text);
    for (const std::string& Word : Row.Words)
        EXPECT_EQ(Parser.NextWord(), Word);
    // Asked twice to show that running out of words is a lasting state. In the row ending with "--
    // d" the first of these calls also has to pass the comment before it meets the end; in the row
    // with no words it is the very first call.
    EXPECT_EQ(Parser.NextWord(), "");
    EXPECT_EQ(Parser.NextWord(), "");
    EXPECT_TRUE(Parser.EndOfText());
}

INSTANTIATE_TEST_SUITE_P(Rows, NextWordTable, ::testing::ValuesIn(WordRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
