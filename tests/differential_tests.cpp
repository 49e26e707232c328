// The scanner takes runs of characters at once where the rules would do nothing but append
// them. Here every observable result of the fast scanner is compared with the same component
// taking one character at a time, over many generated texts and settings.
#include "ParserTestAccess.h"
#include "ParserTestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Everything a user can see after each call, in one line.
std::vector<std::string> Trace(TQueryParserComp& Parser, bool Words) {
    std::vector<std::string> Seen;
    Parser.SetOnStatementDelimiter([&](TComponent*, const std::string& Statement) {
        Seen.push_back("statement " + Quoted(Statement));
    });
    const std::size_t Bound = 2 * Parser.TextToParse().size() + 1;
    for (std::size_t Calls = 0; !Parser.EndOfText() && Calls < Bound; ++Calls) {
        std::string Word;
        if (Words) {
            Word = Parser.NextWord();
        } else {
            Parser.NextToken();
        }
        Seen.push_back(Quoted(Word) + " " + Tok(Parser.Token(), Parser.TokenKind()) + " words " +
                       std::to_string(Parser.WordCount()) + " quote " +
                       std::to_string(static_cast<unsigned char>(Parser.QuoteChar())));
    }
    return Seen;
}

struct Case {
    std::string Text;
    std::string StringDelimiters;
    std::string SpecialCharacters;
    TStringList StatementDelimiters;
    bool Remove, Count, EOFEnds, Words;
};

std::string Describe(const Case& C) {
    return "text " + Quoted(C.Text) + " strings " + Quoted(C.StringDelimiters) + " specials " +
           Quoted(C.SpecialCharacters) + " remove " + std::to_string(C.Remove) + " count " +
           std::to_string(C.Count) + " eof " + std::to_string(C.EOFEnds) + " words " +
           std::to_string(C.Words);
}

std::vector<std::string> Scan(const Case& C, bool OneByOne) {
    TQueryParserComp Parser(nullptr);
    if (OneByOne) TQueryParserCompTestAccess::TakeCharsOneByOne(Parser);
    Parser.SetStatementDelimiters(C.StatementDelimiters);
    try {
        Parser.SetStringDelimiters(C.StringDelimiters);
        Parser.SetSpecialCharacters(C.SpecialCharacters);
    } catch (const Exception&) {
        // Settings the component refuses are part of the test too: it goes on with the rest.
    }
    Parser.SetRemoveStrDelimiter(C.Remove);
    Parser.SetCountFromStatement(C.Count);
    Parser.SetIsEOFStmtDelimiter(C.EOFEnds);
    Parser.SetTextToParse(C.Text);
    return Trace(Parser, C.Words);
}

// Texts built from the characters every rule turns on, so that short texts meet them all.
TEST(Differential, RunsMatchOneCharacterAtATime) {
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
        ASSERT_EQ(Scan(C, false), Scan(C, true)) << Describe(C);
    }
}

} // namespace
