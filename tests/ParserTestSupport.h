// Helpers shared by the parser tests: settings as data, and token and statement streams
// rendered as readable strings so that a failing row prints what it saw.
#pragma once

#include "BlockClassifier.h"
#include "Dialect.h"
#include "Engine.h"
#include "ParserText.h"
#include "StageOne.h"
#include "sqlscriptsplit/QueryParserComp.h"
#include "sqlscriptsplit/Split.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Settings that differ from the defaults, named in the tables: Settings().Quotes("'").Remove().
struct ParserSettings {
    std::string StringDelimiters;
    std::string SpecialCharacters;
    bool RemoveStrDelimiter = false;
    bool CountFromStatement = true;
    bool IsEOFStmtDelimiter = false;
    std::optional<TStringList> StatementDelimiters;

    ParserSettings& Quotes(std::string V) { return StringDelimiters = std::move(V), *this; }
    ParserSettings& Specials(std::string V) { return SpecialCharacters = std::move(V), *this; }
    ParserSettings& Remove() { return RemoveStrDelimiter = true, *this; }
    ParserSettings& NoCount() { return CountFromStatement = false, *this; }
    ParserSettings& EndEnds() { return IsEOFStmtDelimiter = true, *this; }
    ParserSettings& Delimiters(TStringList V) { return StatementDelimiters = std::move(V), *this; }
};

// Tests reach into the component for what no user can set: a word count near its limit, a
// scanner held to one character at a time (no runs, no common-token path), and the block
// classifier its runs read, which the processor otherwise chooses.
struct TQueryParserCompTestAccess {
    static void SetWordCount(TQueryParserComp& Parser, int32_t Count) {
        Parser.FEngine->SetWordCount(Count);
    }
    static void SetStepByStep(TQueryParserComp& Parser, bool On) {
        Parser.FEngine->SetStepByStep(On);
    }
    static void SetClassifier(TQueryParserComp& Parser, TClassifyBlocks Classify) {
        Parser.FEngine->SetClassifier(Classify);
    }
};

// The dialects by turns, every one but the generic rules, whose reference is a test of its own.
inline TSQLDialect EveryDialectButGeneric(std::uint64_t Turn) {
    const auto Others = static_cast<std::uint64_t>(TQueryParserComp::DialectCount() - 1);
    return static_cast<TSQLDialect>(1 + Turn % Others);
}

// What random texts for the dialects are made of: every character a client's table gives a
// meaning (quotes, operators, delimiters, openers, the first characters of its commands but
// letters, which "ab" stand for), and those its rules look for besides (comment openers, line
// breaks, a bracket's close, the prefixes E, N and q, a psql variable's ":" and "{}", a repeat
// count's digit).
inline std::string DialectAlphabet() {
    std::string Alphabet = "ab GO\n\r-/*.]EqN{}:@2";
    const auto Add = [&](char C) {
        if (C != '\0' && Alphabet.find(C) == std::string::npos) Alphabet += C;
    };
    for (int D = 0; D < TQueryParserComp::DialectCount(); ++D) {
        const TDialect& R = DialectRules(static_cast<TSQLDialect>(D));
        for (const char* Text : {R.Quotes, R.Specials, R.Delimiters[0], R.Delimiters[1]})
            for (; Text != nullptr && *Text != '\0'; ++Text)
                Add(*Text);
        for (unsigned C = 1; C < 256; ++C)
            if (R.Opens(static_cast<unsigned char>(C)) ||
                (R.CommandStarts[C] && !ParserText::IsAsciiLetter(static_cast<char>(C))))
                Add(static_cast<char>(C));
    }
    return Alphabet;
}

struct ClassifierRow {
    const char* Name;
    TClassifyBlocks Classify;
};

// Every block classifier the build has and this processor runs.
inline std::vector<ClassifierRow> Classifiers() {
    std::vector<ClassifierRow> Rows{{"Swar", BlockClassifier::Swar}};
    if (BlockClassifier::Sse2 != nullptr) Rows.push_back({"Sse2", BlockClassifier::Sse2});
    if (BlockClassifier::HasAvx2()) Rows.push_back({"Avx2", BlockClassifier::Avx2});
    return Rows;
}

// The ones the scanner runs on: the portable one, and the processor's best where it differs.
inline std::vector<ClassifierRow> ScannerClassifiers() {
    std::vector<ClassifierRow> Rows{{"Portable", BlockClassifier::Portable()}};
    if (BlockClassifier::Best() != BlockClassifier::Portable())
        Rows.push_back({"Best", BlockClassifier::Best()});
    return Rows;
}

inline ParserSettings Settings() {
    return {};
}

// Parser: the component or the one-character reference.
template <typename TParser> void Apply(TParser& Parser, const ParserSettings& S) {
    if (S.StatementDelimiters) Parser.SetStatementDelimiters(*S.StatementDelimiters);
    Parser.SetStringDelimiters(S.StringDelimiters);
    Parser.SetSpecialCharacters(S.SpecialCharacters);
    Parser.SetRemoveStrDelimiter(S.RemoveStrDelimiter);
    Parser.SetCountFromStatement(S.CountFromStatement);
    Parser.SetIsEOFStmtDelimiter(S.IsEOFStmtDelimiter);
}

inline const char* KindName(TTokenKind Kind) {
    switch (Kind) {
    case tkString: return "tkString";
    case tkWord: return "tkWord";
    case tkCommentDelimiter: return "tkCommentDelimiter";
    case tkSeparator: return "tkSeparator";
    case tkSpecialChar: return "tkSpecialChar";
    case tkStatementDelimiter: return "tkStatementDelimiter";
    case tkComment: return "tkComment";
    case tkClientCommand: return "tkClientCommand";
    case tkCopyData: return "tkCopyData";
    }
    return "?";
}

// Control characters are spelled out so that a CR or LF in a token can be read.
inline std::string Quoted(const std::string& Text) {
    std::string Out = "\"";
    for (char C : Text) {
        switch (C) {
        case '\r': Out += "\\r"; break;
        case '\n': Out += "\\n"; break;
        case '\t': Out += "\\t"; break;
        case '"': Out += "\\\""; break;
        default: Out += C;
        }
    }
    return Out + "\"";
}

inline std::string Tok(const std::string& Text, TTokenKind Kind) {
    return Quoted(Text) + " " + KindName(Kind);
}

// Every token NextToken returns until the end flag is raised. The bound only keeps a broken
// scanner from looping forever; a sound one never comes near it.
inline std::vector<std::string> ScanAll(TQueryParserComp& Parser) {
    std::vector<std::string> Tokens;
    const std::size_t Bound = 4 * Parser.TextToParse().size() + 8;
    while (!Parser.EndOfText() && Tokens.size() < Bound) {
        Parser.NextToken();
        Tokens.push_back(Tok(Parser.Token(), Parser.TokenKind()));
    }
    return Tokens;
}

// Everything a user can see after each call of a whole scan (or of its next Calls calls), one
// line per call, statements included: for comparing the component with the one-character
// reference (differential test, fuzz target). Parser is either of the two; its text is
// already set. A caller that reads the token only after every ReadEvery-th call (and the
// last) sees a line for those calls only: what it skipped must still add up.
template <typename Parser>
std::vector<std::string> Trace(Parser& P, bool Words, std::size_t MaxCalls = SIZE_MAX,
                               std::size_t ReadEvery = 1) {
    std::vector<std::string> Seen;
    P.SetOnStatementDelimiter([&](TComponent*, const std::string& Statement) {
        Seen.push_back("statement " + Quoted(Statement));
    });
    const std::size_t Bound = std::min(2 * P.TextToParse().size() + 1, MaxCalls);
    for (std::size_t Calls = 0; !P.EndOfText() && Calls < Bound; ++Calls) {
        std::string Word;
        if (Words) {
            Word = P.NextWord();
        } else {
            P.NextToken();
        }
        if ((Calls + 1) % ReadEvery != 0 && !P.EndOfText() && Calls + 1 < Bound) continue;
        Seen.push_back(Quoted(Word) + " " + Tok(P.Token(), P.TokenKind()) + " words " +
                       std::to_string(P.WordCount()) + " quote " +
                       std::to_string(static_cast<unsigned char>(P.QuoteChar())));
    }
    return Seen;
}

// A whole scan of Text in a dialect (statements reported, the last one at the end of the
// text), taken in runs or held to one character at a time, and the end flag after it; the
// token read after every ReadEvery-th call.
inline std::vector<std::string> DialectTrace(TSQLDialect Dialect, const std::string& Text,
                                             bool StepByStep, bool Remove = false,
                                             TClassifyBlocks Classify = nullptr,
                                             std::size_t ReadEvery = 1) {
    TQueryParserComp Parser(nullptr);
    if (Classify != nullptr) TQueryParserCompTestAccess::SetClassifier(Parser, Classify);
    Parser.SetDialect(Dialect);
    Parser.SetRemoveStrDelimiter(Remove);
    Parser.SetIsEOFStmtDelimiter(true);
    Parser.SetTextToParse(Text);
    TQueryParserCompTestAccess::SetStepByStep(Parser, StepByStep);
    std::vector<std::string> Seen = Trace(Parser, false, SIZE_MAX, ReadEvery);
    Seen.push_back("end of text " + std::to_string(Parser.EndOfText()));
    return Seen;
}

// Everything a statement of the statement API tells, as one comparable line.
inline std::string Described(const sqlscriptsplit::Statement& S) {
    std::ostringstream Out;
    Out << (S.IsCommand ? "command " : "") << S.Offset << ':' << S.Line << " code " << S.CodeOffset
        << ':' << S.CodeLine << (S.Complete ? "" : " open ") << S.OpenOffset << ':' << S.OpenLine
        << " [" << S.Text << "] data [" << S.Data << "] sent [" << S.Sent << ']';
    return Out.str();
}

inline std::vector<std::string> Described(const std::vector<sqlscriptsplit::Statement>& All) {
    std::vector<std::string> Lines;
    for (const sqlscriptsplit::Statement& S : All)
        Lines.push_back(Described(S));
    return Lines;
}
