// The component's scanner (a state machine that takes runs of characters at once) against
// the rules taken one character at a time (TReferenceParser): every observable result,
// over many generated texts and settings.
#include "ParserTestSupport.h"
#include "ReferenceParser.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <type_traits>

namespace {

struct Case {
    std::string Text;
    std::string StringDelimiters;
    std::string SpecialCharacters;
    TStringList StatementDelimiters;
    bool Remove, Count, EOFEnds, Words;
    std::size_t ReadEvery = 1; // calls per read of the token
};

std::string Describe(const Case& C) {
    return "text " + Quoted(C.Text) + " strings " + Quoted(C.StringDelimiters) + " specials " +
           Quoted(C.SpecialCharacters) + " remove " + std::to_string(C.Remove) + " count " +
           std::to_string(C.Count) + " eof " + std::to_string(C.EOFEnds) + " words " +
           std::to_string(C.Words) + " read every " + std::to_string(C.ReadEvery);
}

template <typename Parser>
std::vector<std::string> Scan(const Case& C, TClassifyBlocks Classify = nullptr) {
    Parser P(nullptr);
    if constexpr (std::is_same_v<Parser, TQueryParserComp>)
        if (Classify != nullptr) TQueryParserCompTestAccess::SetClassifier(P, Classify);
    P.SetStatementDelimiters(C.StatementDelimiters);
    try {
        P.SetStringDelimiters(C.StringDelimiters);
        P.SetSpecialCharacters(C.SpecialCharacters);
    } catch (const Exception&) {
        // Settings the component refuses are part of the test too: it goes on with the rest.
    }
    P.SetRemoveStrDelimiter(C.Remove);
    P.SetCountFromStatement(C.Count);
    P.SetIsEOFStmtDelimiter(C.EOFEnds);
    P.SetTextToParse(C.Text);
    return Trace(P, C.Words, SIZE_MAX, C.ReadEvery);
}

// Texts built from the characters every rule turns on, so that short texts meet them all;
// the component's runs read the portable classifier's masks and the processor's best.
TEST(Differential, ScannerMatchesOneCharacterAtATime) {
    const std::vector<ClassifierRow> Versions = ScannerClassifiers();
    const std::string Alphabet = "ab'#\"*-/ ;,\r\n\tGgOo+x";
    std::mt19937 Random(2026);
    const auto Pick = [&](std::size_t N) { return Random() % N; };
    for (int I = 0; I < 30000; ++I) {
        Case C;
        const std::size_t Length = 1 + Pick(I < 20000 ? 12 : 60);
        for (std::size_t K = 0; K < Length; ++K)
            C.Text += Alphabet[Pick(Alphabet.size())];
        static const char* const Strings[] = {"", "'", "'#", "''", "\"'", "*", "-", "/", "'-"};
        static const char* const Specials[] = {"", "+", "/", "-", "+x", "*"};
        C.StringDelimiters = Strings[Pick(9)];
        C.SpecialCharacters = Specials[Pick(6)];
        C.StatementDelimiters = Pick(4) == 0 ? TStringList{"x", "", "--"} : TStringList{"GO", ";"};
        C.Remove = Pick(2) == 0;
        C.Count = Pick(2) == 0;
        C.EOFEnds = Pick(2) == 0;
        C.Words = Pick(3) == 0;
        C.ReadEvery = Pick(3) == 0 ? 2 + Pick(6) : 1;
        const std::vector<std::string> Expected = Scan<TReferenceParser>(C);
        for (const ClassifierRow& Version : Versions)
            ASSERT_EQ(Scan<TQueryParserComp>(C, Version.Classify), Expected)
                << Version.Name << ": " << Describe(C);
    }
}

// Settings changed between two calls, in the middle of a script whose tokens the component
// has found ahead: what it found no longer holds.
struct MidScanRow {
    const char* Name;
    std::string Quotes;
    std::string Text;
    int CallsBefore;
    std::function<void(TQueryParserComp&)> Change;
    std::function<void(TReferenceParser&)> ChangeReference;
};

// Both parsers get the same change; the macro keeps the two lambdas one text.
#define BOTH(Body) [](TQueryParserComp& P) { Body; }, [](TReferenceParser& P) { Body; }

const MidScanRow MidScanRows[] = {
    // Regression: a string that a line break ended leaves its quote current, and while it is,
    // another quote opens no string; the tokens found ahead took "'" for a string's opener.
    {"QuoteLeftCurrentByAnUnclosedStringOutlivesItsSetting", "'\"", "\"ab\nx 'y' z 'w' v", 3,
     BOTH(P.SetStringDelimiters("'"))},
    // A string found ahead closes, and so clears the quote left current, also when the caller
    // reads nothing until the change.
    {"StringFoundAheadClearsTheQuoteLeftCurrent", "'", "'ab\nx 'y' z \"w\" v", 5,
     BOTH(P.SetStringDelimiters("'\""))},
    // A doubled quote makes its quote current, as the first quote met does, whether it comes
    // first or after a string found ahead has cleared the quote: a word found ahead over it
    // must leave the quote current, or a quote listed later would open strings.
    {"DoubledQuoteMakesItsQuoteCurrent", "'", "x''y z \"w\" v", 3,
     BOTH(P.SetStringDelimiters("'\""))},
    {"DoubledQuoteAfterAStringFoundAheadMakesItsQuoteCurrent", "'", "'ab\nx 'y' z''q \"w\" v", 6,
     BOTH(P.SetStringDelimiters("'\""))},
    // A statement delimiter may be a doubled quote when it is listed after the quote; the
    // word found ahead over it is then tested like any other.
    {"DoubledQuoteListedAsADelimiter", "'", "'cut\nab x\n''  y z''", 1,
     BOTH(P.StatementDelimiters().push_back("''"))},
    {"StringsStrippedFromTheNextToken", "'", "a 'b' c 'd' e 'f' g", 2,
     BOTH(P.SetRemoveStrDelimiter(true))},
    {"QuotesGivenUp", "'", "a 'b c' d 'e f' g", 2, BOTH(P.SetStringDelimiters(""))},
    {"OperatorsAdded", "", "a+b c+d e+f", 1, BOTH(P.SetSpecialCharacters("+"))},
    {"DelimiterAdded", "'", "a x b 'x' c x d", 1, BOTH(P.StatementDelimiters().push_back("x"))},
};

void PrintTo(const MidScanRow& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class MidScan : public ::testing::TestWithParam<MidScanRow> {};

// ReadBefore: the token is read after each call before the change, or only after the last.
template <typename Parser, typename Change>
std::vector<std::string> TraceWithChange(const MidScanRow& Row, Change ChangeIt,
                                         TClassifyBlocks Classify, bool ReadBefore) {
    Parser P(nullptr);
    if constexpr (std::is_same_v<Parser, TQueryParserComp>)
        TQueryParserCompTestAccess::SetClassifier(P, Classify);
    P.SetStringDelimiters(Row.Quotes);
    P.SetTextToParse(Row.Text);
    std::vector<std::string> Seen;
    for (int I = 0; I < Row.CallsBefore; ++I) {
        P.NextToken();
        if (ReadBefore || I + 1 == Row.CallsBefore)
            Seen.push_back(Tok(P.Token(), P.TokenKind()) + " words " +
                           std::to_string(P.WordCount()));
    }
    ChangeIt(P);
    for (const std::string& Line : Trace(P, false))
        Seen.push_back(Line);
    return Seen;
}

TEST_P(MidScan, ChangesWhatFollows) {
    const MidScanRow& Row = GetParam();
    for (const bool ReadBefore : {true, false}) {
        const std::vector<std::string> Expected =
            TraceWithChange<TReferenceParser>(Row, Row.ChangeReference, nullptr, ReadBefore);
        for (const ClassifierRow& Version : ScannerClassifiers())
            EXPECT_EQ(
                TraceWithChange<TQueryParserComp>(Row, Row.Change, Version.Classify, ReadBefore),
                Expected)
                << Version.Name << (ReadBefore ? ", read each call" : ", read before the change");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MidScan, ::testing::ValuesIn(MidScanRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
